/*
 * Wraps a frameless QLineEdit in a painted search field with an icon, either framed or bare. The
 * editor holds the text and the focus, while the widget around it paints the frame and icon and
 * passes changes and Return on to the callbacks in the config. One flag in the config picks the
 * text style, padding, icon size and height, and layout and painting read them through the same
 * small methods, so editor and icon stay aligned.
 */
#include "shared/v_search_field.h"

#include "core/v_theme_x.h"
#include "shared/v_field_frame.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tesmaro {

VSearchField::VSearchField(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _line = new QLineEdit(this);
    _line->setObjectName(QStringLiteral("editor"));
    _line->setFrame(false);
    _line->setFont(VPaint::font(style()));
    _line->setAttribute(Qt::WA_MacShowFocusRect, false);
    _line->setPlaceholderText(_config.hint);
    _line->setAccessibleName(_config.hint);
    QPalette palette = _line->palette();
    // A transparent base lets the frame painted by the parent show through the editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    _line->setPalette(palette);
    _line->setAutoFillBackground(false);
    _line->installEventFilter(this);
    // Focus given to the field as a whole lands in the editor.
    setFocusProxy(_line);
    connect(_line, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (_config.onChanged) {
            // A copy: the owner may rebuild or drop this field from the callback.
            const auto onChanged = _config.onChanged;
            onChanged(text);
        }
    });
    connect(_line, &QLineEdit::returnPressed, this, [this] {
        if (_config.onSubmit) {
            const auto onSubmit = _config.onSubmit;
            onSubmit();
        }
    });
    // Needs _config, which decides the height between framed and bare.
    setFixedHeight(sizeHint().height());
}

const VTextStyle &VSearchField::style() const { return _config.framed ? VText::body : VText::bodyL; }

int VSearchField::paddingX() const { return _config.framed ? VFieldFrame::kPaddingX : kBarePaddingX; }

int VSearchField::iconSize() const { return _config.framed ? kIconSize : kBareIconSize; }

QString VSearchField::text() const { return _line->text(); }

// Goes through textChanged like typing does, so onChanged is called when the text differs from the
// current one.
void VSearchField::setText(const QString &text) { _line->setText(text); }

void VSearchField::focusInput() { _line->setFocus(Qt::OtherFocusReason); }

QSize VSearchField::sizeHint() const { return {240, _config.framed ? VFieldFrame::kBoxHeight : kBareHeight}; }

QSize VSearchField::minimumSizeHint() const { return {80, sizeHint().height()}; }

void VSearchField::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The editor starts after the icon and its gap and ends one padding before the right edge; in
    // a field too narrow for that its width is 0, not negative.
    const int left = paddingX() + iconSize() + kIconGap;
    const int lineHeight = static_cast<int>(std::ceil(style().lineHeightPx()));
    _line->setGeometry(left, (height() - lineHeight) / 2, std::max(0, width() - left - paddingX()), lineHeight);
}

void VSearchField::mousePressEvent(QMouseEvent *event) {
    // Presses on the icon or the padding miss the editor, so they are turned into focus here.
    // Accepting the event keeps it from going on to the parent.
    _line->setFocus(Qt::MouseFocusReason);
    event->accept();
}

bool VSearchField::eventFilter(QObject *watched, QEvent *event) {
    // The editor has the focus, so only its events tell when the frame must be repainted in its
    // other state. The event is passed on, as the editor still needs it.
    if (watched == _line && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void VSearchField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    if (_config.framed) {
        // Asks the editor for the focus, since this widget hands its own on by proxy.
        VFieldFrame::paint(painter, QRectF(rect()), std::nullopt, false, _line->hasFocus());
    }
    const double size = iconSize();
    // Centred on the full height, as the editor is in resizeEvent, so icon and text share a middle
    // line.
    const QRectF icon(paddingX(), (height() - size) / 2.0, size, size);
    VIcons::search().paint(painter, icon, size, p.textMuted);
}

} // namespace tesmaro
