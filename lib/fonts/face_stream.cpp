#include "fonts/face_stream.h"

#include <algorithm>
#include <cstring>

namespace charart {

std::unique_ptr<FaceStream> FaceStream::open(const std::string& path)
{
    auto opened = std::make_unique<FaceStream>();
    opened->file_ = PositionalFile::open(path);
    if (!opened->file_)
        return nullptr;
    opened->stream_.size = static_cast<unsigned long>(opened->file_.size());
    opened->stream_.descriptor.pointer = opened.get();
    opened->stream_.read = &FaceStream::read;
    return opened;
}

FT_Error FaceStream::openFace(FT_Library library, long index, FT_Face* face)
{
    FT_Open_Args arguments{};
    arguments.flags = FT_OPEN_STREAM;
    arguments.stream = &stream_;
    return FT_Open_Face(library, &arguments, FT_Long(index), face);
}

// A count of 0 is a seek, which fails (non-zero) only past the end.
unsigned long FaceStream::read(FT_Stream stream, unsigned long offset, unsigned char* to, unsigned long count)
{
    if (count == 0)
        return offset > stream->size ? 1 : 0;
    auto* self = static_cast<FaceStream*>(stream->descriptor.pointer);
    return static_cast<unsigned long>(self->readAt(offset, to, count));
}

std::size_t FaceStream::readFile(std::uint64_t offset, std::uint8_t* to, std::size_t count)
{
    ++fileReads_;
    return file_.read(offset, to, count);
}

const FaceStream::Block* FaceStream::block(std::uint64_t start)
{
    Block* last = &blocks_[lastBlock_];
    if (last->lastUse != 0 && last->start == start)
        return last;
    // The least recently used block, or one holding nothing yet, makes room.
    std::size_t victim = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (b.lastUse != 0 && b.start == start) {
            b.lastUse = ++clock_;
            lastBlock_ = i;
            return &b;
        }
        if (b.lastUse < blocks_[victim].lastUse)
            victim = i;
    }
    const std::size_t length = std::min<std::uint64_t>(kBlockSize, file_.size() - start);
    Block& b = blocks_[victim];
    if (!b.bytes)
        // Left uninitialised, as make_unique_for_overwrite would, which
        // Emscripten's libc++ (the page's build) does not have.
        b.bytes.reset(new std::uint8_t[kBlockSize]);
    b.lastUse = 0;
    if (readFile(start, b.bytes.get(), length) != length)
        return nullptr;
    b.start = start;
    b.lastUse = ++clock_;
    lastBlock_ = victim;
    return &b;
}

std::size_t FaceStream::readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count)
{
    const std::uint64_t size = file_.size();
    if (offset >= size)
        return 0;
    count = std::size_t(std::min<std::uint64_t>(count, size - offset));
    if (count >= kBlockSize)
        return readFile(offset, to, count);
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        const std::uint64_t start = at - at % kBlockSize;
        const Block* b = block(start);
        if (!b)
            return done + readFile(at, to + done, count - done);
        const std::size_t within = std::size_t(at - start);
        const std::size_t take = std::min(count - done, kBlockSize - within);
        std::memcpy(to + done, b->bytes.get() + within, take);
        done += take;
    }
    return done;
}

}  // namespace charart
