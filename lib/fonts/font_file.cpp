#include "fonts/font_file.h"

#ifndef CHARART_WITHOUT_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/quoted.h"
#include "charart/error.h"
#include "fonts/face_stream.h"
#include "fonts/font.h"

namespace charart {

namespace {

bool looksLikeFontFile(std::string_view path)
{
    if (path.find('/') != std::string_view::npos)
        return true;
    if (path.size() < 4)
        return false;
    std::string ending(path.substr(path.size() - 4));
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ending == ".ttf" || ending == ".otf" || ending == ".ttc" || ending == ".otc";
}

#ifndef CHARART_WITHOUT_FONTCONFIG
// The face fontconfig lists under the absolute `path` and `index`, as its
// cache describes it.
FcPattern* installedFace(FcConfig* config, const char* path, int index)
{
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int faceIndex = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &faceIndex) == FcResultMatch && faceIndex == index &&
            std::strcmp(reinterpret_cast<const char*>(file), path) == 0)
            return fonts->fonts[i];
    }
    return nullptr;
}
#endif

}  // namespace

std::optional<FontFile> fontFileReference(std::string_view value)
{
    FontFile file;
    file.path = std::string(value);
    const std::size_t colon = value.rfind(':');
    // A font file's name before the colon makes what follows an index, and
    // one that is not a plain number is a mistake to point out: taken as
    // part of the name it would only say "No such file or directory". A
    // file that is there under the whole name is that file.
    if (colon != std::string_view::npos && looksLikeFontFile(value.substr(0, colon)) &&
        access(file.path.c_str(), F_OK) != 0) {
        const std::string_view digits = value.substr(colon + 1);
        int index = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        const bool plain = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (!plain || error != std::errc() || end != digits.data() + digits.size())
            throw Error(Error::Kind::Usage, "invalid face index '" + std::string(digits) +
                                                "': use a number from 0 for the face in the collection");
        file.path = std::string(value.substr(0, colon));
        file.index = index;
    }
    if (!looksLikeFontFile(file.path))
        return std::nullopt;
    return file;
}

FaceSource faceOf(const FontFile& file, FcConfig* config)
{
    const std::string named = quotedName(file.path);
    // Looked at before anything opens it, which would wait for a FIFO's
    // writer.
    struct stat status;
    if (stat(file.path.c_str(), &status) != 0 || access(file.path.c_str(), R_OK) != 0)
        throw Error(Error::Kind::Input, named + ": cannot use as a font: " + systemErrorText(errno));
    if (!S_ISREG(status.st_mode))
        throw Error(Error::Kind::Input, named + ": cannot use as a font: it is not a regular file");
#ifdef CHARART_WITHOUT_FONTCONFIG
    // FreeType alone says what fontconfig would have read from the file.
    (void)config;
    const FreeTypeLibrary freetype = openFreeType();
    const auto query = [&](int index, int* faces) {
        const std::unique_ptr<FaceStream> stream = FaceStream::open(file.path);
        FT_Face face = nullptr;
        if (!stream || stream->openFace(freetype.get(), index, &face) != 0)
            return std::optional<FaceSource>();
        const Unique<FT_FaceRec_> owned(face);
        *faces = int(face->num_faces);
        return std::optional<FaceSource>(FaceSource{file.path, index, face->family_name ? face->family_name : "", {}});
    };
    int faces = 0;
    if (const auto face = query(file.index, &faces))
        return *face;
#else
    if (config) {
        // Under the path as given first: a link in a font folder may be
        // listed under other names than the file it points to.
        std::error_code error;
        const std::string absolute = std::filesystem::absolute(file.path, error).lexically_normal().string();
        FcPattern* known = error ? nullptr : installedFace(config, absolute.c_str(), file.index);
        if (!known) {
            const Malloced<char> resolved(realpath(file.path.c_str(), nullptr));
            known = resolved ? installedFace(config, resolved.get(), file.index) : nullptr;
        }
        if (known) {
            FaceSource face = faceSourceOf(known);
            face.file = file.path;
            return face;
        }
    }
    // fontconfig's own query would open the file with FT_New_Face, which
    // maps it; read through a stream of our own, a file cut short meanwhile
    // fails as unreadable instead of faulting.
    const FreeTypeLibrary freetype = openFreeType();
    const auto query = [&](int index, int* faces) {
        const std::unique_ptr<FaceStream> stream = FaceStream::open(file.path);
        FT_Face face = nullptr;
        if (!stream || stream->openFace(freetype.get(), index, &face) != 0)
            return Unique<FcPattern>();
        const Unique<FT_FaceRec_> owned(face);
        *faces = int(face->num_faces);
        return Unique<FcPattern>(
            FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(file.path.c_str()), unsigned(index), nullptr));
    };
    int faces = 0;
    if (const auto pattern = query(file.index, &faces))
        return faceSourceOf(pattern.get());
#endif
    if (file.index > 0 && query(0, &faces))
        throw Error(Error::Kind::Input, named + " has faces 0 to " + std::to_string(faces - 1) + ", not " +
                                            std::to_string(file.index));
    throw Error(Error::Kind::Input, named + " is not a font file FreeType can read");
}

}  // namespace charart
