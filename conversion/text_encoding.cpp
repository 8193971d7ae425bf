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

}  // namespace

TextEncoding::TextEncoding(std::string name) : name_(std::move(name)), utf8_(normalised(name_) == "UTF8")
{
    if (utf8_)
        return;
    iconv_t in = iconv_open("UTF-8", name_.c_str());
    iconv_t out = iconv_open(name_.c_str(), "UTF-8");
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
    out.resize(text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::size_t used = 0;
    while (true) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                          : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (result != std::size_t(-1)) {
            if (inLeft == 0)
                break;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        throw std::runtime_error(std::string(what) + " is not valid " + name_);
    }
    out.resize(used);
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

}  // namespace charart
