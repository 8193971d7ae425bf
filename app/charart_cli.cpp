// charart-cli: character art on standard output or in a file.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
#include "charart/picture_file.h"
#include "charart_version.h"
#include "cli_options.h"
#include "charart/art.h"
#include "charart/error.h"
#include "charart/missing_faces.h"
#include "messages.h"
#include "charart/font_library.h"
#include "charart/image_writer.h"
#include "charart/input_file.h"
#include "charart/output_file.h"
#include "terminal_width.h"
#include "charart/text_encoding.h"


namespace {

using namespace charart;

// Every line the program says about a failure goes out through here, so a
// path or value holding control characters can neither split the line nor
// drive the terminal. Standard error is read by people and logs, never by
// whatever takes the art, so a UTF-8 message is given in the locale's
// character set whatever --encoding says, when it can be.
void complain(std::string_view message)
{
    std::string line = cli::printableMessage(message);
    try {
        line = TextEncoding(TextEncoding::localeCharset()).fromUtf8(line);
    } catch (const std::exception&) {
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
// a full disk or a closed standard output is reported and not lost, and to
// the same place: -o is honoured for --help and --list-fonts too.
int writeInformation(const std::string& text, const std::string& file)
{
    OutputFile out(file);
    out.write(text);
    out.commit();
    return 0;
}

// The whole list is made before any of it is written, so a name the
// output encoding cannot hold fails alone on standard error; and it is
// encoded as one text, so UTF-16 has one byte order mark and encoded line
// ends.
std::string fontList(FontLibrary& fonts, const TextEncoding& encoding)
{
    std::string list;
    for (const FontEntry& entry : kFontTable) {
        const std::optional<FaceInfo> face = fonts.preferredFace(entry.faceName);
        std::string line(entry.itemText);
        if (!face)
            line += "\t(no face)";
        else
            line += "\t" + face->family + "\t" + face->file + ":" + std::to_string(face->index);
        list += line + '\n';
    }
    list += "Any font file: -f FILE[:INDEX], FILE a .ttf, .otf, .ttc or .otc file and INDEX "
            "the face in a collection (default 0)\n";
    return encoding.fromUtf8(list);
}

// Whether the output's character set has every character of `text`.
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
    const long long ink = knownDisplayColumns(inputs.foreground);
    if (ink > 0 && ink == knownDisplayColumns(inputs.background))
        return;
    const bool inkDoubles = ink == 1 && canHold(encoding, inputs.foreground);
    inputs.foreground = inkDoubles ? inputs.foreground + inputs.foreground : "##";
    inputs.background = "  ";
}

// Fill strings the user chose that will not line up in the terminal get a
// word on standard error; the art is still what they asked for.
void warnIfRowsWillNotLineUp(const cli::Options& options, const ConversionInputs& inputs)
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
                 ", so the rows will not line up in this terminal; try --format ansi, or --fg '##' --bg '  '");
}

// Whether ansi art shows the chosen colours: as --color says, and by
// default only on a terminal, unless NO_COLOR (set and not empty) says no.
bool ansiInColour(const cli::Options& options)
{
    switch (options.colourWhen) {
    case cli::Options::ColourWhen::Always: return true;
    case cli::Options::ColourWhen::Never: return false;
    case cli::Options::ColourWhen::Auto: break;
    }
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour)
        return false;
    return options.outputFile == "-" && isatty(STDOUT_FILENO);
}

bool colourChosen(const cli::Options& options)
{
    return options.ink || options.paper;
}

// Colours asked for where they can show, with no format named, get the
// format that shows them in a terminal; text cannot show them, and says so.
void showChosenColours(cli::Options& options)
{
    if (!colourChosen(options))
        return;
    if (!options.formatGiven && ansiInColour(options))
        options.format = ArtFormat::Ansi;
    else if (options.format == ArtFormat::Text)
        complain("warning: --ink and --paper colour the ansi, html and svg formats; text stays plain");
}

// The colours the format carries: html and svg always, ansi when it is
// in colour, text never.
std::optional<ArtColours> artColours(const cli::Options& options)
{
    if (!colourChosen(options) || options.format == ArtFormat::Text ||
        (options.format == ArtFormat::Ansi && !ansiInColour(options)))
        return std::nullopt;
    return ArtColours{options.ink.value_or(InkColours{}), options.paper};
}

// Terminals that take 24-bit colour say so in COLORTERM.
bool terminalTakesTrueColour()
{
    const char* colourTerm = std::getenv("COLORTERM");
    const std::string_view value = colourTerm ? colourTerm : "";
    return value == "truecolor" || value == "24bit";
}

