#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pictures/ink_band.h"

namespace charart {

// The bytes of a bitmap file, read and refused as readBmpFile() reads them.
std::vector<std::uint8_t> readBmpBytes(const std::string& path);

// A bitmap file's picture as ink bits, a pixel exactly white blank and any
// other ink: what decodeBmp() gives, with the same failures, at a bit a
// pixel. Pixels the file does not hold are ink, as they are black there.
InkBand decodeBmpInk(std::span<const std::uint8_t> bytes);

}  // namespace charart
