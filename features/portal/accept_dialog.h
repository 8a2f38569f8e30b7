#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace tesmaro {

class SignatureController;
class VButton;
class VLabel;
class VTextInput;

// The customer's acceptance of a quote: the name, a signature drawn on the pad, and the call
// that records both. It closes with true only when the backend took the acceptance; any other
// answer or failure keeps it open with its message, so that the customer can correct and retry.
// While the call runs, neither Escape nor a tap outside closes it.
class AcceptDialog : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString token;
        QString customerName;  // the name to start with; empty without a customer
        QString number;
        double total = 0;
    };

    static constexpr int kMaxWidth = 540;

    AcceptDialog(Config config, QWidget *parent = nullptr);

    // Opens the dialog over the screen that holds `context`; true when the quote was accepted.
    [[nodiscard]] static QCoro::Task<bool> show(const QWidget *context, Config config);

    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] QString error() const { return _error; }
    [[nodiscard]] VTextInput *nameInput() const { return _name; }
    [[nodiscard]] SignatureController *signature() const { return _signature; }
    [[nodiscard]] VButton *cancelButton() const { return _cancel; }
    [[nodiscard]] VButton *acceptButton() const { return _accept; }

    // "Accept and sign": checks the name and the signature, then calls the backend.
    QCoro::Task<> submit();

private:
    void setBusy(bool busy);
    void setError(const QString &error);

    Config _config;
    VTextInput *_name;
    SignatureController *_signature;
    VLabel *_errorLine;
    VButton *_cancel;
    VButton *_accept;
    bool _busy = false;
    QString _error;
};

} // namespace tesmaro
