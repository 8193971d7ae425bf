#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/mapped_file.h"
#include "pictures/ink_band.h"

namespace charart {

// The bytes of a bitmap file: mapped when it is a regular file, read
// otherwise, and refused as readBmpFile() refuses them.
class BmpBytes {
public:
    explicit BmpBytes(MappedFile mapped) : mapped_(std::move(mapped)) {}
    explicit BmpBytes(std::vector<std::uint8_t> read) : read_(std::move(read)) {}
    std::span<const std::uint8_t> bytes() const { return mapped_ ? mapped_.bytes() : std::span(read_); }

private:
    MappedFile mapped_;
    std::vector<std::uint8_t> read_;
};
BmpBytes readBmpBytes(const std::string& path);

// A bitmap file's picture as ink bits, a pixel exactly white blank and any
// other ink: what decodeBmp() gives, with the same failures, at a bit a
// pixel. Pixels the file does not hold are ink, as they are black there.
InkBand decodeBmpInk(std::span<const std::uint8_t> bytes);

}  // namespace charart
