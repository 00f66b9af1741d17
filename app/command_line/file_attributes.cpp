/*
 * Makes one open file's extended attributes match another's, working on descriptors alone. Both
 * name lists are read before anything changes; then surplus names are removed from the target and
 * the source's values are set one by one. A failure returns false at once and does not undo
 * earlier changes.
 */
#include "app/command_line/file_attributes.hpp"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace lqr::app {

namespace {

// The names of fd's extended attributes; none on a file system without
// them; nothing when they cannot be listed.
std::optional<std::vector<std::string>> attributeNames(int const fd)
{
    // The first call, with size 0, only asks for the length. If the list outgrows it before the
    // second call, that call fails with ERANGE and both are repeated.
    for (;;) {
        ssize_t const size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) {
                return std::vector<std::string>();
            }
            return std::nullopt;
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        ssize_t const got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) {
            continue;  // an attribute was added meanwhile
        }
        if (got < 0) {
            return std::nullopt;
        }
        std::vector<std::string> names;
        // Each name ends in a NUL: "user.a" and "user.bc" fill 15 bytes, so name stands at 0, then
        // 7, and stops at 15.
        for (char const* name = list.data(); name < list.data() + got;
             name += std::strlen(name) + 1) {
            // Left out of both lists, so it is neither copied nor removed from the target.
            if (std::strcmp(name, "security.capability") != 0) {
                names.emplace_back(name);
            }
        }
        return names;
    }
}

// The value of fd's attribute name; nothing when it cannot be read.
std::optional<std::vector<char>> attributeValue(int const fd, std::string const& name)
{
    for (;;) {
        ssize_t const size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::vector<char> value(static_cast<std::size_t>(size));
        ssize_t const got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) {
            continue;  // the value grew meanwhile
        }
        if (got < 0) {
            return std::nullopt;
        }
        // The value may have shrunk since its size was asked; the unused tail must go.
        value.resize(static_cast<std::size_t>(got));
        return value;
    }
}

}  // namespace

bool copyExtendedAttributes(int const from, int const to)
{
    std::optional<std::vector<std::string>> const wanted = attributeNames(from);
    std::optional<std::vector<std::string>> const present = attributeNames(to);
    if (!wanted || !present) {
        return false;
    }
    for (std::string const& name : *present) {
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    for (std::string const& name : *wanted) {
        std::optional<std::vector<char>> const value = attributeValue(from, name);
        // Flags 0 create the attribute or replace its value, so a name both files have needs no
        // removal first.
        if (!value || ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace lqr::app
