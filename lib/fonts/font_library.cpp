#include "charart/font_library.h"

#include "fonts/font_cache.h"
#include "fonts/fontconfig_setup.h"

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
