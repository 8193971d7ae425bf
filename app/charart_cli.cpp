// charart-cli: character art on standard output.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdint>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_reader.h"
#include "charart_version.h"
#include "cli_options.h"
#include "conversion.h"
#include "conversion_error.h"
#include "font_library.h"
#include "image_writer.h"
#include "input_file.h"
#include "terminal_width.h"
#include "text_encoding.h"


namespace {

using namespace charart;

// Hands each row to standard output as soon as it is made.
class StdoutSink : public RowSink {
public:
    StdoutSink(const TextEncoding& encoding, bool crlf) : encoding_(encoding), ending_(crlf ? "\r\n" : "\n") {}
    void row(std::string_view row) override
    {
        if (encoding_.isUtf8())
            buffer_.append(row);
        else
            buffer_ += encoding_.fromUtf8(row);
        buffer_ += ending_;
        if (buffer_.size() >= (1u << 16))
            flush();
    }
    void flush()
    {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size())
            throw std::runtime_error("cannot write to standard output");
        buffer_.clear();
    }

private:
    const TextEncoding& encoding_;
    const char* ending_;
    std::string buffer_;
};

// Every line the program says about a failure goes out through here, so a
// path or value holding control characters can neither split the line nor
// drive the terminal. A UTF-8 message is given in `encoding` when it can be.
void complain(std::string_view message, const TextEncoding* encoding = nullptr)
{
    std::string line = printableMessage(message);
    if (encoding) {
        try {
            line = encoding->fromUtf8(line);
        } catch (const std::exception&) {
        }
    }
    std::cerr << "charart-cli: " << line << '\n';
}

// Standard input could not be read: a directory, a closed descriptor.
struct StandardInputError {
    int errorNumber;
};

// The bytes of standard input as they are: line breaks are found only after
// decoding, since in UTF-16 or UTF-32 a 0x0A byte is often half of a
// character.
std::string readStandardInput()
{
    InputFile input = InputFile::standardInput();
    std::vector<std::uint8_t> bytes;
    if (const int error = input.readUpTo(bytes, std::numeric_limits<std::size_t>::max()))
        throw StandardInputError{error};
    return std::string(bytes.begin(), bytes.end());
}

// The whole list is made before any of it is written, so a name the
// output encoding cannot hold fails alone on standard error.
void listFonts(const TextEncoding& encoding)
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
    std::cout << list;
}

int run(const std::vector<std::string>& arguments)
{
    cli::Options options;
    try {
        options = cli::parseOptions(arguments);
    } catch (const cli::UsageError& error) {
        complain(error.message);
        std::cerr << cli::kUsage << '\n' << "Try 'charart-cli --help' for more information.\n";
        return 2;
    }
    if (options.help) {
        std::cout << cli::kUsage << "\n\n" << cli::helpText();
        return 0;
    }
    if (options.version) {
        std::cout << "charart-cli " << kVersion << "\n";
        return 0;
    }

    std::unique_ptr<TextEncoding> encoding;
    try {
        encoding = std::make_unique<TextEncoding>(options.encoding.empty() ? TextEncoding::localeCharset()
                                                                           : options.encoding);
    } catch (const std::exception& error) {
        complain(error.what());
        std::cerr << cli::kUsage << '\n';
        return 2;
    }

    // Running out of memory in either goes on to main().
    try {
        if (options.fontFile)
            faceOf(*options.fontFile);
    } catch (const ConversionError& error) {
        complain(error.what());
        std::cerr << cli::kUsage << '\n';
        return 2;
    }
    if (options.listFonts) {
        try {
            listFonts(*encoding);
        } catch (const std::runtime_error& error) {
            complain(error.what());
            return 1;
        }
        return 0;
    }

    ConversionInputs inputs = options.inputs;
    if (!options.textGiven) {
        try {
            inputs.text = readStandardInput();
        } catch (const StandardInputError& error) {
            complain("cannot read standard input: " + systemErrorText(error.errorNumber));
            return 1;
        }
    }
    DrawingOptions drawing;
    drawing.ppi = options.ppi;
    drawing.grid.splitLines = true;
    drawing.grid.horizontal = options.horizontal;
    drawing.grid.width = options.width ? *options.width : cli::terminalColumns().value_or(0);
    try {
        inputs.text = encoding->toUtf8(inputs.text);
        if (options.foregroundGiven)
            inputs.foreground = encoding->toUtf8(inputs.foreground);
        if (options.backgroundGiven)
            inputs.background = encoding->toUtf8(inputs.background);
        drawing.faceName = encoding->toUtf8(options.faceName);
        drawing.fontFile = options.fontFile;
    } catch (const std::exception& error) {
        complain(error.what());
        return 2;
    }

    StdoutSink sink(*encoding, options.crlf);
    try {
        // A picture the image format cannot hold is refused before the
        // first row, and before a huge surface is drawn for nothing.
        if (options.backgroundFile) {
            Bitmap picture = readBmpFile(*options.backgroundFile);
            if (options.imageFile)
                checkImageSize(*options.imageFile, picture.width(), picture.height());
            drawAndSample(inputs, picture, sink, drawing);
            if (options.imageFile)
                writeImage(picture, *options.imageFile);
        } else if (options.imageFile) {
            const SurfaceSize size = blankSurfaceSize(inputs, drawing);
            checkImageSize(*options.imageFile, size.width, size.height);
            Bitmap surface = blankSurfaceFor(inputs, drawing);
            drawAndSample(inputs, surface, sink, drawing);
            writeImage(surface, *options.imageFile);
        } else {
            convertOnBlank(inputs, sink, drawing);
        }
        sink.flush();
        if (std::fflush(stdout) != 0)
            throw std::runtime_error("cannot write to standard output");
    } catch (const ConversionError& error) {
        complain(withFinalPeriod(error.what()), encoding.get());
        return 1;
    } catch (const std::bad_alloc&) {
        complain("out of memory");
        return 1;
    } catch (const std::exception& error) {
        complain(error.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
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
