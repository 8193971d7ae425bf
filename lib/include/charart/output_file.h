#pragma once

#include <string>
#include <string_view>

#include "charart/byte_sink.h"
#include "charart/file_descriptor.h"

namespace charart {

// A file the program writes that is never left half-written. Bytes go to a
// temporary file in the target's folder, and commit() renames it over the
// target once everything is written and flushed; until then the target
// keeps whatever it held. Destroying an uncommitted file removes the
// temporary file, and so does removeTemporaryFiles() in a program's handler
// of a terminating signal.
//
// An existing target that is not a regular file (a device, a FIFO) is
// written in place: renaming over /dev/null would replace the device. "-"
// stands for standard output, also written in place, and so is any path to
// a file the program was handed open for writing (`/dev/stdout` redirected
// to a file, `/dev/fd/3`): it is written through that descriptor, never
// truncated nor renamed over. A link is followed, also when it points at
// nothing yet, and stays a link.
// Removes every temporary file an OutputFile has made and not yet put in
// place. It is async-signal-safe, for a program's handler of the signals
// that end it, whichever the program chooses: signals are held off while a
// temporary file is made or put in place, so the handler never misses one
// nor removes one that is not its own.
void removeTemporaryFiles() noexcept;

class OutputFile final : public ByteSink {
public:
    // Throws Error when no file can be made for `path`, or the one there
    // could not be replaced (a read-only folder, another user's file in a
    // sticky folder), before anything is written.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws Error 
    // naming the system's reason when the bytes cannot be written.
    void write(std::string_view bytes) override;
    // Puts what was written so far on the disk, so that a disk too full
    // for it shows now and not at commit().
    void flush();
    void commit();

    const std::string& path() const { return path_; }
    bool isStandardOutput() const { return path_ == "-"; }

    static constexpr std::size_t kBufferSize = std::size_t(1) << 16;

private:
    void flushBuffer();
    void writeAll(std::string_view bytes);
    [[noreturn]] void failToWrite(int error) const;

    std::string path_;
    std::string target_;     // what commit() replaces: path_ with links resolved
    std::string tempName_;   // the temporary file's name while it has one
    FileDescriptor fd_;
    bool inPlace_ = false;
    bool committed_ = false;
    std::string buffer_;
};

// Whether two paths name one file: the same device and inode where both
// exist, else the same absolute path once links are resolved. "-" is
// standard output. Character devices never count, so `/dev/null` may take
// any number of outputs.
bool namesSameFile(const std::string& a, const std::string& b);

// Whether `path` (not "-") is the file, FIFO or socket standard input reads:
// the text may come from it, and a pipe written into would never be read.
// A character device never is.
bool namesStandardInput(const std::string& path);

}  // namespace charart
