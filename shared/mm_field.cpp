/*
 * Wraps a frameless line edit in a box that the field paints itself, with label, outline and
 * suffix. Typed text is filtered on each edit, then read, clamped and rounded on commit; a step
 * takes a shorter way that skips the rounding. Both write the result into the editor and report
 * it, but leave the stored value alone until the owner calls setValue. One event filter handles
 * the editor's keys and focus and, while the editor has focus, watches the whole application for
 * clicks elsewhere.
 */
#include "shared/mm_field.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kPaddingY = 11;
constexpr int kSuffixGap = 6;
constexpr double kMmFieldRadius = 6;

// Signs and exponents are refused while typing, although readNumber understands them: they can
// still arrive in text set by code.
bool allowed(QChar c) {
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',');
}

// A plain decimal number, optionally signed, with an optional exponent.
std::optional<double> readNumber(const QString &text) {
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A well-formed number can still be too large for a double, such as 1e999; it counts as no
    // number.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Halves go away from zero: 12.34 with one decimal becomes 123.4, then 123, then 12.3.
double roundTo(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(x * scale) / scale;
}

} // namespace

MmField::MmField(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    // A negative count would make roundTo round to tens or hundreds while shownForm shows whole
    // numbers.
    _config.decimals = std::max(0, _config.decimals);
    setFixedWidth(_config.width);
    // The height depends on whether there is a label, so the configuration must be stored before
    // this call.
    setFixedHeight(sizeHint().height());
    setCursor(Qt::IBeamCursor);

    _c = new QLineEdit(shownForm(_config.value, _config.decimals), this);
    _c->setObjectName(QStringLiteral("editor"));
    _c->setFrame(false);
    _c->setFont(VPaint::font(VText::num));
    _c->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _c->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette transparent = _c->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    _c->setPalette(transparent);
    _c->setAutoFillBackground(false);
    _c->installEventFilter(this);
    if (_config.label.has_value()) {
        _c->setAccessibleName(*_config.label);
    }
    // Focus given to the field lands in the editor, which is why editing() asks the editor.
    setFocusProxy(_c);
    // textEdited fires for the user's edits only, so the setText inside the slot does not call it
    // again. textChanged also fires for text set by code, and the label's place depends on whether
    // the text is empty.
    connect(_c, &QLineEdit::textEdited, this, &MmField::dropForeignCharacters);
    connect(_c, &QLineEdit::textChanged, this, [this] { update(); });
}

MmField::~MmField() {
    if (_watchingClicks) {
        qApp->removeEventFilter(this);
    }
}

QString MmField::shownForm(double x, int decimals) {
    if (decimals <= 0) {
        return QString::number(static_cast<qint64>(std::round(x)));
    }
    // QString::number writes a point whatever the locale, so one replacement is enough: 1234.5
    // with two decimals gives "1234,50".
    return QString::number(x, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// "1 234,5" becomes "1234.5" and reads as 1234.5, while "1.234,5" becomes "1.234.5", which is no
// number.
std::optional<double> MmField::readCommit(const QString &text) {
    QString cleaned;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            cleaned += c == QLatin1Char(',') ? QLatin1Char('.') : c;
        }
    }
    return readNumber(cleaned);
}

// Commas are not converted here, so "12,5" gives none and a step then starts from the stored
// value.
std::optional<double> MmField::readPlain(const QString &text) {
    return readNumber(text);
}

void MmField::setValue(double value) {
    // Stored even while the user types: the next commit compares with this value, and falls back
    // to it if the text is unreadable.
    _config.value = value;
    if (!editing()) {
        _c->setText(shownForm(value, _config.decimals));
    }
}

QString MmField::text() const {
    return _c->text();
}

bool MmField::editing() const {
    return _c->hasFocus();
}

QSize MmField::sizeHint() const {
    return {_config.width, kBoxHeight + (_config.label.has_value() ? kLabelRoom : 0)};
}

QRectF MmField::box() const {
    const double top = _config.label.has_value() ? kLabelRoom : 0;
    return {0, top, static_cast<double>(width()), static_cast<double>(kBoxHeight)};
}

bool MmField::labelFloats() const {
    return editing() || !_c->text().isEmpty();
}

void MmField::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QRectF b = box();
    // The editor ends before the suffix so that digits never run under it. A suffix 17.2 px wide
    // takes 23.2 with the gap, rounded up to 24; a field 120 wide then leaves the editor 120 - 12
    // - 36 = 72 px.
    const double suffix = _config.suffix.isEmpty() ? 0 : VPaint::textWidth(VText::numS, _config.suffix) + kSuffixGap;
    const int right = kPaddingX + static_cast<int>(std::ceil(suffix));
    _c->setGeometry(kPaddingX, static_cast<int>(b.top()) + kPaddingY, width() - kPaddingX - right,
                    static_cast<int>(VText::num.lineHeightPx()));
}

