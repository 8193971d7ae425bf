#pragma once

#include <string>

#include "charart/bitmap.h"

namespace charart {

class OutputFile;

// Throws Error, naming `path`, when a width x height picture
// cannot be saved in the format `path` asks for: no format holds an empty
// picture, and a BMP file ends at 4 GiB. writeImage() refuses the same, but
// a caller that is about to draw can ask first and fail before any output.
void checkImageSize(const std::string& path, long long width, long long height);

// Writes a picture: PNG when the name ends in ".png" (any case), otherwise
// a 24-bit bottom-up BMP. Throws Error when the file cannot be
// written, before creating it when checkImageSize() refuses. The file is
// replaced only once the whole picture is written.
void writeImage(const Bitmap& picture, const std::string& path);

// The same into a file the caller opened, and commits when the run is done.
void writeImage(const Bitmap& picture, OutputFile& file);

}  // namespace charart
