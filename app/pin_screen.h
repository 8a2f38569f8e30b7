#pragma once

#include "app/pin_entry.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace tesmaro {

class VButton;
class VLabel;
class VScrollArea;

// The screen that asks for the device PIN before any company screen: a lock, "Enter your PIN",
// the e-mail, four dots, the "Wrong PIN" line, the keypad and the way back to e-mail sign-in.
// Digits come from the keypad or the keyboard (key-down only; Backspace takes one back). It is
// a thin view over PinEntry. A stored record that no PIN can open shows a notice and only the
// way back to e-mail sign-in.
class PinScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeyWidth = 72;
    static constexpr int kKeyHeight = 60;
    static constexpr int kKeyGap = 10;
    static constexpr int kDot = 14;
    static constexpr int kDotGap = 16;

    PinScreen(QString userId, QString email, PinEntry::ForgotAction onForgot, QWidget *parent = nullptr);

    [[nodiscard]] PinEntry &entry() { return *_entry; }

    struct Notice;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Makes the content anew in the current language (buttons take their texts when made).
    void build();
    void refresh();

    // Before the entry, which hands it to its way out.
    std::shared_ptr<Notice> _owed;
    PinEntry *_entry;
    QString _email;
    VScrollArea *_scroll;
    bool _built = false;
    // The content's parts that follow the entry.
    VLabel *_heading = nullptr;
    QWidget *_dots = nullptr;
    VLabel *_error = nullptr;
    QWidget *_keypad = nullptr;
    VButton *_forgot = nullptr;
    VLabel *_notice = nullptr;
    VButton *_signIn = nullptr;
};

} // namespace tesmaro
