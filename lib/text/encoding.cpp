#include "charart/text_encoding.h"
#include "charart/error.h"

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

}  // namespace

Converter openConverter(const std::string& to, const std::string& from)
{
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    return Converter(cd == iconv_t(-1) ? nullptr : cd);
}

TextEncoding::TextEncoding(std::string name) : name_(std::move(name)), utf8_(normalised(name_) == "UTF8")
{
    if (utf8_)
        return;
    toUtf8_ = openConverter("UTF-8", name_);
    fromUtf8_ = openConverter(name_, "UTF-8");
    if (!toUtf8_ || !fromUtf8_)
        throw Error(Error::Kind::Usage, "unknown encoding '" + name_ + "'");
}

std::string TextEncoding::localeCharset()
{
    const std::string charset = nl_langinfo(CODESET);
    const std::string plain = normalised(charset);
    if (plain.empty() || plain == "ANSIX341968" || plain == "ASCII" || plain == "USASCII")
        return "UTF-8";
    return charset;
}

std::string TextEncoding::convert(iconv_t cd, std::string_view text, const char* what) const
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    if (!convertAppending(cd, &text, out) || !convertAppending(cd, nullptr, out))
        // Text that is not in its character set is the request's fault;
        // text the output's character set cannot hold, the output's.
        throw Error(what == std::string_view("output") ? Error::Kind::Output : Error::Kind::Usage,
                    std::string(what) + " is not valid " + name_);
    return out;
}

std::string TextEncoding::toUtf8(std::string_view text) const
{
    return utf8_ ? std::string(text) : convert(toUtf8_.get(), text, "input");
}

std::string TextEncoding::fromUtf8(std::string_view text) const
{
    return utf8_ ? std::string(text) : convert(fromUtf8_.get(), text, "output");
}

EncodedStream::EncodedStream(const std::string& name) : name_(name), cd_(openConverter(name, "UTF-8"))
{
    if (!cd_)
        throw Error(Error::Kind::Usage, "unknown encoding '" + name_ + "'");
}

std::string_view EncodedStream::add(std::string_view utf8)
{
    out_.clear();
    if (!convertAppending(cd_.get(), &utf8, out_))
        throw Error(Error::Kind::Output, "output is not valid " + name_);
    return out_;
}

std::string_view EncodedStream::finish()
{
    out_.clear();
    convertAppending(cd_.get(), nullptr, out_);
    return out_;
}

}  // namespace charart
