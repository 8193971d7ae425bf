#pragma once

#ifndef CHARART_WITHOUT_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "base/handle.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace charart {

// FreeType counts references to its library and to each face; the last
// FT_Done_Library or FT_Done_Face lets it go.
template <>
struct HandleTraits<FT_LibraryRec_> {
    static void release(FT_LibraryRec_* library);
    static void reference(FT_LibraryRec_* library);
};

template <>
struct HandleTraits<FT_FaceRec_> {
    static void release(FT_FaceRec_* face);
    static void reference(FT_FaceRec_* face);
};

#ifndef CHARART_WITHOUT_FONTCONFIG
template <>
struct HandleTraits<FcConfig> {
    static void release(FcConfig* config) { FcConfigDestroy(config); }
    static void reference(FcConfig* config) { FcConfigReference(config); }
};

template <>
struct HandleTraits<FcPattern> {
    static void release(FcPattern* pattern) { FcPatternDestroy(pattern); }
    static void reference(FcPattern* pattern) { FcPatternReference(pattern); }
};

template <>
struct HandleTraits<FcFontSet> {
    static void release(FcFontSet* set) { FcFontSetDestroy(set); }
};

template <>
struct HandleTraits<FcObjectSet> {
    static void release(FcObjectSet* set) { FcObjectSetDestroy(set); }
};

template <>
struct HandleTraits<FcCharSet> {
    static void release(FcCharSet* set) { FcCharSetDestroy(set); }
    static void reference(FcCharSet* set) { FcCharSetCopy(set); }
};
#endif

}  // namespace charart
