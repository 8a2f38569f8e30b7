/*
 * Turns two possible endings of a dialog into one stored answer. The first to arrive wins, and a
 * caller that asks after it gets the stored result without waiting.
 */
#include "shared/dialog_relay.h"

#include <QCoro/QCoroSignal>

namespace tesmaro {

DialogRelay::DialogRelay(QDialog *dialog) {
    connect(dialog, &QDialog::finished, this, &DialogRelay::settle);
    connect(dialog, &QObject::destroyed, this, [this] { settle(QDialog::Rejected); });
}

void DialogRelay::settle(int result) {
    if (_settled) {
        return;
    }
    _settled = true;
    _result = result;
    Q_EMIT settled(result);
}

QCoro::Task<int> DialogRelay::result() {
    if (_settled) {
        co_return _result;
    }
    co_return co_await qCoro(this, &DialogRelay::settled);
}

} // namespace tesmaro
