#pragma once

#include <string>
#include <string_view>

namespace charart {

// Text made safe for XML and HTML content and quoted attribute values.
std::string escapedForXml(std::string_view text);

}  // namespace charart
