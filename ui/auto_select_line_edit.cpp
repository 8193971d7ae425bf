#include "auto_select_line_edit.h"

#include <QFocusEvent>

namespace charart::ui {

void AutoSelectLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        selectAll();
    }
}

}  // namespace charart::ui
