#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/mapped_file.h"
#include "pictures/ink_band.h"

namespace charart {

// The bytes of a picture file: mapped when it is a regular file, read
// otherwise. A file that cannot be opened, or that fails to read, is
// refused as readBmpFile() refuses it.
class PictureBytes {
public:
    explicit PictureBytes(MappedFile mapped) : mapped_(std::move(mapped)) {}
    explicit PictureBytes(std::vector<std::uint8_t> read) : read_(std::move(read)) {}
    std::span<const std::uint8_t> bytes() const { return mapped_ ? mapped_.bytes() : std::span(read_); }

private:
    MappedFile mapped_;
    std::vector<std::uint8_t> read_;
};
// Once a file that cannot be mapped has given its first block,
// `usefulLength` says how many of its bytes can matter, and only those are
// read, so a small picture at the front of a huge stream does not pull it
// all into memory.
PictureBytes readFileBytes(const std::string& path, std::uint64_t (*usefulLength)(std::span<const std::uint8_t>));
// For a bitmap: what its headers say, with decodeBmp()'s failures.
std::uint64_t bmpUsefulLength(std::span<const std::uint8_t> firstBlock);
PictureBytes readBmpBytes(const std::string& path);

// A bitmap file's picture as ink bits, a pixel exactly white blank and any
// other ink: what decodeBmp() gives, with the same failures, at a bit a
// pixel. Pixels the file does not hold are ink, as they are black there.
InkBand decodeBmpInk(std::span<const std::uint8_t> bytes);

}  // namespace charart