// Draws and writes the art. Every output is opened, the fill strings checked
// against the output and the drawing's size against the image format before
// the first row; the drawing is saved to its temporary file before the first
// row too. So a run that fails leaves nothing on standard output and every
// file as it was.
//
// `picture` is the -b picture when it had to be read before the plan
// (--fit makes the art its size); otherwise it is read here, as
// `pictureOptions` say.
void writeArt(const cli::Options& options, const ArtPlan& plan, const PictureOptions& pictureOptions,
              std::optional<Bitmap> picture, const TextEncoding& encoding)
{
    OutputFile out(options.outputFile);
    std::optional<OutputFile> image;
    if (options.imageFile)
        image.emplace(*options.imageFile);

    const ConversionInputs& inputs = plan.inputs();
    ArtStyle style;
    style.ink = inputs.foreground;
    style.blank = inputs.background;
    style.lineEnding = options.crlf ? "\r\n" : "\n";
    style.encoding = encoding.name();
    style.title = titleSource(inputs.text);
    style.size = plan.artSize();
    style.scale = options.scale;
    style.colours = artColours(options);
    style.trueColour = terminalTakesTrueColour();
    const std::unique_ptr<ArtWriter> writer = makeArtWriter(options.format, style, out);

    // A picture given and saved, fitted, or whose colours the ink takes,
    // is held whole, in colour; otherwise the art is drawn as ink bits, a
    // bit a pixel: on the given bitmap, on the whole blank surface when it
    // is saved, or on the blank surface band by band. A picture the image
    // format cannot hold is refused before a huge surface is drawn for
    // nothing.
    const bool inkFromPicture = style.colours && style.colours->ink.fromPicture;
    if (options.backgroundFile && (image || inkFromPicture) && !picture)
        picture = readPictureFile(*options.backgroundFile, pictureOptions);
    if (style.colours && style.colours->ink.fromGlyphs && !picture)
        picture = options.backgroundFile ? readPictureFile(*options.backgroundFile, pictureOptions) : plan.blankSurface();
    if (picture && image) {
        checkImageSize(image->path(), picture->width(), picture->height());
    } else if (image) {
        const SurfaceSize size = plan.blankSurfaceSize();
        checkImageSize(image->path(), size.width, size.height);
    }
    warnIfRowsWillNotLineUp(options, inputs);
    for (const std::string& warning : missingFaceWarnings(plan))
        complain("warning: " + warning);

    if (picture) {
        draw(plan, *picture);
        if (image) {
            writeImage(*picture, *image);
            image->flush();
        }
        sample(plan, *picture, *writer);
    } else if (image) {
        saveAndConvertOnBlank(plan, *image, *writer);
    } else if (options.backgroundFile) {
        convertOnPictureFile(plan, *options.backgroundFile, pictureOptions, *writer);
    } else {
        convertOnBlank(plan, *writer);
    }
    writer->finish();
    out.flush();
    if (image)
        image->commit();
    out.commit();
}

// A signal that ends the run takes the temporary files of its outputs with
// it, so an interrupted run leaves every file as it was.
void endWithoutTemporaryFiles(int signal)
{
    removeTemporaryFiles();
    // SA_RESETHAND restored the default action, so this ends the process
    // the way the signal would have, once the handler returns.
    raise(signal);
}

void removeTemporaryFilesOnFatalSignals()
{
    for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ}) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;  // what the parent ignored stays ignored
        struct sigaction action {};
        action.sa_handler = endWithoutTemporaryFiles;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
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

// A face name fontconfig neither has nor maps to another still draws, in
// whatever face it falls back to, so a misspelt name would pass unnoticed.
void warnIfFaceIsUnknown(FontLibrary& fonts, const std::string& faceName)
{
    if (const std::optional<std::string> used = fonts.substituteForUnknown(faceName))
        complain("warning: no face \"" + faceName + "\"; using " + *used);
}

