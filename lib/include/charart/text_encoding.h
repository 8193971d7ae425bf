#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

#include "charart/owned.h"

namespace charart {

// An iconv conversion descriptor, closed with its owner; null when iconv
// knows no such conversion.
using Converter = Owned<void, iconv_close>;
Converter openConverter(const std::string& to, const std::string& from);

// Converts text between a named character set and UTF-8 with iconv.
// Throws Error naming the character set when it is unknown or
// the text is not valid in it; for text read, also where it goes wrong.
class TextEncoding {
public:
    // "UTF-8" (any spelling) skips conversion entirely.
    explicit TextEncoding(std::string name);

    const std::string& name() const { return name_; }
    bool isUtf8() const { return utf8_; }
    // `what` names the text in the message of a failure ("standard input").
    // UTF-8 text is checked, not converted.
    std::string toUtf8(std::string_view text, std::string_view what = "input") const;
    std::string fromUtf8(std::string_view text) const;

    // The locale's character set; plain ASCII (the C locale) counts as UTF-8.
    static std::string localeCharset();

private:
    std::string convert(iconv_t cd, std::string_view text, std::string_view what) const;
    [[noreturn]] void invalidInput(std::string_view what, std::size_t offset) const;

    std::string name_;
    bool utf8_;
    Converter toUtf8_;
    Converter fromUtf8_;
};

// UTF-8 converted to a character set as one stream, piece by piece: the
// converter's state carries over, so a stateful encoding (UTF-16 with its
// byte order mark, ISO-2022 shifts) gives the bytes of the whole text and not
// of each piece on its own.
class EncodedStream {
public:
    explicit EncodedStream(const std::string& name);

    // The bytes for `utf8`, valid until the next call. Throws
    // Error when the text cannot be encoded.
    std::string_view add(std::string_view utf8);
    // The bytes that return the stream to its initial state.
    std::string_view finish();

private:
    std::string name_;
    Converter cd_;
    std::string out_;
};

}  // namespace charart
