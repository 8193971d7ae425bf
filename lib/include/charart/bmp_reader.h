#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "charart/bitmap.h"

namespace charart {

// Largest pixel memory a loaded picture may take; a header asking for more
// fails at once as out of memory instead of allocating.
inline constexpr std::size_t kMaxPixelBytes = std::size_t(256) << 20;

// Decodes a Windows bitmap file held in memory. Throws Error naming the
// file by `name` ("\"x.bmp\" is not a valid BMP picture: …", "the
// picture" without one), with the window's texts ("Stream read error",
// "Bitmap image is not valid", "System Error.  Code: …"). A zero-byte
// buffer is an empty picture.
Bitmap decodeBmp(std::span<const std::uint8_t> bytes, const std::string& name = {});

// Reads and decodes a bitmap file. `path` is used as given to open the file;
// the open-failure message names it as an absolute path.
Bitmap readBmpFile(const std::string& path);

}  // namespace charart
