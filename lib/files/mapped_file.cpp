#include "files/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "charart/file_descriptor.h"

namespace charart {

MappedFile MappedFile::of(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return {};
    const auto size = std::size_t(status.st_size);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        if (errno == ENOMEM)
            throw std::bad_alloc();
        return {};
    }
    return MappedFile(data, size);
}

MappedFile MappedFile::open(const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file ? of(file.get()) : MappedFile();
}

MappedFile::~MappedFile()
{
    if (data_)
        munmap(data_, size_);
}

}  // namespace charart
