#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#ifdef CHARART_WITHOUT_FONTCONFIG
typedef struct _FcConfig FcConfig;
typedef struct _FcCharSet FcCharSet;
#else
#include <fontconfig/fontconfig.h>
#endif

#include "fonts/font_handles.h"

namespace charart {

#ifdef CHARART_WITHOUT_FONTCONFIG
// Built without fontconfig (the web page), faces come from the files named
// and nothing else: there is never a configuration, and a face's
// characters are always unknown, so the face itself is asked.
using FontConfig = std::shared_ptr<FcConfig>;
using CharacterSet = std::shared_ptr<FcCharSet>;
#else
// A font configuration, shared through fontconfig's own count.
using FontConfig = Shared<FcConfig>;

// The characters a face maps, as fontconfig lists them; shares fontconfig's
// own set. Empty when unknown.
using CharacterSet = Shared<FcCharSet>;
#endif

struct FaceSource {
    std::string file;
    int index = 0;
    std::string family;
    CharacterSet characters;

    // Whether the face may draw `c`; a face whose characters are unknown is
    // asked directly.
    bool mayHave(char32_t c) const { return !characters || has(c); }
    bool has(char32_t c) const;
};

#ifndef CHARART_WITHOUT_FONTCONFIG
// The face a fontconfig pattern describes.
FaceSource faceSourceOf(FcPattern* pattern);
#endif

// The faces a name resolves to, preferred first, then the per-character
// fallbacks in fontconfig's order.
//
// A short text needs only the preferred face, and fontconfig's full
// preference list costs several times as much, so the list is looked up
// only when a character is missing from the preferred face. The first face
// covers Chinese whenever any face fontconfig knows does. A list keeps the
// configuration it was resolved in alive.
class FaceList {
public:
    // A fixed list.
    explicit FaceList(std::vector<FaceSource> faces);
    // `name` resolved in `config`, after the `leading` faces (a font file
    // asked for by path); with `halfWidth`, asking for faces whose letters
    // take half an em. Throws std::bad_alloc when fontconfig runs out of
    // memory.
    FaceList(FontConfig config, std::string name, std::vector<FaceSource> leading = {},
             bool halfWidth = false);

    // Face number `i`, or null past the last. It stays valid as long as the
    // list.
    const FaceSource* at(std::size_t i);
    std::vector<FaceSource> all();

private:
    void findAll();

    FontConfig config_;
    std::string name_;
    [[maybe_unused]] bool halfWidth_ = false;  // unused without fontconfig
    std::deque<FaceSource> faces_;  // references to its items stay valid as it grows
    std::size_t leading_ = 0;
    bool complete_ = true;
};

}  // namespace charart
