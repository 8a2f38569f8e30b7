#pragma once

#include "l10n/lang.h"

#include <QDate>
#include <QWidget>

#include <functional>

namespace tesmaro {

class VIconButton;

// A month of days to pick one from: the month and year with buttons a month and a year back
// and forward, the weekdays from Monday, and the days. Days outside [first, last] cannot be
// picked and the months beyond them cannot be shown. The selected day is filled with the accent,
// today has a ring.
// With the keyboard one day has the focus (a wider ring while the calendar has the focus):
// arrows move it a day or a week, PageUp/PageDown a month (with Shift a year), Home/End to the
// month's first or last day, never beyond [first, last]; the month shown follows it. Enter and
// Space pick it as a tap does. Other keys (Escape) go on to the dialog.
class VCalendar : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QDate selected;
        QDate first;
        QDate last;
        QDate today;
        Lang lang = Lang::sq;
        std::function<void(QDate)> onPicked = {};
    };

    static constexpr int kCell = 40;
    static constexpr int kRow = 36;
    static constexpr int kHeader = 44;
    static constexpr int kWeekdays = 28;

    explicit VCalendar(Config config, QWidget *parent = nullptr);

    // The first day of the month shown.
    [[nodiscard]] QDate shownMonth() const { return _month; }
    // Shows the month of `date`, kept within the allowed months. The focused day keeps its day
    // of the month there, as far as the month and the allowed days let it.
    void showMonth(QDate date);
    // The day that Enter and Space pick.
    [[nodiscard]] QDate focusedDay() const { return _focused; }
    // Where the day is drawn, or an empty rectangle when its month is not shown.
    [[nodiscard]] QRect dayRect(QDate day) const;
    [[nodiscard]] QString title() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    [[nodiscard]] QPoint origin() const;
    [[nodiscard]] QDate dayAt(QPoint position) const;
    [[nodiscard]] bool allowed(QDate day) const;
    [[nodiscard]] QDate clampToRange(QDate day) const;
    void moveFocus(QDate day);
    void pick(QDate day);
    void refreshButtons();

    Config _config;
    QDate _month;
    QDate _hovered;
    QDate _pressed;
    QDate _focused;
    VIconButton *_prevYear;
    VIconButton *_prevMonth;
    VIconButton *_nextMonth;
    VIconButton *_nextYear;
};

} // namespace tesmaro
