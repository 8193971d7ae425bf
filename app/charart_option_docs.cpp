// charart-option-docs: writes what the build makes from charart-cli's
// option table (the manual page, the shell completions) and what the
// README's option table must read.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "cli_option_table.h"
#include "completion_scripts.h"
#include "option_docs.h"

namespace {

const char* const kUsage =
    "Usage: charart-option-docs bash|zsh|fish|readme|readme-apps OUTPUT\n"
    "       charart-option-docs man OUTPUT TEMPLATE.scd\n";

}  // namespace

int main(int argc, char** argv)
{
    using namespace charart::cli;
    const std::string_view kind = argc > 1 ? argv[1] : "";
    if (argc != (kind == "man" ? 4 : 3)) {
        std::cerr << kUsage;
        return 2;
    }
    std::string text;
    if (kind == "bash") {
        text = bashCompletion();
    } else if (kind == "zsh") {
        text = zshCompletion();
    } else if (kind == "fish") {
        text = fishCompletion();
    } else if (kind == "readme") {
        text = readmeOptionTable();
    } else if (kind == "readme-apps") {
        text = chatAppTable();
    } else if (kind == "man") {
        std::ifstream in(argv[3], std::ios::binary);
        if (!in) {
            std::cerr << "charart-option-docs: cannot read " << argv[3] << '\n';
            return 1;
        }
        text = fillManualPage(std::string(std::istreambuf_iterator<char>(in), {}));
    } else {
        std::cerr << kUsage;
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    if (!(out << text) || !out.flush()) {
        std::cerr << "charart-option-docs: cannot write " << argv[2] << '\n';
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
