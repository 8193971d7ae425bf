#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/face_source.h"
#include "fonts/font.h"
#include "fonts/font_file.h"
#include "fonts/fontconfig_setup.h"

namespace charart {

// Finds faces by name through fontconfig and hands out sized fonts.
// Face names that name no installed face (the usual case for Windows face
// names) still end on a face that draws Chinese, and each character falls
// back to the first face in preference order that has it.
//
// A short run spends most of its time in fontconfig reading its
// configuration, so that is put off until a name is looked up.
class FontCache {
public:
    // `files` are the program's own font configuration, each used when not
    // empty (see buildFontConfiguration()); the half-width one is read only
    // once a single-byte character is drawn.
    explicit FontCache(FontConfigurationFiles files = {});

    // Faces for a name, preferred first. The first covers Chinese whenever
    // any installed face does.
    std::vector<FaceSource> resolve(std::string_view faceName);

    // A font of `faceName` with an em of `pixelHeight` pixels. The last few
    // asked for are kept; a font stays alive while anyone holds it, and keeps
    // what it draws with alive. Throws Error when no face can be
    // found at all.
    std::shared_ptr<Font> font(std::string_view faceName, int pixelHeight);
    // The font single-byte characters are drawn with, so that two share a
    // square cell: the name's faces with half-width letters first (see
    // charart-half-width.conf), or the name's font itself when its preferred
    // face is the same.
    std::shared_ptr<Font> halfWidthFont(std::string_view faceName, int pixelHeight);
    // A font of the face in `file`, with characters it lacks drawn by the
    // faces in `fallbacks`, in order, and then as for the face's family
    // name. Throws Error when a file cannot be used (see faceOf()).
    std::shared_ptr<Font> font(const FontFile& file, int pixelHeight, const std::vector<FontFile>& fallbacks = {});
    // The face in `file` (see faceOf()), found through this library's
    // configuration. The last one asked for is kept, so checking a file
    // before drawing with it reads it once.
    FaceSource fileFace(const FontFile& file);

    static constexpr std::size_t kKeptFonts = 16;
    std::size_t keptFonts() const { return fonts_.size(); }

    // Makes this library's configuration fontconfig's current one, so that
    // a toolkit asking fontconfig for a name gets the face the art uses. Call
    // it before the first font: the configuration is then built for a
    // toolkit (see buildFontConfiguration()).
    void makeCurrent();

private:
    FcConfig* configuration();
    std::shared_ptr<FaceList> faces(std::string_view faceName, bool halfWidth = false);
    template <typename MakeFaces>
    std::shared_ptr<Font> kept(const std::string& key, int pixelHeight, MakeFaces makeFaces);

    FontConfigurationFiles files_;
    FontConfig config_;
    bool halfWidthRead_ = false;
    FreeTypeLibrary freetype_;

    struct Kept {
        std::string key;  // a face name, after \1 for half-width letters; or a font file's path after a NUL
        int pixelHeight;
        std::shared_ptr<Font> font;
    };
    std::list<Kept> fonts_;  // most recently used first
    std::optional<std::pair<FontFile, FaceSource>> lastFileFace_;
};

}  // namespace charart
