/*
 * Puts a calendar and a cancel button into a dialog and hands back the task of showVDialog. A
 * picked day goes from the calendar's callback through popVDialog into that task. The function is
 * no coroutine itself: a QCoro task starts running when it is created, so the dialog is already
 * open before the caller awaits anything.
 */
#include "shared/show_date_picker.h"

#include "core/clock.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_calendar.h"

#include <QHBoxLayout>
#include <QPointer>

#include <memory>

namespace tesmaro {

QCoro::Task<std::optional<QDate>> showDatePicker(const QWidget *context, QString title, QDate start, QDate first,
                                                 QDate last) {
    const S s = stringsOf(context);
    auto *body = new QWidget;
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback is among the calendar's own constructor arguments, so it cannot capture the
    // calendar. It captures this shared slot instead, which is filled right after construction and
    // turns null when the calendar is destroyed.
    auto picker = std::make_shared<QPointer<VCalendar>>();
    auto *calendar = new VCalendar({.selected = start,
                                    .first = first,
                                    .last = last,
                                    .today = Clock::current().now().toLocalTime().date(),
                                    .lang = s.lang(),
                                    .onPicked = [picker](QDate day) {
                                        if (*picker) {
                                            // The value has to be exactly a QDate:
                                            // showVDialog<QDate> looks for that type and answers
                                            // none for another.
                                            popVDialog(picker->data(), day);
                                        }
                                    }});
    *picker = calendar;
    calendar->setFixedSize(calendar->sizeHint());
    layout->addWidget(calendar, 0, Qt::AlignHCenter);
    auto *cancel = new VButton({.label = s.cancel(), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setOnPressed([cancel] { Navigator::dismiss(cancel); });
    auto answer = showVDialog<QDate>(context, body, std::move(title), {cancel});
    // The dialog is on screen once this returns (without a navigator the calendar is gone).
    if (*picker) {
        (*picker)->setFocus(Qt::OtherFocusReason);
    }
    return answer;
}

} // namespace tesmaro
