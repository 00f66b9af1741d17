// Where the program's result goes: standard output, or the file of -o.
//
// A path is written as a user who redirects a command's output with the
// shell expects, and never harms what it names:
//
//  - A regular file, or a name that does not exist yet, is replaced
//    atomically: the result goes to a temporary file in the same folder,
//    ".aircraft_lqr-XXXXXX.tmp", which is synced and renamed to the name
//    only when complete, so the name holds either the whole new result or
//    what it held before. The new file keeps the old one's permission bits,
//    its POSIX ACL and extended attributes (app/command_line/file_attributes.hpp)
//    and, for root, its owner and group; a new name gets 0666 less the
//    umask, as the shell's ">" would.
//  - A symbolic link is followed to the file it names, and that file is
//    written; the link stays. A link that names nothing yet makes that file.
//  - Anything that is not a regular file (a device, a FIFO, a terminal, a
//    socket) is opened as it is and written in place, never replaced. A
//    name that leads to one of the program's own descriptors (/dev/stdout,
//    /dev/fd/N, /proc/self/fd/N) writes to that descriptor, at its offset
//    and with its flags, as "-" writes standard output; one that leads to
//    another process's descriptor (/proc/PID/fd/N) is opened in place. A
//    directory is refused.
//  - A file the user may not write is refused as a shell redirection would
//    refuse it: the decision is the kernel's own, an open for writing of the
//    existing file, so root may write a file whose mode bits alone forbid it
//    (as with ">"), and a read-only file system or an immutable file stops
//    everyone.
//  - Where a replacement would change what the name is, the regular file is
//    written in place (truncated, then written) as the shell would: it has
//    further hard links, it belongs to another user or group that the new
//    file could not keep, it has an ACL entry or extended attribute that the
//    new file could not be given, or the folder does not let the user create
//    the temporary file. An error while writing can then leave it incomplete.
//  - A long name works: the temporary name is short and made in the folder
//    by its descriptor, whatever the length of the path.
//  - On an error, or on SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGXFSZ while
//    the temporary file exists, it is removed (the signal then takes its
//    usual course); only SIGKILL or a crash of the system can leave one.
//
// Every write is checked: an error is OutputError, "cannot write NAME:
// reason" (NAME the path as given, or "standard output"). A broken pipe is
// not an error to report: the program ends quietly, killed by SIGPIPE as
// command-line tools are (a shell shows status 141), also when it was
// started with SIGPIPE ignored.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lqr::app {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputTarget {
public:
    // The file at path, or standard output for "-" or no path. Opens it
    // (a FIFO waits for its reader, as with the shell) and, for a
    // replacement, makes the temporary file. Throws OutputError.
    explicit OutputTarget(std::optional<std::string> const& path);
    // Without commit: removes the temporary file; the name keeps what it
    // had.
    ~OutputTarget();
    OutputTarget(OutputTarget const&) = delete;
    OutputTarget& operator=(OutputTarget const&) = delete;

    // All of bytes, or OutputError.
    void write(std::string_view bytes);
    // Ends the output: a replacement is synced and renamed to the name; a
    // file written in place is closed. Throws OutputError.
    void commit();

    // "standard output", or the path as given.
    std::string const& name() const { return name_; }

private:
    enum class Kind { standardOutput, inPlace, replacement };

    [[noreturn]] void fail(int error);
    void closeDescriptors() noexcept;
    void truncateIfPending();

    std::string name_;
    Kind kind_ = Kind::standardOutput;
    int fd_ = 1;
    // For a replacement: the folder, the temporary name in it, the final name.
    int folderFd_ = -1;
    std::string temporaryName_;
    std::string finalName_;
    bool committed_ = false;
    // A regular file written in place is truncated at the first write (or
    // at commit), so that a run that fails before leaves it as it was.
    bool truncatePending_ = false;
};

// The whole of bytes to the target of path (as OutputTarget), committed.
void writeOutput(std::optional<std::string> const& path, std::string_view bytes);

// Descriptors 0, 1 and 2 that are closed when the program starts are opened
// (on /dev/null, standard output and error read-only), so that no file the
// program opens takes their place: a write to a closed standard output then
// fails as it should ("Bad file descriptor").
void reserveStandardDescriptors() noexcept;

}  // namespace lqr::app
