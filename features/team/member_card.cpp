/*
 * Builds one team member's card and keeps it current without replacing its widgets. The
 * constructor creates everything once, and whether the card is editable decides which controls
 * exist; those left out stay null, so the later setters test for them. Taps go from the chip,
 * switch and remove button through the card's stored actions, with the member it holds at that
 * moment. The card changes no membership itself: new values arrive through setMember(), while
 * setNarrow() and setBusy() adjust only the layout and the taps.
 */
#include "features/team/member_card.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/team/role_hint.h"
#include "l10n/strings_scope.h"
#include "shared/v_abstract_button.h"
#include "shared/v_chip.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_toggle_switch.h"
#include "shared/v_wrap_layout.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tesmaro {
namespace {

// The initials on a square: the owner's in the primary colours, everyone else's muted.
class MemberAvatar : public QWidget {
public:
    MemberAvatar(QString initials, bool owner) : _initials(std::move(initials)), _owner(owner) {
        setObjectName(QStringLiteral("memberAvatar"));
        setAccessibleName(_initials);
        setFixedSize(MemberCard::kAvatar, MemberCard::kAvatar);
    }

    void set(const QString &initials, bool owner) {
        _initials = initials;
        _owner = owner;
        setAccessibleName(_initials);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), 10, _owner ? p.primary : p.sunken);
        VPaint::text(painter, QRectF(rect()), VText::headingS, _owner ? p.onPrimary : p.textSecondary, _initials, Qt::AlignCenter,
                     false);
    }

private:
    QString _initials;
    bool _owner;
};

// The role's name in a chip; a tap opens the role picker when the membership may change, and
// then a small mark after the name says so.
class RoleChip : public VAbstractButton {
public:
    static constexpr int kHeight = 28;
    static constexpr int kPaddingX = 10;
    static constexpr int kMark = 10;

