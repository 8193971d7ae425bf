#include "cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

#include "charart/error.h"
#include "charart/output_file.h"

namespace charart::cli {

const char* const kUsage = "Usage: charart-cli [-H] [-w COLUMNS] [OPTIONS] [TEXT...]";

namespace {

Error usageError(const std::string& message)
{
    return Error(Error::Kind::Usage, message);
}

const char* const kHelpIntro =
    "Turns text into character art: one line per pixel row, ink as the\n"
    "foreground string and blank as the background string.\n"
    "\n"
    "TEXT is the words joined by single spaces; without TEXT, standard input\n"
    "is read. The text is split into lines at LF, CR LF or CR (line breaks at\n"
    "the end make no line). Each character takes a square cell; by default each\n"
    "line is a column of cells, top to bottom, and the columns run right to\n"
    "left, the first line rightmost. Shorter lines are padded with blank cells.\n"
    "When standard output is a terminal, rows fit its width unless -w says\n"
    "otherwise.\n"
    "\n";

const char* const kHelpExitStatus = "Exit status: 0 on success, 1 when the conversion fails, 2 on a usage error.\n";

// Where the summaries start: two spaces, the longest signature, a gap.
constexpr std::size_t kSummaryColumn = 27;
// The help fits the narrowest common terminal.
constexpr std::size_t kHelpColumns = 80;

// Columns a piece of help takes on any terminal: a character beyond ASCII
// counts two, the most a locale gives it, so that no locale breaks a line.
std::size_t helpColumns(std::string_view text)
{
    std::size_t columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            ++columns;
        else if (byte >= 0xc0)
            columns += 2;
    }
    return columns;
}

// `text` broken between words into lines that end by column kHelpColumns,
// the first going on after `head` and the rest starting at kSummaryColumn.
std::string wrappedUnder(std::string head, std::string_view text)
{
    std::string wrapped;
    std::size_t used = helpColumns(head);
    bool lineHasWords = false;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        const std::size_t width = helpColumns(word);
        if (lineHasWords && used + 1 + width > kHelpColumns) {
            wrapped += head + "\n";
            head.assign(kSummaryColumn, ' ');
            used = kSummaryColumn;
            lineHasWords = false;
        }
        if (lineHasWords) {
            head += ' ';
            ++used;
        }
        head += word;
        used += width;
        lineHasWords = true;
    }
    return wrapped + head + "\n";
}

int choiceLetter(const std::string& value, char last)
{
    if (value.size() != 1)
        return -1;
    const char letter = char(std::toupper(static_cast<unsigned char>(value[0])));
    return letter >= 'A' && letter <= last ? letter - 'A' : -1;
}

int sizeChoice(const std::string& value)
{
    if (int letter = choiceLetter(value, char('A' + kSizeTable.size() - 1)); letter >= 0)
        return letter;
    for (std::size_t i = 0; i < kSizeTable.size(); ++i)
        if (value == std::to_string(kSizeTable[i].points))
            return int(i);
    throw usageError("invalid size '" + value + "': use " + sizeLetters() + " or " + sizePoints());
}

template <typename Matches>
const OptionRow* findOption(Matches matches)
{
    for (const OptionRow& option : options())
        if (matches(option))
            return &option;
    return nullptr;
}

long long parseWidth(const std::string& value)
{
    long long width = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), width);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || width < 0)
        throw usageError("invalid --width '" + value + "': use a number of columns, or 0 for no limit");
    return width;
}

ArtFormat parseFormat(const std::string& value)
{
    if (const auto format = artFormatNamed(value))
        return *format;
    throw usageError("invalid --format '" + value + "': use " + formatNames());
}

// A whole number from `least` to `most`, the value of `option`.
int parseWholeNumber(const std::string& value, std::string_view option, int least, int most)
{
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < least || number > most)
        throw usageError("invalid " + std::string(option) + " '" + value + "': use a whole number from " +
                         std::to_string(least) + " to " + std::to_string(most));
    return number;
}

ToneMethod parseDither(const std::string& value)
{
    for (const DitherEntry& entry : kDitherTable)
        if (value == entry.name)
            return entry.method;
    throw usageError("invalid --dither '" + value + "': use " + ditherNames());
}

