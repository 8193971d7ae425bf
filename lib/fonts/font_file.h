#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fonts/face_source.h"

typedef struct _FcConfig FcConfig;

namespace charart {

// A face asked for by its font file rather than by name: a TrueType or
// OpenType file, and the face's index in it for a collection.
struct FontFile {
    std::string path;
    int index = 0;

    bool operator==(const FontFile&) const = default;
};

// Whether a font option's value names a font file: FILE[:INDEX], where FILE
// holds a slash or ends in .ttf, .otf, .ttc or .otc (any case). Throws a
// usage Error for an INDEX that is not a number from 0 (-1, +1, past the
// range of int, nothing after the colon).
std::optional<FontFile> fontFileReference(std::string_view value);

// The face `file` names, with what fontconfig reads from it (family and
// characters). A face among `config`'s fonts comes from fontconfig's cache;
// any other file is read, which for a large collection takes most of a
// run. Throws Error saying why the file cannot be used: it cannot
// be read, is no font, or has no such face.
FaceSource faceOf(const FontFile& file, FcConfig* config = nullptr);

}  // namespace charart
