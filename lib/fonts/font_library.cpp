#include "charart/font_library.h"

#include "fonts/font_cache.h"
#include "fonts/fontconfig_setup.h"

#include <string_view>
#include <vector>

namespace charart {

FontLibrary::FontLibrary() : cache_(std::make_unique<FontCache>()) {}

FontLibrary::FontLibrary(std::unique_ptr<FontCache> cache) : cache_(std::move(cache)) {}

FontLibrary FontLibrary::forProgram()
{
    return FontLibrary(std::make_unique<FontCache>(findFontConfiguration()));
}

FontLibrary::~FontLibrary() = default;
FontLibrary::FontLibrary(FontLibrary&&) noexcept = default;
FontLibrary& FontLibrary::operator=(FontLibrary&&) noexcept = default;

std::optional<FaceInfo> FontLibrary::preferredFace(std::string_view faceName)
{
    const std::vector<FaceSource> faces = cache_->resolve(faceName);
    if (faces.empty())
        return std::nullopt;
    return FaceInfo{faces.front().family, faces.front().file, faces.front().index};
}

namespace {

// fontconfig's names for kinds of face, which name no face of their own.
bool isGenericFamily(std::string_view name)
{
    for (std::string_view generic : {"serif", "sans-serif", "sans", "monospace", "mono", "cursive", "fantasy",
                                     "system-ui", "emoji", "math"})
        if (name == generic)
            return true;
    return false;
}

// Family names compared as fontconfig compares them: case and blanks aside.
bool sameFamily(std::string_view a, std::string_view b)
{
    const auto plain = [](std::string_view name) {
        std::string out;
        for (const char c : name)
            if (c != ' ')
                out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    return plain(a) == plain(b);
}

}  // namespace

// A name that names nothing ends where a name that cannot exist ends; one
// the configuration maps (the font table's Windows names) ends elsewhere.
std::optional<std::string> FontLibrary::substituteForUnknown(const std::string& faceName)
{
    if (faceName.empty() || isGenericFamily(faceName))
        return std::nullopt;
    const std::vector<FaceSource> asked = cache_->resolve(faceName);
    if (asked.empty() || sameFamily(asked.front().family, faceName))
        return std::nullopt;
    const std::vector<FaceSource> nowhere = cache_->resolve("charart: no such face");
    if (nowhere.empty() || nowhere.front().file != asked.front().file || nowhere.front().index != asked.front().index)
        return std::nullopt;
    // An installed face without Chinese (DejaVu Sans) is not the first
    // face of its name; it still draws what it has.
    if (familyInstalled(faceName))
        return std::nullopt;
    return asked.front().family;
}

FaceInfo FontLibrary::fileFace(const FontFile& file)
{
    const FaceSource face = cache_->fileFace(file);
    return {face.family, face.file, face.index};
}

void FontLibrary::makeCurrent()
{
    cache_->makeCurrent();
}

}  // namespace charart
