// charart-cli: character art on standard output or in a file.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include <utility>
#include <vector>

#include "charart/error.h"
#include "charart/font_library.h"
#include "charart/formats.h"
#include "charart/input_file.h"
#include "charart/missing_faces.h"
#include "charart/output_file.h"
#include "charart/request.h"
#include "charart/text_encoding.h"
#include "charart_version.h"
#include "cli_options.h"
#include "cli_request.h"
#include "clipboard_copy.h"
#include "ending_signals.h"
#include "messages.h"


namespace {

using namespace charart;

// Every line the program says about a failure goes out through here, so a
// path or value holding control characters can neither split the line nor
// drive the terminal. Standard error is read by people and logs, never by
// whatever takes the art, so a message is given in the locale's character
// set whatever --encoding says, what it cannot hold as U+XXXX.
void complain(std::string_view message)
{
    std::string line = cli::printableMessage(message);
    try {
        line = TextEncoding(TextEncoding::localeCharset()).fromUtf8Showing(line);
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

// Fill strings the user chose that will not line up in the terminal get a
// word on standard error; the art is still what they asked for.
void warnIfRowsWillNotLineUp(const cli::Options& options, const ConversionRequest& request)
{
    if (!options.text.inkGiven && !options.text.blankGiven)
        return;
    if (options.output.format != ArtFormat::Text || options.output.file != "-" || !isatty(STDOUT_FILENO))
        return;
    const long long ink = displayColumns(request.ink);
    const long long blank = displayColumns(request.blank);
    if (ink == blank)
        return;
    complain("warning: \"" + request.ink + "\" is " + std::to_string(ink) + (ink == 1 ? " column" : " columns") +
                 " wide here and \"" + request.blank + "\" " + std::to_string(blank) +
                 ", so the rows will not line up in this terminal; try --format ansi, or --fg '##' --bg '  '");
}

// Draws and writes the art. Every output is opened, the fill strings checked
// against the output and the drawing's size against the image format before
// the first row; the drawing is saved to its temporary file before the first
// row too. So a run that fails leaves nothing on standard output and every
// file as it was.
void writeArt(const cli::Options& options, const cli::Destination& where, const Conversion& conversion)
{
    OutputFile out(options.output.file);
    std::optional<OutputFile> image;
    if (options.output.image)
        image.emplace(*options.output.image);
    std::optional<cli::ClipboardCopy> copy;
    std::optional<ArtCopy> chatForm;
    if (options.output.copy) {
        copy.emplace();
        chatForm.emplace(cli::copyFor(options, where, conversion, copy->sink()));
    }
    warnIfRowsWillNotLineUp(options, conversion.request());
    if (const std::string warning = chatWidthWarning(conversion); !warning.empty())
        complain("warning: " + warning);
    for (const std::string& warning : missingFaceWarnings(conversion.plan()))
        complain("warning: " + warning);
    conversion.write(out, {.image = image ? &*image : nullptr}, chatForm ? &*chatForm : nullptr);
    out.flush();
    if (image)
        image->commit();
    out.commit();
    if (copy) {
        // The chat form drops rows, so the rows copied are counted; other
        // formats hold the plan's.
        const bool text = chatForm->format == ArtFormat::Text;
        const long long rows = text ? std::count(copy->bytes().begin(), copy->bytes().end(), '\n')
                                    : conversion.plan().artSize().rows;
        complain(copy->copy(rows) + ": " +
                 messageReport(copy->bytes(), chatForm->style.lineEnding, conversion.request().chat));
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
    if (options.output.help)
        return writeInformation(std::string(cli::kUsage) + "\n\n" + cli::helpText(), options.output.file);
    if (options.output.version)
        return writeInformation("charart-cli " + std::string(kVersion) + "\n", options.output.file);

    const cli::Destination where = cli::Destination::of(options);
    if (const std::optional<std::string> warning = cli::showChosenColours(options, where))
        complain(*warning);
    const TextEncoding encoding(options.output.encoding.empty() ? TextEncoding::localeCharset() : options.output.encoding);
    // Never taken down: there is nothing to save at exit, and taking
    // fontconfig's configuration down would cost a short run a few percent.
    static FontLibrary* const library = new FontLibrary(FontLibrary::forProgram());
    FontLibrary& fonts = *library;
    options.font.checkFile(fonts);
    if (options.font.listFonts)
        return writeInformation(fontList(fonts, encoding), options.output.file);

    // Someone at a terminal who typed no text is told what the wait is for,
    // as bc and python3 tell them.
    if (!options.text.textGiven && isatty(STDIN_FILENO))
        complain("reading the text from standard input; end it with Ctrl-D on a line of its own");
    ConversionRequest request =
        cli::requestFor(options, where, encoding, options.text.textGiven ? options.text.text : readStandardInput());
    warnIfFaceIsUnknown(fonts, request.faceName);
    writeArt(options, where, Conversion(fonts, std::move(request)));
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
        const std::string cause = error.causeUntold() ? heldCause(held) : std::string();
        complain(cause.empty() ? error.what() : error.what() + (": " + cause));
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
    cli::removeTemporaryFilesOnEndingSignals();
    std::setlocale(LC_ALL, "");
    // Before C's stderr is held: the C++ streams take the stream they find.
    // Unsynchronised, they get buffers of their own, which may be the first
    // allocation to fail.
    try {
        std::ios::sync_with_stdio(false);
    } catch (const std::bad_alloc&) {
        std::fputs("charart-cli: out of memory\n", stderr);
        return 1;
    }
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
