#include "charart/text_encoding.h"
#include "charart/error.h"
#include "text/iconv_handle.h"
#include "text/units.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace charart {

namespace {

std::string normalised(std::string name)
{
    std::string out;
    for (unsigned char c : name)
        if (std::isalnum(c))
            out += char(std::toupper(c));
    return out;
}

// Appends the conversion of `text` to `out`, or the bytes that end the
// current shift state when `text` is null. False when the text is invalid;
// then `badOffset`, when given, gets the offset of the first byte that is not
// part of a valid character.
bool convertAppending(iconv_t cd, const std::string_view* text, std::string& out, std::size_t* badOffset = nullptr)
{
    std::size_t used = out.size();
    out.resize(used + (text ? text->size() * 2 : 0) + 16);
    char* in = text ? const_cast<char*>(text->data()) : nullptr;
    std::size_t inLeft = text ? text->size() : 0;
    while (true) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = text ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                        : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (result != std::size_t(-1) && inLeft == 0)
            break;
        if (result == std::size_t(-1) && errno != E2BIG) {
            out.resize(used);
            if (badOffset && text)
                *badOffset = text->size() - inLeft;
            return false;
        }
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return true;
}

// The offset of the first byte of `text` that does not begin a valid UTF-8
// sequence (an overlong form, a surrogate, past U+10FFFF, cut short), or
// npos when all of it is valid. Plain ASCII, most of any text, is passed
// over a byte at a time.
std::size_t firstInvalidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;  // the range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;  // overlong below U+0800
            if (lead == 0xED)
                high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;  // overlong below U+10000
            if (lead == 0xF4)
                high = 0x8F;  // past U+10FFFF
        } else {
            return i;
        }
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return i;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return i;
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace

Converter openConverter(const std::string& to, const std::string& from)
{
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    return Converter(cd == iconv_t(-1) ? nullptr : static_cast<IconvState*>(cd));
}

struct TextEncoding::Converters {
    Converter toUtf8;
    Converter fromUtf8;
};

TextEncoding::TextEncoding(std::string name) : name_(std::move(name)), utf8_(normalised(name_) == "UTF8")
{
    if (utf8_)
        return;
    converters_ = std::make_unique<Converters>(
        Converters{openConverter("UTF-8", name_), openConverter(name_, "UTF-8")});
    if (!converters_->toUtf8 || !converters_->fromUtf8)
        throw Error(Error::Kind::Usage, "unknown encoding '" + name_ + "'");
}

TextEncoding::~TextEncoding() = default;
TextEncoding::TextEncoding(TextEncoding&&) noexcept = default;
TextEncoding& TextEncoding::operator=(TextEncoding&&) noexcept = default;

std::string TextEncoding::localeCharset()
{
    const std::string charset = nl_langinfo(CODESET);
    const std::string plain = normalised(charset);
    if (plain.empty() || plain == "ANSIX341968" || plain == "ASCII" || plain == "USASCII")
        return "UTF-8";
    return charset;
}

std::string TextEncoding::convert(IconvState* cd, std::string_view text, std::string_view what) const
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::size_t bad = text.size();
    if (!convertAppending(cd, &text, out, &bad) || !convertAppending(cd, nullptr, out)) {
        // Text the output's character set cannot hold is the output's fault.
        if (what == "output")
            throw Error(Error::Kind::Output, "output is not valid " + name_);
        invalidInput(what, bad);
    }
    return out;
}

void TextEncoding::invalidInput(std::string_view what, std::size_t offset) const
{
    // Text that is not in its character set is the request's fault; where
    // it goes wrong lets the user find the byte.
    throw Error(Error::Kind::Usage, std::string(what) + " is not valid " + name_ + " at byte offset " +
                                        std::to_string(offset));
}

std::string TextEncoding::toUtf8(std::string_view text, std::string_view what) const
{
    if (!utf8_)
        return convert(converters_->toUtf8.get(), text, what);
    // Passed through unconverted, so checked here: a stray byte would reach
    // a file that says it is UTF-8, or be drawn as U+FFFD.
    if (const std::size_t bad = firstInvalidUtf8(text); bad != std::string_view::npos)
        invalidInput(what, bad);
    return std::string(text);
}

std::string TextEncoding::fromUtf8(std::string_view text) const
{
    return utf8_ ? std::string(text) : convert(converters_->fromUtf8.get(), text, "output");
}

struct EncodedStream::Converter {
    charart::Converter cd;
};

namespace {

void appendCodePoint(char32_t c, std::string& out)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
    out += name;
}

}  // namespace

std::string TextEncoding::fromUtf8Showing(std::string_view text) const
{
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(text, pos);
        if (c == 0xFFFD && pos - start == 1) {
            // A run of bytes that are not UTF-8: a path or a value as the
            // command line gave it. Kept where the locale's set reads it as
            // characters that are no controls; else written out byte by byte.
            std::size_t end = pos;
            for (std::size_t next = end; next < text.size(); end = next) {
                const std::size_t at = next;
                if (nextCodePoint(text, next) != 0xFFFD || next - at != 1)
                    break;
            }
            pos = end;
            const std::string_view run = text.substr(start, end - start);
            bool plain = utf8_;
            if (!utf8_) {
                std::string decoded;
                std::string_view rest = run;
                IconvState* cd = converters_->toUtf8.get();
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                plain = convertAppending(cd, &rest, decoded) && convertAppending(cd, nullptr, decoded);
                for (std::size_t at = 0; plain && at < decoded.size();)
                    plain = !isControl(nextCodePoint(decoded, at));
            }
            if (plain) {
                out += run;
                continue;
            }
            for (const char byte : run) {
                constexpr char kHex[] = "0123456789abcdef";
                out += "\\x";
                out += kHex[static_cast<unsigned char>(byte) >> 4];
                out += kHex[static_cast<unsigned char>(byte) & 0xF];
            }
            continue;
        }
        // C1 controls drive a terminal as C0 ones do; bidi controls and the
        // other invisible format characters would reorder or hide what the
        // line says (a file name that reads backwards).
        if ((c >= 0x80 && c <= 0x9F) || isInvisibleFormat(c)) {
            appendCodePoint(c, out);
            continue;
        }
        const std::string_view character = text.substr(start, pos - start);
        if (utf8_) {
            out += character;
            continue;
        }
        IconvState* cd = converters_->fromUtf8.get();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string encoded;
        std::string_view rest = character;
        if (convertAppending(cd, &rest, encoded) && convertAppending(cd, nullptr, encoded))
            out += encoded;
        else
            appendCodePoint(c, out);
    }
    return out;
}

EncodedStream::EncodedStream(const std::string& name)
    : name_(name), cd_(std::make_unique<Converter>(Converter{openConverter(name, "UTF-8")}))
{
    if (!cd_->cd)
        throw Error(Error::Kind::Usage, "unknown encoding '" + name_ + "'");
}

EncodedStream::~EncodedStream() = default;
EncodedStream::EncodedStream(EncodedStream&&) noexcept = default;
EncodedStream& EncodedStream::operator=(EncodedStream&&) noexcept = default;

std::string_view EncodedStream::add(std::string_view utf8)
{
    out_.clear();
    if (!convertAppending(cd_->cd.get(), &utf8, out_))
        throw Error(Error::Kind::Output, "output is not valid " + name_);
    return out_;
}

std::string_view EncodedStream::finish()
{
    out_.clear();
    convertAppending(cd_->cd.get(), nullptr, out_);
    return out_;
}

}  // namespace charart
