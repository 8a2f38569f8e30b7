#pragma once

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tesmaro {

class VLabel;
class VTextButton;

// What the users of a suspended company see instead of every other screen: a lock, the notice,
// where to write to reactivate the account, and "Sign out".
class SuspendedNotice : public QWidget {
    Q_OBJECT
public:
    SuspendedNotice(QString supportEmail, std::function<QCoro::Task<>()> onSignOut, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QString _supportEmail;
    VLabel *_heading;
    VLabel *_line;
    VTextButton *_signOut;
};

} // namespace tesmaro