// Presses on the padding, label or suffix land here rather than in the editor, and start editing
// all the same.
void MmField::mousePressEvent(QMouseEvent *event) {
    _c->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void MmField::dropForeignCharacters(const QString &typed) {
    QString kept;
    int cursor = _c->cursorPosition();
    const int typedCursor = cursor;
    for (int i = 0; i < typed.size(); ++i) {
        if (allowed(typed[i])) {
            kept += typed[i];
        } else if (i < typedCursor) {
            // Only characters dropped before the cursor move it. With "12a3" and the cursor after
            // the "a", 3 becomes 2 and it stays between "2" and "3".
            --cursor;
        }
    }
    if (kept != typed) {
        // setText puts the cursor at the end, so its position is restored afterwards.
        _c->setText(kept);
        _c->setCursorPosition(std::max(0, cursor));
    }
}

void MmField::commit() {
    const std::optional<double> read = readCommit(_c->text());
    if (!read.has_value()) {
        _c->setText(shownForm(_config.value, _config.decimals));
        return;
    }
    // The clamp needs min to be no greater than max. With no decimals and the default range,
    // "12,6" becomes 13.
    const double result = roundTo(std::clamp(*read, _config.min, _config.max), _config.decimals);
    _c->setText(shownForm(result, _config.decimals));
    if (result != _config.value) {
        report(result);
    }
}

void MmField::step(double by) {
    // An empty or unreadable text steps from the stored value: 120 and Up give 130. At a limit the
    // clamped number is reported again, even if nothing changed.
    const double start = readPlain(_c->text()).value_or(_config.value);
    const double result = std::clamp(start + by, _config.min, _config.max);
    _c->setText(shownForm(result, _config.decimals));
    report(result);
}

void MmField::report(double number) {
    if (_config.onChanged) {
        // A copy: the owner may rebuild or drop this field from the callback.
        const auto onChanged = _config.onChanged;
        onChanged(number);
    }
}

bool MmField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _c) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                const double size = (key->modifiers() & Qt::ShiftModifier) ? kShiftStep : kStep;
                step(key->key() == Qt::Key_Up ? size : -size);
                // Consumed, so neither the line edit nor a parent such as a dialog acts on the key
                // as well.
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                commit();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            _focused = true;
            if (!_watchingClicks) {
                // Installed only while the editor has focus; the flag pairs each installation with
                // one removal.
                qApp->installEventFilter(this);
                _watchingClicks = true;
            }
            update();
            break;
        case QEvent::FocusOut: {
            // Qt may tell one loss of focus twice; it commits once.
            if (!_focused) {
                break;
            }
            _focused = false;
            if (_watchingClicks) {
                qApp->removeEventFilter(this);
                _watchingClicks = false;
            }
            // A context menu opening, or another window taking the keyboard, keeps the edit
            // going (the field keeps its focus within the window); any other loss commits.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // A field that is no longer visible does not commit either.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isVisible()) {
                commit();
            }
            update();
            break;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && _c->hasFocus()) {
        // A click anywhere outside the field takes the focus away, even on a widget that
        // takes no focus itself.
        auto *target = qobject_cast<QWidget *>(watched);
        // The filter sees events for every object in the application, including ones that are not
        // widgets, so other windows and the field's own children are ruled out first.
        if (target != nullptr && target != this && !isAncestorOf(target) && target->window() == window()) {
            // This sends FocusOut at once, so the value is committed before the clicked widget
            // handles the press. The press itself is not consumed.
            _c->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MmField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!isEnabled()) {
        painter.setOpacity(0.5); // as every disabled control
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const QRectF b = box();
    const bool focused = editing();
    const double border = focused ? 1.5 : 1.0;
    const QColor borderColor = focused ? p.accent : p.lineStrong;

    QPainterPath outline;
    // The stroke is centred on its path, so moving the path in by half the width keeps the outline
    // inside the box: 0.75 px when focused, with the radius reduced to 5.25.
    const double half = border / 2;
    outline.addRoundedRect(b.adjusted(half, half, -half, -half), kMmFieldRadius - half, kMmFieldRadius - half);
    painter.fillPath(outline, p.surface);

    const bool floating = _config.label.has_value() && labelFloats();
    painter.save();
    if (floating) {
        // The outline opens where the floating label sits on it.
        const double labelWidth = VPaint::textWidth(VText::label, *_config.label);
        QPainterPath gap;
        // The gap leaves 4 px on each side of the label: one 30 px wide opens the outline from x =
        // 8 to 46. The save and restore around it keep the clip off the label drawn next.
        gap.addRect(QRectF(kPaddingX - 4, 0, labelWidth + 8, b.top() + border + 1));
        QPainterPath visible;
        visible.addRect(QRectF(rect()));
        painter.setClipPath(visible.subtracted(gap));
    }
    painter.strokePath(outline, QPen(borderColor, border));
    painter.restore();

    if (_config.label.has_value()) {
        if (floating) {
            // 16 px high and starting 8 above the box, this rectangle centres the label on the top
            // edge.
            VPaint::text(painter, QRectF(kPaddingX, b.top() - 8, width() - 2 * kPaddingX, 16), VText::label,
                         p.textSecondary, *_config.label, Qt::AlignLeft | Qt::AlignVCenter, true);
        } else {
            // At rest the label fills the place of the number, which is free because the text is
            // empty and the editor has no focus.
            VPaint::text(painter, QRectF(kPaddingX, b.top(), width() - 2 * kPaddingX, b.height()), VText::bodyS,
                         p.textMuted, *_config.label, Qt::AlignLeft | Qt::AlignVCenter, true);
        }
    }
    if (!_config.suffix.isEmpty()) {
        // Right-aligned into the room that resizeEvent keeps free beside the editor.
        VPaint::text(painter, QRectF(kPaddingX, b.top(), width() - 2 * kPaddingX, b.height()), VText::numS, p.textMuted,
                     _config.suffix, Qt::AlignRight | Qt::AlignVCenter, false);
    }
}

} // namespace tesmaro
