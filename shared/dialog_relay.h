#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QObject>

namespace tesmaro {

// Awaits the end of a dialog shown with open(). It answers once: the dialog's result when it
// finishes, or Rejected when the dialog is destroyed first. The relay must outlive the await;
// keep it in the awaiting coroutine's frame.
class DialogRelay : public QObject {
    Q_OBJECT
public:
    explicit DialogRelay(QDialog *dialog);

    [[nodiscard]] QCoro::Task<int> result();

Q_SIGNALS:
    void settled(int result);

private:
    void settle(int result);

    bool _settled = false;
    int _result = QDialog::Rejected;
};

} // namespace tesmaro
