#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pictures/ink_band.h"

namespace charart {

class InputFile;

// The bytes of a picture file, read into memory. A regular file is read,
// never mapped: one cut short by another program while it is read then
// fails in words, where a mapping would die of SIGBUS on the pages it lost.
class PictureBytes {
public:
    explicit PictureBytes(std::vector<std::uint8_t> read) : read_(std::move(read)) {}
    std::span<const std::uint8_t> bytes() const { return read_; }

private:
    std::vector<std::uint8_t> read_;
};
// Once the file has given its first block, `usefulLength` says how many
// of its bytes can matter, and only those are read, so a small picture at
// the front of a huge stream does not pull it all into memory. A file that
// cannot be opened, or that fails to read, is refused as readBmpFile()
// refuses it; a regular file that ends before the size it had when opened
// fails as cut short while read.
PictureBytes readFileBytes(const std::string& path, std::uint64_t (*usefulLength)(std::span<const std::uint8_t>));
// The same, for `file`, already open on `path`.
PictureBytes readFileBytes(InputFile& file, const std::string& path,
                           std::uint64_t (*usefulLength)(std::span<const std::uint8_t>));
// For a bitmap: what its headers say, with decodeBmp()'s failures.
std::uint64_t bmpUsefulLength(std::span<const std::uint8_t> firstBlock);
PictureBytes readBmpBytes(const std::string& path);

// A bitmap file's picture as ink bits, a pixel exactly white blank and any
// other ink: what decodeBmp() gives, with the same failures, at a bit a
// pixel. Pixels the file does not hold are ink, as they are black there.
InkBand decodeBmpInk(std::span<const std::uint8_t> bytes);

}  // namespace charart
