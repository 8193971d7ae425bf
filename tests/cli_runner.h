#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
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

// Where the program's standard output goes.
enum class CliStdout {
    File,        // a file in the folder, returned as CliResult::out
    Closed,      // no descriptor 1 at all
    DevFull,     // /dev/full: every write fails with ENOSPC
    BrokenPipe,  // a pipe whose reading end is already closed
    // The file, already holding kStdoutHeader, with the program's descriptor
    // at its end, as in `{ echo header; charart-cli; } > file`; or opened
    // for appending, as `>> file` does. CliResult::out has the header too.
    AfterHeader,
    Appending,
};

inline constexpr const char* kStdoutHeader = "header\n";

// The status of a run whose surroundings could not be made (no mount
// namespace here, or no user to run as): the test cannot say anything.
inline constexpr int kSurroundingsUnavailable = 125;

// What else the program runs with: environment variables ("NAME=value"),
// a limit on its address space in bytes (0: none), its standard output,
// and a limit on the size of the files it writes (-1: none; SIGXFSZ is
// ignored, so writing past it fails as on a full disk).
struct Surroundings {
    std::vector<std::string> environment;
    long long addressSpace = 0;
    CliStdout stdoutTo = CliStdout::File;
    long long fileSizeLimit = -1;
    // When the tests run as root, the program runs as nobody, so that
    // permissions apply to it.
    bool unprivileged = false;
    // The program runs in a mount namespace whose /proc is an empty folder,
    // as in a chroot or a small sandbox. Needs root.
    bool withoutProc = false;
    // Files bound over others (source, target) in a mount namespace of the
    // program's own. Needs root.
    std::vector<std::pair<std::string, std::string>> bindMounts = {};
};

// Runs charart-cli in `folder` under the C.UTF-8 locale, with `input` on
// standard input; standard output and error are kept in files there.
CliResult runCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const std::string& input = "", StandardInput kind = StandardInput::File,
                 const Surroundings& surroundings = {});

// The same in two steps, for a test that acts on the running program
// (standard input a file, a directory or closed, not a pipe).
pid_t startCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
               const std::string& input = "", StandardInput kind = StandardInput::File,
               const Surroundings& surroundings = {});
CliResult finishCli(const std::filesystem::path& folder, pid_t child);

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
