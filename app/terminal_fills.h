#pragma once

#include <string>

#include "charart/text_encoding.h"

namespace charart::cli {

// The ink and blank strings art gets on a terminal when the user chose
// neither and no format: strings that line up in the terminal and, copied
// off the screen into a chat, stay aligned in its CJK font. `ink` and
// `blank` are the defaults; they are kept when the locale gives them one
// width. Otherwise 〓 (U+3013) and U+3000 when the locale gives both two
// columns and `encoding` holds them; otherwise ## and two spaces.
struct FillStrings {
    std::string ink;
    std::string blank;
};
FillStrings terminalFills(const std::string& ink, const std::string& blank, const TextEncoding& encoding);

}  // namespace charart::cli
