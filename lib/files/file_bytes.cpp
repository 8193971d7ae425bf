#include "files/file_bytes.h"

#include <algorithm>
#include <limits>

#include "base/huge_pages.h"
#include "charart/error.h"
#include "base/quoted.h"
#include "charart/input_file.h"
#include "files/paths.h"

namespace charart {

void throwOpenFailure(const std::string& path, int errorNumber)
{
    const std::string cause = systemErrorText(errorNumber);
    throw Error(Error::Kind::Input, quotedName(path) + ": cannot open: " + cause,
                "Cannot open file \"" + absolutePath(path) + "\". " + cause);
}

Error readFailure(const std::string& path, int errorNumber)
{
    return Error(Error::Kind::Input, quotedName(path) + ": cannot read: " + systemErrorText(errorNumber),
                 "Stream read error");
}

void throwReadFailure(const std::string& path, int errorNumber)
{
    throw readFailure(path, errorNumber);
}

Error cutShortWhileRead(const std::string& path)
{
    return Error(Error::Kind::Input, quotedName(path) + " was cut short while it was read", "Stream read error");
}

FileBytes readFileBytes(const std::string& path, std::uint64_t (*usefulBytes)(std::span<const std::uint8_t>))
{
    InputFile file(path);
    return readFileBytes(file, path, usefulBytes);
}

FileBytes readFileBytes(InputFile& file, const std::string& path,
                        std::uint64_t (*usefulBytes)(std::span<const std::uint8_t>))
{
    if (file.error())
        throwOpenFailure(path, file.error());
    std::vector<std::uint8_t> data;
    const auto readUpTo = [&](std::size_t limit) {
        if (const int error = file.readUpTo(data, limit)) {
            // Nothing read at all: the file could not be opened
            // (a directory, a FIFO without a writer).
            if (data.empty())
                throwOpenFailure(path, error);
            throwReadFailure(path, error);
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
        throw cutShortWhileRead(path);
    return FileBytes(std::move(data));
}


}  // namespace charart
