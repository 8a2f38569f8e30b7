#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tesmaro {

// Notices that an operator suspended or reactivated the current company while its members work,
// or that the user is no longer its member (left it elsewhere, or was taken out): it reads the
// company's status (a read that a suspended company's members may still make) every minute,
// whenever the program comes back to the front and when asked (a move to another module), and
// announces `changed` when the status differs from the one the session holds or the company's
// row is no longer there to read; for a company whose access ended, when its row can be read
// again. A read that fails changes nothing; the next one tries again.
class CompanyStatusWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kEveryMs = 60000;

    explicit CompanyStatusWatch(QObject *parent = nullptr);

    // The company to watch and whether the session holds it suspended; none stops the watch.
    // `ended`: the user's access to it ended, and the watch tells when the company can be read
    // again (access given back) instead.
    void watch(std::optional<QString> companyId, bool suspended, bool ended = false);
    [[nodiscard]] const std::optional<QString> &companyId() const { return _companyId; }
    [[nodiscard]] const QTimer &timer() const { return _timer; }
    // Reads the status now (one read at a time).
    QCoro::Task<> check();

Q_SIGNALS:
    // The backend holds another status than the session, or the user is no member any more:
    // the session should read again.
    void changed();

private:
    std::optional<QString> _companyId;
    bool _suspended = false;
    bool _ended = false;
    bool _reading = false;
    QTimer _timer;
};

} // namespace tesmaro
