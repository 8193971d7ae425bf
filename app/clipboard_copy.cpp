#include "clipboard_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include "charart/error.h"
#include "charart/file_descriptor.h"

namespace charart::cli {

namespace {

Error copyError(const std::string& message)
{
    return Error(Error::Kind::Output, "cannot copy to the clipboard: " + message);
}

bool environmentHas(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The first executable called `name` in the folders of $PATH, as a shell
// would find it, without running one.
std::optional<std::string> onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

std::optional<ClipboardRoute> helper(const std::string& name, std::vector<std::string> arguments)
{
    const std::optional<std::string> path = onPath(name);
    if (!path)
        return std::nullopt;
    arguments.insert(arguments.begin(), *path);
    return ClipboardRoute{name, std::move(arguments)};
}

// The terminal the program runs in, whatever its standard streams are.
FileDescriptor controllingTerminal()
{
    return FileDescriptor(open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC));
}

ClipboardRoute terminalRoute()
{
    return ClipboardRoute{"the terminal (OSC 52)", {}};
}

std::string base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
    }
    if (const std::size_t left = bytes.size() - i) {
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (left == 2)
            n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], left == 2 ? kDigits[(n >> 6) & 63] : '=', '='};
    }
    return out;
}

void writeAll(int fd, std::string_view bytes, const std::string& what)
{
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            throw copyError("cannot write to " + what + ": " + systemErrorText(errno));
        bytes.remove_prefix(std::size_t(wrote));
    }
}

// The longest OSC 52 sequence sent, escape to BEL. Terminals cap what they
// take, and a sequence past the cap is dropped or cut while the terminal
// still has to parse it all (megabytes stall it for minutes). 100,000
// bytes is the cap the OSC 52 helpers keep to (hterm's osc52.sh) and about
// the least a terminal that takes OSC 52 accepts, so art within it reaches
// the clipboard wherever OSC 52 works at all.
constexpr std::size_t kMostOsc52Bytes = 100'000;
constexpr std::string_view kOsc52Start = "\x1b]52;c;";

// Terminals that take OSC 52 put its payload on the user's clipboard,
// also from the far end of an SSH connection.
void copyThroughTerminal(std::string_view bytes)
{
    const std::size_t most = (kMostOsc52Bytes - kOsc52Start.size() - 1) / 4 * 3;
    if (bytes.size() > most)
        throw copyError("the art is " + std::to_string(bytes.size()) + " bytes, more than the " +
                        std::to_string(most) + " a terminal takes through OSC 52; use -o FILE, or a smaller art");
    const FileDescriptor terminal = controllingTerminal();
    if (!terminal)
        throw copyError("no terminal to send it to: " + systemErrorText(errno));
    writeAll(terminal.get(), std::string(kOsc52Start) + base64(bytes) + "\x07", "the terminal");
}

// A helper gets the bytes on its standard input and forks to serve the
// selection, so the one we start exits soon; one that does not is ended
// rather than waited for.
constexpr std::chrono::seconds kHelperTime{5};

void copyThroughHelper(const ClipboardRoute& route, std::string_view bytes)
{
    // A socket rather than a pipe: a helper that dies unread makes send()
    // fail with EPIPE instead of raising SIGPIPE, which ends this program.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw copyError(systemErrorText(errno));
    FileDescriptor ours(ends[0]);
    FileDescriptor theirs(ends[1]);
    shutdown(ours.get(), SHUT_RD);
    std::vector<char*> argv;
    for (const std::string& argument : route.argv)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw copyError("cannot start " + route.name + ": " + systemErrorText(errno));
    if (child == 0) {
        // The helper's server outlives this program: it must hold none of
        // our standard output, or whoever reads the art would wait for it.
        const int nothing = open("/dev/null", O_RDWR);
        if (nothing < 0 || dup2(theirs.get(), 0) < 0 || dup2(nothing, 1) < 0 || dup2(nothing, 2) < 0)
            _exit(127);
        for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ})
            std::signal(signal, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    theirs.close();

    const auto deadline = std::chrono::steady_clock::now() + kHelperTime;
    const auto left = [&] {
        return int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now())
                                              .count()));
    };
    fcntl(ours.get(), F_SETFL, O_NONBLOCK);
    std::string_view rest = bytes;
    std::string failure;
    while (!rest.empty() && failure.empty()) {
        pollfd ready{ours.get(), POLLOUT, 0};
        const int waited = poll(&ready, 1, left());
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited == 0) {
            failure = route.name + " did not read the art";
            break;
        }
        const ssize_t sent = send(ours.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (sent < 0)
            failure = route.name + " stopped reading: " + systemErrorText(errno);
        else
            rest.remove_prefix(std::size_t(sent));
    }
    ours.close();

    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && left() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        throw copyError(route.name + " did not finish");
    }
    if (!failure.empty())
        throw copyError(failure);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw copyError("cannot run " + route.argv[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw copyError(route.name + " failed" +
                        (WIFEXITED(status) ? " with status " + std::to_string(WEXITSTATUS(status))
                                           : " with signal " + std::to_string(WTERMSIG(status))));
}

}  // namespace

ClipboardRoute findClipboard()
{
    const bool terminal = bool(controllingTerminal());
    if (terminal && (environmentHas("SSH_CONNECTION") || environmentHas("SSH_TTY")))
        return terminalRoute();
    if (environmentHas("WAYLAND_DISPLAY"))
        if (auto route = helper("wl-copy", {"--type", "text/plain;charset=utf-8"}))
            return *route;
    if (environmentHas("DISPLAY")) {
        if (auto route = helper("xclip", {"-selection", "clipboard"}))
            return *route;
        if (auto route = helper("xsel", {"--clipboard", "--input"}))
            return *route;
    }
    if (terminal)
        return terminalRoute();
    throw copyError(
        "no clipboard here (wl-copy for Wayland, xclip or xsel for X11, or a terminal for OSC 52)");
}

void putOnClipboard(const ClipboardRoute& route, std::string_view bytes)
{
    if (route.argv.empty())
        copyThroughTerminal(bytes);
    else
        copyThroughHelper(route, bytes);
}

ClipboardCopy::ClipboardCopy() : route_(findClipboard()) {}

std::string ClipboardCopy::copy(long long rows)
{
    putOnClipboard(route_, bytes_.bytes());
    return "copied " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " with " + route_.name;
}

}  // namespace charart::cli
