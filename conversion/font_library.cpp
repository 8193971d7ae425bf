#include "font_library.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "font.h"

#ifndef CHARART_DATA_DIR
#define CHARART_DATA_DIR "/usr/local/share/charart"
#endif
#ifndef CHARART_SOURCE_RESOURCES_DIR
#define CHARART_SOURCE_RESOURCES_DIR ""
#endif

namespace charart {

namespace {

constexpr const char* kConfigName = "charart-fonts.conf";

// Any Chinese orthography will do: a face with traditional forms only may
// lead a name (the FangSong stand-in does), the faces after it fill in the
// characters it lacks.
bool coversChinese(FcPattern* pattern)
{
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch)
        return false;
    return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) != FcLangDifferentLang;
}

FaceSource sourceOf(FcPattern* pattern)
{
    FaceSource source;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch)
        source.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch)
        source.family = reinterpret_cast<const char*>(family);
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch)
        source.index = index;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) == FcResultMatch)
        source.charset = charset;
    return source;
}

std::string executableDirectory()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

}  // namespace

std::string findFontConfiguration()
{
    if (const char* fromEnvironment = std::getenv("CHARART_FONT_CONFIG"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    const std::string exeDir = executableDirectory();
    const std::string candidates[] = {
        exeDir.empty() ? std::string() : exeDir + "/" + kConfigName,
        exeDir.empty() ? std::string() : exeDir + "/../share/charart/" + kConfigName,
        std::string(CHARART_DATA_DIR) + "/" + kConfigName,
        std::string(CHARART_SOURCE_RESOURCES_DIR) + "/" + kConfigName,
    };
    for (const auto& candidate : candidates)
        if (!candidate.empty() && access(candidate.c_str(), R_OK) == 0)
            return candidate;
    return {};
}

FontLibrary::FontLibrary(const std::string& configFile)
{
    config_ = FcInitLoadConfigAndFonts();
    if (!config_)
        throw std::runtime_error("cannot load the font configuration");
    // On top of the system's rules, so that a face really installed under a
    // name still answers to it; a broken file is reported by fontconfig and
    // leaves the system's choices.
    if (!configFile.empty()) {
        FcConfigParseAndLoad(config_, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue);
        FcConfigBuildFonts(config_);
    }
    if (FT_Init_FreeType(&freetype_) != 0) {
        FcConfigDestroy(config_);
        throw std::runtime_error("cannot start the font rasteriser");
    }
}

FontLibrary::~FontLibrary()
{
    fonts_.clear();
    for (FcFontSet* set : fontSets_)
        FcFontSetDestroy(set);
    FT_Done_FreeType(freetype_);
    FcConfigDestroy(config_);
}

FontLibrary& FontLibrary::shared()
{
    static FontLibrary library(findFontConfiguration());
    return library;
}

const std::vector<FaceSource>& FontLibrary::resolve(std::string_view faceName)
{
    std::lock_guard lock(mutex_);
    if (auto found = resolved_.find(faceName); found != resolved_.end())
        return found->second;

    FcPattern* pattern = FcPatternCreate();
    const std::string name(faceName);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config_, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);

    std::vector<FaceSource> faces;
    if (sorted) {
        fontSets_.push_back(sorted);
        // The preferred face is the best match that draws Chinese; the rest
        // keep their order as per-character fallbacks.
        int primary = -1;
        for (int i = 0; i < sorted->nfont && primary < 0; ++i)
            if (coversChinese(sorted->fonts[i]))
                primary = i;
        if (primary >= 0)
            faces.push_back(sourceOf(sorted->fonts[primary]));
        for (int i = 0; i < sorted->nfont; ++i)
            if (i != primary)
                faces.push_back(sourceOf(sorted->fonts[i]));
    }
    return resolved_.emplace(name, std::move(faces)).first->second;
}

std::shared_ptr<Font> FontLibrary::font(std::string_view faceName, int pixelHeight)
{
    const std::vector<FaceSource>& faces = resolve(faceName);
    std::lock_guard lock(mutex_);
    auto key = std::make_pair(std::string(faceName), pixelHeight);
    if (auto found = fonts_.find(key); found != fonts_.end())
        return found->second;
    auto made = std::make_shared<Font>(freetype_, faces, pixelHeight);
    fonts_.emplace(std::move(key), made);
    return made;
}

}  // namespace charart
