#pragma once

#include "engine/json.h"
#include "shared/v_toast_host.h"
#include "features/admin/admin_actions.h"
#include "features/admin/admin_console_state.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tesmaro {

template <typename T>
class Loader;

// The operator console: the data of every company, loaded by the two console procedures
// together, a dark rail of sections from 900 px (a strip of chips below), a top bar and the
// current section.
class AdminPage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::function<QCoro::Task<>()> onSignOut;
        QString email;
    };

    static constexpr int kWideFrom = 900;
    static constexpr int kRailWidth = 248;
    static constexpr int kSections = 9;

    explicit AdminPage(Config config, QWidget *parent = nullptr);

    // Both procedures at once: the overview answer with "insights" added (an empty object when
    // the insights call failed or answered null); the overview's failure fails the load.
    static QCoro::Task<Json> load();
    // Rows per section that has a count: 1 companies, 2 users, 5 unfinished sign-ups, 6 contacts.
    [[nodiscard]] static std::map<int, int> counts(const Json &data);
    [[nodiscard]] static QString sectionLabel(int index);

    [[nodiscard]] int section() const { return _section; }
    void setSection(int index);
    void reload();
    [[nodiscard]] bool compact() const { return width() < kWideFrom; }
    [[nodiscard]] Loader<Json> *loader() const { return _loader; }

    // Runs one action that changes data: reloads and toasts `success`, or toasts the error;
    // `onFailure`, when given, may add an action to that error toast.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action, QString success,
                      std::function<std::optional<VToastHost::Action>()> onFailure = {});
    // Asks for the e-mail and sends it in batches to the usable addresses among `given`. After a
    // failure part-way the error toast offers to send on to the addresses not reached yet.
    QCoro::Task<> email(QStringList given, QString audience, QString body, AdminActions::Prefill prefill = {});
    QCoro::Task<> push(QStringList companies, QString audience);
    // Whether a send to that audience runs (its buttons are off meanwhile).
    [[nodiscard]] bool busy(const QString &audience) const { return _busy.value(audience) > 0; }
    // The search query, status filter and picked companies, kept across reloads.
    [[nodiscard]] AdminConsoleState &consoleState() { return _console; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct MailRun;

    [[nodiscard]] QWidget *build(QWidget *context, const Json &data);
    void rebuild();
    QCoro::Task<> sendMail(std::shared_ptr<MailRun> mail);
    void setBusy(const QString &audience, bool on);
    [[nodiscard]] AdminActions sectionActions();

    Config _config;
    int _reloads = 0;
    int _section = 0;
    bool _builtCompact = false;
    int _shownSection = -1; // the section of the last build (none yet), whose rail fill fades out
    QHash<QString, int> _busy; // sends running per audience
    AdminConsoleState _console;
    Loader<Json> *_loader = nullptr;
};

} // namespace tesmaro
