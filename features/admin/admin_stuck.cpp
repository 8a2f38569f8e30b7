/*
 * Lists sign-ups that stopped half-way and opens e-mails to them, in bulk or one at a time. The
 * rows are fixed at construction; the button counts, the table cells and the recipient lists are
 * all worked out from them. One test, confirmedRow(), splits the rows in two groups, and the same
 * flag picks the recipients and the prepared text in writeToAll(). Nothing is sent here:
 * recipients and text go to the email action the caller supplied, and without one a tap does
 * nothing.
 */
#include "features/admin/admin_stuck.h"

#include "app/build_settings.h"
#include "core/v_text.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_readers.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "shared/v_wrap_layout.h"

#include <QVBoxLayout>

namespace tesmaro {
namespace {

// Compares with a JSON true, so a missing field, null, 1 or the text "true" all count as not
// confirmed.
bool confirmedRow(const Json &row) { return AdminReaders::at(row, "confirmed") == Json(true); }

// The flag names the group wanted. Each row falls in exactly one of the two, so the lists for true
// and false never share a row.
QStringList stuckEmails(const std::vector<Json> &rows, bool confirmed) {
    QStringList emails;
    for (const Json &row : rows) {
        if (confirmedRow(row) == confirmed) emails << AdminReaders::text(AdminReaders::at(row, "email"));
    }
    return emails;
}

} // namespace

QStringList AdminStuck::unconfirmed(const std::vector<Json> &rows) { return stuckEmails(rows, false); }

// Only the confirmation is tested here; that the people have no company is a precondition on the
// rows passed in.
QStringList AdminStuck::noCompany(const std::vector<Json> &rows) { return stuckEmails(rows, true); }

AdminStuck::AdminStuck(std::vector<Json> rows, AdminActions actions, QWidget *parent)
    : QWidget(parent), _rows(std::move(rows)), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("adminStuck"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new VLabel(QStringLiteral("Njerëz që nisën regjistrimin por s'kanë kompani: ose s'e konfirmuan e-mailin, ose u "
                                                "ndalën te krijimi i kompanisë. Kliko një rresht për t'i shkruar vetëm atij."),
                                 VText::bodyS, &VColors::textMuted, this));
    column->addSpacing(12);
    auto *buttons = new QWidget(this);
    auto *buttonRow = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Counted once for the labels. This holds because _rows does not change after construction. Of
    // five rows with two confirmed, the buttons show 3 and 2.
    const qsizetype unconfirmedCount = unconfirmed(_rows).size();
    const qsizetype noCompanyCount = noCompany(_rows).size();
    // An empty group gets an empty handler, so no e-mail can be opened without recipients. The
    // other button follows the same rule.
    auto *toUnconfirmed = new VButton({.label = QStringLiteral("E-mail të pakonfirmuarve (%1)").arg(unconfirmedCount),
                                       .onPressed = unconfirmedCount > 0 ? std::function<void()>([this] { writeToAll(false); })
                                                                         : std::function<void()>(),
                                       .kind = VButtonKind::secondary,
                                       .icon = AdminIcons::unreadMail()},
                                      buttons);
    toUnconfirmed->setObjectName(QStringLiteral("adminStuckUnconfirmed"));
    buttonRow->addWidget(toUnconfirmed);
    auto *toNoCompany = new VButton({.label = QStringLiteral("E-mail atyre pa kompani (%1)").arg(noCompanyCount),
                                     .onPressed = noCompanyCount > 0 ? std::function<void()>([this] { writeToAll(true); })
                                                                     : std::function<void()>(),
                                     .kind = VButtonKind::secondary,
                                     .icon = AdminIcons::addCompany()},
                                    buttons);
    toNoCompany->setObjectName(QStringLiteral("adminStuckNoCompany"));
    buttonRow->addWidget(toNoCompany);
    column->addWidget(buttons);
    column->addSpacing(12);
    if (_rows.empty()) {
        auto *none = new VLabel(QStringLiteral("Askush i mbetur."), VText::body, &VColors::textMuted, this);
        none->setObjectName(QStringLiteral("adminStuckNone"));
        column->addWidget(none);
        // _table stays null on this path, so a caller of table() must expect null when there are
        // no rows.
        return;
    }
    // Taken once and captured by the cell callback, so all ages are measured from the same moment
    // and do not move on while the section stays open.
    const QDateTime now = QDateTime::currentDateTime();
    // Both callbacks use the row number as an index into _rows, so the rows must keep the order
    // and count they have when the table is made.
    _table = new VTable(
        {{QStringLiteral("E-mail"), 3}, {QStringLiteral("Emri"), 2}, {QStringLiteral("Konfirmuar"), 1, 110},
         {QStringLiteral("Regjistruar"), 1, 110, true}},
        static_cast<int>(_rows.size()),
        [this, now](int row, int col) -> VTable::Cell {
            const Json &r = _rows[static_cast<std::size_t>(row)];
            switch (col) {
            case 0: return {.text = AdminReaders::text(AdminReaders::at(r, "email"))};
            case 1: {
                // Null is tested first because text() would turn it into an empty cell; a missing
                // name is to show as a dash.
                const Json &name = AdminReaders::at(r, "name");
                return {.text = name.is_null() ? QStringLiteral("–") : AdminReaders::text(name), .color = &VColors::textSecondary};
            }
            case 2:
                return confirmedRow(r) ? VTable::Cell{.text = QStringLiteral("Po"), .color = &VColors::success}
                                       : VTable::Cell{.text = QStringLiteral("Jo"), .color = &VColors::danger};
            // Column 3, the sign-up time. Its wording follows the interface's language, unlike the
            // Albanian texts of the other columns.
            default:
                return {.text = AdminReaders::ago(AdminReaders::interfaceStrings(this), AdminReaders::ts(AdminReaders::at(r, "created_at")), now),
                        .color = &VColors::textSecondary};
            }
        },
        [this](int row) {
            if (_actions.email) {
                // A list of one address. The {name} mark is passed on as it stands; nothing here
                // fills it in.
                _actions.email({AdminReaders::text(AdminReaders::at(_rows[static_cast<std::size_t>(row)], "email"))},
                               QStringLiteral("stuck:one"), QStringLiteral("Përshëndetje {name},\n\n"), {});
            }
        },
        this);
    _table->setObjectName(QStringLiteral("adminStuckTable"));
    column->addWidget(_table);
}

