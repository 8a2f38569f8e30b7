#pragma once

#include "shared/v_color_ref.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icon.h"

#include <QString>

#include <functional>

namespace tesmaro {

// A value of the quote editor that opens a choice or a dialog when tapped: its text in the
// medium body style and the colour given, and after it a small icon when one is given (a
// down-chevron for a choice, a pencil for a dialog). Without a tap action it is inert and drawn
// like text; hovering shows a faint veil.
class HeaderPick : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;
    static constexpr int kChevronSize = 14;
    static constexpr int kChevronGap = 4;

    HeaderPick(QString text, VColorRef color, VIcon trailing, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] const VIcon &trailing() const { return _trailing; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    VColorRef _color;
    VIcon _trailing;
};

} // namespace tesmaro
