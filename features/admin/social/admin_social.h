#pragma once

#include "engine/json.h"
#include "features/admin/social/social_backend.h"
#include "features/admin/social/social_filter.h"
#include "features/admin/social/social_stand.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class SocialPostDialog;
class SocialPostRow;
class VButton;
class VLabel;
class VSpinner;
class VToggleSwitch;

// The console's social calendar: the connection to Meta with automatic posting, the posts under
// six views with their counts, grouped by day, and a dialog per post with what can be done to it
// in its state. It loads both tables when it is made, after every action and every 20 s while a
// post is stored as "publishing". Controls are made once and refreshed in place; the list's rows
// are made anew only when the days or posts shown change.
class AdminSocial : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 20000;

    explicit AdminSocial(std::shared_ptr<SocialBackend> backend, QWidget *parent = nullptr);
    ~AdminSocial() override;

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

    // Both tables; a result is applied only when no load started after it was applied before.
    QCoro::Task<> load();
    // What the timer does: a load while some post is stored as "publishing".
    void tick();
    QCoro::Task<> check();
    QCoro::Task<> setAuto(bool on);

    // The post's dialog; completes when it closes.
    QCoro::Task<> detail(Json post);
    // Writes the columns over the post as it was shown (its status, and `expected` besides):
    // a post changed meanwhile is not written over; the calendar says so and reloads.
    QCoro::Task<> update(Json post, Json columns, QString done, Json expected = Json::object());
    QCoro::Task<> edit(Json post);
    QCoro::Task<> publish(Json post);
    QCoro::Task<bool> confirm(QString title, QString body, QString button);
    void copy(const QString &text, const QString &label);
    // Opens only absolute http and https addresses; the outcome is not reported.
    void open(const QString &address);

private:
    void refresh();
    void refreshPanel();
    void refreshList();
    void setBusyId(const QString &id, bool busy);
    void setChecking(bool checking);

    std::shared_ptr<SocialBackend> _backend;
    std::optional<Json> _account;
    std::optional<std::vector<Json>> _posts;
    std::optional<QString> _loadError;
    SocialFilter _filter = SocialFilter::upcoming;
    QSet<QString> _busy;
    bool _checking = false;
    QTimer _timer;
    quint64 _loadsStarted = 0;
    quint64 _loadApplied = 0;

    // The view, made once.
    QVBoxLayout *_column = nullptr;
    VSpinner *_spinner = nullptr;
    VLabel *_failure = nullptr;
    QWidget *_content = nullptr;
    VButton *_checkButton = nullptr;
    QWidget *_facts = nullptr;
    VLabel *_factPage = nullptr;
    VLabel *_factInstagram = nullptr;
    VLabel *_factToken = nullptr;
    VLabel *_notChecked = nullptr;
    VLabel *_accountError = nullptr;
    VLabel *_hint = nullptr;
    VLabel *_autoText = nullptr;
    VToggleSwitch *_autoSwitch = nullptr;
    std::vector<QWidget *> _chips;
    QWidget *_list = nullptr;
    QString _listShape;
    std::vector<QPointer<SocialPostRow>> _rows;
    std::vector<QPointer<VLabel>> _themes;
    std::vector<QPointer<SocialPostDialog>> _dialogs;
};

} // namespace tesmaro
