#pragma once

#include <string>
#include <string_view>

namespace charart::cli {

// The option table (cli_option_table.h) as the manual page and the README
// show it.

// A manual page in scdoc, with the line "%OPTIONS%" replaced by every
// option and "%FONTS%" by the font list.
std::string fillManualPage(std::string_view scdocTemplate);

// The README's option table, in Markdown.
std::string readmeOptionTable();

}  // namespace charart::cli
