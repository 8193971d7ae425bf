#include "text/clusters.h"

#include <unicode/ubrk.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <new>
#include <vector>

#include "text/icu_handles.h"
#include "text/units.h"

namespace charart {

namespace {

// Characters whose cluster is surely themselves alone when the next one is
// such a character too: printable ASCII, the ideographs, and the fullwidth
// forms, all of which neither extend nor join what is next to them.
bool standsAlone(char32_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0x3000 && c <= 0x3029) || (c >= 0xFF01 && c <= 0xFF60);
}

}  // namespace

struct ClusterCursor::Breaker {
    // The iterator reads the text, so it is declared after it and goes first.
    Unique<UText> text;
    Unique<UBreakIterator> iterator;
    // Where the last cluster cut short was cut, and where it really ends:
    // the rest is walked from here without asking the rules again.
    std::size_t cutAt = std::size_t(-1);
    std::size_t uncutEnd = 0;
};

ClusterCursor::ClusterCursor(std::string_view text) : text_(text) {}
ClusterCursor::~ClusterCursor() = default;
ClusterCursor::ClusterCursor(ClusterCursor&&) noexcept = default;
ClusterCursor& ClusterCursor::operator=(ClusterCursor&&) noexcept = default;

std::size_t ClusterCursor::clusterEnd(std::size_t pos)
{
    std::size_t next = pos;
    const char32_t c = nextCodePoint(text_, next);
    if (next >= text_.size() || c < 0x20)
        return next;
    std::size_t after = next;
    const char32_t following = nextCodePoint(text_, after);
    // A control character always stands apart; CR LF too, here.
    if (following < 0x20 || (standsAlone(c) && standsAlone(following)))
        return next;
    if (!breaker_) {
        auto breaker = std::make_unique<Breaker>();
        UErrorCode status = U_ZERO_ERROR;
        breaker->text.reset(utext_openUTF8(nullptr, text_.data(), std::int64_t(text_.size()), &status));
        breaker->iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_SUCCESS(status))
            ubrk_setUText(breaker->iterator.get(), breaker->text.get(), &status);
        if (status == U_MEMORY_ALLOCATION_ERROR)
            throw std::bad_alloc();
        if (U_FAILURE(status))
            return next;  // without the rules, a character is a cluster
        breaker_ = std::move(breaker);
    }
    std::size_t end = text_.size();
    if (pos == breaker_->cutAt) {
        end = breaker_->uncutEnd;
    } else {
        // A malformed byte is a cluster of its own, as it is a character of
        // its own: the rules see it as U+FFFD too.
        const std::int32_t following = ubrk_following(breaker_->iterator.get(), std::int32_t(pos));
        if (following != UBRK_DONE && std::size_t(following) > pos)
            end = std::size_t(following);
    }
    const std::size_t cut = cutLongCluster(text_, pos, end);
    if (cut < end) {
        breaker_->cutAt = cut;
        breaker_->uncutEnd = end;
    }
    return cut;
}

std::string composed(std::string_view cluster)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    std::vector<UChar> utf16(cluster.size() + 1);
    std::int32_t length = 0;
    if (U_SUCCESS(status))
        u_strFromUTF8Lenient(utf16.data(), std::int32_t(utf16.size()), &length, cluster.data(),
                             std::int32_t(cluster.size()), &status);
    std::vector<UChar> normal(std::size_t(length) * 3 + 1);
    std::int32_t normalLength = 0;
    if (U_SUCCESS(status))
        normalLength = unorm2_normalize(nfc, utf16.data(), length, normal.data(), std::int32_t(normal.size()), &status);
    std::string out(std::size_t(normalLength) * 3 + 1, '\0');
    std::int32_t outLength = 0;
    if (U_SUCCESS(status))
        u_strToUTF8(out.data(), std::int32_t(out.size()), &outLength, normal.data(), normalLength, &status);
    if (U_FAILURE(status))
        return std::string(cluster);
    out.resize(std::size_t(outLength));
    return out;
}

}  // namespace charart
