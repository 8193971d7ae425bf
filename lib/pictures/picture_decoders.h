#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "charart/bitmap.h"
#include "charart/error.h"
#include "charart/picture_file.h"
#include "pictures/bmp_ink.h"

namespace charart {

// A picture's format, told by its first bytes alone. Anything that starts
// like no other format is read as a bitmap, which fails as one.
enum class PictureFormat { Bmp, Png, Jpeg, Gif, Webp };
PictureFormat pictureFormatOf(std::span<const std::uint8_t> bytes);

// What the picture is decoded for, and what decoding found. A picture
// that will be scaled down may come out of a decoder that can reduce it
// cheaply (JPEG's DCT scaling) smaller than its full size, but never
// narrower, once turned upright, than `width`; 0 asks for the full size.
// A decoder that reduces sets `fullWidth` and `fullHeight` to the size it
// reduced from, as stored; each sets `orientation` (see
// picture_orientation.h) to what the file says.
struct DecodeTarget {
    long long width = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    int orientation = 1;
};

class PictureSource;

// One decoder a format (picture_decoders.cpp, jpeg_decoder.cpp), each
// behind the library made for it. Each reads from `source`, which names
// the file in messages, and fails as decodePicture() says, with a plain
// cause rather than the library's own words.
Bitmap decodePng(PictureSource& source, DecodeTarget& target);
Bitmap decodeJpeg(PictureSource& source, DecodeTarget& target);
Bitmap decodeGif(PictureSource& source);
Bitmap decodeWebp(PictureSource& source, DecodeTarget& target);

// The picture `source` holds, decoded, upright and prepared as `options` say.
Bitmap decodePicture(PictureSource& source, const PictureOptions& options);

// "\"x.png\" is not a valid PNG picture: why", as an Input error.
[[noreturn]] void failPicture(const std::string& name, std::string_view format, std::string_view why);

// The error for a picture of more pixels than kMaxPixelBytes holds:
// "`what` is larger than the 64-megapixel limit", and for the window
// "System Error.  Code: 12.".
Error pictureTooLarge(const std::string& what);

// Fails with pictureTooLarge() unless a width × height picture fits the
// limit; a picture of no pixels fails as not valid.
void checkPictureSize(long long width, long long height, const std::string& name, std::string_view format);

// Pixels decoded as bytes R, G, B, A in place become colours: less than
// half opaque is paper, the rest keeps its colour.
void settleAlpha(Bitmap& picture);

}  // namespace charart