// --threshold, --dither and --outline each say how the tones become ink
// and paper; only one can.
void chooseTone(Options& options, std::optional<ToneMethod> tone, const std::string& option, std::string& chosen)
{
    if (!chosen.empty() && chosen != option)
        throw usageError(option + " does not go with " + chosen + ": each says how the picture's tones become ink");
    chosen = option;
    options.threshold.reset();
    options.tone = tone;
}

Options::ColourWhen parseColourWhen(const std::string& value)
{
    if (value == "auto")
        return Options::ColourWhen::Auto;
    if (value == "always")
        return Options::ColourWhen::Always;
    if (value == "never")
        return Options::ColourWhen::Never;
    throw usageError("invalid --color '" + value + "': use auto, always or never");
}

// Writing one file twice, or over a file being read (the bitmap, the font
// file, standard input), would lose one of them. Files are told apart by device and inode,
// so another name, a hard link or a symbolic link is no way round it.
void checkDistinctFiles(const Options& options)
{
    std::vector<std::pair<std::string, std::string>> outputs;  // option, file
    outputs.emplace_back("--output", options.outputFile);
    if (options.imageFile)
        outputs.emplace_back("--image", *options.imageFile);
    if (options.imageFile && namesSameFile(options.outputFile, *options.imageFile))
        throw usageError(options.outputFile == "-"
                             ? "--image names standard output, where the rows go: '" + *options.imageFile + "'"
                             : "--output and --image name the same file '" + options.outputFile + "'");
    std::vector<std::pair<std::string, std::string>> inputs;
    if (options.backgroundFile)
        inputs.emplace_back("the picture being read", *options.backgroundFile);
    if (options.fontFile)
        inputs.emplace_back("the font file being read", options.fontFile->path);
    for (const auto& [option, output] : outputs) {
        for (const auto& [what, input] : inputs)
            if (namesSameFile(output, input))
                throw usageError(option + " names " + what + ", '" + input + "'");
        if (namesStandardInput(output))
            throw usageError(option + " names standard input, '" + output + "'");
    }
}

}  // namespace

std::string helpText()
{
    std::string help = kHelpIntro;
    for (const OptionRow& option : options()) {
        // Long-only options line up under the long names.
        std::string line = option.shortName ? "  " : "      ";
        line += optionSignature(option);
        line.resize(std::max(line.size() + 1, kSummaryColumn), ' ');
        help += wrappedUnder(line, option.summary);
    }
    return help + "\n" + kHelpExitStatus;
}

