#pragma once

#include <string>

namespace charart {

// `path` made absolute against the current directory, without resolving
// links, for messages that name a file the user gave.
std::string absolutePath(const std::string& path);

}  // namespace charart
