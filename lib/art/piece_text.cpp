#include <algorithm>
#include <cstring>

#include "charart/art.h"

namespace charart {

PieceText::PieceText(std::string_view ink, std::string_view blank, std::span<const std::string> tones)
    : ink_(ink), blank_(blank), tones_(tones.begin(), tones.end())
{
    if (ink_.size() > kEntry / 8 || blank_.size() > kEntry / 8 || !tones_.empty())
        return;
    // Entries are copied whole and the next one overwrites what runs past
    // the end, so a row costs one copy per eight pieces.
    table_ = std::make_unique<char[]>(256 * kEntry);
    lengths_ = std::make_unique<std::uint8_t[]>(256);
    for (unsigned byte = 0; byte < 256; ++byte) {
        char* entry = table_.get() + byte * kEntry;
        std::size_t length = 0;
        for (int k = 0; k < 8; ++k) {
            const std::string& piece = (byte >> k) & 1 ? ink_ : blank_;
            std::memcpy(entry + length, piece.data(), piece.size());
            length += piece.size();
        }
        lengths_[byte] = std::uint8_t(length);
    }
}

const std::string& PieceText::inkAt(int level) const
{
    if (level <= 0 || tones_.empty())
        return ink_;
    return tones_[std::min(std::size_t(level), tones_.size()) - 1];
}

std::size_t PieceText::room(long long pieces) const
{
    std::size_t widest = std::max(ink_.size(), blank_.size());
    for (const std::string& tone : tones_)
        widest = std::max(widest, tone.size());
    // A braille character takes three bytes.
    return std::size_t(pieces) * std::max<std::size_t>(widest, 3) + (table_ ? kEntry : 0);
}

char* PieceText::write(const MaskRow& row, char* to, long long first) const
{
    const long long pieces = first < 0 ? row.pieces() : std::min(first, row.pieces());
    long long x = 0;
    if (row.braille()) {
        for (; x < pieces; ++x, to += 3)
            brailleText(row.dots(x), to);
        return to;
    }
    if (table_) {
        const std::uint8_t* bits = row.bits().data();
        for (; x + 8 <= pieces; x += 8) {
            const std::uint8_t byte = bits[x >> 3];
            std::memcpy(to, table_.get() + std::size_t(byte) * kEntry, kEntry);
            to += lengths_[byte];
        }
    }
    for (; x < pieces; ++x) {
        const std::string& piece = !row.ink(x) ? blank_ : tones_.empty() ? ink_ : inkAt(row.level(x));
        to = std::copy(piece.begin(), piece.end(), to);
    }
    return to;
}

void TextRows::row(const MaskRow& row)
{
    const std::size_t room = pieces_.room(row.pieces());
    if (line_.size() < room)
        line_.resize(room);
    const char* end = pieces_.write(row, line_.data());
    text(std::string_view(line_.data(), std::size_t(end - line_.data())));
}

}  // namespace charart
