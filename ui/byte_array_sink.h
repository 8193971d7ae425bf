#pragma once

#include <QByteArray>

#include <string_view>

#include "charart/byte_sink.h"

namespace charart::ui {

// The bytes a writer writes, kept as they come: the text writer's rows,
// each ended by CR LF, in the UTF-8 the clipboard offers as they are and
// the box decodes a slice at a time, so a long text is never held as one
// UTF-16 string on the way.
//
// A long result runs to tens of megabytes, and touching that much fresh
// memory can cost more than the conversion itself, so the bytes may go
// into the memory of an earlier result that nothing else holds any more.
class ByteArraySink final : public ByteSink {
public:
    // Gathers into `reuse`'s memory unless something else shares it.
    explicit ByteArraySink(QByteArray reuse = {});
    void write(std::string_view bytes) override;
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace charart::ui
