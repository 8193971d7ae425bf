#include "fonts/fontconfig_setup.h"

#include <fontconfig/fontconfig.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

#include "formats/xml_text.h"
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
// still come in, ahead of the program's stand-ins.
constexpr const char* kConfigurationHead = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <selectfont><rejectfont><glob>*.dpkg-tmp</glob></rejectfont></selectfont>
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

bool readable(const std::string& file)
{
    return access(file.c_str(), R_OK) == 0;
}

[[noreturn]] void cannotRead()
{
    throw Error(Error::Kind::Resource, "cannot read the font configuration");
}

}  // namespace

std::shared_ptr<FcConfig> buildFontConfiguration(const std::string& programFile, Use use)
{
    std::shared_ptr<FcConfig> config(FcConfigCreate(), FcConfigDestroy);
    if (!config)
        throw std::bad_alloc();
    if (use == Use::Toolkit || userChoseConfiguration()) {
        if (!FcConfigParseAndLoad(config.get(), nullptr, FcTrue))
            cannotRead();
        if (!programFile.empty())
            addFontConfiguration(config.get(), programFile);
    } else {
        std::string document = kConfigurationHead;
        if (!programFile.empty())
            document += "  <include>" + escapedForXml(programFile) + "</include>\n";
        document += "</fontconfig>\n";
        if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(document.c_str()), FcTrue))
            cannotRead();
    }
    // Building fails only for want of memory: a folder that cannot be read
    // is passed over.
    if (!FcConfigBuildFonts(config.get()))
        throw std::bad_alloc();
    return config;
}

void addFontConfiguration(FcConfig* config, const std::string& file)
{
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

}  // namespace charart
