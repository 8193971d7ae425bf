#include "files/positional_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace charart {

PositionalFile PositionalFile::open(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return {};
    return PositionalFile(std::move(file), std::size_t(status.st_size));
}

std::size_t PositionalFile::read(std::uint64_t offset, std::uint8_t* to, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_.get(), to + done, count - done, off_t(offset + done));
        if (got > 0)
            done += std::size_t(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    return done;
}

}  // namespace charart
