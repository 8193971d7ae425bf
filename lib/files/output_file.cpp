#include "charart/output_file.h"
#include "base/handle.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "charart/error.h"
#include "base/quoted.h"
#include "files/paths.h"

namespace charart {

namespace {

// Temporary names that exist right now, for removeTemporaryFiles().
// A process writes at most a few files at once; plain arrays keep the
// handler async-signal-safe.
constexpr std::size_t kTempSlots = 8;
char tempNames[kTempSlots][PATH_MAX];
volatile sig_atomic_t tempUsed[kTempSlots];

// Holds every signal off while a temporary name comes or goes, so that
// whichever ones a program cleans up on (see removeTemporaryFiles()), its
// handler never misses a name nor removes one that is not ours. Which
// signals those are is the program's policy, not the library's.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigfillset(&set);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

void registerTemp(const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return;
    for (std::size_t i = 0; i < kTempSlots; ++i)
        if (!tempUsed[i]) {
            std::memcpy(tempNames[i], name.c_str(), name.size() + 1);
            tempUsed[i] = 1;
            return;
        }
}

void unregisterTemp(const std::string& name)
{
    for (std::size_t i = 0; i < kTempSlots; ++i)
        if (tempUsed[i] && name == tempNames[i])
            tempUsed[i] = 0;
}

// A fresh name beside `target`: hidden, and recognisably the target's.
std::string candidateTempName(const std::string& target)
{
    static std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path path(target);
    std::string base = path.filename().string().substr(0, 200);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string suffix(8, '0');
    for (char& c : suffix)
        c = kDigits[random() % (sizeof kDigits - 1)];
    return (path.parent_path() / ("." + base + "." + suffix + ".tmp")).string();
}

std::string folderOf(const std::string& target)
{
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    return parent.empty() ? "." : parent.string();
}

mode_t currentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

[[noreturn]] void failToCreate(const std::string& path, int error)
{
    throw Error(Error::Kind::Output, quotedName(path) + ": cannot create: " + systemErrorText(error));
}

// The caller's descriptor open for writing on the file `target` describes,
// or -1. Only descriptors the program was started with can be such, so the
// first few hundred are all there is to look at; /proc is not needed.
int writableDescriptorOf(const struct stat& target)
{
    constexpr int kInheritedDescriptors = 256;
    for (int fd = 0; fd < kInheritedDescriptors; ++fd) {
        struct stat info {};
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || fstat(fd, &info) != 0)
            continue;
        if (info.st_dev == target.st_dev && info.st_ino == target.st_ino)
            return fd;
    }
    return -1;
}

// Where the links from `path` end when the last of them points at nothing:
// the name the shell's `>` would create. `path` itself when it is no link.
std::string danglingLinkTarget(const std::string& path)
{
    std::filesystem::path at(path);
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return at.string();
        if (hops == 40)
            failToCreate(path, ELOOP);
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error)
            failToCreate(path, error.value());
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
}

// Whether an unnamed file can be given a name at commit(): linking it needs
// its /proc/self/fd entry, missing in a chroot or sandbox without /proc.
bool canBeLinked(int fd)
{
    struct stat info {};
    return lstat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &info) == 0;
}

// The id of the mount `path` is on, or 0 where the system does not say.
std::uint64_t mountId(const std::string& path)
{
#ifdef __EMSCRIPTEN__
    (void)path;
    return 0;  // the web page's memory file system has no mounts to tell apart
#else
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID))
        return 0;
    return info.stx_mnt_id;
#endif
}

