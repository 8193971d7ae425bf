/*
 * Runs charart-cli as a child process for the tests and gathers its exit status, output and peak
 * memory. The test's folder carries the streams: the parent writes "stdin" and an initial "stdout"
 * there before forking, the child puts its descriptors in place and goes through execCli(), and
 * resultOf() reads the files back once wait4() has reaped the child. Because those names are
 * fixed, two runs at once in one folder would overwrite each other's files. The terminal variant
 * collects standard output from a pseudo-terminal instead. Small helpers for BMP headers, line
 * splitting and temporary folders complete the support.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace charart::testing {

// A file that cannot be opened reads as an empty string, not as a failure.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void spit(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

namespace {

// Feeds `input` into a pipe's write end and closes it. SIGPIPE is blocked
// here, so a program that stops reading early ends the writing with EPIPE
// instead of killing the tests.
std::thread feedPipe(int fd, const std::string& input)
{
    // The thread owns `fd` but merely refers to `input`, so the caller must keep that string alive
    // until it has joined the thread.
    return std::thread([fd, &input] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        for (std::size_t done = 0; done < input.size();) {
            const ssize_t wrote = write(fd, input.data() + done, input.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                break;
            done += std::size_t(wrote);
        }
        // End of file reaches the reader once the write end is closed; a program reading to the
        // end would otherwise wait forever.
        close(fd);
    });
}

// In the child: runs charart-cli in the folder, under the C.UTF-8 locale
// and the surroundings.
[[noreturn]] void execCli(const fs::path& folder, std::vector<char*>& argv, const Surroundings& surroundings)
{
    if (chdir(folder.c_str()) != 0)
        _exit(127);
    setenv("LC_ALL", "C.UTF-8", 1);
    // putenv() keeps the pointer itself, which stays valid up to the exec. Coming after LC_ALL, a
    // variable given here can replace it.
    for (const std::string& variable : surroundings.environment)
        putenv(const_cast<char*>(variable.c_str()));
    if (surroundings.addressSpace > 0) {
        const rlimit limit{rlim_t(surroundings.addressSpace), rlim_t(surroundings.addressSpace)};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (surroundings.withoutProc || !surroundings.bindMounts.empty()) {
        // Making the whole tree private keeps the mounts below from spreading back to the
        // namespace the tests run in.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(kSurroundingsUnavailable);
        for (const auto& [source, target] : surroundings.bindMounts)
            if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                _exit(kSurroundingsUnavailable);
        // Covered last, so that the bind mounts above can still use paths under the real /proc.
        if (surroundings.withoutProc && mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            _exit(kSurroundingsUnavailable);
    }
    // Dropping root must follow the mounts, which need it, and go supplementary groups, then
    // group, then user: after setuid() the process may no longer change the other two.
    if (surroundings.unprivileged && geteuid() == 0) {
        const gid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(kSurroundingsUnavailable);
    }
    if (surroundings.fileSizeLimit >= 0) {
        // Both the ignored signal and the limit survive execv(), so they are in force when the
        // program starts.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(surroundings.fileSizeLimit), rlim_t(surroundings.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(CHARART_CLI, argv.data());
    _exit(127);
}

std::vector<char*> argvOf(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(CHARART_CLI)};
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

CliResult resultOf(int status, const rusage& usage, const fs::path& folder)
{
    CliResult result;
    // Death by signal 9, for example, gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(folder / "stdout");
    result.err = slurp(folder / "stderr");
    result.peakKilobytes = usage.ru_maxrss;
    return result;
}

}  // namespace

namespace {

// Starts the program; `pipeWrite` gets the pipe's write end when standard
// input is a pipe.
pid_t spawn(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& input,
            StandardInput kind, const Surroundings& surroundings, int* pipeWrite)
{
    spit(folder / "stdin", input);
    const bool header = surroundings.stdoutTo == CliStdout::AfterHeader || surroundings.stdoutTo == CliStdout::Appending;
    spit(folder / "stdout", header ? kStdoutHeader : "");
    if (kind == StandardInput::Directory)
        fs::create_directories(folder / "stdin.d");
    int pipeEnds[2] = {-1, -1};
    // Without O_CLOEXEC the program would inherit its own copy of the write end and never see end
    // of file.
    if (kind == StandardInput::Pipe && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> argv = argvOf(arguments);

    const pid_t child = fork();
    if (child == 0) {
        int out = -1;
        switch (surroundings.stdoutTo) {
        case CliStdout::File:
            out = open((folder / "stdout").c_str(), O_WRONLY | O_TRUNC);
            break;
        case CliStdout::AfterHeader:
            out = open((folder / "stdout").c_str(), O_WRONLY);
            if (out >= 0)
                lseek(out, 0, SEEK_END);
            break;
        case CliStdout::Appending:
            out = open((folder / "stdout").c_str(), O_WRONLY | O_APPEND);
            break;
        case CliStdout::DevFull:
            out = open("/dev/full", O_WRONLY);
            break;
        case CliStdout::Closed:
            break;
        case CliStdout::BrokenPipe: {
            int ends[2];
            if (pipe(ends) == 0) {
                close(ends[0]);
                out = ends[1];
            }
            break;
        }
        }
        const int err = open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = -1;
        switch (kind) {
        case StandardInput::File:
            in = open((folder / "stdin").c_str(), O_RDONLY);
            break;
        case StandardInput::Pipe:
            in = pipeEnds[0];
            break;
        case StandardInput::Directory:
            in = open((folder / "stdin.d").c_str(), O_RDONLY | O_DIRECTORY);
            break;
        case StandardInput::Closed:
            break;
        }
        // A descriptor of -1 is accepted just for a stream that is meant to be closed. Another
        // failed open ends with 127, the same status as a failed exec.
        if ((out < 0 && surroundings.stdoutTo != CliStdout::Closed) || err < 0 ||
            (in < 0 && kind != StandardInput::Closed))
            _exit(127);
        if (in >= 0)
            dup2(in, 0);
        else
            close(0);
        if (out >= 0)
            dup2(out, 1);
        else
            close(1);
        dup2(err, 2);
        execCli(folder, argv, surroundings);
    }
    // The child now holds the reading end; with the parent's copy closed, feedPipe() gets EPIPE
    // once the program stops reading.
    if (kind == StandardInput::Pipe)
        close(pipeEnds[0]);
    *pipeWrite = pipeEnds[1];
    return child;
}

}  // namespace

CliResult runCli(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& input,
                 StandardInput kind, const Surroundings& surroundings)
{
    int pipeWrite = -1;
    const pid_t child = spawn(folder, arguments, input, kind, surroundings, &pipeWrite);
    // Without a pipe or a child, the default status of -1 tells this case apart from an exit code.
    if (child < 0)
        return {};
    std::thread feeder;
    if (pipeWrite >= 0)
        feeder = feedPipe(pipeWrite, input);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // Joined before returning because the thread still refers to `input`.
    if (feeder.joinable())
        feeder.join();
    return resultOf(status, usage, folder);
}

pid_t startCli(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& input,
               StandardInput kind, const Surroundings& surroundings)
{
    EXPECT_NE(kind, StandardInput::Pipe) << "runCli() feeds pipes";
    int pipeWrite = -1;
    return spawn(folder, arguments, input, kind, surroundings, &pipeWrite);
}

// Blocks until the child ends and reaps it, so it is called once for a pid from startCli(), with
// the same folder.
CliResult finishCli(const fs::path& folder, pid_t child)
{
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return resultOf(status, usage, folder);
}

CliResult runCliInTerminal(const fs::path& folder, const std::vector<std::string>& arguments,
                           unsigned short columns, const Surroundings& surroundings)
{
    int master = -1;
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return {};
    }
    // Raw, so that the art arrives as written, without CR added to LF.
    termios modes{};
    tcgetattr(terminal, &modes);
    cfmakeraw(&modes);
    tcsetattr(terminal, TCSANOW, &modes);

    spit(folder / "stdin", "");
    spit(folder / "stdout", "");
    std::vector<char*> argv = argvOf(arguments);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        setsid();
        const int in = open((folder / "stdin").c_str(), O_RDONLY);
        const int err = open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(terminal, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // Cleared before execCli() applies the surroundings, so that a COLUMNS given there still
        // counts.
        unsetenv("COLUMNS");
        execCli(folder, argv, surroundings);
    }
    close(terminal);
    // Read while the program writes: a terminal holds only a few kilobytes.
    // Once every copy of the terminal's end is closed, reads fail with EIO.
    std::string out;
    char buffer[1 << 14];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0)
            out.append(buffer, std::size_t(got));
    close(master);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    CliResult result = resultOf(status, usage, folder);
    // The "stdout" file stayed empty in this run; what the terminal received takes its place.
    result.out = std::move(out);
    return result;
}

namespace {

// Lowest byte first: 54 in 4 bytes becomes 36 00 00 00 in hex.
std::string littleEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

// The two headers take 14 + 40 bytes, hence the default offset of 54. A negative height goes
// through the unsigned conversion to two's complement, so -2 is stored as FE FF FF FF. The file
// and image sizes are written as zero.
std::string infoBitmapHeader(std::int32_t width, std::int32_t height, int bits, std::uint32_t offset,
                             std::uint32_t compression, std::uint32_t colours, unsigned planes)
{
    const auto le = littleEndian;
    return "BM" + le(0, 4) + le(0, 4) + le(offset, 4) + le(40, 4) + le(std::uint32_t(width), 4) +
           le(std::uint32_t(height), 4) + le(planes, 2) + le(std::uint32_t(bits), 2) + le(compression, 4) +
           le(0, 4) + le(0, 4) + le(0, 4) + le(colours, 4) + le(0, 4);
}

// "a\nb\n" gives "a" and "b" and leaves `start` at 4, the text's size. Text after the last ending
// is left out and fails the check, while empty text gives no lines and passes. `ending` must not
// be empty, since it would be found again and again without moving `start`.
std::vector<std::string> lines(const std::string& text, const std::string& ending)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(ending, start)) != std::string::npos; start = end + ending.size())
        out.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "output does not end with a line ending";
    return out;
}

TestFolder::TestFolder()
{
    // This is null outside a running test, so a TestFolder has to be created inside one. The
    // process number in the name keeps apart test programs running at the same time.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("charart-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TestFolder::~TestFolder()
{
    // The overload with an error code reports failures there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace charart::testing
