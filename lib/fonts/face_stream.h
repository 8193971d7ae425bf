#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "files/positional_file.h"

namespace charart {

// A face file as FreeType reads it: through a stream of reads by position,
// never mapped (FreeType's own FT_New_Face maps it). A file cut short while
// in use, by a package upgrade or an editor rewriting it, gives FreeType
// short reads, errors it reports for that face or glyph, where a mapping
// would kill the program with SIGBUS. Lives at a fixed address, as long as
// any face opened on it.
//
// FreeType asks for a few bytes at a time, half a dozen times a glyph (its
// metrics, its header, its outline), mostly close to the last glyph's. The
// file is therefore read in blocks, the last 32 (2 MiB) kept, so that one
// system call serves a run of neighbouring glyphs; a face whose glyphs lie
// far from their neighbours' in code order (cwTeX's) needs about that many
// to read each block only once over a long text. Reads as large as a block (a
// whole table) go straight to the file. A block that comes back short (the
// file cut short since) is never kept, so such reads fail as they did.
class FaceStream {
public:
    // The regular file at `path`; null when it cannot be opened.
    static std::unique_ptr<FaceStream> open(const std::string& path);

    // Face `index` of the file; an error as FT_Open_Face gives it.
    FT_Error openFace(FT_Library library, long index, FT_Face* face);

    static constexpr std::size_t kBlockSize = std::size_t(64) << 10;
    static constexpr std::size_t kKeptBlocks = 32;

    // How many reads went to the file, for the benchmarks and tests.
    std::size_t fileReads() const { return fileReads_; }

private:
    struct Block {
        std::uint64_t start = 0;
        std::uint64_t lastUse = 0;  // 0: holds nothing yet
        std::unique_ptr<std::uint8_t[]> bytes;
    };

    static unsigned long read(FT_Stream stream, unsigned long offset, unsigned char* to, unsigned long count);
    std::size_t readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count);
    // The whole block starting at `start` (a multiple of kBlockSize), or
    // null when the file no longer holds all of it.
    const Block* block(std::uint64_t start);
    std::size_t readFile(std::uint64_t offset, std::uint8_t* to, std::size_t count);

    PositionalFile file_;
    FT_StreamRec stream_{};
    std::array<Block, kKeptBlocks> blocks_;
    std::size_t lastBlock_ = 0;
    std::uint64_t clock_ = 0;
    std::size_t fileReads_ = 0;
};

}  // namespace charart