void checkReplaceable(const std::string& target, const struct stat& existing)
{
    struct stat folder {};
    const std::string folderName = folderOf(target);
    if (stat(folderName.c_str(), &folder) != 0)
        return;  // making the temporary file there says why
    // A file mounted over its name (a container's /etc/resolv.conf) cannot
    // be renamed over; finding that out at commit() would be after the rows
    // went out. Mount ids, not devices: overlayfs gives a file the device
    // of the layer it comes from.
    if (mountId(target) != mountId(folderName))
        throw Error(Error::Kind::Output, quotedName(target) +
                                             ": cannot replace: it is a mount point, so it can only be written "
                                             "in place: " + systemErrorText(EBUSY));
    // In a sticky folder (/tmp) only the file's owner, the folder's owner or
    // root may rename over a file.
    const uid_t self = geteuid();
    if (!(folder.st_mode & S_ISVTX) || self == 0 || existing.st_uid == self || folder.st_uid == self)
        return;
    throw Error(Error::Kind::Output, quotedName(target) +
                                         ": cannot replace: it belongs to another user in the sticky folder " +
                                         quotedName(folderName) + ": " + systemErrorText(EPERM));
}

}  // namespace

void removeTemporaryFiles() noexcept
{
    for (std::size_t i = 0; i < kTempSlots; ++i)
        if (tempUsed[i])
            unlink(tempNames[i]);
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_)
{
    if (isStandardOutput()) {
        // Written through a duplicate, which shares the offset: fd 1 itself
        // stays open for whatever the program writes after.
        fd_ = FileDescriptor(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
        if (!fd_)
            failToWrite(errno);
        inPlace_ = true;
        return;
    }
    struct stat existing {};
    const bool exists = stat(path_.c_str(), &existing) == 0;
    // A loop of links, or a path through a file, names nothing that could
    // be made; only a missing last name is ours to create.
    if (!exists && errno != ENOENT)
        failToCreate(path_, errno);
    if (exists) {
        // `-o /dev/stdout` in `{ echo header; charart-cli …; } > report.txt`:
        // opening the file anew would truncate or replace what the caller is
        // still writing, so the art goes through the caller's descriptor, at
        // its offset, as `-o -` does.
        if (const int held = writableDescriptorOf(existing); held >= 0) {
            fd_ = FileDescriptor(fcntl(held, F_DUPFD_CLOEXEC, 0));
            if (!fd_)
                failToCreate(path_, errno);
            inPlace_ = true;
            return;
        }
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        fd_ = FileDescriptor(open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC));
        if (!fd_)
            failToCreate(path_, errno);
        inPlace_ = true;
        return;
    }
    if (exists) {
        // A file the user could not overwrite is not replaced either.
        if (access(path_.c_str(), W_OK) != 0)
            failToCreate(path_, errno);
        if (const Malloced<char> resolved{realpath(path_.c_str(), nullptr)})
            target_ = resolved.get();
        checkReplaceable(target_, existing);
    } else {
        // A dangling link is followed, as the shell's `>` follows it: the
        // file is made where the link points and the link stays a link.
        target_ = danglingLinkTarget(path_);
    }
    // An unnamed file vanishes by itself if the process dies, even by
    // SIGKILL; it gets a name only for the instant before the rename, and
    // that name comes through /proc, so without /proc the file is named
    // from the start.
    fd_ = FileDescriptor(open(folderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd_ && !canBeLinked(fd_.get())) {
        fd_.close();
        errno = EOPNOTSUPP;
    }
    if (!fd_ && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; !fd_ && attempt < 100; ++attempt) {
            const SignalsHeld held;
            const std::string name = candidateTempName(target_);
            fd_ = FileDescriptor(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
            if (fd_) {
                tempName_ = name;
                registerTemp(tempName_);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (!fd_) {
        const int error = errno;
        // The file itself may be writable while its folder is not: say which
        // of the two stands in the way.
        if (exists && (error == EACCES || error == EPERM || error == EROFS))
            throw Error(Error::Kind::Output, quotedName(target_) +
                                                 ": cannot replace: no temporary file can be made in its folder " +
                                                 quotedName(folderOf(target_)) + ": " + systemErrorText(error));
        if (!exists && target_ != path_)
            throw Error(Error::Kind::Output, quotedName(path_) + ": cannot create " + quotedName(target_) +
                                                 ", where it points: " + systemErrorText(error));
        failToCreate(path_, error);
    }
    // A replaced file keeps its permissions and, where we may, its owner.
    fchmod(fd_.get(), exists ? existing.st_mode & 07777 : 0666 & ~currentUmask());
    if (exists && (existing.st_uid != geteuid() || existing.st_gid != getegid()) &&
        fchown(fd_.get(), existing.st_uid, existing.st_gid) != 0) {
        // Not ours to give away: the new file belongs to whoever wrote it.
    }
}

OutputFile::~OutputFile()
{
    if (committed_ || isStandardOutput())
        return;
    fd_.close();
    if (!tempName_.empty()) {
        const SignalsHeld held;
        unlink(tempName_.c_str());
        unregisterTemp(tempName_);
    }
}

void OutputFile::failToWrite(int error) const
{
    if (isStandardOutput())
        throw Error(Error::Kind::Output, "cannot write to standard output: " + systemErrorText(error));
    throw Error(Error::Kind::Output, quotedName(path_) + ": cannot write: " + systemErrorText(error));
}

// Small writes gather in the buffer; one at least as large as the buffer
// goes to the file as it is, so a long row is never copied again here.
void OutputFile::write(std::string_view bytes)
{
    if (buffer_.size() + bytes.size() < kBufferSize) {
        if (buffer_.capacity() < kBufferSize)
            buffer_.reserve(kBufferSize);
        buffer_.append(bytes);
        return;
    }
    flushBuffer();
    if (bytes.size() >= kBufferSize)
        writeAll(bytes);
    else
        buffer_.append(bytes);
}

void OutputFile::writeAll(std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failToWrite(errno);
        }
        done += std::size_t(written);
    }
}

void OutputFile::flushBuffer()
{
    writeAll(buffer_);
    buffer_.clear();
}

void OutputFile::flush()
{
    flushBuffer();
    // EINVAL: a FIFO or device, which has nothing to put on a disk.
    if (!isStandardOutput() && fsync(fd_.get()) != 0 && errno != EINVAL)
        failToWrite(errno);
}

void OutputFile::commit()
{
    // The data must be on the disk before the name points at it, or a crash
    // right after the rename could leave an empty file in place of the old.
    flush();
    if (isStandardOutput()) {
        committed_ = true;
        return;
    }
    if (inPlace_) {
        committed_ = true;
        if (const int error = fd_.close())
            failToWrite(error);
        return;
    }
    const SignalsHeld held;
    if (tempName_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        for (int attempt = 0; tempName_.empty() && attempt < 100; ++attempt) {
            const std::string name = candidateTempName(target_);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                tempName_ = name;
                registerTemp(tempName_);
            } else if (errno != EEXIST) {
                const int error = errno;
                throw Error(Error::Kind::Output, quotedName(path_) +
                                                     ": cannot write: its temporary file cannot be given a name in " +
                                                     quotedName(folderOf(target_)) + ": " + systemErrorText(error));
            }
        }
        if (tempName_.empty())
            failToWrite(EEXIST);
    }
    if (std::rename(tempName_.c_str(), target_.c_str()) != 0)
        failToWrite(errno);
    unregisterTemp(tempName_);
    tempName_.clear();
    committed_ = true;
    if (const int error = fd_.close())
        failToWrite(error);
}

bool namesSameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    // "-" is standard output, whatever it was opened on.
    const auto statOf = [](const std::string& path, struct stat& info) {
        return (path == "-" ? fstat(STDOUT_FILENO, &info) : stat(path.c_str(), &info)) == 0;
    };
    const bool firstExists = statOf(a, first);
    const bool secondExists = statOf(b, second);
    if (firstExists && secondExists)
        return !S_ISCHR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (firstExists || secondExists || a == "-" || b == "-")
        return false;
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(a), ignored) ==
           std::filesystem::weakly_canonical(std::filesystem::absolute(b), ignored);
}

bool namesStandardInput(const std::string& path)
{
    struct stat input {};
    struct stat named {};
    return path != "-" && fstat(STDIN_FILENO, &input) == 0 && stat(path.c_str(), &named) == 0 &&
           !S_ISCHR(input.st_mode) && input.st_dev == named.st_dev && input.st_ino == named.st_ino;
}

}  // namespace charart