int runChecked(const std::vector<std::string>& arguments)
{
    cli::Options options = cli::parseOptions(arguments);
    if (options.help)
        return writeInformation(std::string(cli::kUsage) + "\n\n" + cli::helpText(), options.outputFile);
    if (options.version)
        return writeInformation("charart-cli " + std::string(kVersion) + "\n", options.outputFile);

    showChosenColours(options);
    const TextEncoding encoding(options.encoding.empty() ? TextEncoding::localeCharset() : options.encoding);
    // Never taken down: there is nothing to save at exit, and taking
    // fontconfig's configuration down would cost a short run a few percent.
    static FontLibrary* const library = new FontLibrary(FontLibrary::forProgram());
    FontLibrary& fonts = *library;
    checkFontFile(options, fonts);
    if (options.listFonts)
        return writeInformation(fontList(fonts, encoding), options.outputFile);

    // The command line is in the locale's character set, as the shell and
    // the terminal made it: no command line can carry UTF-16, so --encoding
    // is for standard input and the output only.
    const TextEncoding commandLine(TextEncoding::localeCharset());
    ConversionInputs inputs = options.inputs;
    if (options.textGiven) {
        inputs.text = commandLine.toUtf8(inputs.text, "the text");
    } else {
        inputs.text = encoding.toUtf8(readStandardInput(), "standard input");
        // Editors on Windows start UTF-8 files with a byte order mark; it
        // marks the encoding and is no character of the text, as UTF-16's
        // is not.
        if (inputs.text.starts_with("\xEF\xBB\xBF"))
            inputs.text.erase(0, 3);
    }
    DrawingOptions drawing;
    drawing.ppi = options.ppi;
    drawing.grid.splitLines = true;
    drawing.grid.horizontal = options.horizontal;
    // A file is not shown in the terminal, so only standard output takes
    // the terminal's width by default.
    const bool toTerminal = options.outputFile == "-";
    drawing.grid.width = options.width ? *options.width : toTerminal ? cli::terminalColumns().value_or(0) : 0;
    if (options.foregroundGiven)
        inputs.foreground = commandLine.toUtf8(inputs.foreground, "--fg");
    if (options.backgroundGiven)
        inputs.background = commandLine.toUtf8(inputs.background, "--bg");
    lineUpDefaultsOnATerminal(options, inputs, encoding);
    drawing.faceName = commandLine.toUtf8(options.faceName, "--font");
    warnIfFaceIsUnknown(fonts, drawing.faceName);
    drawing.fontFile = options.fontFile;
    drawing.glyphColours = options.ink && options.ink->fromGlyphs;
    drawing.grid.pieceColumns = pieceColumns(options.format, inputs.foreground, inputs.background);

    // --fit makes the art the scaled picture's size, so that picture is
    // read before the plan is made.
    PictureOptions picture;
    picture.threshold = options.threshold;
    picture.width = options.fit ? piecesAcross(drawing.grid) : 0;
    std::optional<Bitmap> fitted;
    if (options.fit) {
        fitted = readPictureFile(*options.backgroundFile, picture);
        drawing.atLeast = {fitted->height(), fitted->width()};
    }

    writeArt(options, ArtPlan(fonts, std::move(inputs), std::move(drawing)), picture, std::move(fitted), encoding);
    return 0;
}

// fontconfig writes its diagnostics to C's stderr, several lines for one
// fault. The program's own lines go through std::cerr, which stays apart
// from C's stream once sync_with_stdio(false) is set; so C's stream is held
// in memory for the run, and what fontconfig said is told in the program's
// one-line, escaped form.
class HeldLibraryMessages {
public:
    HeldLibraryMessages() : original_(stderr)
    {
        if (FILE* held = fmemopen(buffer_, sizeof buffer_ - 1, "w")) {
            setvbuf(held, nullptr, _IONBF, 0);
            stderr = held;
        }
    }
    ~HeldLibraryMessages() { release(); }
    HeldLibraryMessages(const HeldLibraryMessages&) = delete;
    HeldLibraryMessages& operator=(const HeldLibraryMessages&) = delete;

    // What was said, a line an entry; C's stream is the terminal's again.
    std::vector<std::string> release()
    {
        std::vector<std::string> lines;
        if (stderr == original_)
            return lines;
        const long length = std::max(0L, std::ftell(stderr));
        std::fclose(stderr);
        stderr = original_;
        std::string_view said(buffer_, std::size_t(std::min<long>(length, long(sizeof buffer_ - 1))));
        while (!said.empty()) {
            const std::size_t end = std::min(said.find('\n'), said.size());
            if (end > 0)
                lines.emplace_back(said.substr(0, end));
            said.remove_prefix(std::min(end + 1, said.size()));
        }
        return lines;
    }

private:
    FILE* original_;
    char buffer_[4096] = {};
};

// The first thing a library said, as the cause of a failure that names none.
std::string heldCause(HeldLibraryMessages& held)
{
    const std::vector<std::string> lines = held.release();
    return lines.empty() ? std::string() : lines.front();
}

// The one place a failure becomes a message and an exit status: a wrong
// command line is told with the usage line (status 2), anything else as the
// library words it (status 1).
int run(const std::vector<std::string>& arguments, HeldLibraryMessages& held)
{
    try {
        return runChecked(arguments);
    } catch (const Error& error) {
        if (error.kind() == Error::Kind::Usage) {
            complain(error.what());
            std::cerr << cli::kUsage << '\n' << "Try 'charart-cli --help' for more information.\n";
            return 2;
        }
        // Only the font configuration fails without a cause of its own;
        // fontconfig said it.
        const std::string cause =
            error.plainly() == "cannot read the font configuration" ? heldCause(held) : std::string();
        complain(cause.empty() ? asSentence(error.plainly()) : error.plainly() + ": " + cause);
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
    removeTemporaryFilesOnFatalSignals();
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    HeldLibraryMessages held;
    try {
        const int status = run(std::vector<std::string>(argv + 1, argv + argc), held);
        // A run that went well still passes on what the libraries warned
        // of; a failure is told in its one line.
        for (const std::string& line : held.release())
            if (status == 0)
                complain(line);
        return status;
    } catch (const std::bad_alloc&) {
        held.release();
        // Wherever it ran out, the message needs no memory of its own.
        std::fputs("charart-cli: out of memory\n", stderr);
        return 1;
    }
}
