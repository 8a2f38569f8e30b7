#pragma once

#include "shared/v_color_ref.h"

#include <QString>
#include <QWidget>

class QPainter;

namespace tesmaro {

// A status chip: a small square dot and a label in one colour on a tinted box.
class VChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 22;
    static constexpr int kPaddingX = 7;
    static constexpr int kDot = 6;
    static constexpr int kGap = 6;

    VChip(QString label, VColorRef color, VColorRef background, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return _label; }
    // Another label and colours, in place (a status that changed while it is on screen).
    void set(QString label, VColorRef color, VColorRef background);
    [[nodiscard]] QColor color() const { return _color.resolve(); }
    [[nodiscard]] QColor background() const { return _background.resolve(); }

    // The chip drawn into a box of another painted view (a list of thousands), and its width.
    static void paint(QPainter &painter, const QRectF &box, const QString &label, const QColor &color,
                      const QColor &background);
    [[nodiscard]] static double widthFor(const QString &label);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    VColorRef _color;
    VColorRef _background;
};

} // namespace tesmaro
