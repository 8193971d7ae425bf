#pragma once

#include <memory>
#include <string>

#include "fonts/face_source.h"

namespace charart {

// The fontconfig configuration charart draws with, built in memory: the
// system's font and cache folders, the user's own configuration and fonts,
// and the program's own file (`programFile`, when not empty) mapping the
// font table's names to stand-in faces.
//
// A toolkit drawing its own text also needs the system's rules (rendering
// settings, faces for generic names such as sans-serif), which the art never
// uses and which cost a short run most of its time: `Use::Toolkit` builds
// on the system's whole configuration instead, as does anyone who points
// fontconfig at a configuration of their own ($FONTCONFIG_FILE,
// $FONTCONFIG_PATH). The program's file goes on top either way, so the font
// table's names find the same faces.
//
// Throws std::bad_alloc when fontconfig runs out of memory, and
// Error when the configuration cannot be read.
enum class Use { Art, Toolkit };
FontConfig buildFontConfiguration(const std::string& programFile, Use use = Use::Art);

// Reads the fontconfig file `file` into `config`, on top of what it holds.
// Throws as buildFontConfiguration() does.
void addFontConfiguration(FcConfig* config, const std::string& file);

// The program's own font configuration: the file mapping the font table's
// names to stand-in faces (charart-fonts.conf), and the one adding faces
// with half-width letters for single-byte characters
// (charart-half-width.conf), each empty when missing.
struct FontConfigurationFiles {
    std::string standIns;
    std::string halfWidth;
};

// Where the program's font configuration lives: beside the executable, in
// ../share/charart from it, in the installed data folder, or in the source
// tree's resources, whichever first holds charart-fonts.conf. When
// $CHARART_FONT_CONFIG is set, the file it names stands for both.
FontConfigurationFiles findFontConfiguration();

// Whether some installed face has `family` among its family names, as
// fontconfig compares them (case and blanks aside), under the program's
// configuration. Builds a configuration of its own, so it is for the rare
// question, not for every run.
bool familyInstalled(const std::string& family);

}  // namespace charart
