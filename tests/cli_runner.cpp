#include "cli_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace charart::testing {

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
        close(fd);
    });
}

}  // namespace

CliResult runCli(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& input,
                 StandardInput kind, const Surroundings& surroundings)
{
    spit(folder / "stdin", input);
    if (kind == StandardInput::Directory)
        fs::create_directories(folder / "stdin.d");
    int pipeEnds[2] = {-1, -1};
    if (kind == StandardInput::Pipe && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> argv{const_cast<char*>(CHARART_CLI)};
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = -1;
        switch (kind) {
        case StandardInput::File:
            in = open("stdin", O_RDONLY);
            break;
        case StandardInput::Pipe:
            in = pipeEnds[0];
            break;
        case StandardInput::Directory:
            in = open("stdin.d", O_RDONLY | O_DIRECTORY);
            break;
        case StandardInput::Closed:
            break;
        }
        if (out < 0 || err < 0 || (in < 0 && kind != StandardInput::Closed))
            _exit(127);
        if (in >= 0)
            dup2(in, 0);
        else
            close(0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("LC_ALL", "C.UTF-8", 1);
        for (const std::string& variable : surroundings.environment)
            putenv(const_cast<char*>(variable.c_str()));
        if (surroundings.addressSpace > 0) {
            const rlimit limit{rlim_t(surroundings.addressSpace), rlim_t(surroundings.addressSpace)};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(CHARART_CLI, argv.data());
        _exit(127);
    }
    std::thread feeder;
    if (kind == StandardInput::Pipe) {
        close(pipeEnds[0]);
        feeder = feedPipe(pipeEnds[1], input);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (feeder.joinable())
        feeder.join();
    CliResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(folder / "stdout");
    result.err = slurp(folder / "stderr");
    result.peakKilobytes = usage.ru_maxrss;
    return result;
}

namespace {

std::string littleEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

std::string infoBitmapHeader(std::int32_t width, std::int32_t height, int bits, std::uint32_t offset,
                             std::uint32_t compression, std::uint32_t colours, unsigned planes)
{
    const auto le = littleEndian;
    return "BM" + le(0, 4) + le(0, 4) + le(offset, 4) + le(40, 4) + le(std::uint32_t(width), 4) +
           le(std::uint32_t(height), 4) + le(planes, 2) + le(std::uint32_t(bits), 2) + le(compression, 4) +
           le(0, 4) + le(0, 4) + le(0, 4) + le(colours, 4) + le(0, 4);
}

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
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("charart-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TestFolder::~TestFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace charart::testing
