// What the page's worker calls: one conversion through the library's
// public surface, as charart-cli makes it with -f FILE (and -b FILE when
// the page holds a picture). The page fills a request as the command line
// does and gets the art's bytes back from charart_bytes().
#include <emscripten/emscripten.h>

#include <clocale>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "charart/bitmap.h"
#include "charart/byte_sink.h"
#include "charart/chat_width.h"
#include "charart/colours.h"
#include "charart/error.h"
#include "charart/font_library.h"
#include "charart/formats.h"
#include "charart/picture_file.h"
#include "charart/request.h"
#include "page_options.h"
#include "page_request.h"
#include "charart/settings.h"

using namespace charart;

namespace {

// The most bytes of art the page takes: some 3,000 units at the largest
// size, or 15,000 at the smallest. A box holding much more makes a browser
// tab stop answering while it lays the text out.
constexpr long long kMostArtBytes = 16ll << 20;

std::string lastError;
StringSink lastBytes;
ArtSize lastSize;
std::string lastPaper;
std::string lastMissing;
// The picture the art is drawn on, as the browser decoded it; none draws
// on a blank surface.
std::shared_ptr<const Bitmap> picture;
// The form's other options (see charart_options()).
web::PageOptions options;

ConversionRequest withOptions(ConversionRequest request)
{
    web::addPageOptions(request, options);
    return request;
}

FontLibrary& fonts()
{
    static FontLibrary library;
    return library;
}

// The art as a picture, a pixel a piece in RGBA, a row after another: ink
// in the colour the html writer gives that piece, the rest paper. The page
// hands the bytes to a canvas as they are.
class Pixels final : public RowSink {
public:
    Pixels(ByteSink& out, const ArtColours& colours, ArtSize size)
        : out_(out), painter_(colours.ink, size), paper_(colours.paper.value_or(kWhite))
    {
    }
    void row(const MaskRow& row) override
    {
        line_.resize(std::size_t(row.pieces()) * 4);
        for (long long x = 0; x < row.pieces(); ++x) {
            const Colour colour = row.ink(x) ? painter_.at(x, y_, row) : paper_;
            char* pixel = line_.data() + x * 4;
            pixel[0] = char(redOf(colour));
            pixel[1] = char(greenOf(colour));
            pixel[2] = char(blueOf(colour));
            pixel[3] = char(0xff);
        }
        ++y_;
        out_.write(line_);
    }

private:
    ByteSink& out_;
    InkPainter painter_;
    Colour paper_;
    std::string line_;
    long long y_ = 0;
};

// Refuses art too large for the page before any of it is made.
void refuseTooLarge(const Conversion& conversion)
{
    const ConversionRequest& request = conversion.request();
    const ArtSize size = conversion.plan().artSize();
    const long long pieceBytes = std::max<long long>(1, std::max(request.ink.size(), request.blank.size()));
    if (size.rows > 0 && (size.pieces + 2) * pieceBytes > kMostArtBytes / size.rows)
        throw Error(Error::Kind::Usage, "The art would take " +
                                            std::to_string(size.rows * (size.pieces + 2) * pieceBytes >> 20) +
                                            " MB; the page shows up to " + std::to_string(kMostArtBytes >> 20) +
                                            " MB: shorten the text or choose a smaller size");
}

void checkForPage(const Conversion& conversion)
{
    refuseTooLarge(conversion);
    const ConversionRequest& request = conversion.request();
    // What no face has draws as the face's missing-glyph box, as on the
    // command line; the page names it beside the art.
    lastMissing = missingCharacters(conversion.plan());
    lastSize = conversion.plan().artSize();
    lastPaper = request.colours && request.colours->paper ? hexColour(*request.colours->paper) : "";
}

// The worker hands the text and the fill strings over with their length
// in bytes: a NUL is one of the text's characters, not its end.
std::string_view given(const char* bytes, std::size_t length)
{
    return {bytes, length};
}

// Runs `make` into lastBytes; 0, or 1 with the message in lastError.
template <typename Make>
int answer(Make make)
{
    lastBytes = StringSink();
    try {
        make();
        return 0;
    } catch (const Error& error) {
        lastError = error.what();
    } catch (const std::bad_alloc&) {
        lastError = "Out of memory: shorten the text or choose a smaller size.";
    } catch (const std::exception& error) {
        lastError = error.what();
    }
    lastBytes = StringSink();
    return 1;
}

}  // namespace

