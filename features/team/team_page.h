#pragma once

#include "app/company.h"
#include "data/repo.h"
#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

class LoaderBase;
class MemberCard;
class Overline;
class VButton;
class VScrollArea;
struct TeamMember;

// The team module: the company's members with their roles and access, the invitations still
// waiting and the table of what each role sees. Only an owner or an admin changes anything, and
// never the owner's membership or their own; the backend holds to the same rule. The list
// loads again in place after every change that went through (the reload counter).
class TeamPage : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;
    // Members (oldest first) and the invitations still waiting (newest first).
    using Data = std::pair<std::vector<Json>, std::vector<Json>>;

    static constexpr int kNarrowWidth = 760;
    static constexpr int kWidePadding = 24;
    static constexpr int kNarrowPadding = 16;

    TeamPage(Repo repo, Company company, QWidget *parent = nullptr);

    [[nodiscard]] const Repo &repo() const { return _repo; }
    [[nodiscard]] const Company &company() const { return _company; }
    // Owner and admin manage the team.
    [[nodiscard]] bool manage() const;
    [[nodiscard]] int reloadCounter() const { return _reloads; }
    // Whether a reload's rows are still on their way.
    [[nodiscard]] bool refreshing() const { return _refreshing > 0; }
    [[nodiscard]] bool narrow() const;

    // The members and, for a manager, the waiting invitations, each read to the end.
    [[nodiscard]] static QCoro::Task<Data> load(Repo repo, bool manage);

    // Runs a change: on success the counter grows (the list loads again) and the toast says
    // `done` or "Saved"; a failure, a change that reached no row included, shows the error
    // toast. Nothing happens after the page is gone. Answers whether the change went through.
    QCoro::Task<bool> run(Action action, std::optional<QString> done = std::nullopt);

    // The actions of the page's controls.
    QCoro::Task<> pickRole(TeamMember member);
    QCoro::Task<> setAccess(TeamMember member, bool active);
    QCoro::Task<> remove(TeamMember member);
    QCoro::Task<> invite();
    QCoro::Task<> resend(QString invitationId);
    QCoro::Task<> cancelInvitation(QString invitationId);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void rebuildHeader();
    [[nodiscard]] QWidget *view(const Data &data);
    // Shows the rows in the list on screen: cards and invitation rows of the same people and
    // invitations stay the same widgets, so nothing under the pointer is made anew.
    void apply(const Data &data);
    void reload();
    QCoro::Task<> refreshInPlace();
    void layoutForWidth();
    // Marks the member's card busy while a change of it runs.
    void setCardBusy(const QString &userId, bool busy);

    Repo _repo;
    Company _company;
    int _reloads = 0;
    bool _built = false;
    bool _inviting = false;
    QPointer<QWidget> _header;
    QPointer<VButton> _inviteButton;
    QPointer<VScrollArea> _scroll;
    QPointer<QWidget> _content;
    QPointer<LoaderBase> _loader;
    QPointer<QWidget> _list;
    QPointer<Overline> _membersTitle;
    QPointer<QWidget> _cardsBox;
    QPointer<QWidget> _pendingBlock;
    QPointer<Overline> _pendingTitle;
    QPointer<QWidget> _invitationsBox;
    std::vector<QPointer<MemberCard>> _cards;
    std::map<QString, QPointer<QWidget>> _invitationRows;
    quint64 _refreshes = 0;
    int _refreshing = 0;
};

} // namespace tesmaro
