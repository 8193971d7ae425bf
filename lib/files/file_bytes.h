#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "files/mapped_file.h"

namespace charart {

// The bytes of a file: mapped when it is a regular file, read otherwise.
class FileBytes {
public:
    explicit FileBytes(MappedFile mapped) : mapped_(std::move(mapped)) {}
    explicit FileBytes(std::vector<std::uint8_t> read) : read_(std::move(read)) {}
    std::span<const std::uint8_t> bytes() const { return mapped_ ? mapped_.bytes() : std::span(read_); }

private:
    MappedFile mapped_;
    std::vector<std::uint8_t> read_;
};

// Once a file that cannot be mapped has given its first block,
// `usefulLength` says how many of its bytes can matter, and only those are
// read, so a small picture at the front of a huge stream does not pull it
// all into memory. A file that cannot be opened or read fails as Input,
// for the window as "Cannot open file …" and "Stream read error", and
// plainly with the path as given: "\"x\": cannot open: …".
FileBytes readFileBytes(const std::string& path, std::uint64_t (*usefulLength)(std::span<const std::uint8_t>));

}  // namespace charart
