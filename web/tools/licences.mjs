// Writes the licences of the packages that the site holds (the bundled
// editor, the plotting library) into one text file beside them:
//   node licences.mjs NODE_MODULES OUTPUT PACKAGE...
// A package's licence file is the first of LICENSE, LICENSE.md, LICENCE
// found in its folder; a package without one fails the build.
import { existsSync, readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";

const [nodeModules, output, ...packages] = process.argv.slice(2);
const sections = packages.map((name) => {
    const folder = join(nodeModules, name);
    const { version, license } = JSON.parse(readFileSync(join(folder, "package.json"), "utf8"));
    const file = ["LICENSE", "LICENSE.md", "LICENCE"].map((f) => join(folder, f)).find(existsSync);
    if (!file) {
        throw new Error(`${name} has no licence file`);
    }
    return `${name} ${version} (${license})\n\n${readFileSync(file, "utf8").trim()}\n`;
});
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, sections.join("\n" + "-".repeat(72) + "\n\n"));
