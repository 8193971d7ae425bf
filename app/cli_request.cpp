#include "cli_request.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "charart/error.h"
#include "terminal_colour.h"
#include "terminal_fills.h"
#include "terminal_width.h"

namespace charart::cli {

namespace {

// Chat windows with CJK fonts draw ■ and U+3000 alike, but most Linux
// terminals give ■ one column and U+3000 two. Unless the user chose the
// fill strings or the format, a terminal gets a pair that lines up there
// and still lines up when copied off the screen into a chat
// (terminalFills()). A pipe or a file keeps ■ and U+3000, ready to paste.
bool takesTerminalFills(const Options& options, const Destination& where)
{
    return !options.text.inkGiven && !options.text.blankGiven && !options.output.formatGiven && !options.layout.dots &&
           where.terminal;
}

bool colourChosen(const Options& options)
{
    return options.colour.chosen();
}

}  // namespace

Destination Destination::of(const Options& options)
{
    Destination where;
    where.terminal = options.output.file == "-" && isatty(STDOUT_FILENO);
    // A file is not shown in the terminal, so only standard output takes
    // the terminal's width.
    if (options.output.file == "-")
        where.columns = terminalColumns();
    if (where.terminal) {
        where.colourRefusal = cli::colourRefusal();
        where.dumb = cli::dumbTerminal();
    }
    const char* colourTerm = std::getenv("COLORTERM");
    const std::string_view value = colourTerm ? colourTerm : "";
    where.trueColour = value == "truecolor" || value == "24bit";
    return where;
}

bool ansiInColour(const Options& options, const Destination& where)
{
    switch (options.colour.when) {
    case ColourOptions::When::Always: return true;
    case ColourOptions::When::Never: return false;
    case ColourOptions::When::Auto: break;
    }
    return where.terminal && !where.colourRefusal;
}

std::optional<std::string> showChosenColours(Options& options, const Destination& where)
{
    if (!colourChosen(options))
        return std::nullopt;
    const bool autoOnTerminal = options.colour.when == ColourOptions::When::Auto && where.terminal;
    const std::optional<std::string> refusal = autoOnTerminal ? where.colourRefusal : std::nullopt;
    ArtFormat& format = options.output.format;
    if (!options.output.formatGiven && !options.text.rampGiven && autoOnTerminal && !where.dumb)
        format = ArtFormat::Ansi;
    if (refusal && (format == ArtFormat::Ansi || format == ArtFormat::Text))
        return "warning: " + *refusal + ", so --ink and --paper are off: the art is " +
               (format == ArtFormat::Ansi ? "ansi in reverse video" : "plain text");
    if (format == ArtFormat::Text)
        return "warning: --ink and --paper colour the ansi, html and svg formats; text stays plain";
    return std::nullopt;
}

ConversionRequest requestFor(const Options& options, const Destination& where, const TextEncoding& output,
                             const std::string& text)
{
    // The command line is in the locale's character set, as the shell and
    // the terminal made it: no command line can carry UTF-16, so --encoding
    // is for standard input and the output only.
    const TextEncoding commandLine(TextEncoding::localeCharset());
    ConversionRequest request;
    if (options.text.textGiven) {
        request.text = commandLine.toUtf8(text, "the text");
    } else {
        request.text = output.toUtf8(text, "standard input");
        // Editors on Windows start UTF-8 files with a byte order mark; it
        // marks the encoding and is no character of the text, as UTF-16's
        // is not.
        if (request.text.starts_with("\xEF\xBB\xBF"))
            request.text.erase(0, 3);
    }
    request.splitLines = true;
    request.horizontal = options.layout.horizontal;
    request.width = options.layout.width ? *options.layout.width : where.columns.value_or(0);
    // A ramp's ends are the fill strings, but the user typed --ramp.
    const char* inkOption = options.text.rampGiven ? "--ramp" : "--fg";
    const char* blankOption = options.text.rampGiven ? "--ramp" : "--bg";
    request.ink = options.text.inkGiven ? commandLine.toUtf8(options.text.ink, inkOption)
                                          : options.text.ink;
    request.blank = options.text.blankGiven ? commandLine.toUtf8(options.text.blank, blankOption)
                                            : options.text.blank;
    for (const std::string& tone : options.text.tones)
        request.tones.push_back(commandLine.toUtf8(tone, "--ramp"));
    std::vector<std::pair<const std::string*, const char*>> fills = {{&request.ink, inkOption},
                                                                     {&request.blank, blankOption}};
    for (const std::string& tone : request.tones)
        fills.push_back({&tone, "--ramp"});
    for (const auto& [fill, option] : fills)
        if (const std::string problem = fillStringProblem(*fill, option); !problem.empty())
            throw Error(Error::Kind::Usage, problem);
    if (options.text.rampGiven) {
        std::vector<std::string> ramp{request.ink};
        ramp.insert(ramp.end(), request.tones.begin(), request.tones.end());
        ramp.push_back(request.blank);
        if (const std::string problem = rampProblem(ramp, "--ramp"); !problem.empty())
            throw Error(Error::Kind::Usage, problem);
    }
    request.format = options.output.format;
    if (takesTerminalFills(options, where)) {
        FillStrings fills = terminalFills(request.ink, request.blank, output);
        request.ink = std::move(fills.ink);
        request.blank = std::move(fills.blank);
    }
    request.fontChoice = options.font.fontChoice;
    request.sizeChoice = options.font.sizeChoice;
    request.faceName = commandLine.toUtf8(options.font.faceName, "--font");
    request.fontFile = options.font.fontFile;
    request.ppi = options.font.ppi;
    request.cellPixels = options.font.cellPixels;
    request.dots = options.layout.dots;
    // --chat lays each line out as a band of cells, wrapped at the chat's
    // width in pieces, in a cell that fits it unless -s chose one.
    if (options.layout.chat)
        fitToChat(request,
                  ChatSettings{chatChoiceOf(*options.layout.chat, "--chat", request.dots), options.layout.limit,
                               options.layout.keepTrailing},
                  options.font.sizeGiven);
    request.picture = options.picture.file.value_or("");
    request.fit = options.picture.fit;
    request.threshold = options.picture.threshold;
    request.tone = options.picture.tone;
    request.invert = options.picture.invert;
    request.adjustment = options.picture.adjustment;
    // The colours chosen, unless ansi is not in colour; text never shows
    // them.
    if (colourChosen(options) && (options.output.format != ArtFormat::Ansi || ansiInColour(options, where)))
        request.colours = ArtColours{options.colour.ink.value_or(InkColours{}), options.colour.paper};
    request.lineEnding = options.output.crlf ? "\r\n" : "\n";
    request.encoding = output.name();
    request.scale = options.output.scale;
    request.trueColour = where.trueColour;
    return request;
}

ArtCopy copyFor(const Options& options, const Destination& where, const Conversion& conversion, ByteSink& out)
{
    ArtStyle style = conversion.style();
    if (takesTerminalFills(options, where)) {
        style.ink = options.text.ink;
        style.blank = options.text.blank;
    }
    style.encoding = "UTF-8";
    const ArtFormat format = options.output.formatGiven ? options.output.format : ArtFormat::Text;
    if (format != conversion.request().format)
        style.colours.reset();
    return {format, std::move(style), out};
}

}  // namespace charart::cli
