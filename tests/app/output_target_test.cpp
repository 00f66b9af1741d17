// Where the program writes (app/command_line/output_target.hpp), tried on what a user
// points -o and standard output at, all of it made in a temporary folder:
// regular files with their modes, owners, ACLs and extended attributes,
// symbolic links, device nodes
// made with mknod (a null-like and a full-like device), FIFOs with a reader,
// names that lead to the program's own descriptors, files the user may not
// write, long names, a broken pipe, a file size limit and an interrupt in
// the middle of a large write. The result written is compared with the same
// run's standard output; every case checks that the target keeps its kind
// and that no temporary file is left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/golden_text.hpp"
#include "support/program_run.hpp"

namespace {

using lqr::test::ProgramResult;
using lqr::test::RunOptions;

constexpr unsigned nobody = 65534;

std::string example(char const* name)
{
    return std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + name;
}

// The plant whose text report is written in most cases (about 160 kB, more
// than a pipe holds).
std::string const plant = example("dc_motor_speed.toml");

class OutputTarget : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = lqr::test::newTemporaryFolder("output_target_test");
        ASSERT_FALSE(folder_.empty());
        // Other users may enter it (the runs as nobody), not write to it.
        ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    }
    void TearDown() override { lqr::test::removeFolder(folder_); }

    std::string path(std::string const& name) const { return folder_ + "/" + name; }

    ProgramResult run(std::vector<std::string> const& args, RunOptions options = {}) const
    {
        options.folder = folder_;
        return lqr::test::runProgram(AIRCRAFT_LQR_EXECUTABLE, args, options);
    }

    // The runs as nobody use copies of the program and the plant in the
    // temporary folder, "aircraft_lqr" and "plant.toml": the clone may lie
    // where other users cannot reach (a home folder of mode 0700). Empty
    // when nobody can run the copy; otherwise why not.
    std::string copyProgramForNobody() const
    {
        write("aircraft_lqr", lqr::test::fileBytes(AIRCRAFT_LQR_EXECUTABLE), 0755);
        write("plant.toml", lqr::test::fileBytes(plant), 0644);
        RunOptions asNobody;
        asNobody.user = nobody;
        ProgramResult const reach = runCopy({"--version"}, asNobody);
        if (reach.status == 0) {
            return "";
        }
        return "nobody cannot run the program's copy in " + folder_ + " (status " +
               std::to_string(reach.status) +
               "): a folder above it is closed to other users; set TMPDIR to a folder that "
               "they may enter";
    }

    // The copy of the program that copyProgramForNobody wrote.
    ProgramResult runCopy(std::vector<std::string> const& args, RunOptions options = {}) const
    {
        options.folder = folder_;
        return lqr::test::runProgram(path("aircraft_lqr"), args, options);
    }

    void write(std::string const& name, std::string const& bytes, mode_t const mode = 0644) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
    }

    std::string read(std::string const& name) const { return lqr::test::fileBytes(path(name)); }

    struct stat info(std::string const& name) const
    {
        struct stat result {};
        EXPECT_EQ(::lstat(path(name).c_str(), &result), 0) << name;
        return result;
    }

    // Names in the folder (and in sub, when given) that are temporary files.
    std::vector<std::string> temporaries(std::string const& sub = "") const
    {
        std::vector<std::string> found;
        for (std::string const& dir : {folder_, sub.empty() ? folder_ : path(sub)}) {
            if (DIR* d = ::opendir(dir.c_str())) {
                while (dirent const* entry = ::readdir(d)) {
                    std::string const name = entry->d_name;
                    if (name.find(".aircraft_lqr-") != std::string::npos) {
                        found.push_back(name);
                    }
                }
                ::closedir(d);
            }
        }
        return found;
    }

    static bool isRoot() { return ::geteuid() == 0; }

    std::string folder_;
};

