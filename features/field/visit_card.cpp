/*
 * Draws one visit as a row of the list and, when a status callback is given, offers a button for
 * the visit's next step. The constructor builds the lasting widgets once and empty; showRow fills
 * them from the stored row and then lets showAction keep, replace or remove the button. setRow
 * takes the same path, so a changed visit needs no new card. A press only hands the row and the
 * next status to the callback: the card shows the new status once setRow brings it.
 */
#include "features/field/visit_card.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/field/visit_agenda.h"
#include "l10n/s.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// Missing, null and non-string values all read as empty text, so showRow has only blanks to test
// for.
QString cardText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

VIcon checkIcon() {
    return VIcon(QStringLiteral(R"(<path d="M20 6 9 17l-5-5"/>)"));
}

// The bar between the times and the text. It looks its colours up at each paint, so a repaint is
// enough to follow a change of theme.
class Stripe final : public QWidget {
public:
    explicit Stripe(QWidget *parent = nullptr) : QWidget(parent) { setFixedWidth(3); }
    void setAccent(bool accent) {
        if (accent == _accent) return;
        _accent = accent;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors v = VThemeX::v();
        painter.fillRect(rect(), _accent ? v.accent : v.lineStrong);
    }

private:
    bool _accent = false;
};

} // namespace

QString VisitCard::kindLabel(const S &s, const QString &kind) {
    if (kind == QLatin1String("measurement")) return s.t(QStringLiteral("Matje"), QStringLiteral("Measurement"), QStringLiteral("Merenje"));
    if (kind == QLatin1String("installation")) return s.t(QStringLiteral("Montim"), QStringLiteral("Installation"), QStringLiteral("Montaža"));
    if (kind == QLatin1String("service")) return s.t(QStringLiteral("Servis"), QStringLiteral("Service"), QStringLiteral("Servis"));
    return {};
}

// A status not tested here, an empty one included, reads as Planned. statusColors falls back for
// the same values, so a status added to one belongs in the other too.
QString VisitCard::statusLabel(const S &s, const QString &status) {
    if (status == QLatin1String("on_the_way")) return s.t(QStringLiteral("Rrugës"), QStringLiteral("On the way"), QStringLiteral("Na putu"));
    if (status == QLatin1String("in_progress")) return s.t(QStringLiteral("Në punë"), QStringLiteral("In progress"), QStringLiteral("U toku"));
    if (status == QLatin1String("done")) return s.t(QStringLiteral("Kryer"), QStringLiteral("Done"), QStringLiteral("Završeno"));
    if (status == QLatin1String("cancelled")) return s.t(QStringLiteral("Anuluar"), QStringLiteral("Cancelled"), QStringLiteral("Otkazano"));
    return s.t(QStringLiteral("Planifikuar"), QStringLiteral("Planned"), QStringLiteral("Planirano"));
}

// The text colour comes first and the background second, the order in which showRow hands them to
// the chip.
std::pair<VColorRef, VColorRef> VisitCard::statusColors(const QString &status) {
    if (status == QLatin1String("on_the_way")) return {&VColors::info, &VColors::infoSoft};
    if (status == QLatin1String("in_progress")) return {&VColors::accentInk, &VColors::accentSoft};
    if (status == QLatin1String("done")) return {&VColors::success, &VColors::successSoft};
    if (status == QLatin1String("cancelled")) return {&VColors::danger, &VColors::dangerSoft};
    return {&VColors::textSecondary, &VColors::sunken};
}

