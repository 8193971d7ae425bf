#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _FcCharSet FcCharSet;
typedef struct _FcFontSet FcFontSet;
typedef struct FT_LibraryRec_* FT_Library;

namespace charart {

class Font;

// One installed face: a font file and the face's index inside it.
struct FaceSource {
    std::string file;
    int index = 0;
    std::string family;
    const FcCharSet* charset = nullptr;  // owned by the library
};

// Finds faces by name through fontconfig and hands out sized fonts.
// Face names that name no installed face (the usual case for Windows face
// names) still end on a face that draws Chinese, and each character falls
// back to the first face in preference order that has it.
class FontLibrary {
public:
    // `configFile`, when not empty, is the program's own font configuration,
    // loaded on top of the system's.
    explicit FontLibrary(const std::string& configFile = {});
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The process-wide library, with the program's configuration if one is
    // found next to the executable or in the installed data folder.
    static FontLibrary& shared();

    // Faces for a name, preferred first. The first covers Chinese whenever
    // any installed face does.
    const std::vector<FaceSource>& resolve(std::string_view faceName);

    // A font of `faceName` with an em of `pixelHeight` pixels; cached.
    std::shared_ptr<Font> font(std::string_view faceName, int pixelHeight);

    FT_Library freetype() const { return freetype_; }
    FcConfig* config() const { return config_; }

private:
    FcConfig* config_ = nullptr;
    FT_Library freetype_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, std::vector<FaceSource>, std::less<>> resolved_;
    std::vector<FcFontSet*> fontSets_;
    std::map<std::pair<std::string, int>, std::shared_ptr<Font>> fonts_;
};

// Where the program's font configuration (charart-fonts.conf) lives, or
// empty if it is missing: $CHARART_FONT_CONFIG when set, else beside the
// executable, in ../share/charart from it, in the installed data folder, or
// in the source tree's resources. The window loads the same file into
// fontconfig for its own fonts.
std::string findFontConfiguration();

}  // namespace charart
