#include "cli_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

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

CliResult runCli(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& input)
{
    spit(folder / "stdin", input);
    std::vector<char*> argv{const_cast<char*>(CHARART_CLI)};
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        const int in = open("stdin", O_RDONLY);
        const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("LC_ALL", "C.UTF-8", 1);
        execv(CHARART_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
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
