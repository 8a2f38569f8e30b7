#pragma once

#include "features/portal/portal_data.h"
#include "l10n/lang.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tesmaro {

// What the customer portal knows of its quote: the payload last read and the flags the page is
// built from. It loads through the portal's procedure; each load's result is applied only when
// no later load was started meanwhile, so an older answer never overwrites a newer one.
class PortalPageState : public QObject {
    Q_OBJECT
public:
    struct Fields {
        std::shared_ptr<const PortalData> data;
        bool loading = true;      // the first load has not ended
        bool notFound = false;    // a load found nothing or failed
        bool busy = false;        // a decline, an acceptance's reload or the document is running
        bool justAccepted = false;  // the accepted banner pops in
    };

    // How a load ended.
    enum class Outcome { shown, notFound, keptAfterFailure, superseded };

    // `currentLang` tells the language the interface is shown in; `onLang` switches it.
    PortalPageState(QString token, std::function<Lang()> currentLang, std::function<void(Lang)> onLang,
                    QObject *parent = nullptr);

    [[nodiscard]] const Fields &fields() const { return _fields; }
    [[nodiscard]] const QString &token() const { return _token; }

    // Reads the quote again. A reload after a reply the backend took (`afterReply`) that fails
    // keeps the page as it was instead of turning it into "not found": the reply did go through.
    [[nodiscard]] QCoro::Task<Outcome> load(bool afterReply = false);

    void setBusy(bool busy);
    void setJustAccepted();

Q_SIGNALS:
    void changed();

private:
    QString _token;
    std::function<Lang()> _currentLang;
    std::function<void(Lang)> _onLang;
    Fields _fields;
    int _latestLoad = 0;
};

} // namespace tesmaro
