#pragma once

#include <iconv.h>

#include <string>

#include "base/handle.h"

namespace charart {

// An iconv descriptor is a void*; this type stands for what it points at.
struct IconvState;
template <>
struct HandleTraits<IconvState> {
    static void release(IconvState* cd) { iconv_close(cd); }
};

// An iconv conversion descriptor, closed with its owner; null when iconv
// knows no such conversion.
using Converter = Unique<IconvState>;
Converter openConverter(const std::string& to, const std::string& from);

}  // namespace charart
