#pragma once

#include "engine/json.h"
#include "shared/v_toast_host.h"
#include "features/admin/admin_actions.h"
#include "features/admin/admin_console_state.h"
#include "l10n/s.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace tesmaro {

template <typename T>
class Loader;
class SocialDesk;
class StringsScope;
class VButton;
class VIconButton;
class VLabel;
class VScrollArea;

// The operator console: the data of every company, loaded by the two console procedures
// together, a dark rail of sections from 900 px (a strip of chips below), a top bar and the
// current section. The frame is made once, with the first data; a change of section, a resize
// and a reload refresh it in place, and only the section's content is made anew when another
// section is shown. The console speaks Albanian throughout, its forms and relative times too.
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
    ~AdminPage() override;

    // Both procedures at once: the overview answer with "insights" added (an empty object when
    // the insights call failed or answered null); the overview's failure fails the load.
    static QCoro::Task<Json> load();
    // What the console says when its data cannot be loaded, in the language of `s`: that the
    // service cannot be reached (with what to check) for a failure of the network, else that the
    // console could not be loaded.
    [[nodiscard]] static QString loadFailure(const S &s, const std::exception &error);
    // Rows per section that has a count: 1 companies, 2 users, 5 unfinished sign-ups, 6 contacts.
    [[nodiscard]] static std::map<int, int> counts(const Json &data);
    [[nodiscard]] static QString sectionLabel(int index);

    [[nodiscard]] int section() const { return _section; }
    void setSection(int index);
    // Loads both procedures again; the console stays on screen and takes the new data in place.
    void reload();
    // A reload is running.
    [[nodiscard]] bool reloading() const { return _reloading; }
    // Reloads started so far.
    [[nodiscard]] quint64 reloads() const { return _reloads; }
    // The data the console shows, once loaded.
    [[nodiscard]] const std::optional<Json> &data() const { return _data; }
    [[nodiscard]] bool compact() const { return width() < kWideFrom; }
    // The first load: its spinner, its failure with a retry, then the console.
    [[nodiscard]] Loader<Json> *loader() const { return _loader; }
    // The content of the section on screen.
    [[nodiscard]] QWidget *sectionContent() const { return _sectionContent; }
    // The social calendar's data and actions, kept for the console's life.
    [[nodiscard]] std::shared_ptr<SocialDesk> socialDesk();

    // Runs one action that changes data: reloads and toasts `success`, or toasts the error;
    // `onFailure`, when given, may add an action to that error toast.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action, QString success,
                      std::function<std::optional<VToastHost::Action>()> onFailure = {});
    // Asks for the e-mail and sends it in batches to the usable addresses among `given`. After a
    // failure part-way the error toast offers to send on to the addresses not reached yet. (The
    // default is value-initialised: braces make an aggregate in the caller's co_await, whose
    // members GCC 12 destroys twice.)
    QCoro::Task<> email(QStringList given, QString audience, QString body,
                        AdminActions::Prefill prefill = AdminActions::Prefill());
    QCoro::Task<> push(QStringList companies, QString audience);
    // Whether a send to that audience runs (its buttons are off meanwhile).
    [[nodiscard]] bool busy(const QString &audience) const { return _busy.value(audience) > 0; }
    // The search query, status filter and picked companies, kept across reloads.
    [[nodiscard]] AdminConsoleState &consoleState() { return _console; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct MailRun;
    class SectionButton;

    [[nodiscard]] QWidget *makeFrame(const Json &data);
    // A widget inside the console, whose language forms, dialogs and toasts take.
    [[nodiscard]] QWidget *inside();
    [[nodiscard]] QCoro::Task<Json> loadShown();
    QCoro::Task<> reloadData(quint64 generation);
    void takeData(Json data);
    void showSection();
    [[nodiscard]] QWidget *makeSection(QWidget *parent);
    void refreshBar();
    void refreshCounts();
    void applyLayout();
    QCoro::Task<> sendMail(std::shared_ptr<MailRun> mail);
    void setBusy(const QString &audience, bool on);
    [[nodiscard]] AdminActions sectionActions();

    Config _config;
    int _section = 0;
    quint64 _reloads = 0;
    bool _reloading = false;
    std::optional<bool> _laidCompact; // the layout on screen, once the frame is made
    std::optional<Json> _data;        // what the frame shows
    QHash<QString, int> _busy;        // sends running per audience
    AdminConsoleState _console;
    std::shared_ptr<SocialDesk> _social;
    Loader<Json> *_loader = nullptr;

    // The frame, made once.
    QPointer<StringsScope> _frame;
    QBoxLayout *_frameRow = nullptr;
    QWidget *_rail = nullptr;
    std::array<SectionButton *, kSections> _railItems{};
    QWidget *_topBar = nullptr;
    QBoxLayout *_topRow = nullptr;
    VLabel *_title = nullptr;
    VLabel *_updated = nullptr;
    VButton *_refresh = nullptr;
    VIconButton *_topSignOut = nullptr;
    VScrollArea *_chips = nullptr;
    std::array<SectionButton *, kSections> _chipItems{};
    VScrollArea *_scroll = nullptr;
    QVBoxLayout *_contentColumn = nullptr;
    QPointer<QWidget> _sectionContent;
    int _sectionShown = -1;
};

} // namespace tesmaro
