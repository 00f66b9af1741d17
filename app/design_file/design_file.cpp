#include "app/design_file/design_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/design_file/document_size.hpp"
#include "app/design_file/schema.hpp"
#include "app/design_file/toml_reader.hpp"

namespace lqr::app {

DesignProblem parseDesignFile(std::string_view const text, std::string const& source)
{
    TomlReader const reader(source);
    if (text.size() > maxFileBytes) {
        reader.failWithoutPosition("the design file is larger than the limit of " +
                                   std::to_string(maxFileBytes) + " bytes");
    }
    // The document is built only when its size is within reach of a valid
    // file (app/design_file/document_size.hpp).
    if (std::optional<TextPosition> const at = whereNodesExceed(text, maxDocumentNodes)) {
        reader.fail(toml::source_position{at->line, at->column},
                    "the design file holds more than " + std::to_string(maxDocumentNodes) +
                        " values, keys and arrays, more than a file within the limits needs (" +
                        std::to_string(maxStates) +
                        " states, inputs and outputs): it is refused "
                        "before it is read");
    }
    return readTables(reader, reader.parse(text));
}

DesignProblem readDesignFile(std::string const& path)
{
    bool const standardInput = path == "-";
    std::string const source = standardInput ? "<stdin>" : path;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, &std::fclose);
    std::FILE* file = stdin;
    if (!standardInput) {
        owned.reset(std::fopen(path.c_str(), "rb"));
        if (!owned) {
            int const error = errno;
            throw DesignFileError(source +
                                  ": cannot open the design file: " + std::strerror(error));
        }
        file = owned.get();
    }
    // One byte beyond the limit tells a file that is too large.
    std::string text;
    char buffer[65536];
    while (text.size() <= maxFileBytes) {
        std::size_t const n = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, n);
        if (n < sizeof buffer) {
            break;
        }
    }
    if (std::ferror(file)) {
        int const error = errno;
        throw DesignFileError(source + ": cannot read the design file: " + std::strerror(error));
    }
    return parseDesignFile(text, source);
}

}  // namespace lqr::app
