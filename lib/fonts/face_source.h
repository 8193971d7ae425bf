#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _FcCharSet FcCharSet;
typedef struct _FcPattern FcPattern;

namespace charart {

// The characters a face maps, as fontconfig lists them; shares fontconfig's
// own set rather than copying it.
class CharacterSet {
public:
    explicit CharacterSet(FcCharSet* characters);
    ~CharacterSet();
    CharacterSet(const CharacterSet&) = delete;
    CharacterSet& operator=(const CharacterSet&) = delete;

    bool has(char32_t c) const;

private:
    FcCharSet* characters_;
};

// One installed face: a font file and the face's index inside it.
struct FaceSource {
    std::string file;
    int index = 0;
    std::string family;
    std::shared_ptr<const CharacterSet> characters;  // null when unknown

    // Whether the face may draw `c`; a face whose characters are unknown is
    // asked directly.
    bool mayHave(char32_t c) const { return !characters || characters->has(c); }
};

// The face a fontconfig pattern describes.
FaceSource faceSourceOf(FcPattern* pattern);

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
    FaceList(std::shared_ptr<FcConfig> config, std::string name, std::vector<FaceSource> leading = {},
             bool halfWidth = false);

    // Face number `i`, or null past the last. It stays valid as long as the
    // list.
    const FaceSource* at(std::size_t i);
    std::vector<FaceSource> all();

private:
    void findAll();

    std::shared_ptr<FcConfig> config_;
    std::string name_;
    bool halfWidth_ = false;
    std::deque<FaceSource> faces_;  // references to its items stay valid as it grows
    std::size_t leading_ = 0;
    bool complete_ = true;
};

}  // namespace charart
