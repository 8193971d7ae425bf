#include "terminal_fills.h"

#include "charart/error.h"
#include "charart/formats.h"

namespace charart::cli {

namespace {

// 〓, the geta mark, is the ink that is full width everywhere a chat meets
// it: East Asian Wide, so two columns in a terminal, and the advance of
// U+3000 in every CJK face Debian ships, where ■ is one column in most
// terminals and narrower than U+3000 in WenQuanYi Micro Hei. Of the
// characters with both properties it covers the most of its square
// (bench/fill_advances.py), and GB 2312 and GBK hold it too.
constexpr const char* kWideInk = "\u3013";
constexpr const char* kWideBlank = "\u3000";

bool canHold(const TextEncoding& encoding, const std::string& text)
{
    try {
        encoding.fromUtf8(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

FillStrings terminalFills(const std::string& ink, const std::string& blank, const TextEncoding& encoding)
{
    const long long inkColumns = knownDisplayColumns(ink);
    if (inkColumns > 0 && inkColumns == knownDisplayColumns(blank))
        return {ink, blank};
    if (knownDisplayColumns(kWideInk) == 2 && knownDisplayColumns(kWideBlank) == 2 &&
        canHold(encoding, std::string(kWideInk) + kWideBlank))
        return {kWideInk, kWideBlank};
    return {"##", "  "};
}

}  // namespace charart::cli
