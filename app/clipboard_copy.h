#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charart/art.h"
#include "charart/file_descriptor.h"
#include "charart/formats.h"
#include "charart/output_file.h"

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

// The art's chat form, made alongside the output: the bytes a pipe would
// get, in UTF-8. The route is found first, so a session without a
// clipboard fails before any art is written.
class ClipboardCopy {
public:
    struct Form {
        ArtFormat format;
        ArtStyle style;
    };
    explicit ClipboardCopy(const Form& form);
    ~ClipboardCopy();
    ClipboardCopy(const ClipboardCopy&) = delete;
    ClipboardCopy& operator=(const ClipboardCopy&) = delete;

    // A sink that hands each row to `output` and to the copy.
    RowSink& alongside(RowSink& output);
    // Ends the copy and puts it on the clipboard; returns the line that
    // tells the user so.
    std::string copy(long long rows);

private:
    class BothSinks;
    ClipboardRoute route_;
    FileDescriptor memory_;
    std::unique_ptr<OutputFile> file_;
    std::unique_ptr<ArtWriter> writer_;
    std::unique_ptr<BothSinks> both_;
};

}  // namespace charart::cli
