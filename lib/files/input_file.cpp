#include "charart/input_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include <fcntl.h>
#ifdef __EMSCRIPTEN__
// The web page's memory file system has no pipe file system of its own.
#define PIPEFS_MAGIC 0x50495045
#else
#include <linux/magic.h>
#endif
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace charart {

namespace {

// Reads from a pipe come in pieces of at most its buffer, 64 KiB unless
// someone enlarged it.
constexpr std::size_t kStreamChunk = 64 * 1024;

}  // namespace

InputFile::InputFile(const std::string& path)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    fd_ = FileDescriptor(fd);
    inspect(true);
}

InputFile::InputFile(FileDescriptor fd, bool openedHere) : fd_(std::move(fd))
{
    inspect(openedHere);
}

// A standard input that is closed gives no duplicate, and reads of it fail
// as reads of a closed descriptor do.
InputFile InputFile::standardInput()
{
    return InputFile(FileDescriptor(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)), false);
}

InputFile::~InputFile() = default;

void InputFile::inspect(bool openedHere)
{
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0)
        return;  // the first read reports it
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        sizeHint_ = std::size_t(info.st_size);
    // Only a FIFO we opened ourselves can lack a writer: an anonymous pipe
    // (pipefs) was made with its writer, and a standard input that is a
    // FIFO was opened by the shell, which waited for one.
    if (openedHere && S_ISFIFO(info.st_mode)) {
        struct statfs system {};
        namedFifo_ = ::fstatfs(fd_.get(), &system) == 0 && system.f_type != PIPEFS_MAGIC;
    }
}

int InputFile::readUpTo(std::vector<std::uint8_t>& buffer, std::size_t limit)
{
    if (openError_)
        return openError_;
    std::unique_ptr<std::uint8_t[]> piece;
    while (!atEnd_ && buffer.size() < limit) {
        const std::size_t old = buffer.size();
        ssize_t got = 0;
        int error = 0;
        if (sizeHint_ > old) {
            // A regular file's rest, straight into place in one read.
            const std::size_t chunk = std::min(sizeHint_ - old, limit - old);
            buffer.resize(old + chunk);
            got = ::read(fd_.get(), buffer.data() + old, chunk);
            error = errno;
            buffer.resize(old + std::size_t(std::max<ssize_t>(got, 0)));
        } else {
            // A pipe gives a page at a time when its writer is slower than
            // us; reading through a piece of our own and appending what
            // came keeps each read's cost to its own bytes.
            if (!piece)
                piece.reset(new std::uint8_t[kStreamChunk]);  // left uninitialised: each read fills its part
            got = ::read(fd_.get(), piece.get(), std::min(kStreamChunk, limit - old));
            error = errno;
            if (got > 0)
                buffer.insert(buffer.end(), piece.get(), piece.get() + got);
        }
        if (got > 0) {
            anyBytes_ = true;
        } else if (got == 0) {
            // A writer that came, wrote nothing and left looks the same as
            // none at all; either way there is nothing to wait for.
            if (namedFifo_ && !anyBytes_)
                return ENXIO;
            atEnd_ = true;
        } else if (error == EAGAIN || error == EWOULDBLOCK) {
            // A writer is there but has not written yet: wait for it as a
            // blocking read would, without changing the file's flags.
            pollfd ready{fd_.get(), POLLIN, 0};
            while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
            }
        } else if (error != EINTR) {
            return error;
        }
    }
    return 0;
}

}  // namespace charart
