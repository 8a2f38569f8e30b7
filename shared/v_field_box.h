#pragma once

#include "shared/press_memory.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace tesmaro {

// A tappable input in the outlined box of the forms (select, date): it takes the focus, opens
// its chooser on a click or on Space/Enter (and on the keys a subclass adds), and repaints as
// the focus comes and goes. Subclasses paint the box's content and say what opening means.
class VFieldBox : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    VFieldBox(std::optional<QString> label, QWidget *parent);

    // What a tap does: open the chooser.
    virtual void activate() = 0;
    // Keys besides Space, Return and Enter that open the chooser.
    [[nodiscard]] virtual bool opensOnKey(int key) const;

    // The outlined rectangle, below the room of the floating caption.
    [[nodiscard]] QRectF box() const;
    [[nodiscard]] const std::optional<QString> &label() const { return _label; }

    void mousePressEvent(QMouseEvent *event) override;
    // The second press of a double press that began elsewhere (on the row whose first press
    // opened this field's dialog) opens nothing.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::optional<QString> _label;
    PressMemory _presses;
};

} // namespace tesmaro
