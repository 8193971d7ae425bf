#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "charart/file_descriptor.h"

namespace charart {

// A regular file read by position, for a reader that jumps about a large
// file and keeps none of it (FreeType in a face file). It is never mapped:
// a file that shrinks under a mapping kills the program with SIGBUS on the
// pages it lost, where a read past its new end just comes back short.
class PositionalFile {
public:
    PositionalFile() = default;
    // The regular file at `path`; empty when it cannot be opened or is not
    // a regular file of at least one byte.
    static PositionalFile open(const std::string& path);

    explicit operator bool() const { return static_cast<bool>(fd_); }
    // The size when it was opened.
    std::size_t size() const { return size_; }
    // Reads up to `count` bytes at `offset` into `to`; returns how many
    // came, fewer than asked only at the file's end or on an error.
    std::size_t read(std::uint64_t offset, std::uint8_t* to, std::size_t count) const;

private:
    PositionalFile(FileDescriptor fd, std::size_t size) : fd_(std::move(fd)), size_(size) {}

    FileDescriptor fd_;
    std::size_t size_ = 0;
};

}  // namespace charart
