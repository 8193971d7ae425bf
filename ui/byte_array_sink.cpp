#include "byte_array_sink.h"

#include <utility>

namespace charart::ui {

ByteArraySink::ByteArraySink(QByteArray reuse) : bytes_(std::move(reuse))
{
    // Keeps the capacity when the bytes are ours alone; otherwise they
    // are left to whoever still holds them.
    bytes_.resize(0);
}

void ByteArraySink::write(std::string_view bytes)
{
    bytes_.append(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace charart::ui