TEST_F(OutputTarget, RegularFilesAreReplacedWholeKeepingModeOwnerAndGroup)
{
    std::string const expected = run({plant}).out;
    ASSERT_GT(expected.size(), 100'000u);
    struct Case {
        char const* name;
        mode_t mode;
        bool otherOwner;  // owned by nobody:nogroup, which only root can keep
    };
    Case const cases[] = {
        {"private.txt", 0600, false},
        {"group.txt", 0640, false},
        {"script.sh", 0755, false},
        // Mode bits alone do not stop root, as with the shell's ">".
        {"read_only.txt", 0444, false},
        {"nobodys.txt", 0640, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (!isRoot() && (c.otherOwner || c.mode == 0444)) {
            continue;
        }
        write(c.name, "old\n", c.mode);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(path(c.name).c_str(), nobody, nobody), 0);
        }
        struct stat const before = info(c.name);
        ProgramResult const result = run({plant, "-o", c.name});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(lqr::test::sameText(expected, read(c.name)));
        struct stat const after = info(c.name);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // A new file took the name: replaced, not rewritten.
        EXPECT_NE(after.st_ino, before.st_ino);
    }
    // A new file gets the mode a shell's ">" gives it.
    ::umask(027);
    EXPECT_EQ(run({plant, "-o", "new.txt"}).status, 0);
    ::umask(022);
    EXPECT_EQ(info("new.txt").st_mode & 07777, 0640u);
    EXPECT_TRUE(lqr::test::sameText(expected, read("new.txt")));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// A POSIX ACL as the kernel stores it in the attribute
// system.posix_acl_access (and _default): version 2, then each entry as its
// tag, permission bits and id, little-endian, sorted by tag and id.
struct AclEntry {
    std::uint16_t tag;  // 0x01 owner, 0x02 user, 0x04 group, 0x10 mask, 0x20 other
    std::uint16_t permissions;
    std::uint32_t id;  // the user's id for tag 0x02; none (all ones) otherwise
};

std::string aclBytes(std::vector<AclEntry> const& entries)
{
    std::string bytes;
    auto put = [&bytes](std::uint32_t const value, int const size) {
        for (int k = 0; k < size; ++k) {
            bytes += static_cast<char>((value >> (8 * k)) & 0xff);
        }
    };
    put(2, 4);
    for (AclEntry const& e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    return bytes;
}

constexpr std::uint32_t noId = 0xffffffff;

// Owner rw, nobody rw, group r, mask rw, others nothing: the mode shows 0660.
std::string const nobodyMayWrite = aclBytes(
    {{0x01, 6, noId}, {0x02, 6, nobody}, {0x04, 4, noId}, {0x10, 6, noId}, {0x20, 0, noId}});

// Every extended attribute of the file at path, by name.
std::map<std::string, std::string> attributesOf(std::string const& path)
{
    std::map<std::string, std::string> found;
    char names[4096];
    ssize_t const size = ::listxattr(path.c_str(), names, sizeof names);
    for (char const* name = names; size > 0 && name < names + size; name += std::strlen(name) + 1) {
        char value[4096];
        ssize_t const length = ::getxattr(path.c_str(), name, value, sizeof value);
        found[name] =
            length < 0 ? "(unreadable)" : std::string(value, static_cast<std::size_t>(length));
    }
    return found;
}

TEST_F(OutputTarget, AclsAndExtendedAttributesAreKept)
{
    if (!isRoot()) {
        GTEST_SKIP() << "trusted attributes and runs as another user need root";
    }
    if (std::string const why = copyProgramForNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::string const expected = runCopy({"plant.toml"}).out;
    ASSERT_EQ(::mkdir(path("open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path("open").c_str(), 0777), 0);
    struct Case {
        char const* name;
        std::map<std::string, std::string> attributes;
        bool asNobody;  // the file is nobody's, in a folder open to all, run as nobody
        bool replaced;  // a new file takes the name; otherwise written in place
    };
    Case const cases[] = {
        {"an ACL entry for another user",
         {{"system.posix_acl_access", nobodyMayWrite}},
         false,
         true},
        {"the user's attributes",
         {{"user.comment", "first run"}, {"user.origin", "bench 3"}},
         false,
         true},
        {"an ACL and a trusted attribute",
         {{"system.posix_acl_access", nobodyMayWrite}, {"trusted.aircraft", "kept"}},
         false,
         true},
        {"nobody's ACL", {{"system.posix_acl_access", nobodyMayWrite}}, true, true},
        // Only root may set security attributes: nobody's new file could not
        // have it, so nobody's file is written in place.
        {"a security attribute", {{"security.aircraft", "kept"}}, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const name = std::string("open/") + (c.asNobody ? "nobodys" : "roots") + ".txt";
        write(name, "old\n", 0640);
        ASSERT_EQ(::chown(path(name).c_str(), c.asNobody ? nobody : 0, c.asNobody ? nobody : 0), 0);
        bool settable = true;
        for (auto const& [key, value] : c.attributes) {
            settable = settable && ::setxattr(path(name).c_str(), key.c_str(), value.data(),
                                              value.size(), 0) == 0;
        }
        if (!settable) {
            std::printf("note: %s: the file system refuses the attributes (%s)\n", c.name,
                        std::strerror(errno));
            continue;
        }
        struct stat const before = info(name);
        RunOptions options;
        if (c.asNobody) {
            options.user = nobody;
        }
        ProgramResult const result = runCopy({"plant.toml", "-o", name}, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(lqr::test::sameText(expected, read(name)));
        struct stat const after = info(name);
        EXPECT_EQ(attributesOf(path(name)), c.attributes);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        ASSERT_EQ(::unlink(path(name).c_str()), 0);
    }

    // A folder's default ACL is for new files: the replacement of a file
    // without an ACL, made in such a folder, has none either.
    ASSERT_EQ(::mkdir(path("inheriting").c_str(), 0755), 0);
    write("inheriting/plain.txt", "old\n", 0644);
    std::string const folderDefault = aclBytes(
        {{0x01, 7, noId}, {0x02, 7, nobody}, {0x04, 5, noId}, {0x10, 7, noId}, {0x20, 5, noId}});
    if (::setxattr(path("inheriting").c_str(), "system.posix_acl_default", folderDefault.data(),
                   folderDefault.size(), 0) == 0) {
        struct stat const before = info("inheriting/plain.txt");
        EXPECT_EQ(runCopy({"plant.toml", "-o", "inheriting/plain.txt"}).status, 0);
        EXPECT_EQ(attributesOf(path("inheriting/plain.txt")),
                  (std::map<std::string, std::string>{}));
        EXPECT_EQ(info("inheriting/plain.txt").st_mode, before.st_mode);
        EXPECT_NE(info("inheriting/plain.txt").st_ino, before.st_ino);
    }
    EXPECT_EQ(temporaries("open"), std::vector<std::string>{});
}

TEST_F(OutputTarget, LinksAreFollowedToTheFileTheyName)
{
    std::string const expected = run({plant}).out;
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    write("real.txt", "old\n", 0600);
    ASSERT_EQ(::symlink("real.txt", path("link").c_str()), 0);
    ASSERT_EQ(::symlink("link", path("link_to_link").c_str()), 0);
    ASSERT_EQ(::symlink("../real.txt", path("sub/relative").c_str()), 0);
    ASSERT_EQ(::symlink(path("real.txt").c_str(), path("absolute").c_str()), 0);
    ASSERT_EQ(::symlink("sub/made_by_link.txt", path("dangling").c_str()), 0);
    struct Case {
        char const* link;
        char const* target;
    };
    Case const cases[] = {
        {"link", "real.txt"},
        {"link_to_link", "real.txt"},
        {"sub/relative", "real.txt"},
        {"absolute", "real.txt"},
        {"dangling", "sub/made_by_link.txt"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.link);
        write("real.txt", "old\n", 0600);
        char text[256] = {};
        ASSERT_GT(::readlink(path(c.link).c_str(), text, sizeof text - 1), 0);
        ProgramResult const result = run({plant, "-o", c.link});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(S_ISLNK(info(c.link).st_mode));
        char after[256] = {};
        ASSERT_GT(::readlink(path(c.link).c_str(), after, sizeof after - 1), 0);
        EXPECT_STREQ(after, text);
        EXPECT_TRUE(lqr::test::sameText(expected, read(c.target)));
        EXPECT_TRUE(S_ISREG(info(c.target).st_mode));
    }
    EXPECT_EQ(info("real.txt").st_mode & 07777, 0600u);

    ASSERT_EQ(::symlink("loop_b", path("loop_a").c_str()), 0);
    ASSERT_EQ(::symlink("loop_a", path("loop_b").c_str()), 0);
    ProgramResult const loop = run({plant, "-o", "loop_a"});
    EXPECT_EQ(loop.status, 2);
    EXPECT_EQ(loop.err, "aircraft_lqr: cannot write loop_a: Too many levels of symbolic links\n");
    EXPECT_EQ(temporaries("sub"), std::vector<std::string>{});
}

// A FIFO's reader, on a thread of its own: everything up to the end.
class FifoReader {
public:
    explicit FifoReader(std::string path) : path_(std::move(path))
    {
        thread_ = std::thread([this] {
            int const fd = ::open(path_.c_str(), O_RDONLY);
            if (fd < 0) {
                return;
            }
            char buffer[65536];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                bytes_.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
    }
    // What was read; a reader still waiting for a writer is released first.
    std::string finish()
    {
        int const fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        thread_.join();
        return bytes_;
    }

private:
    std::string path_;
    std::string bytes_;
    std::thread thread_;
};

TEST_F(OutputTarget, DevicesAndPipesAreWrittenInPlace)
{
    if (!isRoot()) {
        GTEST_SKIP() << "mknod needs root";
    }
    std::string const expected = run({plant}).out;
    ASSERT_EQ(::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("full", path("link_to_full").c_str()), 0);
    struct Case {
        char const* target;
        char const* node;  // the node the target names
        int status;
        char const* message;
    };
    Case const cases[] = {
        {"null", "null", 0, ""},
        {"full", "full", 2, "aircraft_lqr: cannot write full: No space left on device\n"},
        {"link_to_full", "full", 2,
         "aircraft_lqr: cannot write link_to_full: No space left on device\n"},
        {"fifo", "fifo", 0, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.target);
        struct stat const before = info(c.node);
        bool const fifo = S_ISFIFO(before.st_mode);
        std::optional<FifoReader> reader;
        if (fifo) {
            reader.emplace(path(c.node));
        }
        ProgramResult const result = run({plant, "-o", c.target});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.message);
        if (reader) {
            EXPECT_TRUE(lqr::test::sameText(expected, reader->finish()));
        }
        struct stat const after = info(c.node);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST_F(OutputTarget, NamesOfTheProgramsOwnDescriptorsWriteToThem)
{
    // As /dev/stdout does: a link to /proc/self/fd/1, the program's own
    // standard output, here a file the test opened for appending.
    std::string const expected = run({plant, "--format", "csv"}).out;
    ASSERT_EQ(::symlink("/proc/self/fd/1", path("stdout").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self/fd", path("fd").c_str()), 0);
    for (char const* name : {"stdout", "fd/1"}) {
        SCOPED_TRACE(name);
        write("capture", "earlier lines\n");
        RunOptions options;
        options.outputPath = path("capture");
        options.appendToOutput = true;
        ProgramResult const result = run({plant, "--format", "csv", "-o", name}, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(lqr::test::sameText("earlier lines\n" + expected, read("capture")));
        EXPECT_TRUE(S_ISLNK(info("stdout").st_mode));
    }
}

TEST_F(OutputTarget, FilesTheUserMayNotWriteAreRefusedAsTheShellWould)
{
    if (!isRoot()) {
        GTEST_SKIP() << "the runs as another user need root";
    }
    if (std::string const why = copyProgramForNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    RunOptions asNobody;
    asNobody.user = nobody;
    std::string const expected = runCopy({"plant.toml"}).out;
    // A folder that nobody may not write to, with files in it.
    ASSERT_EQ(::mkdir(path("closed").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("open").c_str(), 0777), 0);
    write("open/read_only.txt", "old\n", 0444);
    ASSERT_EQ(::chown(path("open/read_only.txt").c_str(), nobody, nobody), 0);
    write("closed/own.txt", "old\n", 0644);
    ASSERT_EQ(::chown(path("closed/own.txt").c_str(), nobody, nobody), 0);
    write("open/shared.txt", "old\n", 0666);
    write("closed/roots.txt", "old\n", 0644);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(path("fifo").c_str(), 0666), 0);
    // /dev/stdout's case: a link in a folder the user may not write to a
    // node the user may write.
    ASSERT_EQ(::symlink("../fifo", path("closed/stdout").c_str()), 0);

    struct Case {
        char const* target;
        int status;
        char const* message;
        bool inPlace;  // written, keeping the file (its inode, its owner)
    };
    Case const cases[] = {
        {"open/read_only.txt", 2, "cannot write open/read_only.txt: Permission denied", false},
        {"closed/roots.txt", 2, "cannot write closed/roots.txt: Permission denied", false},
        {"closed/new.txt", 2, "cannot write closed/new.txt: Permission denied", false},
        // Writable files that a replacement could not keep as they are.
        {"closed/own.txt", 0, "", true},
        {"open/shared.txt", 0, "", true},
        {"closed/stdout", 0, "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.target);
        struct stat before {};
        bool const existed = ::stat(path(c.target).c_str(), &before) == 0;
        std::optional<FifoReader> reader;
        if (existed && S_ISFIFO(before.st_mode)) {
            reader.emplace(path("fifo"));
        }
        ProgramResult const result = runCopy({"plant.toml", "-o", c.target}, asNobody);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err,
                  c.status == 0 ? "" : "aircraft_lqr: " + std::string(c.message) + "\n");
        if (reader) {
            EXPECT_TRUE(lqr::test::sameText(expected, reader->finish()));
            continue;
        }
        if (c.status != 0) {
            EXPECT_EQ(::access(path(c.target).c_str(), F_OK) == 0, existed);
            if (existed) {
                EXPECT_TRUE(lqr::test::sameText("old\n", read(c.target)));
            }
            continue;
        }
        EXPECT_TRUE(lqr::test::sameText(expected, read(c.target)));
        struct stat const after = info(c.target);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }

    // A file with a second name is written in place: both names see it.
    write("linked.txt", "old\n");
    ASSERT_EQ(::link(path("linked.txt").c_str(), path("second_name.txt").c_str()), 0);
    EXPECT_EQ(runCopy({"plant.toml", "-o", "linked.txt"}).status, 0);
    EXPECT_TRUE(lqr::test::sameText(expected, read("second_name.txt")));
    EXPECT_EQ(temporaries("open"), std::vector<std::string>{});
}

TEST_F(OutputTarget, LongNamesWork)
{
    std::string const expected = run({plant, "--format", "csv"}).out;
    std::string const longest(255, 'n');
    ProgramResult const result = run({plant, "--format", "csv", "-o", longest});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(lqr::test::sameText(expected, read(longest)));
    std::string const tooLong(256, 'n');
    EXPECT_EQ(run({plant, "-o", tooLong}).err,
              "aircraft_lqr: cannot write " + tooLong + ": File name too long\n");
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST_F(OutputTarget, StandardOutputWritesAreChecked)
{
    if (!isRoot()) {
        GTEST_SKIP() << "mknod needs root";
    }
    ASSERT_EQ(::mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    struct Case {
        std::vector<std::string> args;
        bool closed;  // standard output closed, or the full device
        char const* reason;
    };
    Case const cases[] = {
        {{}, false, "No space left on device"},
        {{}, true, "Bad file descriptor"},
        {{plant}, false, "No space left on device"},
        {{plant, "--format", "json", "-o", "-"}, true, "Bad file descriptor"},
        {{"--help"}, false, "No space left on device"},
        {{"--version"}, true, "Bad file descriptor"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE((c.args.empty() ? "built-in" : c.args.back()) +
                     (c.closed ? ", closed" : ", full"));
        RunOptions options;
        options.closeOutput = c.closed;
        options.outputPath = c.closed ? "" : path("full");
        ProgramResult const result = run(c.args, options);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "aircraft_lqr: cannot write standard output: " + std::string(c.reason) + "\n");
    }
}

TEST_F(OutputTarget, BrokenPipeEndsQuietlyBySigpipe)
{
    struct Case {
        std::vector<std::string> args;
        bool ignored;  // started with SIGPIPE ignored
    };
    Case const cases[] = {
        {{}, false},
        {{}, true},
        {{plant, "--format", "json"}, false},
        {{plant, "-o", "-"}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE((c.args.empty() ? "built-in" : c.args.back()) +
                     (c.ignored ? ", ignored" : ""));
        int ends[2];
        // Close-on-exec: the program holds the write end alone.
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        RunOptions options;
        options.outputFd = ends[1];
        if (c.ignored) {
            options.ignoredSignals = {SIGPIPE};
        }
        // The reader takes the first line and exits; the rest of the output
        // (more than a pipe holds) meets a pipe without a reader.
        std::string firstBytes;
        options.whileRunning = [&](pid_t) {
            ::close(ends[1]);
            char buffer[64];
            ssize_t const n = ::read(ends[0], buffer, sizeof buffer);
            firstBytes.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            ::close(ends[0]);
        };
        ProgramResult const result = run(c.args, options);
        EXPECT_EQ(result.signal, SIGPIPE);
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(firstBytes.empty());
    }
}

// A plant whose JSON result takes some 70 MB: the temporary file exists
// for a while.
std::string largePlant()
{
    return "[plant]\nA = [[0, 1], [0, 0]]\nB = [[0], [1]]\nC = [[1, 0]]\n"
           "[weights]\nQ = [[1, 0], [0, 1]]\nR = [[0.1]]\n"
           "[simulation]\nx0 = [1.0, 0.0]\nstep = 1e-5\nduration = 5.0\n";
}

TEST_F(OutputTarget, AnErrorOrAnInterruptLeavesNoTemporaryFile)
{
    write("large.toml", largePlant());
    struct Case {
        char const* name;
        std::optional<unsigned long> fileSizeLimit;
        bool ignoreSizeSignal;
        int interrupt;  // sent once the temporary file exists; 0 for none
        int status;     // -1: ended by a signal
        int signal;
        char const* message;
    };
    Case const cases[] = {
        {"file size limit", 1'000'000, true, 0, 2, 0,
         "aircraft_lqr: cannot write result.json: File too large\n"},
        {"file size limit, SIGXFSZ", 1'000'000, false, 0, -1, SIGXFSZ, ""},
        {"SIGINT", std::nullopt, false, SIGINT, -1, SIGINT, ""},
        {"SIGTERM", std::nullopt, false, SIGTERM, -1, SIGTERM, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        write("result.json", "old\n");
        RunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        if (c.ignoreSizeSignal) {
            options.ignoredSignals = {SIGXFSZ};
        }
        bool sawTemporary = false;
        if (c.interrupt != 0) {
            options.whileRunning = [&](pid_t const pid) {
                auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (std::chrono::steady_clock::now() < end) {
                    if (!temporaries().empty()) {
                        sawTemporary = true;
                        ::kill(pid, c.interrupt);
                        return;
                    }
                    siginfo_t ended{};
                    if (::waitid(P_PID, static_cast<id_t>(pid), &ended,
                                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
                        ended.si_pid == pid) {
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            };
        }
        ProgramResult const result =
            run({"large.toml", "--format", "json", "-o", "result.json"}, options);
        if (c.interrupt != 0) {
            EXPECT_TRUE(sawTemporary) << "the write ended before the signal";
        }
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_EQ(result.err, c.message);
        EXPECT_TRUE(lqr::test::sameText("old\n", read("result.json")));
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
}

}  // namespace
