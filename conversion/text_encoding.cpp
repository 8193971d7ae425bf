#include "text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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
// current shift state when `text` is null. False when the text is invalid.
bool convertAppending(iconv_t cd, const std::string_view* text, std::string& out)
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
            return false;
        }
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return true;
}

iconv_t openConverter(const std::string& to, const std::string& from)
{
    return iconv_open(to.c_str(), from.c_str());
}

}  // namespace

TextEncoding::TextEncoding(std::string name) : name_(std::move(name)), utf8_(normalised(name_) == "UTF8")
{
    if (utf8_)
        return;
    iconv_t in = openConverter("UTF-8", name_);
    iconv_t out = openConverter(name_, "UTF-8");
    if (in == iconv_t(-1) || out == iconv_t(-1)) {
        if (in != iconv_t(-1))
            iconv_close(in);
        if (out != iconv_t(-1))
            iconv_close(out);
        throw std::runtime_error("unknown encoding '" + name_ + "'");
    }
    toUtf8_ = in;
    fromUtf8_ = out;
}

TextEncoding::~TextEncoding()
{
    if (toUtf8_)
        iconv_close(static_cast<iconv_t>(toUtf8_));
    if (fromUtf8_)
        iconv_close(static_cast<iconv_t>(fromUtf8_));
}

std::string TextEncoding::localeCharset()
{
    const std::string charset = nl_langinfo(CODESET);
    const std::string plain = normalised(charset);
    if (plain.empty() || plain == "ANSIX341968" || plain == "ASCII" || plain == "USASCII")
        return "UTF-8";
    return charset;
}

std::string TextEncoding::convert(void* handle, std::string_view text, const char* what) const
{
    iconv_t cd = static_cast<iconv_t>(handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    if (!convertAppending(cd, &text, out) || !convertAppending(cd, nullptr, out))
        throw std::runtime_error(std::string(what) + " is not valid " + name_);
    return out;
}

std::string TextEncoding::toUtf8(std::string_view text) const
{
    return utf8_ ? std::string(text) : convert(toUtf8_, text, "input");
}

std::string TextEncoding::fromUtf8(std::string_view text) const
{
    return utf8_ ? std::string(text) : convert(fromUtf8_, text, "output");
}

EncodedStream::EncodedStream(const std::string& name) : name_(name), cd_(openConverter(name, "UTF-8"))
{
    if (cd_ == iconv_t(-1))
        throw std::runtime_error("unknown encoding '" + name_ + "'");
}

EncodedStream::~EncodedStream()
{
    iconv_close(static_cast<iconv_t>(cd_));
}

std::string_view EncodedStream::add(std::string_view utf8)
{
    out_.clear();
    if (!convertAppending(static_cast<iconv_t>(cd_), &utf8, out_))
        throw std::runtime_error("output is not valid " + name_);
    return out_;
}

std::string_view EncodedStream::finish()
{
    out_.clear();
    convertAppending(static_cast<iconv_t>(cd_), nullptr, out_);
    return out_;
}

}  // namespace charart
