#pragma once

#include <string>
#include <string_view>

namespace charart {

// A file or value as every message quotes it: in double quotes, as given.
inline std::string quotedName(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

}  // namespace charart
