#pragma once

#include <string>

namespace charart::cli {

// charart-cli's completion for each shell, made from the option table
// (cli_option_table.h): the options, the values an option offers with what
// they stand for where the shell can show it, and file names where the
// value is a file.
std::string bashCompletion();
std::string zshCompletion();
std::string fishCompletion();

}  // namespace charart::cli
