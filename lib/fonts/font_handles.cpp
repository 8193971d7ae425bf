#include "fonts/font_handles.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

namespace charart {

void HandleTraits<FT_LibraryRec_>::release(FT_LibraryRec_* library)
{
    FT_Done_Library(library);
}

void HandleTraits<FT_LibraryRec_>::reference(FT_LibraryRec_* library)
{
    FT_Reference_Library(library);
}

void HandleTraits<FT_FaceRec_>::release(FT_FaceRec_* face)
{
    FT_Done_Face(face);
}

void HandleTraits<FT_FaceRec_>::reference(FT_FaceRec_* face)
{
    FT_Reference_Face(face);
}

}  // namespace charart
