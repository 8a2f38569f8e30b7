#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace tesmaro {

// Opens a calendar dialog over the screen that holds `context`, titled `title`, on `start`
// (selected), offering the days from `first` to `last`; the calendar takes the keyboard focus
// on `start`. Answers the picked day (tapped, or Enter or Space), or none when it is cancelled,
// dismissed by a tap outside or Escape, or there is no navigator.
QCoro::Task<std::optional<QDate>> showDatePicker(const QWidget *context, QString title, QDate start, QDate first,
                                                 QDate last);

} // namespace tesmaro