    RoleChip(QString label, bool owner, bool editable, std::function<void()> onTap)
        : _label(std::move(label)), _owner(owner), _editable(editable) {
        setObjectName(QStringLiteral("roleChip"));
        setAccessibleName(_label);
        // Without a handler the chip is only a label; the mark and the hover colour are tied to
        // the same flag.
        if (editable) setOnClick(std::move(onTap));
        setIgnoresStrayDoubleClicks(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void set(const QString &label, bool owner) {
        // Nothing to do when the chip looks the same. Otherwise a new label also changes the width
        // in sizeHint(), so the layout has to hear of it besides the repaint.
        if (label == _label && owner == _owner) return;
        _label = label;
        _owner = owner;
        setAccessibleName(_label);
        updateGeometry();
        update();
    }

    [[nodiscard]] QSize sizeHint() const override {
        const double mark = _editable ? 6 + kMark : 0;
        // The text and the mark are rounded up together, so the label is not cut by a fraction of
        // a pixel. A label 41.3 wide gives 41.3 + 16 = 57.3, so 58, plus 20 of padding: 78.
        // Without the mark it is 42 + 20 = 62.
        return {static_cast<int>(std::ceil(VPaint::textWidth(VText::label, _label) + mark)) + 2 * kPaddingX, kHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        QColor fill = _owner ? p.accentSoft : p.surface;
        if (_editable && state().hovered) fill = VPaint::mix(fill, p.sunken, 0.6);
        const QColor ink = _owner ? p.accentInk : p.text;
        // The half-pixel inset puts the centre of the one-pixel line in the middle of the edge
        // pixels; on the bare rectangle the line would be smeared over two rows and half cut off.
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, fill, _editable ? p.lineStrong : p.line, 1);
        const double markRoom = _editable ? 6 + kMark : 0;
        // This has to leave out the same room that sizeHint() added: at a width of 78 the text
        // gets 78 - 20 - 16 = 42. A change to the gap of 6 belongs in both places.
        VPaint::text(painter, QRectF(kPaddingX, 0, width() - 2 * kPaddingX - markRoom, height()), VText::label, ink, _label);
        if (_editable) {
            // The mark is a small "v" against the right padding. In a chip 78 wide and 28 high, x
            // is 58 and y is 14, so it runs from (59, 12) down to (63, 16.5) and up to (67, 12).
            const double x = width() - kPaddingX - kMark;
            const double y = height() / 2.0;
            QPainterPath mark;
            mark.moveTo(x + 1, y - 2);
            mark.lineTo(x + kMark / 2.0, y + 2.5);
            mark.lineTo(x + kMark - 1, y - 2);
            painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(mark);
        }
        if (focusVisible()) VPaint::box(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 6, Qt::transparent, p.accent, 1.5);
    }

    // paintEvent() reads the hover and focus state, so a change of state needs a repaint.
    void onStateChanged(State) override { update(); }

private:
    QString _label;
    bool _owner;
    bool _editable;
};

// A square button with the remove-person mark in the danger colour.
class RemoveButton : public VAbstractButton {
public:
    static constexpr int kSize = 32;

    RemoveButton(QString tooltip, std::function<void()> onTap)
        : _icon(QStringLiteral(R"(<circle cx="9" cy="8" r="4"/><path d="M2 21v-1a6 6 0 0 1 6-6h2a6 6 0 0 1 6 6v1"/><path d="M16 11h6"/>)")) {
        setObjectName(QStringLiteral("removeMember"));
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setOnClick(std::move(onTap));
        setIgnoresStrayDoubleClicks(true);
        setFixedSize(kSize, kSize);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // Set before anything is drawn, so that it fades the icon and whatever lies behind it
        // alike.
        if (!state().enabled) painter.setOpacity(0.5);
        if (state().hovered) VPaint::box(painter, QRectF(rect()), 6, p.dangerSoft);
        if (focusVisible()) VPaint::box(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 6, Qt::transparent, p.accent, 1.5);
        _icon.paint(painter, QRectF(rect()), 18, p.danger);
    }

    void onStateChanged(State) override { update(); }

private:
    VIcon _icon;
};

// Takes the first label whose key matches. A role missing from the labels shows its raw key, so
// the chip is not left empty.
QString cardRoleName(const QString &role, const KeyLabels &labels) {
    for (const auto &[key, label] : labels) {
        if (key == role) return label;
    }
    return role;
}

// Used by the constructor and setMember() alike, so a refreshed card words the access as a new one
// does.
QString cardAccessText(const S &s, bool active) {
    return active ? s.t(QStringLiteral("Ka qasje"), QStringLiteral("Has access"), QStringLiteral("Ima pristup"))
                  : s.t(QStringLiteral("Pa qasje"), QStringLiteral("No access"), QStringLiteral("Bez pristupa"));
}

} // namespace

MemberCard::MemberCard(const S &s, TeamMember member, const KeyLabels &labels, bool editable, Actions actions, QWidget *parent)
    : QWidget(parent), _member(std::move(member)), _editable(editable) {
    setObjectName(QStringLiteral("memberCard"));
    setAccessibleName(_member.displayName);
    // A plain QBoxLayout and not a QHBoxLayout, as setNarrow() turns its direction later.
    _row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    _row->setSpacing(12);

    _identity = new QWidget;
    _identity->setObjectName(QStringLiteral("memberIdentity"));
    auto *identityRow = new QHBoxLayout(_identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(12);
    _avatar = new MemberAvatar(_member.initials, _member.owner());
    identityRow->addWidget(_avatar, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    _name = new VLabel(_member.displayName, VText::headingS, _member.active ? &VColors::text : &VColors::textMuted);
    _name->setObjectName(QStringLiteral("memberName"));
    _name->setMaxLines(1);
    _name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    nameRow->addWidget(_name, 0);
    // Decided once: setMember() neither adds nor removes this chip, which holds as long as a card
    // keeps showing the same person.
    if (_member.self) {
        auto *you = new VChip(s.t(QStringLiteral("Ju"), QStringLiteral("You"), QStringLiteral("Vi")), &VColors::textSecondary,
                              &VColors::sunken);
        you->setObjectName(QStringLiteral("youChip"));
        nameRow->addWidget(you, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the "You" chip stands right after the name and not at the far
    // edge.
    nameRow->addStretch(1);
    text->addLayout(nameRow);
    _email = new VLabel(_member.email, VText::bodyS, &VColors::textMuted);
    _email->setObjectName(QStringLiteral("memberEmail"));
    _email->setMaxLines(1);
    text->addWidget(_email);
    _hint = new VLabel(roleHint(s, _member.role), VText::bodyS, &VColors::textSecondary);
    _hint->setObjectName(QStringLiteral("memberHint"));
    text->addWidget(_hint);
    identityRow->addLayout(text, 1);

    _controls = new QWidget;
    _controls->setObjectName(QStringLiteral("memberControls"));
    auto *flow = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, _controls);
    flow->setContentsMargins(0, 0, 0, 0);
    // Kept for setMember(), which has to name a role that may have changed since.
    _labels = labels;
    _actions = std::move(actions);
    // The actions get the member as shown now, which a reload may have refreshed.
    auto *chip = new RoleChip(cardRoleName(_member.role, labels), _member.owner(), editable, [this] {
        if (_actions.onPickRole) _actions.onPickRole(_member);
    });
    _chip = chip;
    flow->addWidget(chip);
    if (editable) {
        _access = new VLabel(cardAccessText(s, _member.active), VText::label, _member.active ? &VColors::success : &VColors::textMuted);
        _access->setObjectName(QStringLiteral("accessText"));
        flow->addWidget(_access);
        // The wanted value is passed on its own, because _member.active still holds the old one:
        // turning off an active member calls onAccess with active true and `on` false. _member
        // changes only when setMember() brings the new state.
        _switch = new VToggleSwitch(_member.active, [this](bool on) {
            if (_actions.onAccess) _actions.onAccess(_member, on);
        });
        _switch->setObjectName(QStringLiteral("accessSwitch"));
        _switch->setOnColors(&VColors::primary, &VColors::onPrimary);
        flow->addWidget(_switch);
        _remove = new RemoveButton(s.t(QStringLiteral("Hiq nga ekipi"), QStringLiteral("Remove from the team"), QStringLiteral("Ukloni iz tima")),
                                   [this] {
                                       if (_actions.onRemove) _actions.onRemove(_member);
                                   });
        flow->addWidget(_remove);
    } else {
        // Made even for an active member and then hidden, so that setMember() only has to switch
        // its visibility when access is lost or given back.
        _noAccess = new VChip(cardAccessText(s, false), &VColors::textSecondary, &VColors::sunken);
        _noAccess->setObjectName(QStringLiteral("noAccessChip"));
        _noAccess->setVisible(!_member.active);
        flow->addWidget(_noAccess);
    }
    _row->addWidget(_identity, 1);
    _row->addWidget(_controls, 0, Qt::AlignRight | Qt::AlignVCenter);
    _controls->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

// Stores the member first, since all the lines below read from _member, and the tap handlers do
// too. The busy state is left as it is: whoever called setBusy(true) has to end it, even after a
// reload.
void MemberCard::setMember(TeamMember member) {
    const S s = StringsX::s(this);
    _member = std::move(member);
    setAccessibleName(_member.displayName);
    // The header knows the avatar only as a QWidget and the chip as a VAbstractButton, as their
    // classes are local to this file. The unchecked casts hold because the constructor puts
    // exactly these types there; another widget in either place needs a change here as well.
    static_cast<MemberAvatar *>(_avatar)->set(_member.initials, _member.owner());
    _name->setText(_member.displayName);
    _name->setColor(_member.active ? &VColors::text : &VColors::textMuted);
    _email->setText(_member.email);
    _hint->setText(roleHint(s, _member.role));
    static_cast<RoleChip *>(_chip)->set(cardRoleName(_member.role, _labels), _member.owner());
    if (_access != nullptr) {
        _access->setText(cardAccessText(s, _member.active));
        _access->setColor(_member.active ? &VColors::success : &VColors::textMuted);
    }
    if (_switch != nullptr) _switch->setOn(_member.active);
    if (_noAccess != nullptr) _noAccess->setVisible(!_member.active);
    // The chip's width follows its label and the "No access" chip comes and goes, so the sizes the
    // layout worked out earlier may no longer fit.
    _controls->layout()->invalidate();
}

void MemberCard::setNarrow(bool narrow) {
    // May be called on each resize: the layout is touched only when the width crosses from one
    // form to the other.
    if (narrow == _narrow) return;
    _narrow = narrow;
    _row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The stretch works along the layout's direction. Side by side it gives the identity the spare
    // width; stacked, it would give it spare height and push the controls away from the text.
    _row->setStretchFactor(_identity, narrow ? 0 : 1);
    _row->setAlignment(_controls, narrow ? Qt::AlignLeft : Qt::AlignRight | Qt::AlignVCenter);
    // Maximum caps the controls at their size hint, which leaves the rest of the row to the
    // identity. Stacked, there is nothing beside them to leave room for.
    _controls->setSizePolicy(narrow ? QSizePolicy::Preferred : QSizePolicy::Maximum, QSizePolicy::Preferred);
    updateGeometry();
}

void MemberCard::setBusy(bool busy) {
    if (busy == _busy) return;
    _busy = busy;
    // Taps wait; the widgets stay where they are.
    if (_editable) _chip->setClickable(!busy);
    if (_switch != nullptr) _switch->setClickable(!busy);
    if (_remove != nullptr) _remove->setClickable(!busy);
}

void MemberCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
