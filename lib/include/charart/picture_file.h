#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "charart/bitmap.h"

namespace charart {

// What is done to a picture once it is decoded, in this order.
struct PictureOptions {
    // Scale it to this many pixels across, keeping its aspect ratio; 0
    // keeps its size.
    long long width = 0;
    // A percent of white, 0 to 100: a pixel whose luma (Rec. 601 weights,
    // as Pillow's "L") is below it is ink and keeps its colour, every other
    // pixel becomes exactly white. Unset, the pixels stay as they are, so
    // any pixel that is not pure white is ink.
    std::optional<int> threshold;
};

// Decodes a picture held in memory, its format told by its first bytes:
// PNG, JPEG, GIF (the first frame) or WebP (the first frame of an
// animation). A pixel less than half opaque is paper (exactly white);
// other pixels keep their colour and lose their alpha. As viewers show it:
// turned upright as its Exif orientation says (JPEG, PNG, WebP), 16-bit
// samples as their top byte, CMYK and YCCK JPEGs in the colours Pillow
// gives them. A JPEG to be scaled to a width is decoded at the smallest
// DCT scale still at least that wide, then scaled: its pixels differ a
// little from a full-size decode's. Anything else is
// read as a Windows bitmap, with decodeBmp()'s messages. `name` names the
// file in messages: a damaged file fails as Input ("\"x.png\" is not a
// valid PNG picture: …"), one of more pixels than kMaxPixelBytes holds as
// Resource, before anything that size is allocated. A zero-byte buffer is
// an empty picture.
Bitmap decodePicture(std::span<const std::uint8_t> bytes, const std::string& name,
                     const PictureOptions& options = {});

// Reads and decodes the picture file at `path`, as readBmpFile() reads a
// bitmap and with its failures to open and read.
Bitmap readPictureFile(const std::string& path, const PictureOptions& options = {});

}  // namespace charart
