#pragma once

#include <QLineEdit>

namespace charart::ui {

// A one-line text box that selects all its text whenever the keyboard
// brings the focus to it, so typing replaces the old value. A mouse click
// places the cursor instead, and getting the window back keeps the
// selection as it was.
class AutoSelectLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace charart::ui
