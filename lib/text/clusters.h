#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace charart {

// Walks a text's extended grapheme clusters (what a reader takes for one
// character: a letter and its marks, a Hangul syllable in jamo, an emoji
// sequence), as Unicode's segmentation rules find them. One exception: CR
// and LF stay apart, so text that is all single-byte characters keeps
// pairing as it always has.
class ClusterCursor {
public:
    explicit ClusterCursor(std::string_view text);
    ~ClusterCursor();
    ClusterCursor(ClusterCursor&&) noexcept;
    ClusterCursor& operator=(ClusterCursor&&) noexcept;

    // The end of the cluster that starts at `pos` (a boundary).
    std::size_t clusterEnd(std::size_t pos);

private:
    struct Breaker;
    std::string_view text_;
    // Opened on the first character that the quick rules cannot settle,
    // which Chinese and ASCII text never has.
    std::unique_ptr<Breaker> breaker_;
};

// The most characters a cluster holds. Unicode's stream-safe text format
// keeps at most 30 non-starters after a starter; a longer cluster is no
// writing system's, and shaping it costs the square of its length. The
// rest of such a cluster is cut into clusters of its own, drawn apart.
inline constexpr std::size_t kLongestCluster = 31;

// The end of the cluster [pos, end) once cut to kLongestCluster characters.
std::size_t cutLongCluster(std::string_view text, std::size_t pos, std::size_t end);

// Whether `cluster` holds kLongestCluster characters, as one that was cut
// does: such a cluster, and what it was cut from, are never shaped as one
// run with their neighbours.
bool fillsLongestCluster(std::string_view cluster);

// The cluster in canonical composed form (NFC), so that a letter typed with
// a combining accent draws as the precomposed letter does.
std::string composed(std::string_view cluster);

}  // namespace charart
