#pragma once

#include "features/catalog/kind_labels.h"
#include "features/team/team_member.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace tesmaro {

class VAbstractButton;
class VLabel;
class VToggleSwitch;

// One member of the team: the initials, name, e-mail and what the role sees, then the role
// chip and, where the viewer may change this membership, the access switch and the remove
// button. Wide, the controls stand at the right of the identity; narrow, under it. The card
// is refreshed in place: a narrower window or a change in progress never makes it anew.
class MemberCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const TeamMember &)> onPickRole;
        std::function<void(const TeamMember &, bool)> onAccess; // the value asked for
        std::function<void(const TeamMember &)> onRemove;
    };

    static constexpr int kPadding = 16;
    static constexpr int kAvatar = 40;
    static constexpr double kRadius = 10;

    MemberCard(const S &s, TeamMember member, const KeyLabels &labels, bool editable, Actions actions,
               QWidget *parent = nullptr);

    [[nodiscard]] const TeamMember &member() const { return _member; }
    [[nodiscard]] bool editable() const { return _editable; }
    // Shows the member as loaded again, in the same widgets; the member is the same person and
    // the card stays as editable as it was (a change of that makes a new card).
    void setMember(TeamMember member);

    [[nodiscard]] bool narrow() const { return _narrow; }
    void setNarrow(bool narrow);
    // While a change of this membership runs, its controls take no taps.
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return _busy; }

    [[nodiscard]] QWidget *identity() const { return _identity; }
    [[nodiscard]] QWidget *controls() const { return _controls; }
    [[nodiscard]] VAbstractButton *roleChip() const { return _chip; }
    [[nodiscard]] VToggleSwitch *accessSwitch() const { return _switch; }
    [[nodiscard]] VAbstractButton *removeButton() const { return _remove; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TeamMember _member;
    bool _editable;
    bool _narrow = false;
    bool _busy = false;
    QBoxLayout *_row;
    QWidget *_identity;
    QWidget *_controls;
    QWidget *_avatar;
    VLabel *_name;
    VLabel *_email;
    VLabel *_hint;
    VLabel *_access = nullptr;
    QWidget *_noAccess = nullptr;
    KeyLabels _labels;
    Actions _actions;
    VAbstractButton *_chip;
    VToggleSwitch *_switch = nullptr;
    VAbstractButton *_remove = nullptr;
};

} // namespace tesmaro
