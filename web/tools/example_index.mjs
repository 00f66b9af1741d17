// Writes the list of the site's examples, the design files of examples/, for
// the page's picker: [{"file": "cart_pole.toml", "title": "..."}], the title
// being the first sentence (to its first full stop or colon) of the comment
// that opens the file.
//   node example_index.mjs EXAMPLES_FOLDER OUTPUT
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [folder, output] = process.argv.slice(2);
const examples = readdirSync(folder)
    .filter((file) => file.endsWith(".toml"))
    .sort()
    .map((file) => {
        const lines = readFileSync(join(folder, file), "utf8").split("\n");
        const opening = [];
        for (const line of lines) {
            const text = line.replace(/^#+\s?/, "").trim();
            if (!line.startsWith("#") || text === "") {
                break;
            }
            opening.push(text);
        }
        const sentence = opening
            .join(" ")
            .split(/(?<=[.:])\s|:$/)[0]
            .replace(/[.:]$/, "");
        return { file, title: sentence || file };
    });
writeFileSync(output, JSON.stringify(examples, null, 2) + "\n");
