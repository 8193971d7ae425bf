// Clusters and composition on the page, from the browser's own Unicode
// segmentation (Intl.Segmenter) and normalization: the same rules ICU
// applies natively, without shipping ICU's data to every visitor.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "text/clusters.h"
#include "text/units.h"

// Writes where each grapheme cluster starts, in UTF-16 units, to `starts`
// (room for `length`); returns how many.
EM_JS(int, browserClusterStarts, (const char16_t* text, int length, int* starts), {
    let string = "";
    for (let i = 0; i < length; i += 8192)
        string += String.fromCharCode.apply(null, HEAPU16.subarray((text >> 1) + i, (text >> 1) + Math.min(length, i + 8192)));
    let count = 0;
    for (const segment of new Intl.Segmenter(undefined, {granularity: "grapheme"}).segment(string))
        HEAP32[(starts >> 2) + count++] = segment.index;
    return count;
});

// Writes the NFC form of the text to `out` (room for `room` units);
// returns its length, or -1 when it does not fit.
EM_JS(int, browserComposed, (const char16_t* text, int length, char16_t* out, int room), {
    let string = "";
    for (let i = 0; i < length; i += 8192)
        string += String.fromCharCode.apply(null, HEAPU16.subarray((text >> 1) + i, (text >> 1) + Math.min(length, i + 8192)));
    const normal = string.normalize("NFC");
    if (normal.length > room)
        return -1;
    for (let i = 0; i < normal.length; ++i)
        HEAPU16[(out >> 1) + i] = normal.charCodeAt(i);
    return normal.length;
});

namespace charart {

namespace {

// The text's UTF-16, and the byte each unit's character starts at.
void toUtf16(std::string_view text, std::vector<char16_t>& units, std::vector<std::size_t>* bytes)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        char32_t c = nextCodePoint(text, pos);
        if (c >= 0x10000) {
            units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            if (bytes)
                bytes->push_back(start);
            c = 0xDC00 + ((c - 0x10000) & 0x3FF);
        }
        units.push_back(char16_t(c));
        if (bytes)
            bytes->push_back(start);
    }
    if (bytes)
        bytes->push_back(text.size());
}

}  // namespace

struct ClusterCursor::Breaker {
    std::vector<std::size_t> ends;  // byte offsets, ascending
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
    // A control character always stands apart; CR LF too, here.
    if (nextCodePoint(text_, after) < 0x20)
        return next;
    if (!breaker_) {
        // The whole text at once: one call into the browser, not one a
        // cluster.
        std::vector<char16_t> units;
        std::vector<std::size_t> bytes;
        toUtf16(text_, units, &bytes);
        std::vector<int> starts(units.size() + 1);
        const int count = browserClusterStarts(units.data(), int(units.size()), starts.data());
        auto breaker = std::make_unique<Breaker>();
        breaker->ends.reserve(std::size_t(count));
        for (int k = 1; k < count; ++k)
            breaker->ends.push_back(bytes[std::size_t(starts[std::size_t(k)])]);
        breaker->ends.push_back(text_.size());
        breaker_ = std::move(breaker);
    }
    const auto end = std::upper_bound(breaker_->ends.begin(), breaker_->ends.end(), pos);
    return cutLongCluster(text_, pos, end == breaker_->ends.end() ? text_.size() : *end);
}

std::string composed(std::string_view cluster)
{
    std::vector<char16_t> units;
    toUtf16(cluster, units, nullptr);
    // Composition never lengthens a text by more than three times.
    std::vector<char16_t> normal(units.size() * 3 + 1);
    const int length = browserComposed(units.data(), int(units.size()), normal.data(), int(normal.size()));
    if (length < 0)
        return std::string(cluster);
    std::string out;
    for (int k = 0; k < length; ++k) {
        char32_t c = normal[std::size_t(k)];
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < length && normal[std::size_t(k) + 1] >= 0xDC00 &&
            normal[std::size_t(k) + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (normal[std::size_t(k) + 1] - 0xDC00);
            ++k;
        }
        appendUtf8(c, out);
    }
    return out;
}

}  // namespace charart
