#include "fonts/face_stream.h"

namespace charart {

std::unique_ptr<FaceStream> FaceStream::open(const std::string& path)
{
    auto opened = std::make_unique<FaceStream>();
    opened->file_ = PositionalFile::open(path);
    if (!opened->file_)
        return nullptr;
    opened->stream_.size = static_cast<unsigned long>(opened->file_.size());
    opened->stream_.descriptor.pointer = &opened->file_;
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
    const auto* file = static_cast<const PositionalFile*>(stream->descriptor.pointer);
    return static_cast<unsigned long>(file->read(offset, to, count));
}

}  // namespace charart
