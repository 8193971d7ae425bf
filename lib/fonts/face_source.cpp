#include "fonts/face_source.h"

#ifndef CHARART_WITHOUT_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <new>

#include "base/headroom.h"

namespace charart {

#ifndef CHARART_WITHOUT_FONTCONFIG
namespace {

constexpr const char* kLanguage = "zh-cn";

const FcChar8* fcString(const std::string& s)
{
    return reinterpret_cast<const FcChar8*>(s.c_str());
}

// Fontconfig reports running out of memory only through a false or null
// result; going on would quietly match some other face.
void need(bool allocated)
{
    if (!allocated)
        throw std::bad_alloc();
}

using FontSet = Unique<FcFontSet>;
using Pattern = Unique<FcPattern>;

// Any Chinese orthography will do: a face with traditional forms only may
// lead a name (the FangSong stand-in does), the faces after it fill in the
// characters it lacks.
bool coversChinese(FcPattern* pattern)
{
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch)
        return false;
    return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(kLanguage)) != FcLangDifferentLang;
}

// A pattern asking for `name` in Chinese, with the configuration's
// substitutions applied.
Pattern patternFor(FcConfig* config, const std::string& name, bool halfWidth)
{
    Pattern pattern(FcPatternCreate());
    need(pattern != nullptr);
    need(FcPatternAddString(pattern.get(), FC_FAMILY, fcString(name)));
    if (halfWidth)
        need(FcPatternAddInteger(pattern.get(), FC_SPACING, FC_DUAL));
    need(FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(kLanguage)));
    need(FcConfigSubstitute(config, pattern.get(), FcMatchPattern));
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

}  // namespace

FaceSource faceSourceOf(FcPattern* pattern)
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
        source.characters = CharacterSet(FcCharSetCopy(charset));
    return source;
}

bool FaceSource::has(char32_t c) const
{
    return characters && FcCharSetHasChar(characters.get(), FcChar32(c));
}
#else
bool FaceSource::has(char32_t) const
{
    return false;
}
#endif

FaceList::FaceList(std::vector<FaceSource> faces) : faces_(faces.begin(), faces.end()) {}

#ifndef CHARART_WITHOUT_FONTCONFIG
FaceList::FaceList(FontConfig config, std::string name, std::vector<FaceSource> leading,
                   bool halfWidth)
    : config_(std::move(config)), name_(std::move(name)), halfWidth_(halfWidth),
      faces_(leading.begin(), leading.end()), leading_(faces_.size()), complete_(false)
{
    // The best match alone, which is all most text needs, when it draws
    // Chinese; it leads the sorted list too.
    FcResult result = FcResultNoMatch;
    needHeadroom(kFontconfigHeadroom);
    const Pattern best(FcFontMatch(config_.get(), patternFor(config_.get(), name_, halfWidth_).get(), &result));
    need(best || result != FcResultOutOfMemory);
    if (best && coversChinese(best.get()))
        faces_.push_back(faceSourceOf(best.get()));
    else
        findAll();
}

void FaceList::findAll()
{
    complete_ = true;
    FcResult result = FcResultNoMatch;
    needHeadroom(kFontconfigHeadroom);
    const FontSet faces(FcFontSort(config_.get(), patternFor(config_.get(), name_, halfWidth_).get(), FcTrue, nullptr, &result));
    need(faces || result != FcResultOutOfMemory);
    if (!faces)
        return;
    // The preferred face is the best match that draws Chinese; the rest keep
    // their order as per-character fallbacks.
    int primary = -1;
    for (int i = 0; i < faces->nfont && primary < 0; ++i)
        if (coversChinese(faces->fonts[i]))
            primary = i;
    const bool known = faces_.size() > leading_;
    if (primary >= 0 && !known)
        faces_.push_back(faceSourceOf(faces->fonts[primary]));
    for (int i = 0; i < faces->nfont; ++i) {
        FaceSource face = faceSourceOf(faces->fonts[i]);
        if (i == primary || (known && face.file == faces_[leading_].file && face.index == faces_[leading_].index))
            continue;
        faces_.push_back(std::move(face));
    }
}
#else
// A name finds no face without fontconfig: the list is the faces given.
FaceList::FaceList(FontConfig config, std::string name, std::vector<FaceSource> leading, bool halfWidth)
    : config_(std::move(config)), name_(std::move(name)), halfWidth_(halfWidth),
      faces_(leading.begin(), leading.end()), leading_(faces_.size())
{
}

void FaceList::findAll()
{
    complete_ = true;
}
#endif

const FaceSource* FaceList::at(std::size_t i)
{
    if (i >= faces_.size() && !complete_)
        findAll();
    return i < faces_.size() ? &faces_[i] : nullptr;
}

std::vector<FaceSource> FaceList::all()
{
    if (!complete_)
        findAll();
    return {faces_.begin(), faces_.end()};
}

}  // namespace charart
