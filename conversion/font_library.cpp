#include "font_library.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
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
constexpr const char* kLanguage = "zh-cn";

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
        source.characters = std::make_shared<const CharacterSet>(charset);
    return source;
}

bool sameFace(const FaceSource& a, const FaceSource& b)
{
    return a.file == b.file && a.index == b.index;
}

std::string executablePath()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
}

std::string executableDirectory()
{
    const std::string exe = executablePath();
    return exe.empty() ? exe : std::filesystem::path(exe).parent_path().string();
}

// The system's configuration, then the program's own on top (so that a
// face really installed under a name still answers to it; a broken file is
// reported by fontconfig and leaves the system's choices), fonts listed
// once. FcInitLoadConfigAndFonts() would also parse every template in
// conf.avail only to describe them: a third of a short run. It stays the
// way out when the system's configuration is missing or names no cache
// folder, for its fallbacks.
FcConfig* loadConfiguration(const std::string& configFile)
{
    FcConfig* config = FcConfigCreate();
    bool usable = config && FcConfigParseAndLoad(config, nullptr, FcTrue);
    if (usable) {
        FcStrList* cacheDirs = FcConfigGetCacheDirs(config);
        usable = cacheDirs && FcStrListNext(cacheDirs);
        if (cacheDirs)
            FcStrListDone(cacheDirs);
    }
    if (!usable) {
        if (config)
            FcConfigDestroy(config);
        config = FcInitLoadConfig();
        if (!config)
            return nullptr;
    }
    if (!configFile.empty())
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue);
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// A pattern asking for `faceName` in Chinese, with the configuration's
// substitutions applied.
FcPattern* patternFor(FcConfig* config, const std::string& faceName)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(kLanguage));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::vector<std::string> strings(FcStrList* list)
{
    std::vector<std::string> out;
    if (!list)
        return out;
    while (FcChar8* s = FcStrListNext(list))
        out.emplace_back(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
    return out;
}

// ---------------------------------------------------------------------------
// What a name resolved to, kept on disk between runs.
//
// A record holds the faces and, for every file and folder the answer could
// depend on, the state it had: fontconfig's library, its configuration files
// and their folders (so that a new file beside them counts), every file they
// may include (present or not), the font and cache folders, the face files,
// and this program. It also holds everything else fontconfig reads from
// the environment. A record is used only if all of it is unchanged;
// anything unexpected in it (a short file, a bad checksum, a wrong value)
// makes it count as missing, and the name is looked up through fontconfig
// and recorded again.

constexpr char kMagic[8] = {'c', 'h', 'a', 'r', 'f', 'a', 'c', 'e'};
constexpr std::uint32_t kRecordVersion = 1;
constexpr std::uint32_t kByteOrder = 0x01020304;
constexpr std::size_t kLargestRecord = std::size_t(16) << 20;
constexpr std::size_t kLargestString = 1 << 16;
constexpr std::uint32_t kLargestCount = 1 << 16;
constexpr std::uint32_t kPagesInUnicode = 0x1100;

// File timestamps are only as fine as the kernel's clock tick, or whole
// seconds on file systems that keep no fraction: a file changed this close
// to the moment fontconfig read it (or later) might look unchanged
// afterwards, so such a state is not recorded.
constexpr long long kTickSlackNs = 50'000'000LL;
constexpr long long kSecondsSlackNs = 3'000'000'000LL;

// Environment that fontconfig reads while loading its configuration and
// matching.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "HOME", "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "LC_ALL", "LC_CTYPE", "LANG",
};

std::uint64_t digest(const char* data, std::size_t size)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    for (; i < size; ++i) {
        h = (h ^ std::uint8_t(data[i])) * 0xC4CEB9FE1A85EC53ULL;
        h ^= h >> 29;
    }
    return h;
}

struct PathState {
    std::string path;
    std::array<std::uint64_t, 9> state{};  // errno or 0, then stat's device, inode, mode, size, mtime, ctime

    bool operator==(const PathState&) const = default;
};

PathState stateOf(const std::string& path)
{
    PathState s;
    s.path = path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // A missing file is a state like any other: it must stay missing.
        s.state[0] = std::uint64_t(errno == ENOTDIR ? ENOENT : errno);
        return s;
    }
    s.state = {0,
               std::uint64_t(st.st_dev),
               std::uint64_t(st.st_ino),
               std::uint64_t(st.st_mode),
               std::uint64_t(st.st_size),
               std::uint64_t(st.st_mtim.tv_sec),
               std::uint64_t(st.st_mtim.tv_nsec),
               std::uint64_t(st.st_ctim.tv_sec),
               std::uint64_t(st.st_ctim.tv_nsec)};
    return s;
}

