#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace charart {

class FontCache;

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

// A face as fontconfig knows it.
struct FaceInfo {
    std::string family;
    std::string file;
    int index = 0;
};

// Where a program's fonts come from: fontconfig, with the program's own
// configuration on top, and the fonts opened so far. Each program makes
// its own and hands it to every conversion; a short run pays for
// fontconfig only once a face is looked up.
class FontLibrary {
public:
    // fontconfig's configuration alone.
    FontLibrary();
    // With the program's own font configuration, found beside the program
    // or where it is installed (see findFontConfiguration()).
    static FontLibrary forProgram();
    ~FontLibrary();
    FontLibrary(FontLibrary&&) noexcept;
    FontLibrary& operator=(FontLibrary&&) noexcept;

    // The face a name ends on, if any installed face opens.
    std::optional<FaceInfo> preferredFace(std::string_view faceName);
    // When `faceName` names no installed face and the configuration maps
    // it to none (a misspelt name), the family drawn with instead; a name
    // that draws as itself, a mapped name, a generic one (sans, serif) or
    // an empty one gives nothing.
    std::optional<std::string> substituteForUnknown(const std::string& faceName);
    // The face in `file`. Throws an input Error saying why the file cannot
    // be used: it cannot be read, is no font, or has no such face.
    FaceInfo fileFace(const FontFile& file);
    // Makes this library's configuration fontconfig's current one, so that
    // a toolkit asking fontconfig for a name gets the face the art uses.
    // Call it before the first font.
    void makeCurrent();

    FontCache& cache() { return *cache_; }

private:
    explicit FontLibrary(std::unique_ptr<FontCache> cache);
    std::unique_ptr<FontCache> cache_;
};

}  // namespace charart
