#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/file_bytes.h"
#include "pictures/ink_band.h"

namespace charart {

// For a bitmap: what its headers say; the first block when they say
// nothing sensible.
std::uint64_t bmpUsefulLength(std::span<const std::uint8_t> firstBlock);
FileBytes readBmpBytes(const std::string& path);

// A bitmap file's picture as ink bits, a pixel exactly white blank and any
// other ink: what decodeBmp() gives, with the same failures, at a bit a
// pixel. Pixels the file does not hold are ink, as they are black there.
InkBand decodeBmpInk(std::span<const std::uint8_t> bytes, const std::string& name = {});

}  // namespace charart
