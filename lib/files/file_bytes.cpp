#include "files/file_bytes.h"

#include <algorithm>
#include <limits>

#include "base/huge_pages.h"
#include "charart/error.h"
#include "base/quoted.h"
#include "charart/input_file.h"
#include "files/paths.h"

namespace charart {

namespace {

[[noreturn]] void failOpen(const std::string& path, int errorNumber)
{
    const std::string cause = systemErrorText(errorNumber);
    throw Error(Error::Kind::Input, quotedName(path) + ": cannot open: " + cause,
                "Cannot open file \"" + absolutePath(path) + "\". " + cause);
}

[[noreturn]] void failRead(const std::string& path, int errorNumber)
{
    throw Error(Error::Kind::Input, quotedName(path) + ": cannot read: " + systemErrorText(errorNumber),
                "Stream read error");
}

}  // namespace

FileBytes readFileBytes(const std::string& path, std::uint64_t (*usefulBytes)(std::span<const std::uint8_t>))
{
    InputFile file(path);
    return readFileBytes(file, path, usefulBytes);
}

FileBytes readFileBytes(InputFile& file, const std::string& path,
                        std::uint64_t (*usefulBytes)(std::span<const std::uint8_t>))
{
    if (file.error())
        failOpen(path, file.error());
    std::vector<std::uint8_t> data;
    const auto readUpTo = [&](std::size_t limit) {
        if (const int error = file.readUpTo(data, limit)) {
            // Nothing read at all: the file could not be opened
            // (a directory, a FIFO without a writer).
            if (data.empty())
                failOpen(path, error);
            failRead(path, error);
        }
    };

    // The first block holds every header.
    constexpr std::size_t kFirstBlock = 64 * 1024;
    std::uint64_t wanted = kFirstBlock;
    readUpTo(kFirstBlock);
    if (!file.atEnd()) {
        const std::uint64_t useful = usefulBytes(data);
        if (useful > data.size()) {
            wanted = useful;
            const std::size_t limit =
                std::size_t(std::min<std::uint64_t>(useful, std::numeric_limits<std::size_t>::max()));
            if (file.sizeHint() > data.size()) {
                const std::size_t expected = std::min(limit, file.sizeHint());
                data.reserve(expected);
                preferHugePages(data.data(), expected);
            }
            readUpTo(limit);
        }
    }
    // Another program truncated the file while it was read: what came is
    // neither the old picture nor the new one.
    if (file.atEnd() && data.size() < std::min<std::uint64_t>(file.sizeHint(), wanted))
        throw Error(Error::Kind::Input, quotedName(path) + " was cut short while it was read", "Stream read error");
    return FileBytes(std::move(data));
}


}  // namespace charart
