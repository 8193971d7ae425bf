#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "charart/error.h"


namespace charart {

class InputFile;

// The bytes of a file, read into memory. A regular file is read, never
// mapped: one cut short by another program while it is read then fails in
// words, where a mapping would die of SIGBUS on the pages it lost.
class FileBytes {
public:
    explicit FileBytes(std::vector<std::uint8_t> read) : read_(std::move(read)) {}
    std::span<const std::uint8_t> bytes() const { return read_; }

private:
    std::vector<std::uint8_t> read_;
};

// Once the file has given its first block,
// `usefulLength` says how many of its bytes can matter, and only those are
// read, so a small picture at the front of a huge stream does not pull it
// all into memory. A file that cannot be opened or read fails as Input,
// for the window as "Cannot open file …" and "Stream read error", and
// plainly with the path as given: "\"x\": cannot open: …". A regular file
// that ends before the size it had when opened fails as cut short.
// The failures of a file that cannot be opened or read, or that another
// program cut short while it was read, in the words readFileBytes() uses.
[[noreturn]] void throwOpenFailure(const std::string& path, int errorNumber);
Error readFailure(const std::string& path, int errorNumber);
[[noreturn]] void throwReadFailure(const std::string& path, int errorNumber);
Error cutShortWhileRead(const std::string& path);

FileBytes readFileBytes(const std::string& path, std::uint64_t (*usefulLength)(std::span<const std::uint8_t>));
// The same, for `file`, already open on `path`.
FileBytes readFileBytes(InputFile& file, const std::string& path,
                        std::uint64_t (*usefulLength)(std::span<const std::uint8_t>));

}  // namespace charart
