#include "cli_options.h"

#include <cctype>
#include <charconv>

namespace charart::cli {

const char* const kUsage = "Usage: charart-cli [OPTIONS] [TEXT...]";

const char* const kHelp =
    "Turns text into character art: one line per pixel row, ink as the\n"
    "foreground string and blank as the background string.\n"
    "\n"
    "TEXT is the words joined by single spaces; without TEXT, standard input\n"
    "is read and its line breaks are removed.\n"
    "\n"
    "  -f, --font CHOICE        A-H from the font list, or a face name (default F)\n"
    "  -s, --size CHOICE        A-D, or the point size 12, 16, 20 or 28 (default A)\n"
    "      --fg STRING          string for ink pixels (default \"■\")\n"
    "      --bg STRING          string for blank pixels (default one ideographic space)\n"
    "  -b, --background FILE    draw on this BMP instead of a blank 64-pixel-wide surface\n"
    "      --image FILE         also save the drawing (PNG if FILE ends in .png, else BMP)\n"
    "      --crlf               end lines with CR LF\n"
    "      --ppi N              screen resolution for the character height (default 96)\n"
    "      --encoding NAME      character set of text in and out (default: the locale's)\n"
    "      --list-fonts         show each font choice and the face it uses here\n"
    "  -h, --help               show this help\n"
    "      --version            show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when the conversion fails, 2 on a usage error.\n";

namespace {

int choiceLetter(const std::string& value, char last)
{
    if (value.size() != 1)
        return -1;
    const char letter = char(std::toupper(static_cast<unsigned char>(value[0])));
    return letter >= 'A' && letter <= last ? letter - 'A' : -1;
}

int sizeChoice(const std::string& value)
{
    if (int letter = choiceLetter(value, 'D'); letter >= 0)
        return letter;
    for (std::size_t i = 0; i < kSizeTable.size(); ++i)
        if (value == std::to_string(kSizeTable[i].points))
            return int(i);
    throw UsageError{"invalid size '" + value + "': use A-D or 12, 16, 20, 28"};
}

int parsePpi(const std::string& value)
{
    int ppi = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ppi);
    if (error != std::errc() || end != value.data() + value.size() || ppi < 1 || ppi > 4800)
        throw UsageError{"invalid --ppi '" + value + "': use a whole number from 1 to 4800"};
    return ppi;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> words;
    bool onlyWords = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (onlyWords || argument.empty() || argument[0] != '-' || argument == "-") {
            words.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyWords = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> attached;
        if (argument.rfind("--", 0) == 0) {
            if (const auto equals = argument.find('='); equals != std::string::npos) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = argument.substr(0, 2);
            attached = argument.substr(2);
        }
        const auto value = [&]() -> std::string {
            if (attached)
                return *attached;
            if (i + 1 >= arguments.size())
                throw UsageError{"option '" + name + "' needs a value"};
            return arguments[++i];
        };
        const auto flag = [&] {
            if (attached)
                throw UsageError{"option '" + name + "' takes no value"};
        };
        if (name == "-f" || name == "--font") {
            const std::string choice = value();
            if (const int letter = choiceLetter(choice, 'H'); letter >= 0) {
                options.inputs.fontChoice = letter;
                options.faceName.clear();
            } else if (!choice.empty()) {
                options.faceName = choice;
            } else {
                throw UsageError{"empty --font"};
            }
        } else if (name == "-s" || name == "--size") {
            options.inputs.sizeChoice = sizeChoice(value());
        } else if (name == "--fg") {
            options.inputs.foreground = value();
            options.foregroundGiven = true;
        } else if (name == "--bg") {
            options.inputs.background = value();
            options.backgroundGiven = true;
        } else if (name == "-b" || name == "--background") {
            options.backgroundFile = value();
        } else if (name == "--image") {
            options.imageFile = value();
        } else if (name == "--ppi") {
            options.ppi = parsePpi(value());
        } else if (name == "--encoding") {
            options.encoding = value();
        } else if (name == "--crlf") {
            flag();
            options.crlf = true;
        } else if (name == "--list-fonts") {
            flag();
            options.listFonts = true;
        } else if (name == "-h" || name == "--help") {
            flag();
            options.help = true;
        } else if (name == "--version") {
            flag();
            options.version = true;
        } else {
            throw UsageError{"unknown option '" + name + "'"};
        }
    }
    if (!words.empty()) {
        options.textGiven = true;
        options.inputs.text.clear();
        for (std::size_t i = 0; i < words.size(); ++i)
            options.inputs.text += (i ? " " : "") + words[i];
    }
    return options;
}

}  // namespace charart::cli
