#pragma once

#include "engine/json.h"
#include "features/admin/social/social_backend.h"
#include "features/admin/social/social_filter.h"
#include "features/admin/social/social_stand.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tesmaro {

// The social calendar's data and what is done with it, apart from any view: both tables as last
// loaded, the chosen view of the list, the posts being published, the connection check and
// automatic posting, and the actions on a post. The calendar screen and every post's dialog work
// through one desk, so that a dialog keeps its post, its state and its actions when the screen
// behind it is made anew. Each action takes the widget it was started from, for its questions
// and messages; when that widget is gone they go to the desk's host.
class SocialDesk : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 20000;

    explicit SocialDesk(std::shared_ptr<SocialBackend> backend, QWidget *host = nullptr);
    ~SocialDesk() override;

    // Where messages go when the widget an action came from is gone.
    void setHost(QWidget *host) { _host = host; }

    [[nodiscard]] const std::optional<Json> &account() const { return _account; }
    [[nodiscard]] const std::optional<std::vector<Json>> &posts() const { return _posts; }
    [[nodiscard]] const std::optional<QString> &loadError() const { return _loadError; }
    [[nodiscard]] SocialFilter filter() const { return _filter; }
    void setFilter(SocialFilter filter);
    [[nodiscard]] const QSet<QString> &busy() const { return _busy; }
    [[nodiscard]] bool checking() const { return _checking; }
    [[nodiscard]] const QTimer &timer() const { return _timer; }
    [[nodiscard]] quint64 loadsStarted() const { return _loadsStarted; }
    [[nodiscard]] bool autoOn() const;
    [[nodiscard]] SocialStand standOf(const Json &post) const;
    // The loaded post with this id, if any.
    [[nodiscard]] std::optional<Json> post(const QString &id) const;

    // A view shows the desk: the 20-second check runs while at least one does.
    void attach();
    void detach();

    // Both tables; a result is applied only when no load started after it was applied before.
    QCoro::Task<> load();
    // What the timer does: a load while some post is stored as "publishing".
    void tick();
    QCoro::Task<> check(QWidget *from);
    QCoro::Task<> setAuto(bool on, QWidget *from);
    // Writes the columns over the post as it was shown (its status, and `expected` besides):
    // a post changed meanwhile is not written over; the calendar says so and reloads.
    QCoro::Task<> update(Json post, Json columns, QString done, Json expected, QWidget *from);
    QCoro::Task<> edit(Json post, QWidget *from);
    QCoro::Task<> publish(Json post, QWidget *from);
    QCoro::Task<bool> confirm(QString title, QString body, QString button, QWidget *from);
    void copy(const QString &text, const QString &label, QWidget *from);
    // Opens only absolute http and https addresses; the outcome is not reported.
    static void open(const QString &address);

Q_SIGNALS:
    // The loaded data, the filter or the check changed.
    void changed();
    // A post's publish started or ended.
    void busyChanged(const QString &id, bool busy);

private:
    void setBusyId(const QString &id, bool busy);
    void setChecking(bool checking);
    // The widget that messages of an action started from `from` go to, if any.
    [[nodiscard]] QWidget *toastTarget(const QPointer<QWidget> &from) const;
    void toast(const QPointer<QWidget> &from, const QString &text, bool error = false) const;

    std::shared_ptr<SocialBackend> _backend;
    QPointer<QWidget> _host;
    std::optional<Json> _account;
    std::optional<std::vector<Json>> _posts;
    std::optional<QString> _loadError;
    SocialFilter _filter = SocialFilter::upcoming;
    QSet<QString> _busy;
    bool _checking = false;
    QTimer _timer;
    int _views = 0;
    quint64 _loadsStarted = 0;
    quint64 _loadApplied = 0;
};

} // namespace tesmaro
