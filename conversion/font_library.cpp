/*
 * Hands out fonts by face name and pixel height, keeping recently used ones so that repeated
 * requests share one Font. font() searches the kept list first; on a miss it gets a face list
 * through faces(), which reuses that of a kept font of the same name or makes one from the
 * fontconfig configuration, itself built on first need.
 */
#include "font_library.h"

#include <fontconfig/fontconfig.h>

#include "conversion_error.h"
#include "fontconfig_setup.h"

namespace charart {

FontLibrary::FontLibrary(std::string configFile) : configFile_(std::move(configFile)), freetype_(openFreeType()) {}

FontLibrary& FontLibrary::shared()
{
    // Never destroyed: there is nothing to save at exit, and taking down
    // fontconfig's configuration would cost a short run a few percent.
    static FontLibrary* const library = new FontLibrary(findFontConfiguration());
    return *library;
}

FcConfig* FontLibrary::configuration()
{
    if (!config_)
        config_ = buildFontConfiguration(configFile_);
    return config_.get();
}

void FontLibrary::makeCurrent()
{
    FcConfigSetCurrent(configuration());
}

std::shared_ptr<FaceList> FontLibrary::faces(std::string_view faceName)
{
    // Fonts of one name at other sizes share its faces.
    for (const Kept& kept : fonts_)
        if (kept.name == faceName)
            return kept.font->faces();
    // Called for its effect: config_ is null until the first call builds it, and the next line
    // reads it directly.
    configuration();
    return std::make_shared<FaceList>(config_, std::string(faceName));
}

std::vector<FaceSource> FontLibrary::resolve(std::string_view faceName)
{
    return faces(faceName)->all();
}

std::shared_ptr<Font> FontLibrary::font(std::string_view faceName, int pixelHeight)
{
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
        if (it->name == faceName && it->pixelHeight == pixelHeight) {
            // Keeps the list ordered by last use, newest first; splice moves the node itself, so
            // `it` is still valid for the return.
            fonts_.splice(fonts_.begin(), fonts_, it);
            return it->font;
        }
    std::shared_ptr<FaceList> list = faces(faceName);
    // Checked before fonts_ changes, so a failed request leaves no entry behind.
    if (!list->at(0))
        throw ConversionError("No font: fontconfig finds no face at all");
    auto made = std::make_shared<Font>(freetype_, std::move(list), pixelHeight);
    fonts_.push_front(Kept{std::string(faceName), pixelHeight, made});
    // Drops the least recently used font, which lives on while a caller still holds its
    // shared_ptr.
    if (fonts_.size() > kKeptFonts)
        fonts_.pop_back();
    return made;
}

}  // namespace charart
