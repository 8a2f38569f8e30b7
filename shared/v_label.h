#pragma once

#include "core/v_text_style.h"
#include "shared/v_color_ref.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace tesmaro {

// A painted text in one text style and a palette colour, wrapping at word boundaries onto lines
// of the style's line height. With a line limit the last line is cut with an ellipsis.
class VLabel : public QWidget {
    Q_OBJECT
public:
    VLabel(QString text, const VTextStyle &style, VColorRef color, QWidget *parent = nullptr);

    [[nodiscard]] const QString &text() const { return _text; }
    void setText(const QString &text);
    [[nodiscard]] const VTextStyle &style() const { return _style; }
    void setStyle(const VTextStyle &style);
    void setColor(VColorRef color);
    // Horizontal alignment of each line: left, centre or right.
    void setAlignment(Qt::Alignment alignment);
    // 0 for no limit.
    void setMaxLines(int lines);
    // The widest the text lays out (its lines wrap there even when the widget is wider).
    void setMaxTextWidth(int width);

    // The lines the text breaks into at `width`.
    [[nodiscard]] QStringList lines(int width) const;
    // The lines `text` in `style` breaks into at `width`, at most `maxLines` (0: any number).
    [[nodiscard]] static QStringList breakLines(const QString &text, const VTextStyle &style, double width,
                                                int maxLines = 0);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int layoutWidth(int width) const;
    void changed();

    QString _text;
    VTextStyle _style;
    VColorRef _color;
    Qt::Alignment _alignment = Qt::AlignLeft;
    int _maxLines = 0;
    int _maxTextWidth = QWIDGETSIZE_MAX;
    // What the text lays out to, kept until it changes: a list measures its labels more than once.
    mutable std::optional<QSize> _hint;
    mutable int _linesAt = -1;
    mutable QStringList _lines;
};

} // namespace tesmaro