// An empty onStatus makes a card without a button; names maps user ids to the names shown for the
// assignees.
VisitCard::VisitCard(const S &s, Json row, const QHash<QString, QString> &names, OnStatus onStatus, QWidget *parent)
    : VAbstractButton(parent), _row(std::move(row)), _names(names), _onStatus(std::move(onStatus)) {
    setObjectName(QStringLiteral("visitCard"));
    // Made once; what they show follows the row (showRow).
    _line = new QHBoxLayout(this);
    _line->setContentsMargins(14, 12, 14, 12);
    _line->setSpacing(12);
    auto *times = new QVBoxLayout;
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(0);
    _startLabel = new VLabel(QString(), VText::weight(VText::num, 500), &VColors::text);
    _startLabel->setObjectName(QStringLiteral("visitStart"));
    _startLabel->setMaxLines(1);
    times->addWidget(_startLabel);
    _endLabel = new VLabel(QString(), VText::numS, &VColors::textMuted);
    _endLabel->setObjectName(QStringLiteral("visitEnd"));
    _endLabel->setMaxLines(1);
    times->addWidget(_endLabel);
    times->addStretch(1);
    auto *timeBox = new QWidget;
    timeBox->setLayout(times);
    // The fixed width keeps stripes and titles in line from card to card, with or without an end
    // time.
    timeBox->setFixedWidth(52);
    _line->addWidget(timeBox);
    // showRow casts _stripe back to Stripe, so it must hold nothing else.
    _stripe = new Stripe(this);
    _line->addWidget(_stripe);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    _titleLabel = new VLabel(QString(), VText::weight(VText::body, 600), &VColors::text);
    _titleLabel->setObjectName(QStringLiteral("visitTitle"));
    _titleLabel->setMaxLines(1);
    titleRow->addWidget(_titleLabel, 0);
    _chip = new VChip(QString(), &VColors::textSecondary, &VColors::sunken);
    titleRow->addWidget(_chip, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    middle->addLayout(titleRow);
    _detailsLabel = new VLabel(QString(), VText::bodyS, &VColors::textSecondary);
    _detailsLabel->setObjectName(QStringLiteral("visitDetails"));
    _detailsLabel->setMaxLines(1);
    middle->addWidget(_detailsLabel);
    _notesLabel = new VLabel(QString(), VText::bodyS, &VColors::textMuted);
    _notesLabel->setObjectName(QStringLiteral("visitNotes"));
    _notesLabel->setMaxLines(2);
    middle->addWidget(_notesLabel);
    middle->addStretch(1);
    // The stretch gives this column the spare width, which leaves the button that showAction
    // appends at the far end of the line.
    _line->addLayout(middle, 1);
    // Has to come last, since it writes into the labels, stripe and chip made above.
    showRow(s);
}

// Only the row changes; the names and the callback stay those given to the constructor.
void VisitCard::setRow(const S &s, Json row) {
    _row = std::move(row);
    showRow(s);
}

void VisitCard::showRow(const S &s) {
    const QString kind = cardText(_row, "kind");
    const QString status = cardText(_row, "status");
    _installation = kind == QLatin1String("installation");
    static_cast<Stripe *>(_stripe)->setAccent(_installation);

    QString customer;
    QString phone;
    const auto embedded = _row.find("customers");
    // The customer comes as an object nested in the row. Without one, name and phone stay empty
    // and the title reads, for example, "Measurement · –".
    if (embedded != _row.end() && embedded->is_object()) {
        customer = cardText(*embedded, "name");
        phone = cardText(*embedded, "phone");
    }
    _title = kindLabel(s, kind) + QStringLiteral(" · ") + (customer.trimmed().isEmpty() ? QStringLiteral("–") : customer);
    QStringList who;
    const auto assignees = _row.find("assignees");
    if (assignees != _row.end() && assignees->is_array()) {
        for (const Json &id : *assignees) {
            if (!id.is_string()) continue;
            // An id without a known name gives an empty string and is left out, rather than shown
            // as a raw id.
            const QString name = _names.value(QString::fromStdString(id.get<std::string>()));
            if (!name.trimmed().isEmpty()) who << name;
        }
    }
    QStringList parts;
    const QString address = cardText(_row, "address");
    if (!address.trimmed().isEmpty()) parts << address;
    if (!phone.trimmed().isEmpty()) parts << phone;
    if (!who.isEmpty()) parts << who.join(QStringLiteral(", "));
    // Blank parts were never added, so no separator stands alone: without an address, the line
    // starts with the phone.
    _details = parts.join(QStringLiteral(" · "));

    const std::optional<QDateTime> start = VisitAgenda::localAt(_row, "starts_at");
    const std::optional<QDateTime> end = VisitAgenda::localAt(_row, "ends_at");
    _time = start ? start->toString(QStringLiteral("HH:mm")) : QStringLiteral("–");
    _startLabel->setText(_time);
    _endLabel->setText(end ? end->toString(QStringLiteral("HH:mm")) : QString());
    _endLabel->setVisible(end.has_value());
    _titleLabel->setText(_title);

    const auto [chipText, chipBack] = statusColors(status);
    _chip->set(statusLabel(s, status), chipText, chipBack);
    _detailsLabel->setText(_details);
    _detailsLabel->setVisible(!_details.isEmpty());
    const QString notes = cardText(_row, "notes");
    _notesLabel->setText(notes);
    // Notes of spaces alone hide the label, so that they take up no empty line.
    _notesLabel->setVisible(!notes.trimmed().isEmpty());
    showAction(s, status);
}

// Planned leads to in_progress; in_progress and on_the_way lead to done. Any other status, or a
// card without a callback, leads nowhere and gets no button.
void VisitCard::showAction(const S &s, const QString &status) {
    QString next;
    if (_onStatus) {
        if (status == QLatin1String("planned")) next = QStringLiteral("in_progress");
        else if (status == QLatin1String("in_progress") || status == QLatin1String("on_the_way")) next = QStringLiteral("done");
    }
    // The same next step keeps its button, as when on_the_way becomes in_progress and both lead to
    // done. The kept button still sends the new row, because press reads _row when it happens.
    if (_action != nullptr && next == _actionStatus) return;
    if (_action != nullptr) {
        // Another button, or none: the old one goes once the event that changed the row is over.
        _action->hide();
        _action->deleteLater();
        _action = nullptr;
    }
    _actionStatus = next;
    if (next.isEmpty()) return;
    // The guarded pointer turns a press after the card is gone into nothing. The next status is
    // copied, so each button sends the one it was made for.
    QPointer<VisitCard> self(this);
    const auto press = [self, next] {
        if (self && self->_onStatus) self->_onStatus(self->_row, next);
    };
    if (next == QLatin1String("in_progress")) {
        _action = new VButton({.label = s.t(QStringLiteral("Nis"), QStringLiteral("Start"), QStringLiteral("Počni")),
                               .onPressed = press,
                               .kind = VButtonKind::secondary,
                               .height = 32});
    } else {
        _action = new VButton({.label = s.t(QStringLiteral("Përfundo"), QStringLiteral("Finish"), QStringLiteral("Završi")),
                               .onPressed = press,
                               .kind = VButtonKind::primary,
                               .icon = checkIcon(),
                               .height = 32});
    }
    _action->setObjectName(QStringLiteral("visitAction"));
    // Finish takes Start's place under the pointer: the second press of a double press on Start
    // is no press of Finish.
    _action->setIgnoresStrayDoubleClicks(true);
    _line->addWidget(_action, 0, Qt::AlignVCenter);
}

QString VisitCard::chip() const {
    return _chip->label();
}

void VisitCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors v = VThemeX::v();
    const bool hover = state().hovered && state().enabled;
    painter.setPen(QPen(v.line, 1));
    painter.setBrush(hover ? v.sunken : v.panel);
    // Half a pixel inwards, the 1-pixel pen covers whole pixels and stays inside the widget: at a
    // width of 100 the edges run at 0.5 and 99.5, which fills the first and the last pixel.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace tesmaro
