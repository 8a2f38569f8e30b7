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
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

QString cardText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

VIcon checkIcon() {
    return VIcon(QStringLiteral(R"(<path d="M20 6 9 17l-5-5"/>)"));
}

class Stripe final : public QWidget {
public:
    Stripe(bool accent, QWidget *parent = nullptr) : QWidget(parent), _accent(accent) { setFixedWidth(3); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors v = VThemeX::v();
        painter.fillRect(rect(), _accent ? v.accent : v.lineStrong);
    }

private:
    bool _accent;
};

} // namespace

QString VisitCard::kindLabel(const S &s, const QString &kind) {
    if (kind == QLatin1String("measurement")) return s.t(QStringLiteral("Matje"), QStringLiteral("Measurement"), QStringLiteral("Merenje"));
    if (kind == QLatin1String("installation")) return s.t(QStringLiteral("Montim"), QStringLiteral("Installation"), QStringLiteral("Montaža"));
    if (kind == QLatin1String("service")) return s.t(QStringLiteral("Servis"), QStringLiteral("Service"), QStringLiteral("Servis"));
    return {};
}

QString VisitCard::statusLabel(const S &s, const QString &status) {
    if (status == QLatin1String("on_the_way")) return s.t(QStringLiteral("Rrugës"), QStringLiteral("On the way"), QStringLiteral("Na putu"));
    if (status == QLatin1String("in_progress")) return s.t(QStringLiteral("Në punë"), QStringLiteral("In progress"), QStringLiteral("U toku"));
    if (status == QLatin1String("done")) return s.t(QStringLiteral("Kryer"), QStringLiteral("Done"), QStringLiteral("Završeno"));
    if (status == QLatin1String("cancelled")) return s.t(QStringLiteral("Anuluar"), QStringLiteral("Cancelled"), QStringLiteral("Otkazano"));
    return s.t(QStringLiteral("Planifikuar"), QStringLiteral("Planned"), QStringLiteral("Planirano"));
}

VisitCard::VisitCard(const S &s, Json row, const QHash<QString, QString> &names, std::function<void(QString)> onStatus,
                     QWidget *parent)
    : VAbstractButton(parent), _row(std::move(row)) {
    setObjectName(QStringLiteral("visitCard"));
    const QString kind = cardText(_row, "kind");
    const QString status = cardText(_row, "status");
    _installation = kind == QLatin1String("installation");

    QString customer;
    QString phone;
    const auto embedded = _row.find("customers");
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
            const QString name = names.value(QString::fromStdString(id.get<std::string>()));
            if (!name.trimmed().isEmpty()) who << name;
        }
    }
    QStringList parts;
    const QString address = cardText(_row, "address");
    if (!address.trimmed().isEmpty()) parts << address;
    if (!phone.trimmed().isEmpty()) parts << phone;
    if (!who.isEmpty()) parts << who.join(QStringLiteral(", "));
    _details = parts.join(QStringLiteral(" · "));

    const std::optional<QDateTime> start = VisitAgenda::localAt(_row, "starts_at");
    const std::optional<QDateTime> end = VisitAgenda::localAt(_row, "ends_at");
    _time = start ? start->toString(QStringLiteral("HH:mm")) : QStringLiteral("–");

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(12);
    auto *times = new QVBoxLayout;
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(0);
    auto *startLabel = new VLabel(_time, VText::weight(VText::num, 500), &VColors::text);
    startLabel->setObjectName(QStringLiteral("visitStart"));
    startLabel->setMaxLines(1);
    times->addWidget(startLabel);
    if (end) {
        auto *endLabel = new VLabel(end->toString(QStringLiteral("HH:mm")), VText::numS, &VColors::textMuted);
        endLabel->setObjectName(QStringLiteral("visitEnd"));
        endLabel->setMaxLines(1);
        times->addWidget(endLabel);
    }
    times->addStretch(1);
    auto *timeBox = new QWidget;
    timeBox->setLayout(times);
    timeBox->setFixedWidth(52);
    line->addWidget(timeBox);
    line->addWidget(new Stripe(_installation));

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new VLabel(_title, VText::weight(VText::body, 600), &VColors::text);
    title->setObjectName(QStringLiteral("visitTitle"));
    title->setMaxLines(1);
    titleRow->addWidget(title, 0);
    VColorRef chipText = &VColors::textSecondary;
    VColorRef chipBack = &VColors::sunken;
    if (status == QLatin1String("on_the_way")) {
        chipText = &VColors::info;
        chipBack = &VColors::infoSoft;
    } else if (status == QLatin1String("in_progress")) {
        chipText = &VColors::accentInk;
        chipBack = &VColors::accentSoft;
    } else if (status == QLatin1String("done")) {
        chipText = &VColors::success;
        chipBack = &VColors::successSoft;
    } else if (status == QLatin1String("cancelled")) {
        chipText = &VColors::danger;
        chipBack = &VColors::dangerSoft;
    }
    _chip = new VChip(statusLabel(s, status), chipText, chipBack);
    titleRow->addWidget(_chip, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    middle->addLayout(titleRow);
    if (!_details.isEmpty()) {
        auto *details = new VLabel(_details, VText::bodyS, &VColors::textSecondary);
        details->setObjectName(QStringLiteral("visitDetails"));
        details->setMaxLines(1);
        middle->addWidget(details);
    }
    const QString notes = cardText(_row, "notes");
    if (!notes.trimmed().isEmpty()) {
        auto *notesLabel = new VLabel(notes, VText::bodyS, &VColors::textMuted);
        notesLabel->setObjectName(QStringLiteral("visitNotes"));
        notesLabel->setMaxLines(2);
        middle->addWidget(notesLabel);
    }
    middle->addStretch(1);
    line->addLayout(middle, 1);

    if (onStatus) {
        if (status == QLatin1String("planned")) {
            _action = new VButton({.label = s.t(QStringLiteral("Nis"), QStringLiteral("Start"), QStringLiteral("Počni")),
                                   .onPressed = [onStatus] { onStatus(QStringLiteral("in_progress")); },
                                   .kind = VButtonKind::secondary,
                                   .height = 32});
        } else if (status == QLatin1String("in_progress") || status == QLatin1String("on_the_way")) {
            _action = new VButton({.label = s.t(QStringLiteral("Përfundo"), QStringLiteral("Finish"), QStringLiteral("Završi")),
                                   .onPressed = [onStatus] { onStatus(QStringLiteral("done")); },
                                   .kind = VButtonKind::primary,
                                   .icon = checkIcon(),
                                   .height = 32});
        }
        if (_action != nullptr) {
            _action->setObjectName(QStringLiteral("visitAction"));
            line->addWidget(_action, 0, Qt::AlignVCenter);
        }
    }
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
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace tesmaro
