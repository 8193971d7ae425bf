#include "radio_group.h"

#include <QEvent>
#include <QRadioButton>

#include <algorithm>

namespace charart::ui {

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent) {}

QStringList RadioGroup::items() const
{
    QStringList texts;
    for (const QRadioButton* button : buttons_)
        texts << button->text();
    return texts;
}

void RadioGroup::setItems(const QStringList& items)
{
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        const int index = int(buttons_.size());
        connect(button, &QRadioButton::toggled, this, [this, index](bool checked) {
            if (checked)
                itemIndex_ = index;
            updateTabStop();
        });
        buttons_ << button;
        if (isVisible())
            button->show();
    }
    applyItemIndex();
    arrangeButtons();
}

int RadioGroup::itemIndex() const
{
    return itemIndex_ < buttons_.size() ? itemIndex_ : -1;
}

void RadioGroup::setItemIndex(int index)
{
    itemIndex_ = index < 0 ? -1 : index;
    applyItemIndex();
}

void RadioGroup::applyItemIndex()
{
    const int index = itemIndex();
    if (index >= 0) {
        buttons_[index]->setChecked(true);
    } else {
        // A checked auto-exclusive button refuses to be unchecked.
        for (QRadioButton* button : buttons_) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }
    updateTabStop();
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void RadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        arrangeButtons();
}

// Equal slots inside the frame, one under the other, the spare pixels
// split above and below.
void RadioGroup::arrangeButtons()
{
    if (buttons_.isEmpty())
        return;
    const int count = int(buttons_.size());
    const QRect room = contentsRect().adjusted(6, 0, -2, 0);
    const int slot = room.height() / count;
    const int top = room.top() + (room.height() % count) / 2;
    for (int i = 0; i < count; ++i)
        buttons_[i]->setGeometry(room.left(), top + i * slot, room.width(), slot);
}

// Tab stops only at the selected item (the first when none is); the others
// still take a click.
void RadioGroup::updateTabStop()
{
    const int stop = std::max(itemIndex(), 0);
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace charart::ui
