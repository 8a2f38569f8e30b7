/*
 * Shows one month as a grid of days and lets the user pick a day of the configured range by mouse
 * or keys. _month holds the first day of the shown month; the title, the grid geometry and the
 * painting derive from it. The header buttons go through showMonth and the movement keys through
 * moveFocus, which keep the focused day inside both the range and the shown month. A click or
 * Enter ends in pick, which stores the day and calls onPicked.
 */
#include "shared/v_calendar.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_icon_button.h"
#include "shared/v_paint.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tesmaro {
namespace {

VIcon chevronLeft() { return VIcon(QStringLiteral(R"(<path d="M15 6l-6 6 6 6"/>)")); }
VIcon chevronRight() { return VIcon(QStringLiteral(R"(<path d="M9 6l6 6-6 6"/>)")); }
VIcon doubleLeft() { return VIcon(QStringLiteral(R"(<path d="M12 6l-6 6 6 6"/><path d="M18 6l-6 6 6 6"/>)")); }
VIcon doubleRight() { return VIcon(QStringLiteral(R"(<path d="M6 6l6 6-6 6"/><path d="M12 6l6 6-6 6"/>)")); }

QLocale localeOf(Lang lang) {
    switch (lang) {
    case Lang::sq:
        return QLocale(QLocale::Albanian, QLocale::Albania);
    case Lang::sr:
        // The script is named because Serbian is also written in Cyrillic.
        return QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    case Lang::de:
        return QLocale(QLocale::German, QLocale::Germany);
    case Lang::it:
        return QLocale(QLocale::Italian, QLocale::Italy);
    case Lang::fr:
        return QLocale(QLocale::French, QLocale::France);
    case Lang::en:
        break;
    }
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

QString capitalised(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

QDate firstOfMonth(QDate date) { return QDate(date.year(), date.month(), 1); }

} // namespace

VCalendar::VCalendar(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("calendar"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The four buttons must exist before showMonth runs below, since it ends in refreshButtons,
    // which uses them all. Their steps may aim past the range; showMonth pulls them back.
    _prevYear = new VIconButton(doubleLeft(), [this] { showMonth(_month.addYears(-1)); }, {}, this);
    _prevYear->setObjectName(QStringLiteral("prevYear"));
    _prevMonth = new VIconButton(chevronLeft(), [this] { showMonth(_month.addMonths(-1)); }, {}, this);
    _prevMonth->setObjectName(QStringLiteral("prevMonth"));
    _nextMonth = new VIconButton(chevronRight(), [this] { showMonth(_month.addMonths(1)); }, {}, this);
    _nextMonth->setObjectName(QStringLiteral("nextMonth"));
    _nextYear = new VIconButton(doubleRight(), [this] { showMonth(_month.addYears(1)); }, {}, this);
    _nextYear->setObjectName(QStringLiteral("nextYear"));
    // Starts at the selection, else at today, else at the first allowed day; a today later than
    // the range gives its last day.
    const QDate start = _config.selected.isValid() ? _config.selected : _config.today;
    _focused = clampToRange(start.isValid() ? start : _config.first);
    showMonth(_focused);
}

// Six rows are reserved: a month of 31 days that begins on a Sunday has 6 empty cells first, so
// its last day falls in cell 37.
QSize VCalendar::sizeHint() const { return {7 * kCell, kHeader + kWeekdays + 6 * kRow}; }

void VCalendar::showMonth(QDate date) {
    if (!date.isValid()) {
        return;
    }
    // std::clamp needs the month of first not to come after that of last. With a range from March
    // 2024, a year back from June 2024 lands on March 2024.
    const QDate month = std::clamp(firstOfMonth(date), firstOfMonth(_config.first), firstOfMonth(_config.last));
    if (month == _month) {
        return;
    }
    _month = month;
    _hovered = QDate();
    if (_focused.isValid() && firstOfMonth(_focused) != _month) {
        // Keeps the day number where it can: from 31 January to a February of 28 days the focus
        // goes to the 28th. The clamp cannot leave the shown month, because that month holds at
        // least one day of the range.
        _focused = clampToRange(QDate(_month.year(), _month.month(), std::min(_focused.day(), _month.daysInMonth())));
    }
    refreshButtons();
    update();
}

void VCalendar::refreshButtons() {
    const QDate first = firstOfMonth(_config.first);
    const QDate last = firstOfMonth(_config.last);
    // A step that would leave the range is taken as far as it goes, so only the edge disables it.
    _prevMonth->setClickable(_month > first);
    _prevYear->setClickable(_month > first);
    _nextMonth->setClickable(_month < last);
    _nextYear->setClickable(_month < last);
}

QString VCalendar::title() const {
    const QLocale locale = localeOf(_config.lang);
    return capitalised(locale.standaloneMonthName(_month.month(), QLocale::LongFormat)) + u' ' +
           QString::number(_month.year());
}

QPoint VCalendar::origin() const { return {(width() - 7 * kCell) / 2, kHeader + kWeekdays}; }

// Counts cells from the Monday of the first row. If the month begins on a Wednesday, lead is 2, so
// the 13th has index 14: row 2, column 0.
QRect VCalendar::dayRect(QDate day) const {
    if (!day.isValid() || firstOfMonth(day) != _month) {
        return {};
    }
    const int lead = _month.dayOfWeek() - 1; // Monday first
    const int index = lead + day.day() - 1;
    const QPoint o = origin();
    return {o.x() + (index % 7) * kCell, o.y() + (index / 7) * kRow, kCell, kRow};
}

QDate VCalendar::dayAt(QPoint position) const {
    const QPoint o = origin();
    // Tested before dividing, because integer division rounds towards zero and a point just left
    // of the grid would land in column 0.
    if (position.x() < o.x() || position.y() < o.y()) {
        return {};
    }
    const int column = (position.x() - o.x()) / kCell;
    const int row = (position.y() - o.y()) / kRow;
    if (column >= 7 || row >= 6) {
        return {};
    }
    // Reverses dayRect, so the two must change together: with a Wednesday start, row 2 and column
    // 0 give 14 - 2 + 1 = 13. Cells before the 1st give 0 or less.
    const int day = row * 7 + column - (_month.dayOfWeek() - 1) + 1;
    if (day < 1 || day > _month.daysInMonth()) {
        return {};
    }
    return QDate(_month.year(), _month.month(), day);
}

bool VCalendar::allowed(QDate day) const { return day.isValid() && day >= _config.first && day <= _config.last; }

QDate VCalendar::clampToRange(QDate day) const {
    if (_config.first.isValid() && day < _config.first) {
        return _config.first;
    }
    if (_config.last.isValid() && day > _config.last) {
        return _config.last;
    }
    return day;
}

// Sets the focus before the month, so showMonth finds it already inside and leaves the day alone.
// The repaint is asked for here because showMonth returns early within the same month.
void VCalendar::moveFocus(QDate day) {
    if (!day.isValid()) {
        return;
    }
    _focused = clampToRange(day);
    showMonth(_focused);
    update();
}

// Does not check the range itself: the mouse path tests the day on press, and the keys pass the
// focused day, which is kept clamped.
void VCalendar::pick(QDate day) {
    _config.selected = day;
    _focused = day;
    update();
    if (_config.onPicked) {
        // A copy: picking may close the dialog that holds this calendar.
        const auto onPicked = _config.onPicked;
        // Has to stay the last step, since no member may be touched once the calendar could be
        // gone.
        onPicked(day);
    }
}

void VCalendar::resizeEvent(QResizeEvent *) {
    const int left = (width() - 7 * kCell) / 2;
    const int right = left + 7 * kCell;
    const int y = (kHeader - VIconButton::kSize) / 2;
    _prevYear->move(left, y);
    _prevMonth->move(left + VIconButton::kSize, y);
    _nextMonth->move(right - 2 * VIconButton::kSize, y);
    _nextYear->move(right - VIconButton::kSize, y);
}

void VCalendar::mouseMoveEvent(QMouseEvent *event) {
    const QDate day = dayAt(event->position().toPoint());
    const QDate hovered = allowed(day) ? day : QDate();
    if (hovered != _hovered) {
        _hovered = hovered;
        setCursor(hovered.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void VCalendar::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    _hovered = QDate();
    update();
}

void VCalendar::mousePressEvent(QMouseEvent *event) {
    event->accept();
    const QDate day = dayAt(event->position().toPoint());
    // A press on an empty or forbidden cell clears the day, so its release picks nothing.
    _pressed = event->button() == Qt::LeftButton && allowed(day) ? day : QDate();
}

void VCalendar::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    const QDate day = dayAt(event->position().toPoint());
    const QDate pressed = _pressed;
    _pressed = QDate();
    if (event->button() != Qt::LeftButton || !pressed.isValid() || day != pressed) {
        return;
    }
    pick(day);
}

void VCalendar::keyPressEvent(QKeyEvent *event) {
    // Keys of the number pad carry an extra modifier; if it stayed, their Enter and arrows would
    // match neither branch below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const QDate day = _focused;
    QDate target;
    if (!day.isValid()) {
        // Nothing to move or pick.
    } else if (modifiers == Qt::ShiftModifier) {
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            target = day.addYears(key == Qt::Key_PageUp ? -1 : 1);
        }
    } else if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Left:
            target = day.addDays(-1);
            break;
        case Qt::Key_Right:
            target = day.addDays(1);
            break;
        case Qt::Key_Up:
            target = day.addDays(-7);
            break;
        case Qt::Key_Down:
            target = day.addDays(7);
            break;
        case Qt::Key_PageUp:
            // QDate shortens the day to fit the month, so 31 March goes back to the last day of
            // February.
            target = day.addMonths(-1);
            break;
        case Qt::Key_PageDown:
            target = day.addMonths(1);
            break;
        case Qt::Key_Home:
            target = QDate(day.year(), day.month(), 1);
            break;
        case Qt::Key_End:
            target = QDate(day.year(), day.month(), day.daysInMonth());
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            if (!event->isAutoRepeat()) {
                pick(day);
            }
            return;
        default:
            break;
        }
    }
    // Unused keys and other modifiers go to the base class, so that a parent can handle them.
    if (!target.isValid()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    moveFocus(target);
}

// The focus ring and fill depend on hasFocus, so gaining or losing it needs a repaint.
void VCalendar::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void VCalendar::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

void VCalendar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const QLocale locale = localeOf(_config.lang);
    const int left = (width() - 7 * kCell) / 2;
    const bool focusShown = hasFocus();

    VPaint::text(painter, QRectF(left, 0, 7 * kCell, kHeader), VText::headingS, p.text, title(), Qt::AlignCenter);
    for (int i = 0; i < 7; ++i) {
        const QString name = capitalised(locale.standaloneDayName(i + 1, QLocale::ShortFormat)).left(3);
        VPaint::text(painter, QRectF(left + i * kCell, kHeader, kCell, kWeekdays), VText::label, p.textMuted, name,
                     Qt::AlignCenter);
    }
    for (int day = 1; day <= _month.daysInMonth(); ++day) {
        const QDate date(_month.year(), _month.month(), day);
        const QRectF cell(dayRect(date));
        // Leaves 2 free on both sides of the cell's shorter dimension; half of this side as the
        // radius makes the mark a circle.
        const double side = std::min(cell.width(), cell.height()) - 4;
        const QRectF mark(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
        const bool selected = date == _config.selected;
        const bool enabled = allowed(date);
        QColor color = enabled ? p.text : VPaint::withOpacity(p.textMuted, 0.5);
        // The selection wins over the hover and focus fill, and over the faded colour of a
        // forbidden day.
        if (selected) {
            VPaint::box(painter, mark, side / 2, p.accentStrong);
            color = p.onAccent;
        } else if (date == _hovered || (date == _focused && focusShown)) {
            VPaint::box(painter, mark, side / 2, p.sunken);
        }
        if (date == _config.today && !selected) {
            VPaint::box(painter, mark, side / 2, Qt::transparent, p.accent, 1.5);
        }
        if (date == _focused && focusShown) {
            // In the text colour and outside the mark, so that it differs from today's ring and
            // shows around the filled selection.
            const QRectF ring = mark.adjusted(-3, -3, 3, 3);
            VPaint::box(painter, ring, ring.width() / 2, Qt::transparent, p.text, 1.5);
        }
        VPaint::text(painter, cell, VText::num, color, QString::number(day), Qt::AlignCenter, false);
    }
}

} // namespace tesmaro
