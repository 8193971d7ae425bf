#include "result_text.h"

namespace charart::ui {

void ResultText::text(std::string_view row)
{
    const qsizetype start = text_.size();
    // Room for the worst case: one UTF-16 unit per byte, then CR LF.
    text_.resize(start + decoder_.requiredSpace(qsizetype(row.size())) + 2);
    QChar* end = decoder_.appendToBuffer(text_.data() + start, QByteArrayView(row.data(), qsizetype(row.size())));
    *end++ = u'\r';
    *end++ = u'\n';
    text_.truncate(end - text_.constData());
}

}  // namespace charart::ui