long long nanoseconds(std::uint64_t seconds, std::uint64_t fraction)
{
    return (long long)seconds * 1'000'000'000LL + (long long)fraction;
}

class RecordWriter {
public:
    void u32(std::uint32_t v) { append(&v, sizeof v); }
    void u64(std::uint64_t v) { append(&v, sizeof v); }
    void text(std::string_view s)
    {
        u32(std::uint32_t(s.size()));
        bytes_.append(s);
    }
    std::string finish()
    {
        std::string out(kMagic, sizeof kMagic);
        const std::uint32_t header[2] = {kRecordVersion, kByteOrder};
        out.append(reinterpret_cast<const char*>(header), sizeof header);
        const std::uint64_t check = digest(bytes_.data(), bytes_.size());
        out.append(reinterpret_cast<const char*>(&check), sizeof check);
        out += bytes_;
        return out;
    }

private:
    void append(const void* p, std::size_t n) { bytes_.append(static_cast<const char*>(p), n); }
    std::string bytes_;
};

// Reads a record defensively: every length is checked against what is
// left, and the first problem makes every later read fail.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes)
    {
        constexpr std::size_t kHeader = sizeof kMagic + 2 * sizeof(std::uint32_t) + sizeof(std::uint64_t);
        if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
            return;
        std::uint32_t header[2];
        std::uint64_t check;
        std::memcpy(header, bytes.data() + sizeof kMagic, sizeof header);
        std::memcpy(&check, bytes.data() + sizeof kMagic + sizeof header, sizeof check);
        rest_ = bytes.substr(kHeader);
        ok_ = header[0] == kRecordVersion && header[1] == kByteOrder && check == digest(rest_.data(), rest_.size());
    }
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && rest_.empty(); }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    std::string text()
    {
        const std::uint32_t size = u32();
        if (!ok_ || size > kLargestString || size > rest_.size()) {
            ok_ = false;
            return {};
        }
        std::string s(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return s;
    }

private:
    void take(void* p, std::size_t n)
    {
        if (!ok_ || rest_.size() < n) {
            ok_ = false;
            return;
        }
        std::memcpy(p, rest_.data(), n);
        rest_.remove_prefix(n);
    }
    std::string_view rest_;
    bool ok_ = false;
};

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The folder for records, or empty when there is none to use.
std::string recordFolder()
{
    std::string base = environmentValue("XDG_CACHE_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = environmentValue("HOME");
        if (home.empty() || home.front() != '/')
            return {};
        base = home + "/.cache";
    }
    return base + "/charart";
}

// Everything outside the files that decides an answer: the question, the
// program asking, fontconfig's version and the environment it reads.
std::string recordKey(const std::string& configFile, const std::string& faceName, bool complete)
{
    std::string key = "name=" + faceName + '\n';
    key += "config=" + configFile + '\n';
    key += complete ? "faces=all\n" : "faces=first\n";
    key += "language=" + std::string(kLanguage) + '\n';
    key += "fontconfig=" + std::to_string(FcGetVersion()) + '\n';
    key += "program=" + std::string(program_invocation_short_name) + '\n';
    for (const char* name : kEnvironment) {
        const char* value = std::getenv(name);
        key += std::string(name) + (value ? "=" + std::string(value) : " unset") + '\n';
    }
    return key;
}

std::string recordPath(const std::string& folder, const std::string& configFile, const std::string& faceName,
                       bool complete)
{
    const std::string name = std::string(program_invocation_short_name) + '\0' + configFile + '\0' + faceName;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)digest(name.data(), name.size()));
    return folder + "/faces-" + hex + (complete ? "-all" : "-first");
}

std::string fontconfigLibrary()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&FcGetVersion), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

std::string readWholeFile(const std::string& path, std::size_t limit, bool ownOnly)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (ownOnly ? O_NOFOLLOW : 0));
    if (fd < 0)
        return {};
    std::string bytes;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= limit &&
        (!ownOnly || st.st_uid == geteuid())) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += std::size_t(got);
        }
        bytes.resize(done);
    }
    close(fd);
    return bytes;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The places each <include> of a configuration file may name, whether or
