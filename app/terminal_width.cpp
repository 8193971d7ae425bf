#include "terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace charart::cli {

std::optional<long long> terminalColumns()
{
    if (!isatty(STDOUT_FILENO))
        return std::nullopt;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    // A serial line or an emulator that does not keep a window size.
    if (const char* columns = std::getenv("COLUMNS")) {
        long long value = 0;
        const char* end = columns + std::strlen(columns);
        const auto [stop, error] = std::from_chars(columns, end, value);
        if (error == std::errc() && stop == end && value > 0)
            return value;
    }
    return std::nullopt;
}

}  // namespace charart::cli