// The recipients are gathered again from _rows by the same functions that gave the button counts,
// so the number on the label and the length of the list agree.
void AdminStuck::writeToAll(bool confirmed) {
    if (!_actions.email) return;
    if (!confirmed) {
        _actions.email(unconfirmed(_rows), QStringLiteral("stuck:unconfirmed"),
                       QStringLiteral("Përshëndetje {name},\n\n"
                                      "E nisët regjistrimin në Tesmaro, por e-maili ende s'është konfirmuar. Hyni me e-mailin tuaj dhe do "
                                      "t'ju dërgojmë kodin me 6 shifra.\n\n"
                                      "Për çdo pyetje, thjesht përgjigjuni këtij e-maili."),
                       {.subject = QStringLiteral("Përfundoni regjistrimin në Tesmaro"),
                        .button = QStringLiteral("Përfundo regjistrimin"),
                        .link = BuildSettings::webAppUrl()});
        return;
    }
    // Reached for the confirmed group only, since the other branch has returned. The second
    // argument differs for each of the three kinds of e-mail opened from here.
    _actions.email(noCompany(_rows), QStringLiteral("stuck:no_company"),
                   QStringLiteral("Përshëndetje {name},\n\n"
                                  "Llogaria juaj në Tesmaro është gati. Mbetet vetëm emri i kompanisë, dhe brenda një minute mund të bëni "
                                  "ofertën e parë: vizatoni dritaren ose bëni foto skicës.\n\n"
                                  "Nëse doni, ju ndihmojmë ta përgatisim katalogun me çmimet tuaja. Përgjigjuni këtij e-maili."),
                   {.subject = QStringLiteral("Edhe një hap: krijoni kompaninë në Tesmaro"),
                    .button = QStringLiteral("Krijo kompaninë"),
                    .link = BuildSettings::webAppUrl()});
}

} // namespace tesmaro
