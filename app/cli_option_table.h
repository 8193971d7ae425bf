#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace charart::cli {

// The command line's options, in one table: the parser, --help, the manual
// page, the README's table and the shell completions are all made from it.
// A new option is a row in kOptions (cli_option_table.cpp), a value here
// and a case in parseOptions; the compiler points at a missing case.
enum class OptionId {
    Font,
    Size,
    Horizontal,
    Width,
    Foreground,
    Background,
    Format,
    Scale,
    Output,
    BackgroundFile,
    Image,
    Crlf,
    Ppi,
    Encoding,
    ListFonts,
    Help,
    Version,
};

// A value the shells offer for an option, and what it stands for.
struct ValueChoice {
    std::string value;
    std::string meaning;
};

struct OptionRow {
    OptionId id;
    char shortName;              // '\0' when there is none
    std::string_view longName;   // without the leading "--"
    std::string_view valueName;  // empty for an option that takes no value
    std::string_view summary;    // its line in --help
    std::string_view details;    // the manual page and the README: plain sentences
    std::vector<ValueChoice> choices = {};  // offered on completion
    bool completesFiles = false;                // the value names a file
};

std::span<const OptionRow> options();

// "-f, --font CHOICE" or "--crlf".
std::string optionSignature(const OptionRow& option);

}  // namespace charart::cli
