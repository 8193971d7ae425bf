#include "charart/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace charart {

int FileDescriptor::close() noexcept
{
    if (fd_ < 0)
        return 0;
    // Linux frees the descriptor even when close() fails, EINTR included,
    // so it is never retried.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

}  // namespace charart
