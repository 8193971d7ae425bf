#include "result_text.h"

#include <utility>

namespace charart::ui {

ResultText::ResultText(std::string_view ink, std::string_view blank, QByteArray reuse)
    : TextRows(ink, blank), text_(std::move(reuse))
{
    // Keeps the capacity when the bytes are ours alone; otherwise they
    // are left to whoever still holds them.
    text_.resize(0);
}

void ResultText::text(std::string_view row)
{
    text_.append(row.data(), qsizetype(row.size()));
    text_.append("\r\n", 2);
}

}  // namespace charart::ui
