#pragma once

#include <string>
#include <string_view>

namespace charart {

// Converts text between a named character set and UTF-8 with iconv.
// Throws std::runtime_error naming the character set when it is unknown or
// the text is not valid in it.
class TextEncoding {
public:
    // "UTF-8" (any spelling) skips conversion entirely.
    explicit TextEncoding(std::string name);
    ~TextEncoding();
    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;

    const std::string& name() const { return name_; }
    bool isUtf8() const { return utf8_; }
    std::string toUtf8(std::string_view text) const;
    std::string fromUtf8(std::string_view text) const;

    // The locale's character set; plain ASCII (the C locale) counts as UTF-8.
    static std::string localeCharset();

private:
    std::string convert(void* cd, std::string_view text, const char* what) const;

    std::string name_;
    bool utf8_;
    void* toUtf8_ = nullptr;
    void* fromUtf8_ = nullptr;
};

// UTF-8 converted to a character set as one stream, piece by piece: the
// converter's state carries over, so a stateful encoding (UTF-16 with its
// byte order mark, ISO-2022 shifts) gives the bytes of the whole text and not
// of each piece on its own.
class EncodedStream {
public:
    explicit EncodedStream(const std::string& name);
    ~EncodedStream();
    EncodedStream(const EncodedStream&) = delete;
    EncodedStream& operator=(const EncodedStream&) = delete;

    // The bytes for `utf8`, valid until the next call. Throws
    // std::runtime_error when the text cannot be encoded.
    std::string_view add(std::string_view utf8);
    // The bytes that return the stream to its initial state.
    std::string_view finish();

private:
    std::string name_;
    void* cd_;
    std::string out_;
};

}  // namespace charart
