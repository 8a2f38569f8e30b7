/*
 * Builds one painted card for each request row, stacked in a column. All of it happens in the
 * constructor: a row is read through AdminReaders, whoLine and reachLine join its fields into the
 * two head lines, and the message follows when there is one. The cards are not refreshed
 * afterwards, so a changed list needs a new widget. The reply button only hands the row's address
 * and a prepared text to the e-mail action it was given.
 */
#include "features/admin/admin_contacts.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/admin/admin_readers.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// The frame of one card. It paints the background and border only; the labels and the button are
// its children and are laid out by the AdminContacts constructor.
class ContactCard final : public QWidget {
public:
    explicit ContactCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // The half-pixel inset keeps a line of width 1, centred on the box's edge, inside the
        // widget: at a width of 100 the box runs from 0.5 to 99.5.
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, p.surface, p.line, 1);
    }
};

// A null field becomes an empty string here, while "name" and "email" go to AdminReaders::text
// without this check.
QString textOrNothing(const Json &row, const char *key) {
    const Json &value = AdminReaders::at(row, key);
    return value.is_null() ? QString() : AdminReaders::text(value);
}

} // namespace

QString AdminContacts::whoLine(const Json &row) {
    return AdminReaders::text(AdminReaders::at(row, "name")) + QStringLiteral(" · ") + textOrNothing(row, "company");
}

// The separators are fixed, so an empty field leaves its place open: without a phone, two dots
// follow each other between the address and the kind. The age is measured from the `now` passed
// in, which the constructor reads once for the whole list.
QString AdminContacts::reachLine(const S &s, const Json &row, const QDateTime &now) {
    return AdminReaders::text(AdminReaders::at(row, "email")) + QStringLiteral(" · ") + textOrNothing(row, "phone") +
           QStringLiteral(" · ") + textOrNothing(row, "kind") + QStringLiteral(" · ") +
           AdminReaders::ago(s, AdminReaders::ts(AdminReaders::at(row, "created_at")), now);
}

AdminContacts::AdminContacts(const std::vector<Json> &rows, AdminActions actions, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("adminContacts"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (rows.empty()) {
        auto *none = new VLabel(QStringLiteral("Ende asnjë kërkesë nga faqja."), VText::body, &VColors::textMuted, this);
        none->setObjectName(QStringLiteral("adminContactsNone"));
        column->addWidget(none);
        return;
    }
    // The parent may be null by default, and then the widget itself serves to look up the strings.
    const S s = AdminReaders::interfaceStrings(parent != nullptr ? parent : this);
    const QDateTime now = QDateTime::currentDateTime();
    int index = 0;
    for (const Json &row : rows) {
        auto *card = new ContactCard(this);
        card->setObjectName(QStringLiteral("adminContact%1").arg(index));
        auto *cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(16, 16, 16, 16);
        cardRow->setSpacing(16);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(0);
        auto *who = new VLabel(whoLine(row), VText::weight(VText::body, 500), &VColors::text, card);
        who->setObjectName(QStringLiteral("adminContactWho"));
        lines->addWidget(who);
        auto *reach = new VLabel(reachLine(s, row, now), VText::bodyS, &VColors::textMuted, card);
        reach->setObjectName(QStringLiteral("adminContactReach"));
        lines->addWidget(reach);
        const QString message = textOrNothing(row, "message");
        // Trimming is for the test alone: a message of nothing but spaces adds neither label nor
        // gap, and any other is shown with its own white space.
        if (!message.trimmed().isEmpty()) {
            lines->addSpacing(6);
            auto *said = new VLabel(message, VText::body, &VColors::textSecondary, card);
            said->setObjectName(QStringLiteral("adminContactMessage"));
            lines->addWidget(said);
        }
        cardRow->addLayout(lines, 1);
        const QString email = AdminReaders::text(AdminReaders::at(row, "email"));
        // The handler runs long after the loop has ended, so it holds its own copies of the
        // actions and the address instead of references to the row.
        auto *reply = new VButton({.label = QStringLiteral("Përgjigju"),
                                   .onPressed =
                                       [actions, email] {
                                           // Without an e-mail action the press does nothing.
                                           if (!actions.email) return;
                                           // "{name}" is handed on as written; it is not filled in
                                           // here.
                                           actions.email({email}, QStringLiteral("contact"),
                                                         QStringLiteral("Përshëndetje {name},\n\nFaleminderit për kërkesën. "),
                                                         {.subject = QStringLiteral("Tesmaro · kërkesa juaj")});
                                       },
                                   .kind = VButtonKind::secondary},
                                  card);
        reply->setObjectName(QStringLiteral("adminContactReply"));
        cardRow->addWidget(reply, 0, Qt::AlignTop);
        column->addWidget(card);
        ++index;
    }
}

} // namespace tesmaro
