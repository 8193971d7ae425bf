#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charart/error.h"
#include "charart/input_file.h"

namespace charart {

// A picture's bytes as its decoder asks for them: from memory, or from a
// file read a block at a time, so that a file is never held whole and a
// stream of junk stops as soon as the decoder sees it is junk.
//
// The decoders are C libraries that call back for bytes, and nothing may
// unwind through them: a failure to read is kept, the read comes back
// short, and the decoder's caller calls throwIfFailed() once the decoder
// has given up.
//
// Nothing past kHeadAllowance is read until allowFor() says how large the
// picture is; after that, a picture's data may take kBytesPerPixel a
// pixel more. Stored uncompressed, a pixel takes at most 8 bytes (16-bit
// RGBA PNG), and a worst-case CMYK JPEG about 13; data past that is no
// picture of that size however it goes on, and fails as such.
class PictureSource {
public:
    static constexpr std::uint64_t kHeadAllowance = std::uint64_t(64) << 20;
    static constexpr std::uint64_t kBytesPerPixel = 16;

    // The bytes in memory, which stay the caller's.
    PictureSource(std::span<const std::uint8_t> bytes, std::string name);
    // The file at `path`, opened and its first block read; fails as
    // readFileBytes() does when it cannot be.
    explicit PictureSource(const std::string& path);

    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    const std::string& name() const { return name_; }

    // The first bytes, at least the first block's (64 KiB) unless the
    // file is shorter; valid until the first read().
    std::span<const std::uint8_t> head() const;

    // Copies up to `count` bytes to `to`; fewer only at the end of the
    // data or when it cannot go on (see failed()). Never throws.
    std::size_t read(std::uint8_t* to, std::size_t count) noexcept;

    // The data from its start, up to `most` bytes (at least what head()
    // held; all of it in memory), in one piece: for a format whose decoder
    // takes it whole, and which bounds `most` itself. Only before the
    // first read(); throws on failure.
    std::span<const std::uint8_t> readWhole(std::uint64_t most);

    // The format being read, as messages name it ("PNG").
    void setFormat(std::string_view format) { format_ = format; }
    // The picture is `width` × `height` pixels.
    void allowFor(long long width, long long height);
    // How many bytes may be read in all.
    std::uint64_t allowance() const { return allowance_; }
    // The failure of data that goes on past the allowance.
    Error tooMuchData() const;

    // Whether a read stopped on a failure rather than the end of the data.
    bool failed() const { return bool(failure_); }
    // Throws the failure that stopped a read, if one did.
    void throwIfFailed() const;

private:
    void fill();
    void refuse(std::exception_ptr failure) noexcept;

    std::string name_;
    std::optional<InputFile> file_;
    std::span<const std::uint8_t> memory_;
    std::vector<std::uint8_t> block_;  // a file's last block read; from block_[at_] not yet handed out
    std::size_t at_ = 0;               // in block_, or in memory_
    std::uint64_t pulled_ = 0;         // bytes read from the file
    std::uint64_t allowance_ = kHeadAllowance;
    std::string format_;
    long long width_ = 0;
    long long height_ = 0;
    std::exception_ptr failure_;
};

}  // namespace charart
