/*
 * Turns a text value into a font file path and face number, and then into a face source.
 * fontFileReference() goes by spelling alone and returns nullopt for a value that does not read as
 * a file, without touching the disk. faceOf() examines the file itself and throws ConversionError,
 * naming the path, when no face can be had from it.
 */
#include "font_file.h"

#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

#include "conversion_error.h"
#include "owned.h"

namespace charart {

namespace {

bool looksLikeFontFile(std::string_view path)
{
    // A slash settles it whatever the ending, so a path such as ./face needs no extension.
    if (path.find('/') != std::string_view::npos)
        return true;
    if (path.size() < 4)
        return false;
    std::string ending(path.substr(path.size() - 4));
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ending == ".ttf" || ending == ".otf" || ending == ".ttc" || ending == ".otc";
}

}  // namespace

std::optional<FontFile> fontFileReference(std::string_view value)
{
    FontFile file;
    file.path = std::string(value);
    // The last colon splits off a face number only when a non-negative int fills the rest and the
    // part before it looks like a font file: "a.ttc:2" gives a.ttc and face 2. Otherwise, as with
    // "dir/a:b", the colon stays in the path and the index keeps its default.
    const std::size_t colon = value.rfind(':');
    if (colon != std::string_view::npos && colon + 1 < value.size()) {
        const std::string_view digits = value.substr(colon + 1);
        int index = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (error == std::errc() && end == digits.data() + digits.size() && index >= 0 &&
            looksLikeFontFile(value.substr(0, colon))) {
            file.path = std::string(value.substr(0, colon));
            file.index = index;
        }
    }
    if (!looksLikeFontFile(file.path))
        return std::nullopt;
    return file;
}

FaceSource faceOf(const FontFile& file)
{
    const std::string named = "font file \"" + file.path + "\"";
    // Looked at before anything opens it, which would wait for a FIFO's
    // writer.
    struct stat status;
    if (stat(file.path.c_str(), &status) != 0 || access(file.path.c_str(), R_OK) != 0)
        throw ConversionError("Cannot use " + named + ": " + systemErrorText(errno));
    if (!S_ISREG(status.st_mode))
        throw ConversionError("Cannot use " + named + ": it is not a regular file");
    const auto query = [&](int index, int* faces) {
        return Owned<FcPattern, FcPatternDestroy>(
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.path.c_str()), unsigned(index), nullptr, faces));
    };
    int faces = 0;
    if (const auto pattern = query(file.index, &faces))
        return faceSourceOf(pattern.get());
    // Asking for face 0 tells a wrong face number from an unreadable file; with a count of 3 the
    // message says 0 to 2.
    if (file.index > 0 && query(0, &faces))
        throw ConversionError("Cannot use " + named + ": its faces are 0 to " + std::to_string(faces - 1) +
                              ", not " + std::to_string(file.index));
    throw ConversionError("Cannot use " + named + ": it is not a font file FreeType can read");
}

}  // namespace charart