// not something is there now: a file appearing at one of them would change
// the configuration. Generous on purpose; false when the file uses anything
// this does not follow, and then nothing is recorded.
bool includedPaths(const std::string& file, const std::string& mainFile, const std::string& text,
                   std::vector<std::string>& out)
{
    const std::string home = environmentValue("HOME");
    std::string xdgConfig = environmentValue("XDG_CONFIG_HOME");
    if (xdgConfig.empty() && !home.empty())
        xdgConfig = home + "/.config";
    // Fontconfig looks for a relative name in $FONTCONFIG_PATH and in its
    // own folder (where the main file is, /etc/fonts as a rule); the
    // including file's folder is added for good measure.
    std::vector<std::string> searched = {folderOf(file), folderOf(mainFile), "/etc/fonts"};
    const std::string fontconfigPath = environmentValue("FONTCONFIG_PATH");
    for (std::size_t from = 0; from <= fontconfigPath.size();) {
        const std::size_t colon = std::min(fontconfigPath.find(':', from), fontconfigPath.size());
        if (colon > from)
            searched.push_back(fontconfigPath.substr(from, colon - from));
        from = colon + 1;
    }

    for (std::size_t at = text.find("<include"); at != std::string::npos; at = text.find("<include", at + 1)) {
        const std::size_t tagEnd = text.find('>', at);
        if (tagEnd == std::string::npos)
            return false;
        if (text[tagEnd - 1] == '/')
            continue;  // <include/> names nothing
        const std::string attributes = text.substr(at + 8, tagEnd - at - 8);
        const std::size_t close = text.find("</include>", tagEnd);
        if (close == std::string::npos)
            return false;
        const std::string name = text.substr(tagEnd + 1, close - tagEnd - 1);
        if (name.empty() || name.find_first_of("&<> \t\r\n") != std::string::npos)
            return false;
        const bool xdg = attributes.find("prefix=\"xdg\"") != std::string::npos ||
                         attributes.find("prefix='xdg'") != std::string::npos;
        if (!xdg && attributes.find("prefix") != std::string::npos)
            return false;
        if (xdg) {
            if (xdgConfig.empty())
                return false;
            out.push_back(xdgConfig + "/" + name);
        } else if (name.front() == '/') {
            out.push_back(name);
        } else if (name.front() == '~') {
            if (home.empty())
                return false;
            out.push_back(home + name.substr(1));
        } else {
            for (const std::string& folder : searched)
                out.push_back(folder + "/" + name);
        }
    }
    return true;
}

// The paths any answer under this configuration depends on, besides the
// faces' own files; `followable` is false when one of them cannot be
// followed, and then nothing is recorded.
std::set<std::string> dependencies(FcConfig* config, const std::string& configFile, bool& followable)
{
    followable = environmentValue("FONTCONFIG_SYSROOT").empty();
    std::set<std::string> paths;
    paths.insert(executablePath());
    paths.insert(fontconfigLibrary());
    if (!configFile.empty())
        paths.insert(configFile);
    const std::vector<std::string> configFiles = strings(FcConfigGetConfigFiles(config));
    for (const std::string& file : configFiles) {
        paths.insert(file);
        paths.insert(folderOf(file));
        struct stat st;
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            std::vector<std::string> included;
            if (!includedPaths(file, configFiles.front(), readWholeFile(file, kLargestRecord, false), included))
                followable = false;
            paths.insert(included.begin(), included.end());
        }
    }
    // Fontconfig takes a folder's fonts from its cache while the folder's
    // time matches; a folder without a valid cache is read afresh each time,
    // so there every font file counts, as do application fonts.
    std::set<std::string> uncached;
    for (const std::string& folder : strings(FcConfigGetFontDirs(config))) {
        paths.insert(folder);
        if (FcCache* cache = FcDirCacheLoad(reinterpret_cast<const FcChar8*>(folder.c_str()), config, nullptr))
            FcDirCacheUnload(cache);
        else
            uncached.insert(folder);
    }
    for (const FcSetName set : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* fonts = FcConfigGetFonts(config, set);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            const std::string path = reinterpret_cast<const char*>(file);
            if (set == FcSetApplication || uncached.contains(folderOf(path)))
                paths.insert(path);
        }
    }
    for (const std::string& folder : strings(FcConfigGetCacheDirs(config)))
        paths.insert(folder);
    for (const std::string& path : paths)
        if (path.empty() || path.front() != '/')
            followable = false;
    return paths;
}

