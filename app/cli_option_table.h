#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace charart::cli {

// The command line's options, in one table: the parser, --help, the manual
// page, the README's table and the shell completions are all made from it.
// A new option is a row in kOptions (cli_option_table.cpp), a value here
// and a binding in the group of options it belongs to (cli_options.h).
enum class OptionId {
    Font,
    Size,
    Horizontal,
    Chat,
    Limit,
    KeepTrailing,
    Dots,
    Width,
    Foreground,
    Background,
    Format,
    Scale,
    Ink,
    Gradient,
    Paper,
    Colour,
    Output,
    Copy,
    BackgroundFile,
    Threshold,
    Fit,
    Dither,
    Invert,
    Outline,
    Levels,
    Brightness,
    Contrast,
    Gamma,
    Ramp,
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
    std::string summary;         // its line in --help
    std::string details;         // the manual page and the README: plain sentences
    // Offered on completion; made only when asked for, as the parser
    // that every run starts with never needs them.
    std::vector<ValueChoice> (*choices)() = nullptr;
    bool completesFiles = false;                // the value names a file
    // The value comes only after "=" and may be left out, as in
    // --color[=WHEN]; alone, the option takes `implied`.
    std::string_view implied = {};
    std::string_view alias = {};  // another long name the parser takes
};

std::span<const OptionRow> options();

// The values the shells offer for `option`; none for most.
std::vector<ValueChoice> choicesOf(const OptionRow& option);

// The choices as the help and the messages name them, from the tables
// that define them: "A-H", "A-D", "12, 16, 20 or 28", "text, ansi, html or
// svg".
std::string fontLetters();
std::string sizeLetters();
std::string sizePoints();
std::string formatNames();
std::string chatWidthNames();
// The chat apps --chat knows, each with its width and cap, for --help.
std::string chatAppLines();
// The same as a Markdown table, for the README.
std::string chatAppTable();
std::string ditherNames();

// `table`'s entries as `name` gives them, in a list ending "… or z"
// (`last` "or") or "… and z".
template <typename Table, typename Name>
std::string listed(const Table& table, Name name, std::string_view last)
{
    std::string text;
    std::size_t i = 0;
    for (const auto& entry : table) {
        if (i > 0)
            text += i + 1 == std::size(table) ? " " + std::string(last) + " " : ", ";
        text += name(entry);
        ++i;
    }
    return text;
}

// "-f, --font CHOICE" or "--crlf".
std::string optionSignature(const OptionRow& option);

}  // namespace charart::cli