Options parseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> words;
    bool onlyWords = false;
    bool scaleGiven = false;
    std::string toneOption;  // the option that chose how tones become ink
    GradientDirection gradient = GradientDirection::Horizontal;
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
        const OptionRow* option = nullptr;
        if (argument.rfind("--", 0) == 0) {
            if (const auto equals = argument.find('='); equals != std::string::npos) {
                name = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
            option = findOption([&](const OptionRow& o) {
                return name.substr(2) == o.longName || (!o.alias.empty() && name.substr(2) == o.alias);
            });
        } else {
            if (argument.size() > 2) {
                name = argument.substr(0, 2);
                attached = argument.substr(2);
            }
            option = findOption([&](const OptionRow& o) { return o.shortName && name[1] == o.shortName; });
        }
        if (!option)
            throw usageError("unknown option '" + name + "'");
        std::string value;
        if (!option->implied.empty()) {
            value = attached.value_or(std::string(option->implied));
        } else if (option->valueName.empty()) {
            if (attached)
                throw usageError("option '" + name + "' takes no value");
        } else if (attached) {
            value = *attached;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw usageError("option '" + name + "' needs a value");
        }

        switch (option->id) {
        case OptionId::Font:
            options.faceName.clear();
            options.fontFile.reset();
            if (const int letter = choiceLetter(value, char('A' + kFontTable.size() - 1)); letter >= 0) {
                options.inputs.fontChoice = letter;
            } else if (auto file = fontFileReference(value)) {
                options.fontFile = std::move(file);
            } else if (!value.empty()) {
                options.faceName = value;
            } else {
                throw usageError("empty --font");
            }
            break;
        case OptionId::Size:
            options.inputs.sizeChoice = sizeChoice(value);
            break;
        case OptionId::Foreground:
            options.inputs.foreground = value;
            options.foregroundGiven = true;
            break;
        case OptionId::Background:
            options.inputs.background = value;
            options.backgroundGiven = true;
            break;
        case OptionId::BackgroundFile:
            if (value.empty())
                throw usageError("empty --background");
            options.backgroundFile = value;
            break;
        case OptionId::Threshold:
            if (value == "auto") {
                chooseTone(options, ToneMethod::Cut, "--threshold", toneOption);
            } else {
                const int percent = parseWholeNumber(value, "--threshold", 0, 100);
                chooseTone(options, std::nullopt, "--threshold", toneOption);
                options.threshold = percent;
            }
            break;
        case OptionId::Dither:
            chooseTone(options, parseDither(value), "--dither", toneOption);
            break;
        case OptionId::Outline:
            chooseTone(options, ToneMethod::Outline, "--outline", toneOption);
            break;
        case OptionId::Invert:
            options.invert = true;
            break;
        case OptionId::Ramp: {
            std::vector<std::string> ramp;
            for (std::size_t start = 0;;) {
                const std::size_t comma = value.find(',', start);
                ramp.push_back(value.substr(start, comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            if (ramp.size() < 2 || ramp.size() > std::size_t(kMostToneLevels))
                throw usageError(rampProblem(ramp, "--ramp"));
            options.inputs.foreground = ramp.front();
            options.inputs.background = ramp.back();
            options.tones.assign(ramp.begin() + 1, ramp.end() - 1);
            options.rampGiven = true;
            break;
        }
        case OptionId::Fit:
            options.fit = true;
            break;
        case OptionId::Image:
            if (value.empty())
                throw usageError("empty --image");
            // Standard output takes the rows; a picture among them is of use
            // to no one, and a file called - is ./-.
            if (value == "-")
                throw usageError("--image cannot be standard output; name a file, ./- for one called -");
            options.imageFile = value;
            break;
        case OptionId::Horizontal:
            options.horizontal = true;
            break;
        case OptionId::Width:
            options.width = parseWidth(value);
            break;
        case OptionId::Output:
            if (value.empty())
                throw usageError("empty --output");
            options.outputFile = value;
            break;
        case OptionId::Format:
            options.format = parseFormat(value);
            options.formatGiven = true;
            break;
        case OptionId::Ppi:
            options.ppi = parseWholeNumber(value, "--ppi", 1, 4800);
            break;
        case OptionId::Scale:
            options.scale = parseWholeNumber(value, "--scale", 1, 1000);
            scaleGiven = true;
            break;
        case OptionId::Ink:
            options.ink = inkColoursNamed(value, "--ink");
            break;
        case OptionId::Gradient:
            gradient = gradientNamed(value, "--gradient");
            break;
        case OptionId::Paper:
            options.paper = colourNamed(value, "--paper");
            break;
        case OptionId::Colour:
            options.colourWhen = parseColourWhen(value);
            break;
        case OptionId::Encoding:
            options.encoding = value;
            break;
        case OptionId::Crlf:
            options.crlf = true;
            break;
        case OptionId::ListFonts:
            options.listFonts = true;
            break;
        case OptionId::Help:
            options.help = true;
            break;
        case OptionId::Version:
            options.version = true;
            break;
        }
    }
    checkDistinctFiles(options);
    if (options.ink) {
        options.ink->direction = gradient;
        if (options.ink->fromPicture && !options.backgroundFile)
            throw usageError("--ink picture takes its colours from a picture: give one with -b FILE");
    }
    if (options.rampGiven && (options.foregroundGiven || options.backgroundGiven))
        throw usageError("--ramp does not go with --fg and --bg: its first string is the ink, its last the blank");
    if (options.rampGiven && (options.format == ArtFormat::Ansi || options.format == ArtFormat::Svg))
        throw usageError("--ramp applies to the text and html formats, which write its strings");
    if (options.rampGiven)
        options.foregroundGiven = options.backgroundGiven = true;
    if (scaleGiven && options.format != ArtFormat::Svg)
        throw usageError("--scale applies to --format svg only");
    if (!options.backgroundFile && (options.fit || !toneOption.empty() || options.invert))
        throw usageError((options.fit ? "--fit" : !toneOption.empty() ? toneOption : "--invert") +
                         " needs a picture: give one with -b");
    if (!words.empty()) {
        options.textGiven = true;
        options.inputs.text.clear();
        for (std::size_t i = 0; i < words.size(); ++i)
            options.inputs.text += (i ? " " : "") + words[i];
    }
    return options;
}

}  // namespace charart::cli
