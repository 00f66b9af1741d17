#include "app/text/value_text.hpp"

#include <charconv>
#include <sstream>

namespace lqr::app {

void appendShortestDecimal(std::string& out, double const value)
{
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string shortestDecimal(double const value)
{
    std::string text;
    appendShortestDecimal(text, value);
    return text;
}

std::string sixDigits(double const value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string counted(std::size_t const count, char const* singular, char const* plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string indexed(std::string const& name, std::size_t const i)
{
    return name + "[" + std::to_string(i) + "]";
}

std::string alternatives(std::span<std::string_view const> const keys)
{
    std::string text;
    std::size_t i = 0;
    for (std::string_view const key : keys) {
        if (i > 0) {
            text += i + 1 == keys.size() ? " or " : ", ";
        }
        text += key;
        ++i;
    }
    return text;
}

std::string oneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace lqr::app
