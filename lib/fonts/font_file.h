#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "charart/font_library.h"
#include "fonts/face_source.h"

typedef struct _FcConfig FcConfig;

namespace charart {

// The face `file` names, with what fontconfig reads from it (family and
// characters). A face among `config`'s fonts comes from fontconfig's cache;
// any other file is read, which for a large collection takes most of a
// run. Throws Error saying why the file cannot be used: it cannot
// be read, is no font, or has no such face.
FaceSource faceOf(const FontFile& file, FcConfig* config = nullptr);

}  // namespace charart
