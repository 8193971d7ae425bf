#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace charart {

// How many characters of the text a page's or picture's title shows; a
// longer text is cut there and ends in "…".
inline constexpr std::size_t kTitleCharacters = 80;

// `text` as the content of a <title> element of an SVG or HTML file: one
// line (line breaks and tabs become spaces), escaped, at most
// kTitleCharacters long, and without the characters XML 1.0 forbids or
// that no reader shows (control characters, non-characters, bytes that are
// not UTF-8), which are left out.
std::string titleForXml(std::string_view text);

// Refuses, before anything is written, a picture without pixels: an SVG of
// width or height 0 is well-formed but no viewer opens it.
void checkPictureHasPixels(long long width, long long height);

}  // namespace charart
