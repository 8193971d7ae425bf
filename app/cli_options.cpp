#include "cli_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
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

// "12px": a cell of so many pixels, below size A's; 0 for anything else.
int pixelCell(const std::string& value)
{
    if (value.size() < 3 || value.compare(value.size() - 2, 2, "px") != 0)
        return 0;
    const std::string number = value.substr(0, value.size() - 2);
    int pitch = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), pitch);
    if (error != std::errc() || end != number.data() + number.size() || pitch < kSmallestPixelCell ||
        pitch > kLargestPixelCell)
        throw usageError("invalid size '" + value + "': a pixel cell is " + std::to_string(kSmallestPixelCell) +
                         "px to " + std::to_string(kLargestPixelCell) + "px");
    return pitch;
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
    if (const std::optional<ToneMethod> method = ditherNamed(value))
        return *method;
    throw usageError("invalid --dither '" + value + "': use " + ditherNames());
}

ColourOptions::When parseColourWhen(const std::string& value)
{
    if (value == "auto")
        return ColourOptions::When::Auto;
    if (value == "always")
        return ColourOptions::When::Always;
    if (value == "never")
        return ColourOptions::When::Never;
    throw usageError("invalid --color '" + value + "': use auto, always or never");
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
    return help + "\n" + chatAppLines() + "\n" + kHelpExitStatus;
}

const OptionBinder::Take& OptionBinder::take(OptionId id) const
{
    const Take& take = takes_[std::size_t(id)];
    if (!take)
        throw std::logic_error("no group binds option " + std::to_string(int(id)));
    return take;
}

void TextOptions::bind(OptionBinder& binder)
{
    bindRamp(binder);
    binder.value(OptionId::Foreground, [this](const std::string& value) {
        ink = value;
        inkGiven = true;
    });
    binder.value(OptionId::Background, [this](const std::string& value) {
        blank = value;
        blankGiven = true;
    });
}

void TextOptions::bindRamp(OptionBinder& binder)
{
    binder.value(OptionId::Ramp, [this](const std::string& value) {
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
        rampInk = ramp.front();
        rampBlank = ramp.back();
        tones.assign(ramp.begin() + 1, ramp.end() - 1);
        rampGiven = true;
    });
}

void TextOptions::postParse(const std::vector<std::string>& words, const OutputOptions& output)
{
    if (rampGiven) {
        if (inkGiven || blankGiven)
            throw usageError("--ramp does not go with --fg and --bg: its first string is the ink, its last the blank");
        if (output.format == ArtFormat::Ansi || output.format == ArtFormat::Svg)
            throw usageError("--ramp applies to the text and html formats, which write its strings");
        // The ramp's ends are the fill strings, chosen as --fg and --bg are.
        ink = rampInk;
        blank = rampBlank;
        inkGiven = blankGiven = true;
    }
    if (words.empty())
        return;
    textGiven = true;
    text.clear();
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i ? " " : "") + words[i];
}

void FontOptions::bind(OptionBinder& binder)
{
    binder.value(OptionId::Font, [this](const std::string& value) {
        faceName.clear();
        fontFile.reset();
        if (const int letter = choiceLetter(value, char('A' + kFontTable.size() - 1)); letter >= 0) {
            fontChoice = letter;
        } else if (auto file = fontFileReference(value)) {
            fontFile = std::move(file);
        } else if (!value.empty()) {
            faceName = value;
        } else {
            throw usageError("empty --font");
        }
    });
    binder.value(OptionId::Size, [this](const std::string& value) {
        sizeGiven = true;
        cellPixels = pixelCell(value);
        if (!cellPixels)
            sizeChoice = cli::sizeChoice(value);
    });
    binder.value(OptionId::Ppi, [this](const std::string& value) { ppi = parseWholeNumber(value, "--ppi", 1, 4800); });
    binder.flag(OptionId::ListFonts, listFonts);
}

void FontOptions::checkFile(FontLibrary& fonts) const
{
    if (!fontFile)
        return;
    try {
        fonts.fileFace(*fontFile);
    } catch (const Error& error) {
        if (error.kind() != Error::Kind::Input)
            throw;
        throw Error(Error::Kind::Usage, error.what());
    }
}

void LayoutOptions::bind(OptionBinder& binder)
{
    binder.flag(OptionId::Horizontal, horizontal);
    binder.value(OptionId::Width, [this](const std::string& value) { width = parseWidth(value); });
    binder.value(OptionId::Chat, [this](const std::string& value) {
        chatChoiceOf(value, "--chat");
        chat = value;
    });
    binder.value(OptionId::Limit, [this](const std::string& value) { limit = messageLimitOf(value, "--limit"); });
    binder.flag(OptionId::KeepTrailing, keepTrailing);
    binder.flag(OptionId::Dots, dots);
}

void LayoutOptions::postParse() const
{
    if (chat && width)
        throw usageError("--chat sets the width in characters; leave out -w");
    if (!chat && limit > 0)
        throw usageError("--limit caps a chat message; add --chat");
    if (!chat && keepTrailing)
        throw usageError("--keep-trailing keeps blanks a chat message drops; add --chat");
}

