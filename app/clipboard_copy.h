#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "charart/byte_sink.h"

namespace charart::cli {

// Where the session's clipboard is reached: a helper that serves the
// selection after the program has exited (wl-copy, xclip, xsel), or the
// terminal's OSC 52 sequence.
struct ClipboardRoute {
    std::string name;                 // what the user is told: "xclip", "the terminal (OSC 52)"
    std::vector<std::string> argv;    // the helper's path and arguments; empty for the terminal
};

// The route this session offers, looked up without touching the clipboard:
// over SSH the terminal, as only it reaches the user's own clipboard;
// else wl-copy on Wayland, xclip or xsel on X11, then the terminal.
// Throws Error naming what is missing when there is none.
ClipboardRoute findClipboard();

// Puts `bytes` on the clipboard through `route`. A helper runs without a
// shell, and one that neither reads nor exits within a few seconds is
// ended. Throws Error when the helper fails or the terminal cannot be
// written.
void putOnClipboard(const ClipboardRoute& route, std::string_view bytes);

// The art's chat form, written alongside the output (see ArtCopy). The
// route is found first, so a session without a clipboard fails before
// any art is written.
class ClipboardCopy {
public:
    ClipboardCopy();

    // Where the copy's bytes go.
    ByteSink& sink() { return bytes_; }
    const std::string& bytes() const { return bytes_.bytes(); }
    // Puts the copy on the clipboard; returns the line that tells the user
    // so.
    std::string copy(long long rows);

private:
    ClipboardRoute route_;
    StringSink bytes_;
};

}  // namespace charart::cli
