#pragma once

#include "app/app_session.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>

class QVBoxLayout;

namespace tesmaro {

class AuthLayout;
class VButton;
class VLabel;
class VTextInput;

// The first company of a signed-in user who belongs to none: name, city and phone, with the
// user as its owner. On success the session reloads and the root replaces the page; the page
// never leaves by itself. It sits in the sign-in frame, without the guest entry.
class CompanySetupPage : public QWidget {
    Q_OBJECT
public:
    explicit CompanySetupPage(AppSession *session, QWidget *parent = nullptr);

    [[nodiscard]] bool busy() const { return _busy; }
    // The text shown under the fields; empty when none is.
    [[nodiscard]] QString error() const;
    [[nodiscard]] AuthLayout *frame() const { return _frame; }

    // Creates the company from the three texts as typed; a blank name does nothing.
    void _submit();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> create(QString name, QString city, QString phone);
    void retext();
    void replaceButtons();
    void refresh();

    AppSession *_session;
    // The company's id for every press: a press after a lost answer finds the company made.
    QString _companyId;
    bool _busy = false;
    bool _failed = false;
    bool _limited = false; // refused for owning the most companies one may
    std::exception_ptr _failure; // the last failure, said in words when a value was refused
    bool _shown = false;

    AuthLayout *_frame = nullptr;
    QWidget *_form = nullptr;
    QVBoxLayout *_column = nullptr;
    VLabel *_title = nullptr;
    VLabel *_body = nullptr;
    VLabel *_nameLabel = nullptr;
    VLabel *_cityLabel = nullptr;
    VLabel *_phoneLabel = nullptr;
    VTextInput *_name = nullptr;
    VTextInput *_city = nullptr;
    VTextInput *_phone = nullptr;
    VLabel *_errorLabel = nullptr;
    VButton *_continue = nullptr;
    VButton *_signOut = nullptr;
};

} // namespace tesmaro