void writeFaces(RecordWriter& out, const std::vector<FaceSource>& faces)
{
    out.u32(std::uint32_t(faces.size()));
    for (const FaceSource& face : faces) {
        out.text(face.file);
        out.u32(std::uint32_t(face.index));
        out.text(face.family);
        const CharacterSet empty;
        const CharacterSet& characters = face.characters ? *face.characters : empty;
        out.u32(face.characters ? 1 : 0);
        out.u32(std::uint32_t(characters.pageNumbers().size()));
        for (std::size_t i = 0; i < characters.pageNumbers().size(); ++i) {
            out.u32(characters.pageNumbers()[i]);
            for (std::uint32_t word : characters.bits()[i])
                out.u32(word);
        }
    }
}

bool readFaces(RecordReader& in, std::vector<FaceSource>& faces)
{
    const std::uint32_t count = in.u32();
    if (!in.ok() || count == 0 || count > kLargestCount)
        return false;
    for (std::uint32_t f = 0; f < count; ++f) {
        FaceSource face;
        face.file = in.text();
        face.index = int(in.u32());
        face.family = in.text();
        const bool known = in.u32() != 0;
        const std::uint32_t pages = in.u32();
        if (!in.ok() || pages > kPagesInUnicode)
            return false;
        std::vector<std::uint32_t> numbers(pages);
        std::vector<CharacterSet::Bits> bits(pages);
        for (std::uint32_t p = 0; p < pages; ++p) {
            numbers[p] = in.u32();
            for (std::uint32_t& word : bits[p])
                word = in.u32();
            if (numbers[p] >= kPagesInUnicode || (p > 0 && numbers[p] <= numbers[p - 1]))
                return false;
        }
        if (!in.ok())
            return false;
        if (known)
            face.characters = std::make_shared<const CharacterSet>(std::move(numbers), std::move(bits));
        faces.push_back(std::move(face));
    }
    return true;
}

// The faces recorded for a name, if the record is there and everything it
// depends on is as it was.
bool readRecord(const std::string& configFile, const std::string& faceName, bool complete,
                std::vector<FaceSource>& faces)
{
    const std::string folder = recordFolder();
    if (folder.empty())
        return false;
    const std::string bytes = readWholeFile(recordPath(folder, configFile, faceName, complete), kLargestRecord, true);
    RecordReader in(bytes);
    if (!in.ok() || in.text() != recordKey(configFile, faceName, complete))
        return false;
    const std::uint32_t count = in.u32();
    if (!in.ok() || count > kLargestCount)
        return false;
    std::vector<PathState> states(count);
    for (PathState& recorded : states) {
        recorded.path = in.text();
        for (std::uint64_t& value : recorded.state)
            value = in.u64();
    }
    std::vector<FaceSource> read;
    if (!in.ok() || !readFaces(in, read) || !in.atEnd())
        return false;
    for (const PathState& recorded : states)
        if (recorded.path.empty() || stateOf(recorded.path) != recorded)
            return false;
    faces = std::move(read);
    return true;
}

// The folder for records, made if need be; empty if there is none to
// write to.
std::string writableRecordFolder()
{
    const std::string folder = recordFolder();
    if (folder.empty())
        return {};
    mkdir(folderOf(folder).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(folder.c_str(), W_OK) != 0)
        return {};
    return folder;
}

void writeRecord(const std::string& folder, const std::set<std::string>& dependencies,
                 long long configLoadedNs, const std::string& configFile, const std::string& faceName,
                 bool complete, const std::vector<FaceSource>& faces)
{
    if (faces.empty() || faces.front().file.empty())
        return;
    std::set<std::string> paths = dependencies;
    for (const FaceSource& face : faces) {
        if (face.file.empty() || face.file.front() != '/')
            return;
        paths.insert(face.file);
    }

    RecordWriter out;
    out.text(recordKey(configFile, faceName, complete));
    out.u32(std::uint32_t(paths.size()));
    for (const std::string& path : paths) {
        // Any change to a file sets its ctime to the time of the change
        // (its mtime may be set to anything).
        const PathState s = stateOf(path);
        const long long slack = s.state[8] == 0 ? kSecondsSlackNs : kTickSlackNs;
        if (s.state[0] == 0 && nanoseconds(s.state[7], s.state[8]) > configLoadedNs - slack)
            return;
        out.text(s.path);
        for (std::uint64_t value : s.state)
            out.u64(value);
    }
    writeFaces(out, faces);
    const std::string bytes = out.finish();

    // Written aside and renamed into place, so a reader sees a whole record
    // or none.
    std::string temporary = folder + "/.faces-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            break;
        done += std::size_t(wrote);
    }
    const bool whole = close(fd) == 0 && done == bytes.size();
    if (!whole || rename(temporary.c_str(), recordPath(folder, configFile, faceName, complete).c_str()) != 0)
        unlink(temporary.c_str());
}

