#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace charart {

struct IconvState;

// Converts text between a named character set and UTF-8 with iconv.
// Throws Error naming the character set when it is unknown or
// the text is not valid in it; for text read, also where it goes wrong.
class TextEncoding {
public:
    // "UTF-8" (any spelling) skips conversion entirely.
    explicit TextEncoding(std::string name);
    ~TextEncoding();
    TextEncoding(TextEncoding&&) noexcept;
    TextEncoding& operator=(TextEncoding&&) noexcept;

    const std::string& name() const { return name_; }
    bool isUtf8() const { return utf8_; }
    // `what` names the text in the message of a failure ("standard input").
    // UTF-8 text is checked, not converted.
    std::string toUtf8(std::string_view text, std::string_view what = "input") const;
    std::string fromUtf8(std::string_view text) const;
    // For a message on a terminal: never fails. Each character the set
    // cannot hold, each C1 control, and each invisible format character
    // (a bidi control, a zero-width space) is written as its code point
    // ("U+25A0"). Bytes that are not UTF-8 came from the command line in
    // the locale's own set: kept where they read there as characters that
    // are no controls, else written out ("\x85").
    std::string fromUtf8Showing(std::string_view text) const;

    // The locale's character set; plain ASCII (the C locale) counts as UTF-8.
    static std::string localeCharset();

private:
    std::string convert(IconvState* cd, std::string_view text, std::string_view what) const;
    [[noreturn]] void invalidInput(std::string_view what, std::size_t offset) const;

    // iconv's descriptors, each way; none for UTF-8.
    struct Converters;
    std::string name_;
    bool utf8_;
    std::unique_ptr<Converters> converters_;
};

// UTF-8 converted to a character set as one stream, piece by piece: the
// converter's state carries over, so a stateful encoding (UTF-16 with its
// byte order mark, ISO-2022 shifts) gives the bytes of the whole text and not
// of each piece on its own.
class EncodedStream {
public:
    explicit EncodedStream(const std::string& name);
    ~EncodedStream();
    EncodedStream(EncodedStream&&) noexcept;
    EncodedStream& operator=(EncodedStream&&) noexcept;

    // The bytes for `utf8`, valid until the next call. Throws
    // Error when the text cannot be encoded.
    std::string_view add(std::string_view utf8);
    // The bytes that return the stream to its initial state.
    std::string_view finish();

private:
    struct Converter;
    std::string name_;
    std::unique_ptr<Converter> cd_;
    std::string out_;
};

}  // namespace charart
