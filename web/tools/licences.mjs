// Writes the licences of the packages that the site holds, the page's npm
// dependencies (the bundled editor, the plotting library) and theirs, as
// package-lock.json lists them (the build's tools, marked "dev", are left
// out), into one text file beside them:
//   node licences.mjs NODE_MODULES OUTPUT
// A package's licence file is the first of LICENSE, LICENSE.md, LICENCE found
// in its folder; a package without one fails the build.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

const [nodeModules, output] = process.argv.slice(2);
const lock = JSON.parse(readFileSync(join(nodeModules, ".package-lock.json"), "utf8"));
const sections = Object.entries(lock.packages)
    .filter(([path, entry]) => path.startsWith("node_modules/") && !entry.dev)
    .map(([path, { version, license }]) => {
        const name = path.slice("node_modules/".length);
        const folder = join(nodeModules, name);
        const file = ["LICENSE", "LICENSE.md", "LICENCE"].map((f) => join(folder, f)).find(existsSync);
        if (!file) {
            throw new Error(`${name} has no licence file`);
        }
        return `${name} ${version} (${license})\n\n${readFileSync(file, "utf8").trim()}\n`;
    });
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, sections.join("\n" + "-".repeat(72) + "\n\n"));
