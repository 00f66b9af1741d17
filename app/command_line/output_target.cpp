#include "app/command_line/output_target.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "app/command_line/file_attributes.hpp"
#include "app/command_line/temporary_guard.hpp"

namespace lqr::app {

namespace {

std::string folderOf(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Resolved {
    // The name that the chain of symbolic links leads to.
    std::string path;
    // A link of the chain is one of the kernel's links to open files
    // (/proc/self/fd/1, which /dev/stdout names): its text is no path.
    bool throughOpenFile = false;
    int error = 0;
};

// Follows symbolic links by their text, as the kernel would, up to its
// limit of 40.
Resolved resolveLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return {path, false, 0};
        }
        struct statfs fileSystem;
        if (::statfs(folderOf(path).c_str(), &fileSystem) == 0 &&
            fileSystem.f_type == PROC_SUPER_MAGIC) {
            return {path, true, 0};
        }
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
        ssize_t const length = ::readlink(path.c_str(), text.data(), text.size() - 1);
        if (length < 0) {
            return {path, false, errno};
        }
        std::string const target(text.data(), static_cast<std::size_t>(length));
        path = !target.empty() && target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return {path, false, ELOOP};
}

// N when path is a link of the kernel's to the program's own descriptor N
// (/proc/self/fd/N, however named); -1 otherwise.
int ownDescriptor(std::string const& path)
{
    char* const folder = ::realpath(folderOf(path).c_str(), nullptr);
    char* const own = ::realpath("/proc/self/fd", nullptr);
    bool const same = folder != nullptr && own != nullptr && std::strcmp(folder, own) == 0;
    std::free(folder);
    std::free(own);
    std::string const base = baseOf(path);
    if (!same || base.empty() || base.size() > 9 ||
        base.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::atoi(base.c_str());
}

// A temporary name in the folder, created with mode; the error, or 0.
int createTemporary(int const folder, mode_t const mode, std::string& name, int& fd)
{
    static char const letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = ".aircraft_lqr-";
        for (int k = 0; k < 6; ++k) {
            candidate += letters[pick(source)];
        }
        candidate += ".tmp";
        TemporaryGuard::Blocked const blocked;
        int const created =
            ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (created >= 0) {
            TemporaryGuard::arm(folder, candidate);
            name = candidate;
            fd = created;
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

void removeTemporary(int const folder, std::string const& name) noexcept
{
    TemporaryGuard::Blocked const blocked;
    ::unlinkat(folder, name.c_str(), 0);
    TemporaryGuard::disarm();
}

[[noreturn]] void endOnBrokenPipe()
{
    // The reader has gone: end as command-line tools do, by SIGPIPE, also
    // when the program was started with the signal ignored or blocked.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE);
}

}  // namespace

OutputTarget::OutputTarget(std::optional<std::string> const& path)
{
    if (!path || *path == "-") {
        name_ = "standard output";
        return;
    }
    name_ = *path;
    kind_ = Kind::inPlace;
    fd_ = -1;
    char const* const given = path->c_str();

    struct stat info;
    bool const exists = ::stat(given, &info) == 0;
    if (!exists && errno != ENOENT) {
        fail(errno);
    }
    if (exists && S_ISDIR(info.st_mode)) {
        fail(EISDIR);
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device, a FIFO, a socket: opened as the shell opens it.
        fd_ = ::open(given, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            fail(errno);
        }
        return;
    }

    // A regular file, or a name to make. The kernel decides whether the user
    // may write the file, by an open for writing that changes nothing yet.
    if (exists) {
        fd_ = ::open(given, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            fail(errno);
        }
        truncatePending_ = true;
    }
    Resolved const resolved = resolveLinks(*path);
    if (resolved.error != 0) {
        fail(resolved.error);
    }
    if (resolved.throughOpenFile) {
        if (int const own = ownDescriptor(resolved.path); own >= 0) {
            // One of the program's own descriptors: written as it is, at its
            // offset and with its flags (appending, say), as "-" writes
            // standard output.
            if (fd_ >= 0) {
                ::close(fd_);
            }
            truncatePending_ = false;
            fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 3);
            if (fd_ < 0) {
                fail(errno);
            }
            return;
        }
        if (!exists) {
            fd_ = ::open(given, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                fail(errno);
            }
        }
        return;
    }
    std::string const final = baseOf(resolved.path);
    if (final.empty() || final == "." || final == "..") {
        fail(EISDIR);
    }
    if (exists) {
        // Replaced only where the new file can be what the old one was:
        // the same file under this name alone.
        struct stat real;
        bool const same = ::lstat(resolved.path.c_str(), &real) == 0 && S_ISREG(real.st_mode) &&
                          real.st_dev == info.st_dev && real.st_ino == info.st_ino;
        if (!same || info.st_nlink != 1) {
            return;
        }
    }

    // O_PATH: the folder is only named by the descriptor, which needs no
    // read permission on it, as making a file in it needs none.
    int const folder = ::open(folderOf(resolved.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        if (exists) {
            return;
        }
        fail(errno);
    }
    int temporary = -1;
    std::string temporaryName;
    // A new file gets what open() gives it (0666 less the umask, a default
    // ACL of the folder); a replacement is private until it has the old
    // file's owner and mode.
    int const error = createTemporary(folder, exists ? 0600 : 0666, temporaryName, temporary);
    if (error != 0) {
        ::close(folder);
        if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
            return;
        }
        fail(error);
    }
    if (exists) {
        struct stat made;
        bool keeps = ::fstat(temporary, &made) == 0;
        if (keeps && (made.st_uid != info.st_uid || made.st_gid != info.st_gid)) {
            keeps = ::fchown(temporary, info.st_uid, info.st_gid) == 0;
        }
        keeps = keeps && ::fchmod(temporary, info.st_mode & 07777) == 0;
        keeps = keeps && copyExtendedAttributes(fd_, temporary);
        if (!keeps) {
            // Another owner or group that only root could give the new file,
            // or an ACL or extended attribute that it cannot be given: the
            // file is written in place.
            ::close(temporary);
            removeTemporary(folder, temporaryName);
            ::close(folder);
            return;
        }
        ::close(fd_);
        truncatePending_ = false;
    }
    kind_ = Kind::replacement;
    fd_ = temporary;
    folderFd_ = folder;
    temporaryName_ = temporaryName;
    finalName_ = final;
}

OutputTarget::~OutputTarget()
{
    if (!committed_) {
        closeDescriptors();
    }
}

void OutputTarget::closeDescriptors() noexcept
{
    if (kind_ != Kind::standardOutput && fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    if (folderFd_ >= 0) {
        if (!temporaryName_.empty()) {
            removeTemporary(folderFd_, temporaryName_);
            temporaryName_.clear();
        }
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

void OutputTarget::fail(int const error)
{
    closeDescriptors();
    committed_ = true;
    throw OutputError("cannot write " + name_ + ": " + std::strerror(error));
}

void OutputTarget::truncateIfPending()
{
    if (truncatePending_) {
        truncatePending_ = false;
        if (::ftruncate(fd_, 0) != 0) {
            fail(errno);
        }
    }
}

void OutputTarget::write(std::string_view const bytes)
{
    if (fd_ < 0) {
        throw OutputError("cannot write " + name_ + ": the output has already ended");
    }
    truncateIfPending();
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t const n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EPIPE) {
            closeDescriptors();
            endOnBrokenPipe();
        }
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
        }
        written += static_cast<std::size_t>(n);
    }
}

void OutputTarget::commit()
{
    if (fd_ < 0) {
        throw OutputError("cannot write " + name_ + ": the output has already ended");
    }
    truncateIfPending();
    switch (kind_) {
        case Kind::standardOutput:
            break;
        case Kind::inPlace: {
            int const fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) {
                fail(errno);
            }
            break;
        }
        case Kind::replacement: {
            if (::fsync(fd_) != 0) {
                fail(errno);
            }
            int const fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0) {
                fail(errno);
            }
            {
                TemporaryGuard::Blocked const blocked;
                if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, finalName_.c_str()) !=
                    0) {
                    fail(errno);
                }
                TemporaryGuard::disarm();
                temporaryName_.clear();
            }
            ::close(folderFd_);
            folderFd_ = -1;
            break;
        }
    }
    committed_ = true;
}

void writeOutput(std::optional<std::string> const& path, std::string_view const bytes)
{
    OutputTarget target(path);
    target.write(bytes);
    target.commit();
}

void reserveStandardDescriptors() noexcept
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // Standard input write-only, the outputs read-only: every use of
            // them fails as on a closed descriptor.
            int const opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

}  // namespace lqr::app
