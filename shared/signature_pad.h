#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace tesmaro {

class SignatureController;

struct VColors;

// What the pad takes from the theme: the border colour (the strong line colour) and the hint's
// font (body text). The card itself is white with dark ink whatever the theme.
struct SignaturePadLook {
    QColor border;
    QFont hint;

    // The look in `palette`: its strong line colour and the body text style.
    [[nodiscard]] static SignaturePadLook of(const VColors &palette);
};

// The drawing surface of a signature: a 480 × 200 white card scaled uniformly into the widget.
// Pointer positions are taken in the card's own units, so a signature does not depend on the
// size it was drawn at. A press starts a stroke (a tap leaves a dot); moves while pressed
// extend it.
class SignaturePad : public QWidget {
    Q_OBJECT
public:
    // A pad in the theme in effect, following it when it changes.
    SignaturePad(SignatureController *controller, QString hint, QWidget *parent = nullptr);
    // A pad in a fixed look.
    SignaturePad(SignatureController *controller, QString hint, SignaturePadLook look, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    // Where the card lies in the widget.
    [[nodiscard]] QRectF cardRect() const;
    // A widget position in the card's units.
    [[nodiscard]] QPointF toUnits(QPointF position) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<SignatureController> _controller;
    QString _hint;
    std::optional<SignaturePadLook> _look; // none: the theme's, read at each paint
    bool _drawing = false;
};

} // namespace tesmaro