long long realTimeNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(std::uint64_t(now.tv_sec), std::uint64_t(now.tv_nsec));
}

}  // namespace

CharacterSet::CharacterSet(const FcCharSet* charset)
{
    if (!charset)
        return;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    for (FcChar32 base = FcCharSetFirstPage(charset, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(charset, map, &next)) {
        Bits bits;
        std::copy(std::begin(map), std::end(map), bits.begin());
        if (std::any_of(bits.begin(), bits.end(), [](std::uint32_t w) { return w != 0; })) {
            pageNumbers_.push_back(base >> 8);
            bits_.push_back(bits);
        }
    }
}

CharacterSet::CharacterSet(std::vector<std::uint32_t> pageNumbers, std::vector<Bits> bits)
    : pageNumbers_(std::move(pageNumbers)), bits_(std::move(bits))
{
    bits_.resize(pageNumbers_.size());
}

bool CharacterSet::has(char32_t c) const
{
    const auto page = std::lower_bound(pageNumbers_.begin(), pageNumbers_.end(), std::uint32_t(c >> 8));
    if (page == pageNumbers_.end() || *page != std::uint32_t(c >> 8))
        return false;
    const Bits& bits = bits_[std::size_t(page - pageNumbers_.begin())];
    return (bits[(c & 0xFF) >> 5] >> (c & 31)) & 1;
}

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

// The faces a name resolved to. The preferred face comes first; the rest
// are known once `complete`.
struct FontLibrary::Name {
    FaceSource preferred;
    bool complete = false;
    std::vector<FaceSource> others;
};

FontLibrary::FontLibrary(const std::string& configFile, Memory memory)
    : configFile_(configFile), onDisk_(memory == Memory::OnDisk)
{
    if (FT_Init_FreeType(&freetype_) != 0)
        throw std::runtime_error("cannot start the font rasteriser");
}

FontLibrary::~FontLibrary()
{
    fonts_.clear();
    names_.clear();
    FT_Done_FreeType(freetype_);
    if (config_)
        FcConfigDestroy(config_);
}

FontLibrary& FontLibrary::shared()
{
    // Never destroyed: there is nothing to save at exit, and taking down
    // fontconfig's configuration would cost a short run a few percent.
    static FontLibrary* const library = new FontLibrary(findFontConfiguration(), Memory::OnDisk);
    return *library;
}

FcConfig* FontLibrary::config()
{
    std::lock_guard lock(mutex_);
    onDisk_ = false;
    names_.clear();
    fonts_.clear();
    return loadedConfig();
}

FcConfig* FontLibrary::loadedConfig()
{
    if (!config_) {
        const long long started = realTimeNs();
        config_ = loadConfiguration(configFile_);
        if (!config_)
            throw std::runtime_error("cannot load the font configuration");
        configLoadedNs_ = started;
    }
    return config_;
}

// The preferred face alone, which is all most text needs: the best match,
// when it draws Chinese. Fontconfig's full preference list costs several
// times as much, for the union of all the faces' characters that trims it.
void FontLibrary::findPreferred(const std::string& faceName, Name& name)
{
    std::vector<FaceSource> recorded;
    if (onDisk_ && readRecord(configFile_, faceName, false, recorded)) {
        name.preferred = std::move(recorded.front());
        return;
    }

    FcConfig* config = loadedConfig();
    FcPattern* pattern = patternFor(config, faceName);
    FcResult result = FcResultNoMatch;
    // Untrimmed, the sort keeps fontconfig's order without the character
    // sets' union; its first face is the trimmed list's first too.
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    const bool found = sorted && sorted->nfont > 0 && coversChinese(sorted->fonts[0]);
    if (found)
        name.preferred = sourceOf(sorted->fonts[0]);
    if (sorted)
        FcFontSetDestroy(sorted);
    if (!found)
        findAll(faceName, name);
    record(faceName, false, {name.preferred});
}

void FontLibrary::findAll(const std::string& faceName, Name& name)
{
    std::vector<FaceSource> recorded;
    if (onDisk_ && readRecord(configFile_, faceName, true, recorded)) {
        if (name.preferred.file.empty() || sameFace(name.preferred, recorded.front())) {
            name.preferred = std::move(recorded.front());
            name.others.assign(std::make_move_iterator(recorded.begin() + 1),
                               std::make_move_iterator(recorded.end()));
            name.complete = true;
            return;
        }
    }

    FcConfig* config = loadedConfig();
    FcPattern* pattern = patternFor(config, faceName);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);

    std::vector<FaceSource> faces;
    if (sorted) {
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
        FcFontSetDestroy(sorted);
    }
    if (faces.empty())
        faces.emplace_back();
    if (name.preferred.file.empty())
        name.preferred = faces.front();
    name.others.assign(faces.begin() + 1, faces.end());
    name.complete = true;
    record(faceName, true, faces);
}

