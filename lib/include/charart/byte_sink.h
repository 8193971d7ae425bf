#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace charart {

// Where a writer's bytes go, in order: a file (OutputFile), or memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Throws Error when the bytes cannot be taken.
    virtual void write(std::string_view bytes) = 0;
};

// Bytes kept in memory, for a front end that shows or hands on the art
// itself (the window, the page).
class StringSink final : public ByteSink {
public:
    void write(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

}  // namespace charart
