// charart-cli: character art on standard output or in a file.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdint>
#include <cwchar>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charart/formats.h"
#include "charart/bmp_reader.h"
#include "charart_version.h"
#include "cli_options.h"
#include "charart/art.h"
#include "charart/error.h"
#include "messages.h"
#include "charart/font_library.h"
#include "text/grid.h"
#include "text/units.h"
#include "charart/image_writer.h"
#include "charart/input_file.h"
#include "charart/output_file.h"
#include "terminal_width.h"
#include "charart/text_encoding.h"


namespace {

using namespace charart;

// Every line the program says about a failure goes out through here, so a
// path or value holding control characters can neither split the line nor
// drive the terminal. A UTF-8 message is given in `encoding` when it can be.
void complain(std::string_view message, const TextEncoding* encoding = nullptr)
{
    std::string line = cli::printableMessage(message);
    if (encoding) {
        try {
            line = encoding->fromUtf8(line);
        } catch (const std::exception&) {
        }
    }
    std::cerr << "charart-cli: " << line << '\n';
}

// The bytes of standard input as they are: line breaks are found only after
// decoding, since in UTF-16 or UTF-32 a 0x0A byte is often half of a
// character.
std::string readStandardInput()
{
    InputFile input = InputFile::standardInput();
    std::vector<std::uint8_t> bytes;
    if (const int error = input.readUpTo(bytes, std::numeric_limits<std::size_t>::max()))
        throw Error(Error::Kind::Input, "cannot read standard input: " + systemErrorText(error));
    return std::string(bytes.begin(), bytes.end());
}

// Informational output goes through the same checked writes as the art, so
// a full disk or a closed standard output is reported and not lost.
int writeInformation(const std::string& text)
{
    OutputFile out("-");
    out.write(text);
    out.commit();
    return 0;
}

// The whole list is made before any of it is written, so a name the
// output encoding cannot hold fails alone on standard error.
std::string fontList(const TextEncoding& encoding)
{
    FontLibrary& fonts = FontLibrary::shared();
    std::string list;
    for (const FontEntry& entry : kFontTable) {
        const auto& faces = fonts.resolve(entry.faceName);
        std::string line(entry.itemText);
        if (faces.empty())
            line += "\t(no face)";
        else
            line += "\t" + faces.front().family + "\t" + faces.front().file + ":" +
                    std::to_string(faces.front().index);
        list += encoding.fromUtf8(line) + '\n';
    }
    list += encoding.fromUtf8("Any font file: -f FILE[:INDEX], FILE a .ttf, .otf, .ttc or .otc file and INDEX "
                              "the face in a collection (default 0)\n");
    return list;
}

// Display columns a string takes in the current locale, or -1 when the
// locale cannot tell for one of its characters (the C locale, for one).
long long knownColumns(std::string_view text)
{
    long long columns = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const int width = wcwidth(wchar_t(nextCodePoint(text, pos)));
        if (width < 0)
            return -1;
        columns += width;
    }
    return columns;
}