void FontLibrary::record(const std::string& faceName, bool complete, const std::vector<FaceSource>& faces)
{
    if (!onDisk_ || !config_)
        return;
    const std::string folder = writableRecordFolder();
    if (folder.empty())
        return;
    // Listing what the configuration depends on reads every file of it and
    // every font folder's cache: once for all the names.
    if (!dependencies_) {
        bool followable = false;
        std::set<std::string> paths = dependencies(config_, configFile_, followable);
        dependencies_ = std::make_shared<const std::set<std::string>>(followable ? std::move(paths)
                                                                                 : std::set<std::string>());
    }
    if (!dependencies_->empty())
        writeRecord(folder, *dependencies_, configLoadedNs_, configFile_, faceName, complete, faces);
}

std::shared_ptr<FontLibrary::Name> FontLibrary::name(std::string_view faceName)
{
    for (auto it = names_.begin(); it != names_.end(); ++it)
        if (it->first == faceName) {
            names_.splice(names_.begin(), names_, it);
            return it->second;
        }
    auto made = std::make_shared<Name>();
    findPreferred(std::string(faceName), *made);
    names_.emplace_front(std::string(faceName), made);
    if (names_.size() > kKeptNames)
        names_.pop_back();
    return made;
}

std::vector<FaceSource> FontLibrary::fallbacks(const std::string& faceName)
{
    std::lock_guard lock(mutex_);
    const std::shared_ptr<Name> entry = name(faceName);
    if (!entry->complete)
        findAll(faceName, *entry);
    return entry->others;
}

std::vector<FaceSource> FontLibrary::resolve(std::string_view faceName)
{
    std::lock_guard lock(mutex_);
    const std::shared_ptr<Name> entry = name(faceName);
    if (!entry->complete)
        findAll(std::string(faceName), *entry);
    std::vector<FaceSource> faces{entry->preferred};
    faces.insert(faces.end(), entry->others.begin(), entry->others.end());
    return faces;
}

std::shared_ptr<Font> FontLibrary::font(std::string_view faceName, int pixelHeight)
{
    auto key = std::make_pair(std::string(faceName), pixelHeight);
    std::vector<FaceSource> faces;
    bool complete = false;
    {
        std::lock_guard lock(mutex_);
        for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
            if (it->first == key) {
                fonts_.splice(fonts_.begin(), fonts_, it);
                return it->second;
            }
        const std::shared_ptr<Name> entry = name(faceName);
        faces.push_back(entry->preferred);
        complete = entry->complete;
        if (complete)
            faces.insert(faces.end(), entry->others.begin(), entry->others.end());
    }

    // Opening and measuring the face happens outside the lock.
    Font::MoreFaces more;
    if (!complete)
        more = [this, name = key.first] { return fallbacks(name); };
    auto made = std::make_shared<Font>(freetype_, std::move(faces), pixelHeight, std::move(more));

    std::lock_guard lock(mutex_);
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
        if (it->first == key) {
            fonts_.splice(fonts_.begin(), fonts_, it);
            return it->second;
        }
    fonts_.emplace_front(std::move(key), made);
    if (fonts_.size() > kKeptFonts)
        fonts_.pop_back();
    return made;
}

bool FontLibrary::configurationLoaded()
{
    std::lock_guard lock(mutex_);
    return config_ != nullptr;
}

std::size_t FontLibrary::keptFonts()
{
    std::lock_guard lock(mutex_);
    return fonts_.size();
}

}  // namespace charart
