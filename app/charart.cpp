// charart: the window.

#include <cstdio>
#include <string_view>

#include "application.h"
#include "charart_version.h"
#include "main.h"

namespace {

// Answered before Qt starts, so they work without a display.
bool answeredOnTheTerminal(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            std::printf("charart %s\n", charart::kVersion);
            return true;
        }
        if (argument == "--help" || argument == "-h") {
            std::printf("Usage: charart [--help | --version]\n\n"
                        "Opens the character art window. Each conversion draws on back.bmp in\n"
                        "the folder charart was started in, or on the blank one installed with\n"
                        "charart when that folder has none. charart-cli makes the same art on\n"
                        "the command line.\n");
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (answeredOnTheTerminal(argc, argv))
        return std::fflush(stdout) == 0 ? 0 : 1;
    charart::ui::Application application(argc, argv);
    TForm1 Form1;
    Form1.fitToScreen();
    Form1.show();
    return application.exec();
}
