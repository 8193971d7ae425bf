#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include "files/positional_file.h"

namespace charart {

// A face file as FreeType reads it: through a stream of reads by position,
// never mapped (FreeType's own FT_New_Face maps it). A file cut short while
// in use, by a package upgrade or an editor rewriting it, gives FreeType
// short reads, errors it reports for that face or glyph, where a mapping
// would kill the program with SIGBUS. Lives at a fixed address, as long as
// any face opened on it.
class FaceStream {
public:
    // The regular file at `path`; null when it cannot be opened.
    static std::unique_ptr<FaceStream> open(const std::string& path);

    // Face `index` of the file; an error as FT_Open_Face gives it.
    FT_Error openFace(FT_Library library, long index, FT_Face* face);

private:
    static unsigned long read(FT_Stream stream, unsigned long offset, unsigned char* to, unsigned long count);

    PositionalFile file_;
    FT_StreamRec stream_{};
};

}  // namespace charart
