#pragma once

#include "engine/json.h"
#include "shared/v_icon.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace tesmaro {

class AdminPage;
class VLabel;

// The detail of one company over the console: a header with the name, status and owner, the
// actions (e-mail to the owner, push to the team, suspend or reactivate) and five tabs: the
// summary from the company's row, and its members, logins, AI readings and activity from one
// call of `admin_company_detail`, made as the dialog opens. The dialog closes before any of
// its actions runs; an answer that comes after it closed is dropped.
class AdminCompanyDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 940; // the window width from which the dialog is 900 wide
    static constexpr int kWidth = 900;
    static constexpr double kHeightShare = 0.86;
    static constexpr double kRadius = 14;

    // What the dialog was closed with.
    struct Action {
        enum class Kind { emailOwner, pushTeam, status, emailMember };
        Kind kind = Kind::emailOwner;
        QString email = {}; // of the member written to
    };

    explicit AdminCompanyDialog(Json row, QWidget *parent = nullptr);

    // The detail call's outcome, shown in place.
    void setAnswer(const Json &answer);
    void setFailure(const QString &text);

    [[nodiscard]] int tab() const { return _tab; }
    void setTab(int index);
    [[nodiscard]] bool loaded() const { return _loaded; }

    // Where the dialog goes in a window area: 900 wide from a 940 px window, else as wide as the
    // window; 86 % of its height; centred.
    [[nodiscard]] static QRect placeIn(const QRect &area);

    // Opens the detail of a company over the console and then does what it was closed with.
    static QCoro::Task<> open(QPointer<AdminPage> page, Json row);
    // Changes the company's status through the console's action wrapper; a suspension, which
    // locks every user of the company out, is asked about first.
    static QCoro::Task<> setStatus(QPointer<AdminPage> page, Json row, QString status);

    [[nodiscard]] static QString actionName(const QString &code);
    [[nodiscard]] static QString entityName(const QString &code);
    [[nodiscard]] static VIcon entityIcon(const QString &code);
    // The AI tiles' values: the number of readings, "$" and their cost, and the average in cents.
    [[nodiscard]] static QStringList aiFigures(const std::vector<Json> &rows);
    // A member line's title and subtitle.
    [[nodiscard]] static QString memberTitle(const Json &member);
    [[nodiscard]] static QString memberSubtitle(const Json &member);
    // The summary's label-value lines, "label\tvalue", in order.
    [[nodiscard]] static QStringList summaryLines(const Json &row, const QDateTime &now);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QWidget *header();
    void choose(Action action);

    Json _row;
    int _tab = 0;
    bool _loaded = false;
    QWidget *_header = nullptr;
    std::vector<QWidget *> _tabButtons;
    QStackedWidget *_body = nullptr;  // the tab views, or the failure
    QStackedWidget *_views = nullptr; // one per tab
    VLabel *_failure = nullptr;
};

} // namespace tesmaro
