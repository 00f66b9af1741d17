// Runs the built program as a subprocess with arguments, a given standard
// input and a working folder, and returns its exit status (or the signal
// that ended it) and the bytes it wrote to standard output and standard
// error, each captured in a file of its own so that neither stream can block
// the other. RunOptions give standard output another target, a user, a file
// size limit and ignored signals; every other signal starts at its default
// action, unblocked, whatever the test itself inherited.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace lqr::test {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, or 0
    std::string out;
    std::string err;
};

// How the program is started. By default: no input, the current folder, its
// standard output and error captured.
struct RunOptions {
    std::string input;
    // The working folder; the current one when empty.
    std::string folder;
    // Standard output goes to this path instead of being captured (a node,
    // a FIFO, a file), opened as a shell's ">" would, or ">>" with append.
    std::string outputPath;
    bool appendToOutput = false;
    // Standard output closed, as by ">&-".
    bool closeOutput = false;
    // This open descriptor as standard output (a pipe's end); -1 for none.
    // The parent keeps its own copy; make it close-on-exec, so that the
    // program holds no other.
    int outputFd = -1;
    // Run as this user and group (needs root).
    std::optional<unsigned> user;
    // RLIMIT_FSIZE, in bytes.
    std::optional<unsigned long> fileSizeLimit;
    // Signals the program starts with ignored.
    std::vector<int> ignoredSignals;
    // Called with the program's process id while it runs, before the wait.
    std::function<void(pid_t)> whileRunning;
};

inline ProgramResult runProgram(std::string const& program, std::vector<std::string> const& args,
                                RunOptions const& options)
{
    ProgramResult result;
    std::string const capture = newTemporaryFolder("program_run");
    if (capture.empty()) {
        return result;
    }
    bool const captured =
        options.outputPath.empty() && !options.closeOutput && options.outputFd < 0;
    std::string const inPath = capture + "/stdin";
    std::string const outPath =
        options.outputPath.empty() ? capture + "/stdout" : options.outputPath;
    std::string const errPath = capture + "/stderr";
    std::ofstream(inPath, std::ios::binary) << options.input;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string const& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_t const pid = ::fork();
    if (pid == 0) {
        int const in = ::open(inPath.c_str(), O_RDONLY);
        int const err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(126);
        }
        ::close(in);
        ::close(err);
        if (options.closeOutput) {
            ::close(1);
        } else if (options.outputFd >= 0) {
            if (::dup2(options.outputFd, 1) < 0) {
                ::_exit(126);
            }
        } else {
            int const flags = O_WRONLY | O_CREAT | (options.appendToOutput ? O_APPEND : O_TRUNC);
            int const out = ::open(outPath.c_str(), flags, 0666);
            if (out < 0 || ::dup2(out, 1) < 0) {
                ::_exit(126);
            }
            ::close(out);
        }
        if (options.fileSizeLimit) {
            struct rlimit const limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(126);
            }
        }
        // The program starts with every signal at its default action and none
        // blocked, whatever this process inherited (a shell starts background
        // jobs with SIGINT and SIGQUIT ignored), then with the ignored ones
        // the case asks for.
        for (int signal = 1; signal < NSIG; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP) {
                ::signal(signal, SIG_DFL);
            }
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int const signal : options.ignoredSignals) {
            ::signal(signal, SIG_IGN);
        }
        if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) {
            ::_exit(126);
        }
        if (options.user && (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
                             ::setuid(*options.user) != 0)) {
            ::_exit(126);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid > 0 && options.whileRunning) {
        options.whileRunning(pid);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    result.out = captured ? fileBytes(outPath) : std::string();
    result.err = fileBytes(errPath);
    removeFolder(capture);
    return result;
}

// program with args, input on standard input, run in folder (the current
// folder when empty); standard output to outputPath when it is given (a
// node that fails every write, say).
inline ProgramResult runProgram(std::string const& program, std::vector<std::string> const& args,
                                std::string const& input = std::string(),
                                std::string const& folder = std::string(),
                                std::string const& outputPath = std::string())
{
    RunOptions options;
    options.input = input;
    options.folder = folder;
    options.outputPath = outputPath;
    return runProgram(program, args, options);
}

}  // namespace lqr::test