void PictureGroup::bind(OptionBinder& binder)
{
    binder.value(OptionId::BackgroundFile, [this](const std::string& value) {
        if (value.empty())
            throw usageError("empty --background");
        file = value;
    });
    binder.value(OptionId::Threshold, [this](const std::string& value) {
        if (value == "auto") {
            chooseTone(ToneMethod::Cut, "--threshold");
        } else {
            const int percent = parseWholeNumber(value, "--threshold", 0, 100);
            chooseTone(std::nullopt, "--threshold");
            threshold = percent;
        }
    });
    binder.value(OptionId::Dither, [this](const std::string& value) { chooseTone(parseDither(value), "--dither"); });
    binder.value(OptionId::Outline, [this](const std::string&) { chooseTone(ToneMethod::Outline, "--outline"); });
    binder.flag(OptionId::Invert, invert);
    binder.flag(OptionId::Fit, fit);
    for (const auto& [id, name] : {std::pair{OptionId::Levels, "--levels"}, std::pair{OptionId::Brightness, "--brightness"},
                                   std::pair{OptionId::Contrast, "--contrast"}, std::pair{OptionId::Gamma, "--gamma"}})
        // A structured binding is copied by name: clang 14 cannot capture one.
        binder.value(id, [this, option = name](const std::string& value) {
            adjustToneOption(adjustment, option, value);
            adjustmentOption = option;
        });
}

// --threshold, --dither and --outline each say how the tones become ink
// and paper; only one can.
void PictureGroup::chooseTone(std::optional<ToneMethod> method, const std::string& option)
{
    if (!toneOption.empty() && toneOption != option)
        throw usageError(option + " does not go with " + toneOption + ": each says how the picture's tones become ink");
    toneOption = option;
    threshold.reset();
    tone = method;
}

void PictureGroup::postParse() const
{
    if (!file && (fit || !toneOption.empty() || invert || !adjustmentOption.empty()))
        throw usageError((fit                        ? "--fit"
                          : !toneOption.empty()       ? toneOption
                          : !adjustmentOption.empty() ? adjustmentOption
                                                      : "--invert") +
                         std::string(" needs a picture: give one with -b"));
}

void ColourOptions::bind(OptionBinder& binder)
{
    binder.value(OptionId::Ink, [this](const std::string& value) { ink = inkColoursNamed(value, "--ink"); });
    binder.value(OptionId::Gradient,
                 [this](const std::string& value) { gradient = gradientNamed(value, "--gradient"); });
    binder.value(OptionId::Paper, [this](const std::string& value) { paper = colourNamed(value, "--paper"); });
    binder.value(OptionId::Colour, [this](const std::string& value) { when = parseColourWhen(value); });
}

void ColourOptions::postParse(const PictureGroup& picture)
{
    if (!ink)
        return;
    ink->direction = gradient;
    if (ink->fromPicture && !picture.file)
        throw usageError("--ink picture takes its colours from a picture: give one with -b FILE");
}

void OutputOptions::bind(OptionBinder& binder)
{
    binder.value(OptionId::Output, [this](const std::string& value) {
        if (value.empty())
            throw usageError("empty --output");
        file = value;
    });
    binder.flag(OptionId::Copy, copy);
    binder.value(OptionId::Image, [this](const std::string& value) {
        if (value.empty())
            throw usageError("empty --image");
        // Standard output takes the rows; a picture among them is of use
        // to no one, and a file called - is ./-.
        if (value == "-")
            throw usageError("--image cannot be standard output; name a file, ./- for one called -");
        image = value;
    });
    binder.value(OptionId::Format, [this](const std::string& value) {
        format = parseFormat(value);
        formatGiven = true;
    });
    binder.value(OptionId::Scale, [this](const std::string& value) {
        scale = parseWholeNumber(value, "--scale", 1, 1000);
        scaleGiven = true;
    });
    binder.value(OptionId::Encoding, [this](const std::string& value) { encoding = value; });
    binder.flag(OptionId::Crlf, crlf);
    binder.flag(OptionId::Help, help);
    binder.flag(OptionId::Version, version);
}

// Files are told apart by device and inode, so another name, a hard link or
// a symbolic link is no way round it.
void OutputOptions::checkFiles(const PictureGroup& picture, const FontOptions& font) const
{
    std::vector<std::pair<std::string, std::string>> outputs;  // option, file
    outputs.emplace_back("--output", file);
    if (image)
        outputs.emplace_back("--image", *image);
    if (image && namesSameFile(file, *image))
        throw usageError(file == "-" ? "--image names standard output, where the rows go: '" + *image + "'"
                                     : "--output and --image name the same file '" + file + "'");
    std::vector<std::pair<std::string, std::string>> inputs;
    if (picture.file)
        inputs.emplace_back("the picture being read", *picture.file);
    if (font.fontFile)
        inputs.emplace_back("the font file being read", font.fontFile->path);
    for (const auto& [option, output] : outputs) {
        for (const auto& [what, input] : inputs)
            if (namesSameFile(output, input))
                throw usageError(option + " names " + what + ", '" + input + "'");
        if (namesStandardInput(output))
            throw usageError(option + " names standard input, '" + output + "'");
    }
}

void OutputOptions::postParse() const
{
    if (scaleGiven && format != ArtFormat::Svg)
        throw usageError("--scale applies to --format svg only");
}

Options parseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    OptionBinder binder;
    options.text.bind(binder);
    options.font.bind(binder);
    options.layout.bind(binder);
    options.picture.bind(binder);
    options.colour.bind(binder);
    options.output.bind(binder);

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
        binder.take(option->id)(value);
    }
    // Each group checks its own values, in this order, once all are known.
    options.output.checkFiles(options.picture, options.font);
    options.colour.postParse(options.picture);
    options.output.postParse();
    options.layout.postParse();
    options.picture.postParse();
    options.text.postParse(words, options.output);
    if (options.layout.dots && (options.text.inkGiven || options.text.blankGiven))
        throw usageError("--dots does not go with --fg, --bg or --ramp: its characters are its own");
    return options;
}

}  // namespace charart::cli
