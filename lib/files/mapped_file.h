#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace charart {

// A regular file mapped read-only as a whole, unmapped when its owner goes.
// Move-only. The pages are read as they are touched, so a reader that looks
// at part of a large file pays for that part only. A file that shrinks
// while mapped would fault on the pages it lost, as for any program that
// maps its input.
class MappedFile {
public:
    MappedFile() = default;
    // The regular file open on `fd`; empty when it is not a regular file,
    // is empty, or the system will not map it. Throws std::bad_alloc when
    // the address space runs out.
    static MappedFile of(int fd);
    // The same, for the file at `path`; empty when it cannot be opened.
    static MappedFile open(const std::string& path);

    MappedFile(MappedFile&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    MappedFile& operator=(MappedFile&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    explicit operator bool() const { return data_ != nullptr; }
    std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }

private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace charart
