// The design file's editor: CodeMirror with line numbers and TOML colours,
// Ctrl+Enter to run, and the program's error marked where it points, in
// the line-number gutter and under the text from its column on.
import { basicSetup } from "codemirror";
import { EditorState } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { StreamLanguage } from "@codemirror/language";
import { toml } from "@codemirror/legacy-modes/mode/toml";
import { lintGutter, setDiagnostics } from "@codemirror/lint";

// The program's position of an error: its message starts with
// "SOURCE:LINE:COLUMN: " (line and column from 1, the column counted in
// characters, as the TOML reader counts them), or "SOURCE: " for an error of
// the whole file. {line, column, message} or {message} without a position.
export function errorPosition(message, source) {
    const prefix = `${source}:`;
    if (!message.startsWith(prefix)) {
        return { message };
    }
    const rest = message.slice(prefix.length);
    const found = /^(\d+):(\d+): (.*)$/s.exec(rest);
    if (!found) {
        return { message: rest.replace(/^ /, "") };
    }
    return { line: Number(found[1]), column: Number(found[2]), message: found[3] };
}

// The editor's offset of the position, clamped to the document: the column
// counts characters (code points), the editor's offsets UTF-16 units.
function offsetOf(doc, line, column) {
    const text = doc.line(Math.min(Math.max(line, 1), doc.lines));
    let offset = text.from;
    let characters = 1;
    for (const character of text.text) {
        if (characters === column) {
            break;
        }
        offset += character.length;
        characters += 1;
    }
    return offset;
}

// The range an error marks: from its column to the end of the word or
// value there, at least one character where the line has one.
function markedRange(doc, offset) {
    const line = doc.lineAt(offset);
    const after = line.text.slice(offset - line.from);
    const word = /^[^\s,\]\}=]+/.exec(after);
    const length = word ? word[0].length : Math.min(1, after.length);
    return { from: offset, to: offset + length };
}

export function createEditor(parent, { onChange, onRun }) {
    let replacing = false;
    const view = new EditorView({
        parent,
        state: EditorState.create({
            doc: "",
            extensions: [
                keymap.of([{ key: "Mod-Enter", run: () => (onRun(), true) }]),
                basicSetup,
                StreamLanguage.define(toml),
                lintGutter(),
                EditorView.lineWrapping,
                EditorView.updateListener.of((update) => {
                    if (update.docChanged && !replacing) {
                        onChange();
                    }
                }),
            ],
        }),
    });
    return {
        view,
        text: () => view.state.doc.toString(),
        // Puts text in the editor, without it counting as the user's change.
        setText(text) {
            replacing = true;
            view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
            replacing = false;
        },
        // Marks the error at {line, column} with its message; without a
        // position only clears the marks.
        markError(error) {
            const diagnostics = [];
            if (error && error.line) {
                const { from, to } = markedRange(
                    view.state.doc,
                    offsetOf(view.state.doc, error.line, error.column),
                );
                diagnostics.push({ from, to, severity: "error", message: error.message });
                // In sight, without moving the cursor of someone typing.
                view.dispatch({ effects: EditorView.scrollIntoView(from, { y: "nearest" }) });
            }
            view.dispatch(setDiagnostics(view.state, diagnostics));
        },
    };
}
