// A build without fontconfig (the web page) has no configuration to read:
// its faces are the font files it names, as `-f FILE` names them.
#include "fonts/fontconfig_setup.h"

namespace charart {

FontConfig buildFontConfiguration(const std::string&, Use)
{
    return {};
}

void addFontConfiguration(FcConfig*, const std::string&) {}

FontConfigurationFiles findFontConfiguration()
{
    return {};
}

bool familyInstalled(const std::string&)
{
    return false;
}

}  // namespace charart
