/*
 * Lays out the messages section once, in the constructor: a card to reach all companies, a card
 * for typed addresses, and below them the table of sent messages or a line saying there are none.
 * The handlers from the Config go straight into the buttons. Afterwards only the two buttons of
 * the first card can change, through setBusy, which is why they and the company flag are all that
 * is kept.
 */
#include "features/admin/admin_messages.h"

#include "core/v_text.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_readers.h"
#include "l10n/strings_scope.h"
#include "shared/overline.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_table.h"
#include "core/v_theme_x.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// A text that takes the free width with its buttons to the right, on a painted box. Both cards at
// the top of the section are built from it.
class MessageCard : public QWidget {
public:
    MessageCard(const QString &text, std::vector<VButton *> buttons, QWidget *parent) : QWidget(parent) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        auto *label = new VLabel(text, VText::body, &VColors::text, this);
        label->setObjectName(QStringLiteral("adminCardText"));
        row->addWidget(label, 1, Qt::AlignVCenter);
        for (VButton *button : buttons) {
            // The buttons are made without a parent; from here the card owns them and deletes them
            // with itself.
            button->setParent(this);
            row->addWidget(button);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, p.surface, p.line, 1);
    }
};

// The label starts without a parent, so whoever calls this must place it in a layout or a table
// that takes it over.
VLabel *messageCell(const QString &text, VColorRef colour = &VColors::text, bool right = false) {
    auto *label = new VLabel(text, VText::bodyS, colour);
    if (right) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// One line, cut with an ellipsis: a long subject does not make its row tall.
VLabel *oneLine(const QString &text, VColorRef colour, const QString &name) {
    // Builds on messageCell, so these cells share the text style of the others.
    VLabel *label = messageCell(text, std::move(colour));
    label->setMaxLines(1);
    label->setObjectName(name);
    return label;
}

} // namespace

AdminMessages::AdminMessages(Config config, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("adminMessages"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // With no companies the two buttons get an empty handler besides being switched off, so
    // neither can start a send to nobody.
    const bool none = config.companies.empty();
    auto *email = new VButton({.label = QStringLiteral("E-mail"),
                               .onPressed = none ? std::function<void()>() : config.onEmailAll,
                               .kind = VButtonKind::secondary,
                               .icon = AdminIcons::envelope()});
    email->setObjectName(QStringLiteral("adminEmailAll"));
    auto *push = new VButton({.label = QStringLiteral("Push"),
                              .onPressed = none ? std::function<void()>() : config.onPushAll,
                              .kind = VButtonKind::secondary,
                              .icon = AdminIcons::bellRinging()});
    push->setObjectName(QStringLiteral("adminPushAll"));
    // The flag and the button list must both be set before setBusy is called below, since it works
    // from these two alone.
    _hasCompanies = !none;
    _toAll = {email, push};
    column->addWidget(new MessageCard(QStringLiteral("Të gjitha kompanitë · %1").arg(config.companies.size()), {email, push}, this));
    auto *write = new VButton(
        {.label = QStringLiteral("Shkruaj"), .onPressed = config.onWrite, .kind = VButtonKind::secondary, .icon = AdminIcons::pen()});
    write->setObjectName(QStringLiteral("adminWrite"));
    // Applies the state at the time of building, so a section rebuilt during a send starts with
    // the buttons off. The write button is not in the list and stays usable meanwhile.
    setBusy(config.busy);
    column->addWidget(new MessageCard(QStringLiteral("Një ose disa adresa e-mail çfarëdo"), {write}, this));
    column->addSpacing(16);
    column->addWidget(new Overline(QStringLiteral("Të dërguara"), nullptr, this));
    // The heading above stays in place for an empty list; just the table is left out.
    if (config.messages.empty()) {
        column->addWidget(messageCell(QStringLiteral("Ende asnjë mesazh."), &VColors::textMuted));
        return;
    }
    const S s = AdminReaders::interfaceStrings(parent);
    // Read once, so the ages in all rows are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<VTable::Row> rows;
    for (const Json &row : config.messages) {
        // Compares the JSON value itself: anything but the string "push" is shown as e-mail.
        const bool isPush = AdminReaders::at(row, "channel") == Json("push");
        rows.push_back({messageCell(AdminReaders::ago(s, AdminReaders::ts(AdminReaders::at(row, "created_at")), now)),
                        messageCell(isPush ? QStringLiteral("Push") : QStringLiteral("E-mail")),
                        oneLine(AdminReaders::text(AdminReaders::at(row, "subject")), &VColors::text, QStringLiteral("adminSentSubject")),
                        oneLine(AdminReaders::text(AdminReaders::at(row, "audience")), &VColors::textMuted, QStringLiteral("adminSentAudience")),
                        messageCell(QString::number(AdminReaders::i(AdminReaders::at(row, "recipients"))), &VColors::text, true)});
    }
    // The cells pushed for each row above stand in the order of these five columns, so a column
    // added or moved here needs the same change there.
    auto *table = new VTable({{QStringLiteral("Kur"), 1, 90}, {QStringLiteral("Kanali"), 1, 80}, {QStringLiteral("Tema / titulli"), 3},
                              {QStringLiteral("Kujt"), 2}, {QStringLiteral("Marrës"), 1, 80, true}},
                             std::move(rows));
    table->setObjectName(QStringLiteral("adminSent"));
    column->addWidget(table);
}

// Both conditions must hold: the end of a send switches the buttons on again only if there are
// companies. With none they stay off whatever is passed.
void AdminMessages::setBusy(bool busy) {
    for (QWidget *button : _toAll) button->setEnabled(_hasCompanies && !busy);
}

} // namespace tesmaro
