#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tesmaro {

// Wraps the offline banner and the screen with the notice of a newer published build: a dark
// pill over the bottom of the screen with "Reload". It asks for a newer build at creation,
// every 180 s and whenever the application comes back to the foreground. On the desktop no
// newer build is ever found, so the pill never shows.
class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    // The platform's update hooks; the defaults are latestBuild and reloadApp.
    struct Hooks {
        std::function<QCoro::Task<std::optional<QString>>()> latestBuild;
        std::function<void()> reloadApp;
    };

    // The running build's stamp: its date and time as yyyyMMddHHmmss.
    static constexpr const char *kBuildStamp = "20261203184723";
    static constexpr int kPeriodMs = 180000;
    static constexpr int kPillBottom = 76; // from the pill's bottom to the view's bottom edge

    explicit UpdateBanner(QWidget *child, QWidget *parent = nullptr);
    UpdateBanner(QWidget *child, Hooks hooks, QWidget *parent = nullptr);
    ~UpdateBanner() override;

    [[nodiscard]] QWidget *child() const { return _child; }
    // Whether a newer build was found; once true it stays.
    [[nodiscard]] bool available() const { return _available; }
    // How many checks have asked for the latest build so far.
    [[nodiscard]] int checks() const { return _checks; }
    // The pill, once a newer build was found.
    [[nodiscard]] QWidget *pill() const { return _pill; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onTimer();
    void check();
    static QCoro::Task<> runCheck(QPointer<UpdateBanner> self, Hooks hooks);
    void showPill();
    void rebuildPill();
    void layoutContent();

    QPointer<QWidget> _child;
    Hooks _hooks;
    QTimer _timer;
    qint64 _nextCheckMs = 0;
    Qt::ApplicationState _appState;
    bool _available = false;
    int _checks = 0;
    QWidget *_pill = nullptr;
};

} // namespace tesmaro
