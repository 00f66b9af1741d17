#include "app/design_file/document_size.hpp"

namespace lqr::app {

namespace {

// Scans a TOML text as far as the count needs: comments, the four kinds of
// strings, brackets and braces, and whether a "." belongs to a key.
class NodeCounter {
public:
    NodeCounter(std::string_view const text, std::size_t const limit) : text_(text), limit_(limit)
    {
    }

    std::optional<TextPosition> run()
    {
        while (i_ < text_.size()) {
            char const c = text_[i_];
            if (c == '#') {
                skipTo("\n");
                continue;
            }
            if (c == '"' || c == '\'') {
                skipString(c);
                continue;
            }
            count_ += countOf(c);
            if (count_ > limit_) {
                return position();
            }
            step(c);
        }
        return std::nullopt;
    }

private:
    // The nodes c stands for, in its place.
    std::size_t countOf(char const c) const
    {
        switch (c) {
            case ',':
            case '=':
                return 1;
            case '[':
            case '{':
                return 2;
            case '.':
                return key_ || braces_ > 0 ? 1 : 0;
            default:
                return 0;
        }
    }

    // Past c, keeping track of the brackets and of where keys stand: from
    // the start of a line outside any array to its "=", and in a table name.
    void step(char const c)
    {
        switch (c) {
            case '\n':
                key_ = brackets_ == 0 && braces_ == 0;
                break;
            case '=':
                key_ = false;
                break;
            case '[':
                brackets_ += key_ ? 0 : 1;
                break;
            case ']':
                brackets_ -= key_ || brackets_ == 0 ? 0 : 1;
                break;
            case '{':
                ++braces_;
                break;
            case '}':
                braces_ -= braces_ == 0 ? 0 : 1;
                break;
            default:
                break;
        }
        advance(1);
    }

    // A basic ("...", with escapes) or literal ('...') string, on one line
    // or, tripled, on many.
    void skipString(char const quote)
    {
        bool const multiline =
            text_.substr(i_, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
        std::size_t const open = multiline ? 3 : 1;
        advance(open);
        while (i_ < text_.size()) {
            char const c = text_[i_];
            if (c == '\\' && quote == '"') {
                advance(2);
            } else if (c == quote && (!multiline || text_.substr(i_, 3).find_first_not_of(quote) ==
                                                        std::string_view::npos)) {
                advance(open);
                return;
            } else if (c == '\n' && !multiline) {
                return;  // unterminated: toml++ says so
            } else {
                advance(1);
            }
        }
    }

    void skipTo(std::string_view const end)
    {
        while (i_ < text_.size() && text_.substr(i_, end.size()) != end) {
            advance(1);
        }
    }

    void advance(std::size_t const bytes)
    {
        for (std::size_t k = 0; k < bytes && i_ < text_.size(); ++k, ++i_) {
            unsigned char const byte = static_cast<unsigned char>(text_[i_]);
            if (byte == '\n') {
                ++line_;
                column_ = 1;
            } else if ((byte & 0xc0) != 0x80) {
                ++column_;
            }
        }
    }

    TextPosition position() const { return {line_, column_}; }

    std::string_view text_;
    std::size_t limit_;
    std::size_t i_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
    std::size_t count_ = 0;
    std::size_t brackets_ = 0;
    std::size_t braces_ = 0;
    bool key_ = true;
};

}  // namespace

std::optional<TextPosition> whereNodesExceed(std::string_view const text, std::size_t const limit)
{
    return NodeCounter(text, limit).run();
}

}  // namespace lqr::app
