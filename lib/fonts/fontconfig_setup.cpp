#include "fonts/fontconfig_setup.h"

#include <fontconfig/fontconfig.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

#include "text/xml_escape.h"
#include "base/headroom.h"
#include "base/quoted.h"
#include "charart/error.h"

#ifndef CHARART_DATA_DIR
#define CHARART_DATA_DIR "/usr/local/share/charart"
#endif
#ifndef CHARART_SOURCE_RESOURCES_DIR
#define CHARART_SOURCE_RESOURCES_DIR ""
#endif

namespace charart {

namespace {

constexpr const char* kStandInsName = "charart-fonts.conf";
constexpr const char* kHalfWidthName = "charart-half-width.conf";

// Debian's /etc/fonts/fonts.conf without its conf.d. The user's own files
// still come in, ahead of the program's stand-ins. fontconfig writes a
// folder's cache into the first cache folder it may write to; the user's
// comes first, so that a run as root that cannot read a font folder (out
// of memory, say) never leaves the whole system a cache of no fonts. The
// system's caches are still read. fontconfig looks for every font folder's
// cache in every cache folder, a file each, so the old ~/.fontconfig
// is named only where it exists.
constexpr const char* kConfigurationHead = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>/var/cache/fontconfig</cachedir>
)";
constexpr const char* kOldCacheFolder = R"(  <cachedir>~/.fontconfig</cachedir>
)";
constexpr const char* kConfigurationRules = R"(  <selectfont><rejectfont><glob>*.dpkg-tmp</glob></rejectfont></selectfont>
  <selectfont><rejectfont><glob>*.dpkg-new</glob></rejectfont></selectfont>
  <include ignore_missing="yes" prefix="xdg">fontconfig/conf.d</include>
  <include ignore_missing="yes" prefix="xdg">fontconfig/fonts.conf</include>
  <include ignore_missing="yes">~/.fonts.conf.d</include>
  <include ignore_missing="yes">~/.fonts.conf</include>
)";

bool userChoseConfiguration()
{
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Plain readlink: std::filesystem's path parsing is a measurable part of a
// short run's own work.
std::string executableDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || std::size_t(length) >= sizeof path)
        return {};
    const std::string_view exe(path, std::size_t(length));
    return std::string(exe.substr(0, exe.rfind('/')));
}

// The old cache folder comes last, after the user's, which fontconfig makes
// when it first writes there: a missing old one would only ever be missed.
bool oldCacheFolderExists()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return false;
    struct stat info {};
    return stat((std::string(home) + "/.fontconfig").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool readable(const std::string& file)
{
    return access(file.c_str(), R_OK) == 0;
}

// fontconfig says only false when a file cannot be parsed, and the parser
// fails alike on a syntax error and on a buffer it could not get. A
// megabyte that cannot be had either tells the two apart.
[[noreturn]] void cannotRead()
{
    if (void* volatile probe = std::malloc(std::size_t(1) << 20))
        std::free(probe);
    else
        throw std::bad_alloc();
    throw Error::withUntoldCause(Error::Kind::Resource, "cannot read the font configuration");
}

// fontconfig reads whatever it is pointed at to its end, so a device such
// as /dev/zero would be read for ever and a FIFO without a writer waited
// for; `folders` says whether a folder of .conf files is welcome.
void checkConfigurationFile(const std::string& file, bool folders)
{
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        const int error = errno;
        throw Error(Error::Kind::Resource,
                    quotedName(file) + ": cannot read the font configuration: " + systemErrorText(error));
    }
    if (!S_ISREG(info.st_mode) && !(folders && S_ISDIR(info.st_mode)))
        throw Error(Error::Kind::Resource,
                    quotedName(file) + ": cannot read the font configuration: it is not a regular file");
}

// $FONTCONFIG_FILE as fontconfig finds it: as it is when absolute, else in
// the folders of $FONTCONFIG_PATH or fontconfig's own. A name found nowhere
// is left to fontconfig, which says it cannot read it.
void checkUsersConfiguration()
{
    const char* file = std::getenv("FONTCONFIG_FILE");
    if (!file || !*file)
        return;
    std::string name = file;
    if (name.front() == '~') {
        const char* home = std::getenv("HOME");
        name = std::string(home ? home : "") + name.substr(1);
    }
    if (name.front() == '/') {
        if (access(name.c_str(), F_OK) == 0)
            checkConfigurationFile(name, true);
        return;
    }
    std::string folders;
    if (const char* path = std::getenv("FONTCONFIG_PATH"); path && *path)
        folders = std::string(path) + ":";
    folders += "/etc/fonts";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), F_OK) == 0) {
            checkConfigurationFile(candidate, true);
            return;
        }
        start = end + 1;
    }
}

}  // namespace

FontConfig buildFontConfiguration(const std::string& programFile, Use use)
{
    if (!programFile.empty())
        checkConfigurationFile(programFile, false);
    needHeadroom(kFontconfigHeadroom);
    FontConfig config(FcConfigCreate());
    if (!config)
        throw std::bad_alloc();
    if (use == Use::Toolkit || userChoseConfiguration()) {
        checkUsersConfiguration();
        if (!FcConfigParseAndLoad(config.get(), nullptr, FcTrue))
            cannotRead();
        if (!programFile.empty())
            addFontConfiguration(config.get(), programFile);
    } else {
        std::string document = kConfigurationHead;
        if (oldCacheFolderExists())
            document += kOldCacheFolder;
        document += kConfigurationRules;
        if (!programFile.empty())
            document += "  <include>" + escapedForXml(programFile) + "</include>\n";
        document += "</fontconfig>\n";
        if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(document.c_str()), FcTrue))
            cannotRead();
    }
    // Building fails only for want of memory: a folder that cannot be read
    // is passed over.
    needHeadroom(kFontconfigHeadroom);
    if (!FcConfigBuildFonts(config.get()))
        throw std::bad_alloc();
    return config;
}

void addFontConfiguration(FcConfig* config, const std::string& file)
{
    checkConfigurationFile(file, false);
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue))
        cannotRead();
}

FontConfigurationFiles findFontConfiguration()
{
    if (const char* fromEnvironment = std::getenv("CHARART_FONT_CONFIG"); fromEnvironment && *fromEnvironment)
        return {fromEnvironment, {}};
    const std::string exeDir = executableDirectory();
    const std::string folders[] = {
        exeDir,
        exeDir.empty() ? std::string() : exeDir + "/../share/charart",
        CHARART_DATA_DIR,
        CHARART_SOURCE_RESOURCES_DIR,
    };
    for (const auto& folder : folders) {
        FontConfigurationFiles files{folder + "/" + kStandInsName, folder + "/" + kHalfWidthName};
        if (folder.empty() || !readable(files.standIns))
            continue;
        if (!readable(files.halfWidth))
            files.halfWidth.clear();
        return files;
    }
    return {};
}

bool familyInstalled(const std::string& family)
{
    const FontConfig config = buildFontConfiguration(findFontConfiguration().standIns);
    const Unique<FcPattern> pattern(FcPatternCreate());
    const Unique<FcObjectSet> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!pattern || !objects ||
        !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())))
        throw std::bad_alloc();
    const Unique<FcFontSet> found(FcFontList(config.get(), pattern.get(), objects.get()));
    return found && found->nfont > 0;
}

}  // namespace charart
