#include "result_text.h"

namespace charart::ui {

void ResultText::row(std::string_view row)
{
    text_.append(row.data(), qsizetype(row.size()));
    text_.append("\r\n", 2);
}

}  // namespace charart::ui
