#include "fonts/font_cache.h"

#ifndef CHARART_WITHOUT_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "charart/error.h"

namespace charart {

FontCache::FontCache(FontConfigurationFiles files) : files_(std::move(files)), freetype_(openFreeType()) {}

FcConfig* FontCache::configuration()
{
    if (!config_)
        config_ = buildFontConfiguration(files_.standIns);
    return config_.get();
}

void FontCache::makeCurrent()
{
    if (!config_)
        config_ = buildFontConfiguration(files_.standIns, Use::Toolkit);
#ifndef CHARART_WITHOUT_FONTCONFIG
    FcConfigSetCurrent(config_.get());
#endif
}

std::shared_ptr<FaceList> FontCache::faces(std::string_view faceName, bool halfWidth)
{
    // Fonts of one name at other sizes share its faces.
    const std::string key = halfWidth ? '\1' + std::string(faceName) : std::string(faceName);
    for (const Kept& kept : fonts_)
        if (kept.key == key)
            return kept.font->faces();
    configuration();
    if (halfWidth && !halfWidthRead_ && !files_.halfWidth.empty()) {
        addFontConfiguration(config_.get(), files_.halfWidth);
        halfWidthRead_ = true;
    }
    return std::make_shared<FaceList>(config_, std::string(faceName), std::vector<FaceSource>{}, halfWidth);
}

std::vector<FaceSource> FontCache::resolve(std::string_view faceName)
{
    return faces(faceName)->all();
}

template <typename MakeFaces>
std::shared_ptr<Font> FontCache::kept(const std::string& key, int pixelHeight, MakeFaces makeFaces)
{
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
        if (it->key == key && it->pixelHeight == pixelHeight) {
            fonts_.splice(fonts_.begin(), fonts_, it);
            return it->font;
        }
    std::shared_ptr<FaceList> list = makeFaces();
    auto made = std::make_shared<Font>(freetype_, std::move(list), pixelHeight);
    if (!made->primaryOpens())
        throw Error(Error::Kind::Resource, "no font to draw with: fontconfig lists no face that opens");
    fonts_.push_front(Kept{key, pixelHeight, made});
    if (fonts_.size() > kKeptFonts)
        fonts_.pop_back();
    return made;
}

std::shared_ptr<Font> FontCache::font(std::string_view faceName, int pixelHeight)
{
    return kept(std::string(faceName), pixelHeight, [&] { return faces(faceName); });
}

std::shared_ptr<Font> FontCache::halfWidthFont(std::string_view faceName, int pixelHeight)
{
    std::shared_ptr<Font> whole = font(faceName, pixelHeight);
    std::shared_ptr<FaceList> half = faces(faceName, true);
    const FaceSource* first = half->at(0);
    if (!first || (first->file == whole->primary().file && first->index == whole->primary().index))
        return whole;
    return kept('\1' + std::string(faceName), pixelHeight, [&] { return half; });
}

std::shared_ptr<Font> FontCache::font(const FontFile& file, int pixelHeight)
{
    const std::string key = '\0' + file.path + ':' + std::to_string(file.index);
    return kept(key, pixelHeight, [&] {
        FaceSource face = fileFace(file);
        std::string family = face.family;
        return std::make_shared<FaceList>(config_, std::move(family), std::vector<FaceSource>{std::move(face)});
    });
}

FaceSource FontCache::fileFace(const FontFile& file)
{
    if (!lastFileFace_ || lastFileFace_->first != file)
        lastFileFace_.emplace(file, faceOf(file, configuration()));
    return lastFileFace_->second;
}

}  // namespace charart
