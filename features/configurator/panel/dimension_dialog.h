#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tesmaro {

// The dialog that edits one dimension of the drawing: a title, the millimetre input with the
// current value, "Cancel" and "Save". Answers the last value the input reported (the starting
// value when it reported none) when the dialog was confirmed with "Save" or Enter, else none.
struct DimensionDialog {
    [[nodiscard]] static QCoro::Task<std::optional<double>> show(const QWidget *context, QString title, double value);
};

} // namespace tesmaro
