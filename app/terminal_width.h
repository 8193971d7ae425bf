#pragma once

#include <optional>

namespace charart::cli {

// Display columns of the terminal that standard output goes to: what the
// terminal reports, else a positive $COLUMNS. Nothing when standard output
// is not a terminal, or neither says.
std::optional<long long> terminalColumns();

}  // namespace charart::cli
