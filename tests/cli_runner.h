#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace charart::testing {

struct CliResult {
    int status = -1;  // exit code, or 128 + signal
    std::string out;
    std::string err;
    long peakKilobytes = 0;
};

// What standard input is: a file holding the input, a pipe it is written
// into, or, without the input, a directory or a closed descriptor.
enum class StandardInput { File, Pipe, Directory, Closed };

// What else the program runs with: environment variables ("NAME=value")
// and a limit on its address space in bytes (0: none).
struct Surroundings {
    std::vector<std::string> environment;
    long long addressSpace = 0;
};

// Runs charart-cli in `folder` under the C.UTF-8 locale, with `input` on
// standard input; standard output and error are kept in files there.
CliResult runCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const std::string& input = "", StandardInput kind = StandardInput::File,
                 const Surroundings& surroundings = {});

// The same with standard output a pseudo-terminal `columns` wide (0: one
// that reports no width), empty standard input, and $COLUMNS unset unless
// the surroundings set it. `out` holds what the terminal received.
CliResult runCliInTerminal(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                           unsigned short columns, const Surroundings& surroundings = {});

std::string slurp(const std::filesystem::path& path);
void spit(const std::filesystem::path& path, const std::string& bytes);

// A BMP file header and 40-byte info header, little-endian; whatever
// follows (palette, pixels) is the caller's.
std::string infoBitmapHeader(std::int32_t width, std::int32_t height, int bits, std::uint32_t offset = 54,
                             std::uint32_t compression = 0, std::uint32_t colours = 0, unsigned planes = 1);

// Splits output into lines, checking that it ends with `ending`.
std::vector<std::string> lines(const std::string& text, const std::string& ending = "\n");

// A fresh folder for the running test, removed by the destructor.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace charart::testing
