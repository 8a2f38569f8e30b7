#pragma once

#include "app/app_notification.h"
#include "l10n/s.h"
#include "shared/v_icon.h"
#include "shared/v_toast.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace tesmaro {

class VIconButton;

// The bell of the shell: an icon button with a badge of the unread notifications of `Push`;
// pressing it opens the list of notifications. It keeps no state of its own and follows every
// change of `Push`.
class NotificationBell : public QWidget {
    Q_OBJECT
public:
    // The kind of the notification that tells a person they were added to a company.
    static constexpr const char *kAddedToCompany = "added_to_company";
    // The kind of the notification of a site measurement sent to the office.
    static constexpr const char *kMeasurementSent = "measurement_sent";
    // The kinds of the notifications of a quote accepted or declined on the portal.
    static constexpr const char *kQuoteAccepted = "quote_accepted";
    static constexpr const char *kQuoteDeclined = "quote_declined";

    explicit NotificationBell(QWidget *parent = nullptr);

    // The badge of `unread` items: none for 0, the digits below 10, else "9+".
    [[nodiscard]] static QString badgeText(int unread);
    // The icon of a notification by its kind; the bell outline for kinds it does not know.
    [[nodiscard]] static VIcon iconOf(const QString &kind);
    // The mark of a notification's floating message: the icon of its kind, in the warning colour
    // for a declined quote (no good news) and the accent colour for every other.
    [[nodiscard]] static VToast::Mark toastMarkOf(const QString &kind);
    // The title and the text of a notification as shown. Those of a kind the program words
    // itself are in the interface language: being added to a company ("added_to_company", whose
    // data names the company and the role), a measurement sent ("measurement_sent", whose data
    // names whom it measured) and a quote accepted or declined ("quote_accepted",
    // "quote_declined", whose data gives the quote's number, the name and the reason); any other,
    // or one whose data lacks them, is shown as the backend wrote it.
    [[nodiscard]] static QString titleOf(const S &s, const AppNotification &notification);
    [[nodiscard]] static QString bodyOf(const S &s, const AppNotification &notification);
    [[nodiscard]] static VIcon bellIcon();
    // The age of a notification created at `createdAt`, as of the current clock.
    [[nodiscard]] static QString _ago(const S &s, const QDateTime &createdAt);
    // Shows the list over the screen that holds `context`; completes once the list has closed
    // and every notification has been marked read.
    static QCoro::Task<> _open(QPointer<QWidget> context);

    [[nodiscard]] QString shownBadge() const { return _badgeText; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    VIconButton *_button;
    QWidget *_badge;
    QString _badgeText;
};

} // namespace tesmaro