bool canHold(const TextEncoding& encoding, std::string_view text)
{
    try {
        encoding.fromUtf8(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Chat windows with CJK fonts draw ■ and U+3000 alike, but most Linux
// terminals give ■ one column and U+3000 two, so the art a user sees first
// would be skewed. Unless the user chose the fill strings or the format, a
// terminal gets a pair that lines up in it: the default strings when the
// locale gives them one width, otherwise two columns a pixel, ■ doubled (##
// where ■ is not one column wide or the character set lacks it) and two
// spaces. A pipe or a file keeps ■ and U+3000, ready to paste.
void lineUpDefaultsOnATerminal(const cli::Options& options, ConversionInputs& inputs,
                               const TextEncoding& encoding)
{
    if (options.foregroundGiven || options.backgroundGiven || options.formatGiven || options.outputFile != "-" ||
        !isatty(STDOUT_FILENO))
        return;
    const long long ink = knownColumns(inputs.foreground);
    if (ink > 0 && ink == knownColumns(inputs.background))
        return;
    const bool inkDoubles = ink == 1 && canHold(encoding, inputs.foreground);
    inputs.foreground = inkDoubles ? inputs.foreground + inputs.foreground : "##";
    inputs.background = "  ";
}

// Fill strings the user chose that will not line up in the terminal get a
// word on standard error; the art is still what they asked for.
void warnIfRowsWillNotLineUp(const cli::Options& options, const ConversionInputs& inputs,
                             const TextEncoding& encoding)
{
    if (!options.foregroundGiven && !options.backgroundGiven)
        return;
    if (options.format != ArtFormat::Text || options.outputFile != "-" || !isatty(STDOUT_FILENO))
        return;
    const long long ink = displayColumns(inputs.foreground);
    const long long blank = displayColumns(inputs.background);
    if (ink == blank)
        return;
    complain("warning: \"" + inputs.foreground + "\" is " + std::to_string(ink) + (ink == 1 ? " column" : " columns") +
                 " wide here and \"" + inputs.background + "\" " + std::to_string(blank) +
                 ", so the rows will not line up in this terminal; try --format ansi, or --fg '##' --bg '  '",
             &encoding);
}

// Draws and writes the art. Every output is opened, the fill strings checked
// against the output and the drawing's size against the image format before
// the first row; the drawing is saved to its temporary file before the first
// row too. So a run that fails leaves nothing on standard output and every
// file as it was.
void writeArt(const cli::Options& options, const ConversionInputs& inputs, const DrawingOptions& drawing,
              const TextEncoding& encoding)
{
    OutputFile out(options.outputFile);
    std::optional<OutputFile> image;
    if (options.imageFile)
        image.emplace(*options.imageFile);

    // Ink masks, on the grid the real pieces would give, for every format
    // but text, and for text too when the drawing is saved before the rows.
    ConversionInputs sampled = inputs;
    DrawingOptions sampledDrawing = drawing;
    if (options.format != ArtFormat::Text || image)
        useMaskFills(options.format, sampled, sampledDrawing);

    ArtStyle style;
    style.ink = inputs.foreground;
    style.blank = inputs.background;
    style.lineEnding = options.crlf ? "\r\n" : "\n";
    style.encoding = encoding.name();
    style.title = inputs.text;
    style.size = artSize(sampled, sampledDrawing);
    const std::unique_ptr<ArtWriter> writer = makeArtWriter(options.format, style, out);

    // A picture the image format cannot hold is refused before a huge
    // surface is drawn for nothing.
    Bitmap picture;
    if (options.backgroundFile) {
        picture = readBmpFile(*options.backgroundFile);
        if (image)
            checkImageSize(image->path(), picture.width(), picture.height());
    } else if (image) {
        const SurfaceSize size = blankSurfaceSize(sampled, sampledDrawing);
        checkImageSize(image->path(), size.width, size.height);
        picture = blankSurfaceFor(sampled, sampledDrawing);
    }
    warnIfRowsWillNotLineUp(options, inputs, encoding);

    if (image) {
        MaskRecorder recorded;
        drawAndSample(sampled, picture, recorded, sampledDrawing);
        writeImage(picture, *image);
        image->flush();
        recorded.replay(*writer, style);
    } else if (options.backgroundFile) {
        drawAndSample(sampled, picture, *writer, sampledDrawing);
    } else {
        convertOnBlank(sampled, *writer, sampledDrawing);
    }
    writer->finish();
    out.commit();
    if (image)
        image->commit();
}

// A standard stream the caller closed is held by /dev/null opened the wrong
// way round: no file the program opens can take its number and receive the
// art, and using the stream still fails as it would have.
void holdClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

// The library words some failures as the window shows them, as sentences
// ("Cannot open file …"); those end as sentences here too. Lower-case
// fragments ("cannot read standard input: …") are the command line's own.
std::string asSentence(const std::string& message)
{
    const bool sentence = !message.empty() && message.front() >= 'A' && message.front() <= 'Z';
    return sentence ? withFinalPeriod(message) : message;
}

// A font file named on the command line is an option's value: one that
// cannot be used makes the command line wrong.
void checkFontFile(const cli::Options& options, FontLibrary& fonts)
{
    if (!options.fontFile)
        return;
    try {
        fonts.fileFace(*options.fontFile);
    } catch (const Error& error) {
        if (error.kind() != Error::Kind::Input)
            throw;
        throw Error(Error::Kind::Usage, error.what());
    }
}

int runChecked(const std::vector<std::string>& arguments, std::unique_ptr<TextEncoding>& encoding)
{
    const cli::Options options = cli::parseOptions(arguments);
    if (options.help)
        return writeInformation(std::string(cli::kUsage) + "\n\n" + cli::helpText());
    if (options.version)
        return writeInformation("charart-cli " + std::string(kVersion) + "\n");

    encoding = std::make_unique<TextEncoding>(options.encoding.empty() ? TextEncoding::localeCharset()
                                                                       : options.encoding);
    FontLibrary& fonts = FontLibrary::shared();
    checkFontFile(options, fonts);
    if (options.listFonts)
        return writeInformation(fontList(*encoding));

    ConversionInputs inputs = options.inputs;
    if (!options.textGiven)
        inputs.text = readStandardInput();
    DrawingOptions drawing;
    drawing.ppi = options.ppi;
    drawing.grid.splitLines = true;
    drawing.grid.horizontal = options.horizontal;
    // A file is not shown in the terminal, so only standard output takes
    // the terminal's width by default.
    const bool toTerminal = options.outputFile == "-";
    drawing.grid.width = options.width ? *options.width : toTerminal ? cli::terminalColumns().value_or(0) : 0;
    inputs.text = encoding->toUtf8(inputs.text);
    if (options.foregroundGiven)
        inputs.foreground = encoding->toUtf8(inputs.foreground);
    if (options.backgroundGiven)
        inputs.background = encoding->toUtf8(inputs.background);
    lineUpDefaultsOnATerminal(options, inputs, *encoding);
    drawing.faceName = encoding->toUtf8(options.faceName);
    drawing.fontFile = options.fontFile;

    writeArt(options, inputs, drawing, *encoding);
    return 0;
}

// The one place a failure becomes a message and an exit status: a wrong
// command line is told with the usage line (status 2), anything else as the
// library words it (status 1), in the output's character set when it can be.
int run(const std::vector<std::string>& arguments)
{
    std::unique_ptr<TextEncoding> encoding;
    try {
        return runChecked(arguments, encoding);
    } catch (const Error& error) {
        if (error.kind() == Error::Kind::Usage) {
            complain(error.what());
            std::cerr << cli::kUsage << '\n' << "Try 'charart-cli --help' for more information.\n";
            return 2;
        }
        complain(asSentence(error.what()), encoding.get());
        return 1;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // Only the standard library throws anything else (a length past
        // what a string can hold); it is still one line and a failure.
        complain(error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    holdClosedStandardStreams();
    std::setlocale(LC_ALL, "");
    try {
        std::ios::sync_with_stdio(false);
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        // Wherever it ran out, the message needs no memory of its own.
        std::fputs("charart-cli: out of memory\n", stderr);
        return 1;
    }
}
