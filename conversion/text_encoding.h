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

}  // namespace charart
