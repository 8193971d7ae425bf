#pragma once

#include <utility>

namespace charart {

// An open file descriptor, closed when its owner goes. Move-only, so each
// descriptor has exactly one owner; a descriptor the program did not open
// (standard input or output) is owned as a duplicate.
class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes `fd`; a negative value is no descriptor.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // Closes the descriptor; a failure here has nobody left to tell, so a
    // writer that must know calls close() first.
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes now. Returns 0, or the errno of a close that failed (the
    // descriptor is gone either way).
    int close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace charart