extern "C" {

// Converts `text` with the faces in `fontFiles` (see web::pageRequest())
// at size `sizeChoice` in `format` (text, ansi, html or svg as charart-cli
// writes them); a line break in the text starts a new line, as on the
// command line. `text`, `ink` and `blank` come with their length in bytes
// (see given()). `inkColours`, `gradient` and `paper` are the values of
// charart-cli's --ink, --gradient and --paper, an empty one not given.
// Returns 0 with the bytes in charart_bytes(), or 1 with the message in
// charart_error(). Characters that no face has are drawn as the first
// face's missing-glyph box and listed in charart_missing().
EMSCRIPTEN_KEEPALIVE int charart_convert(const char* text, std::size_t textBytes, const char* ink,
                                         std::size_t inkBytes, const char* blank, std::size_t blankBytes,
                                         const char* fontFiles, int sizeChoice, int horizontal, double width,
                                         const char* format, const char* lineEnding, const char* inkColours,
                                         const char* gradient, const char* paper)
{
    return answer([&] {
        const Conversion conversion(
            fonts(), withOptions(web::pageRequest(given(text, textBytes), given(ink, inkBytes), given(blank, blankBytes),
                                                  fontFiles, sizeChoice, horizontal, width, format, lineEnding,
                                                  inkColours, gradient, paper, picture)));
        checkForPage(conversion);
        conversion.write(lastBytes);
    });
}

// The same art as a picture, a pixel a piece in RGBA, for the page's PNG:
// what charart-cli --image FILE.png saves for the same text.
EMSCRIPTEN_KEEPALIVE int charart_picture(const char* text, std::size_t textBytes, const char* ink,
                                         std::size_t inkBytes, const char* blank, std::size_t blankBytes,
                                         const char* fontFiles, int sizeChoice, int horizontal, double width,
                                         const char* inkColours, const char* gradient, const char* paper)
{
    return answer([&] {
        const Conversion conversion(
            fonts(), withOptions(web::pageRequest(given(text, textBytes), given(ink, inkBytes), given(blank, blankBytes),
                                                  fontFiles, sizeChoice, horizontal, width, "text", "\n", inkColours,
                                                  gradient, paper, picture)));
        checkForPage(conversion);
        // Without colours, black on white as charart-cli --image draws.
        Pixels pixels(lastBytes, conversion.request().colours.value_or(ArtColours{}), lastSize);
        conversion.rows(pixels);
    });
}

// What charart_convert() refuses as too large, told from the text and the
// layout alone, before the worker fetches a single face for them: 0 when
// the art fits the page, or when its size waits on the faces, and 1 with
// the message in charart_error() when it does not fit. The arguments are
// charart_convert()'s, without the faces.
EMSCRIPTEN_KEEPALIVE int charart_check_size(const char* text, std::size_t textBytes, const char* ink,
                                            std::size_t inkBytes, const char* blank, std::size_t blankBytes,
                                            int sizeChoice, int horizontal, double width, const char* format,
                                            const char* lineEnding, const char* inkColours, const char* gradient,
                                            const char* paper)
{
    return answer([&] {
        ConversionRequest request =
            withOptions(web::pageRequest(given(text, textBytes), given(ink, inkBytes), given(blank, blankBytes), "",
                                         sizeChoice, horizontal, width, format, lineEnding, inkColours, gradient,
                                         paper, picture));
        // A picture only ever makes the art larger than its text's grid,
        // and reading it twice would cost a large one's time.
        request.pictureBitmap = nullptr;
        request.fit = false;
        try {
            refuseTooLarge(Conversion(fonts(), std::move(request)));
        } catch (const Error& error) {
            // A run of letters laid out across is as wide as its face
            // draws it: with no face yet, the conversion checks its size.
            if (error.kind() != Error::Kind::Resource)
                throw;
        }
    });
}

// The characters of `text` that none of the faces in `fontFiles` has, each
// once, UTF-8, into charart_missing(): the worker fetches the slices that
// may have them before it converts. Returns 0, or 1 with the message in
// charart_error().
EMSCRIPTEN_KEEPALIVE int charart_find_missing(const char* text, std::size_t textBytes, const char* fontFiles)
{
    return answer([&] {
        const Conversion conversion(fonts(), web::pageRequest(given(text, textBytes), "■", "\u3000", fontFiles, 0, 0,
                                                              0, "text", "\n", "", "", ""));
        lastMissing = missingCharacters(conversion.plan());
    });
}

// Whether the face file at `path` opens: 0, or 1 with why not in
// charart_error(). The worker checks each face slice as it comes, so that
// a copy damaged in the browser's cache is fetched again.
EMSCRIPTEN_KEEPALIVE int charart_open_face(const char* path)
{
    return answer([&] { fonts().fileFace(FontFile{path, 0}); });
}

// The characters of the last art that no face has, each once, UTF-8.
EMSCRIPTEN_KEEPALIVE const char* charart_missing()
{
    return lastMissing.c_str();
}

// Takes the picture the art is drawn on from the browser, which decoded
// it: `width` × `height` pixels of RGBA, a row after another, settled as
// the library settles a decoded picture's alpha. Returns 0, or 1 with the
// message in charart_error().
EMSCRIPTEN_KEEPALIVE int charart_set_picture(const std::uint8_t* rgba, int width, int height)
{
    return answer([&] {
        auto given = std::make_shared<Bitmap>(width, height);
        for (int y = 0; y < given->height(); ++y) {
            Colour* row = given->row(y);
            const std::uint8_t* bytes = rgba + std::size_t(y) * std::size_t(given->width()) * 4;
            for (int x = 0; x < given->width(); ++x, bytes += 4)
                row[x] = settledPixel(bytes);
        }
        picture = std::move(given);
    });
}

// The form's options for the conversions that follow, as charart-cli
// takes them (see web::PageOptions): --chat, and what is done to the
// picture, --fit, --threshold, --dither, --outline, --invert, --levels,
// --brightness, --contrast and --gamma, and --dots. An empty or 0 one is
// left out.
EMSCRIPTEN_KEEPALIVE void charart_options(const char* chat, int fit, const char* threshold, const char* dither,
                                          int outline, int invert, int dots, const char* levels,
                                          const char* brightness, const char* contrast, const char* gamma)
{
    options = {chat, fit != 0, threshold, dither, outline != 0, invert != 0, dots != 0, levels, brightness, contrast,
               gamma};
}

// Back to drawing on a blank surface.
EMSCRIPTEN_KEEPALIVE void charart_clear_picture()
{
    picture.reset();
}

// The lists the page offers, from the library's own tables, as JSON: the
// formats, the sizes, the faces' items, the gradients, the chats' widths,
// the chat apps and the dithers.
EMSCRIPTEN_KEEPALIVE const char* charart_tables()
{
    static const std::string json = [] {
        const auto quoted = [](std::string_view text) {
            std::string out = "\"";
            for (const char c : text) {
                if (c == '"' || c == '\\')
                    out += '\\';
                out += c;
            }
            return out + "\"";
        };
        std::string out = "{\"formats\":[";
        for (const FormatEntry& entry : kFormatTable)
            out += std::string(&entry == kFormatTable.data() ? "" : ",") + "{\"name\":" + quoted(entry.name) +
                   ",\"meaning\":" + quoted(entry.meaning) + "}";
        out += "],\"sizes\":[";
        for (const SizeEntry& entry : kSizeTable)
            out += std::string(&entry == kSizeTable.data() ? "" : ",") + quoted(entry.itemText);
        out += "],\"faces\":[";
        for (const FontEntry& entry : kFontTable)
            out += std::string(&entry == kFontTable.data() ? "" : ",") + quoted(entry.itemText);
        out += "],\"gradients\":[";
        for (const GradientEntry& entry : kGradientTable)
            out += std::string(&entry == kGradientTable.data() ? "" : ",") + "{\"name\":" + quoted(entry.name) +
                   ",\"meaning\":" + quoted(entry.meaning) + "}";
        out += "],\"chats\":[";
        for (const ChatWidthEntry& entry : kChatWidthTable)
            out += std::string(&entry == kChatWidthTable.data() ? "" : ",") + "{\"name\":" + quoted(entry.name) +
                   ",\"pieces\":" + std::to_string(entry.pieces) + ",\"meaning\":" + quoted(entry.meaning) + "}";
        out += "],\"apps\":[";
        for (const ChatAppEntry& entry : kChatAppTable)
            out += std::string(&entry == kChatAppTable.data() ? "" : ",") + "{\"name\":" + quoted(entry.name) +
                   ",\"pieces\":" + std::to_string(entry.pieces) + ",\"cap\":" + std::to_string(entry.cap) +
                   ",\"unit\":" + quoted(countUnit(entry.counting)) + ",\"meaning\":" + quoted(entry.meaning) + "}";
        out += "],\"smallestChat\":" + std::to_string(kSmallestChatCell) + ",\"dithers\":[";
        for (const DitherEntry& entry : kDitherTable)
            out += std::string(&entry == kDitherTable.data() ? "" : ",") + "{\"name\":" + quoted(entry.name) +
                   ",\"meaning\":" + quoted(entry.meaning) + "}";
        return out + "]}";
    }();
    return json.c_str();
}

// The last answer's bytes, and how many there are.
EMSCRIPTEN_KEEPALIVE const char* charart_bytes()
{
    return lastBytes.bytes().data();
}

EMSCRIPTEN_KEEPALIVE double charart_length()
{
    return double(lastBytes.bytes().size());
}

EMSCRIPTEN_KEEPALIVE const char* charart_error()
{
    return lastError.c_str();
}

// The last art's size: its rows, and the pieces in each.
EMSCRIPTEN_KEEPALIVE double charart_rows()
{
    return double(lastSize.rows);
}

EMSCRIPTEN_KEEPALIVE double charart_pieces()
{
    return double(lastSize.pieces);
}

// The last art's paper colour as #rrggbb, for the page to show the art on;
// empty when none was given.
EMSCRIPTEN_KEEPALIVE const char* charart_paper()
{
    return lastPaper.c_str();
}

}  // extern "C"

// Display columns are counted as a UTF-8 terminal counts them, so that a
// width gives the rows charart-cli gives there.
int main()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}
