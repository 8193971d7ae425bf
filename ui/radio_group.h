#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace charart::ui {

// A frame of radio buttons, one per item, stacked in equal slots under the
// caption. The keyboard enters the group through its selected item and the
// arrow keys move the selection.
class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const;
    void setItems(const QStringList& items);

    // The selected item, or -1 when none is. An index set while it names no
    // item is kept, and selects its item once the items are there.
    int itemIndex() const;
    void setItemIndex(int index);

    const QList<QRadioButton*>& buttons() const { return buttons_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyItemIndex();
    void arrangeButtons();
    void updateTabStop();

    QList<QRadioButton*> buttons_;
    int itemIndex_ = -1;
};

}  // namespace charart::ui
