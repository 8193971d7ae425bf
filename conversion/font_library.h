#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _FcCharSet FcCharSet;
typedef struct FT_LibraryRec_* FT_Library;

namespace charart {

class Font;

// The characters a face maps, as fontconfig lists them: pages of 256
// characters, a bit for each.
class CharacterSet {
public:
    using Bits = std::array<std::uint32_t, 8>;

    CharacterSet() = default;
    explicit CharacterSet(const FcCharSet* charset);
    // `pageNumbers` strictly ascending (c >> 8), one `bits` entry for each.
    CharacterSet(std::vector<std::uint32_t> pageNumbers, std::vector<Bits> bits);

    bool has(char32_t c) const;
    const std::vector<std::uint32_t>& pageNumbers() const { return pageNumbers_; }
    const std::vector<Bits>& bits() const { return bits_; }

private:
    std::vector<std::uint32_t> pageNumbers_;
    std::vector<Bits> bits_;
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

// Finds faces by name through fontconfig and hands out sized fonts.
// Face names that name no installed face (the usual case for Windows face
// names) still end on a face that draws Chinese, and each character falls
// back to the first face in preference order that has it.
//
// A short run spends most of its time in fontconfig reading its
// configuration, so that is put off until a name is looked up, and the
// faces after the preferred one only when a character needs them. The
// shared library also remembers what each name resolved to on disk
// (under $XDG_CACHE_HOME/charart), with the state of every file and folder
// the answer depends on, and uses that record only while all of them are
// unchanged.
class FontLibrary {
public:
    enum class Memory { InProcess, OnDisk };

    // `configFile`, when not empty, is the program's own font configuration,
    // loaded on top of the system's.
    explicit FontLibrary(const std::string& configFile = {}, Memory memory = Memory::InProcess);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The process-wide library, with the program's configuration if one is
    // found next to the executable or in the installed data folder. It
    // lives until the process ends.
    static FontLibrary& shared();

    // Faces for a name, preferred first. The first covers Chinese whenever
    // any installed face does.
    std::vector<FaceSource> resolve(std::string_view faceName);

    // A font of `faceName` with an em of `pixelHeight` pixels. The last few
    // asked for are kept; a font stays alive while anyone holds it.
    std::shared_ptr<Font> font(std::string_view faceName, int pixelHeight);

    static constexpr std::size_t kKeptFonts = 16;
    static constexpr std::size_t kKeptNames = 16;
    std::size_t keptFonts();

    // Whether fontconfig's configuration has been loaded: not while every
    // name asked for came from the record on disk.
    bool configurationLoaded();

    FT_Library freetype() const { return freetype_; }
    // Fontconfig's configuration, loaded now if it was not yet. Whoever
    // asks may change it (add application fonts), so names are looked up
    // again from here on, and never from the record on disk.
    FcConfig* config();

private:
    struct Name;

    FcConfig* loadedConfig();
    std::shared_ptr<Name> name(std::string_view faceName);
    void findPreferred(const std::string& faceName, Name& name);
    void findAll(const std::string& faceName, Name& name);
    std::vector<FaceSource> fallbacks(const std::string& faceName);
    void record(const std::string& faceName, bool complete, const std::vector<FaceSource>& faces);

    std::string configFile_;
    bool onDisk_;
    FcConfig* config_ = nullptr;
    long long configLoadedNs_ = 0;  // when loading it began, on the real-time clock
    // The files and folders every record under config_ depends on; empty
    // when some cannot be followed.
    std::shared_ptr<const std::set<std::string>> dependencies_;
    FT_Library freetype_ = nullptr;
    std::mutex mutex_;

    // Most recently used first.
    std::list<std::pair<std::string, std::shared_ptr<Name>>> names_;
    std::list<std::pair<std::pair<std::string, int>, std::shared_ptr<Font>>> fonts_;
};

// Where the program's font configuration (charart-fonts.conf) lives, or
// empty if it is missing: $CHARART_FONT_CONFIG when set, else beside the
// executable, in ../share/charart from it, in the installed data folder, or
// in the source tree's resources. The window loads the same file into
// fontconfig for its own fonts.
std::string findFontConfiguration();

}  // namespace charart
