#pragma once

#include "core/v_text_style.h"
#include "shared/v_color_ref.h"

#include <QLabel>
#include <QString>

namespace tesmaro {

// Plain text the user can select with the pointer or the keyboard and copy (an address, a
// phone number), in a text style and a palette colour that follow the theme at every paint. It
// wraps at word boundaries and starts no call, link or e-mail.
class VSelectableText : public QLabel {
    Q_OBJECT
public:
    VSelectableText(const QString &text, const VTextStyle &style, VColorRef color, QWidget *parent = nullptr);

    [[nodiscard]] const VTextStyle &style() const { return _style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VTextStyle _style;
    VColorRef _color;
};

} // namespace tesmaro
