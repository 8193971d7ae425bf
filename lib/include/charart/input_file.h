#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charart/file_descriptor.h"

namespace charart {

// A file, device or pipe opened for reading, closed by the destructor.
//
// Nothing here waits for a FIFO's writer to turn up: the file is opened
// without blocking, and a named FIFO that has no writer and nothing
// buffered fails its first read with ENXIO, the system's own code for a
// FIFO without its other end. Once a writer is there, reads wait for data
// as they do on any pipe, so `/dev/stdin` fed by a pipe reads as usual.
class InputFile {
public:
    // Opens `path`; error() says whether that worked.
    explicit InputFile(const std::string& path);
    // Standard input, through a duplicate: fd 0 stays open, and its flags,
    // which other processes share, are left alone.
    static InputFile standardInput();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // The errno of a failed open, else 0.
    int error() const { return openError_; }

    // A regular file's size when known, else 0; the file may still grow or
    // shrink while it is read.
    std::size_t sizeHint() const { return sizeHint_; }

    // Appends to `buffer` until it holds `limit` bytes or the file ends.
    // Returns 0, or the errno of the read that failed; the bytes read before
    // the failure stay in `buffer`. The cost is linear in what is read,
    // however short the reads a pipe gives.
    int readUpTo(std::vector<std::uint8_t>& buffer, std::size_t limit);

    // True once a read has reached the end of the file.
    bool atEnd() const { return atEnd_; }

private:
    InputFile(FileDescriptor fd, bool openedHere);
    void inspect(bool openedHere);

    FileDescriptor fd_;
    int openError_ = 0;
    bool namedFifo_ = false;
    bool anyBytes_ = false;
    bool atEnd_ = false;
    std::size_t sizeHint_ = 0;
};

}  // namespace charart
