/*
 * Lists people in a table that a search field filters as the operator types. The rows become
 * lower-case search strings once, when they arrive; each refresh matches the query in the console
 * state against them and keeps the indices of the matching rows. The table asks for cells by
 * visible index, which is mapped back to a row, and a row's texts are made on first request and
 * cached until the rows are replaced. The state is held by pointer, so it must outlive the widget.
 */
#include "features/admin/admin_people.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/admin/admin_avatar.h"
#include "features/admin/admin_readers.h"
#include "l10n/strings_scope.h"
#include "shared/v_paint.h"
#include "shared/v_search_field.h"
#include "shared/v_table.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// The spaces keep the end of one field from running into the start of the next, yet a query may
// span two fields: "ana beta" finds name "Ana" with company "Beta".
QString peopleHaystack(const Json &row) {
    return (AdminReaders::text(AdminReaders::at(row, "email")) + QLatin1Char(' ') + AdminReaders::text(AdminReaders::at(row, "name")) +
            QLatin1Char(' ') + AdminReaders::text(AdminReaders::at(row, "company")))
        .toLower();
}

// Expects haystacks already in lower case. The result holds indices in ascending order, so rows
// keep their given order; a blank query keeps them all. The match is one plain substring, so
// spaces inside the query count.
std::vector<int> peopleMatching(const std::vector<QString> &haystacks, const QString &query) {
    const QString q = query.trimmed().toLower();
    std::vector<int> visible;
    visible.reserve(haystacks.size());
    for (std::size_t i = 0; i < haystacks.size(); ++i) {
        if (q.isEmpty() || haystacks[i].contains(q)) visible.push_back(static_cast<int>(i));
    }
    return visible;
}

// A person as the console shows one, drawn into a cell of a long list: the avatar and one or
// two lines (the name over the e-mail, and "pa konfirmuar" in the danger colour when the address
// was not confirmed).
void paintWho(QPainter &painter, const QRectF &box, const QString &name, const QString &email, bool confirmed) {
    const VColors p = VThemeX::v();
    const QString n = name.trimmed();
    const QString avatarText = n.isEmpty() ? email : n;
    const QRectF avatar(box.left(), box.center().y() - 15, 30, 30);
    const QColor tone = AdminAvatar::colour(avatarText);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VPaint::withOpacity(tone, p.dark ? 0.28 : 0.14));
    painter.drawRoundedRect(avatar, 9, 9);
    QFont font = VPaint::font(VText::body);
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(tone);
    painter.drawText(avatar, Qt::AlignCenter, AdminAvatar::initials(avatarText));
    const double left = avatar.right() + 10;
    // The text starts 40 px into the cell, after the 30 px avatar and a 10 px gap; the clamp keeps
    // the width from going negative in a narrower cell.
    const QRectF lines(left, box.top(), std::max(0.0, box.right() - left), box.height());
    QString second;
    if (!n.isEmpty()) second = email;
    if (!confirmed) second += (second.isEmpty() ? QString() : QStringLiteral(" · ")) + QStringLiteral("pa konfirmuar");
    const VTextStyle first = VText::weight(VText::body, 500);
    if (second.isEmpty()) {
        VPaint::text(painter, lines, first, p.text, avatarText);
        return;
    }
    // The two lines are 20 and 18 px high, 38 together, so starting 19 px above the middle centres
    // the pair.
    const double top = lines.center().y() - 19;
    VPaint::text(painter, QRectF(lines.left(), top, lines.width(), 20), first, p.text, avatarText);
    VPaint::text(painter, QRectF(lines.left(), top + 20, lines.width(), 18), VText::bodyS, confirmed ? p.textMuted : p.danger,
                 second);
}

} // namespace

// Applies the same filter as the widget without needing one, building the haystacks anew on each
// call. The results index into `rows`.
std::vector<int> AdminPeople::visibleRows(const std::vector<Json> &rows, const QString &query) {
    std::vector<QString> haystacks;
    haystacks.reserve(rows.size());
    for (const Json &row : rows) haystacks.push_back(peopleHaystack(row));
    return peopleMatching(haystacks, query);
}

// A null role gives a dash, and a code outside the table is returned unchanged, so a new role
// still shows up as its raw code.
QString AdminPeople::roleName(const Json &role) {
    if (role.is_null()) return QStringLiteral("–");
    static const std::vector<std::pair<QString, QString>> names{
        {QStringLiteral("owner"), QStringLiteral("Pronar")},      {QStringLiteral("admin"), QStringLiteral("Administrator")},
        {QStringLiteral("sales"), QStringLiteral("Shitje")},      {QStringLiteral("production"), QStringLiteral("Prodhim")},
        {QStringLiteral("field"), QStringLiteral("Terren")},      {QStringLiteral("accountant"), QStringLiteral("Kontabilist")},
        {QStringLiteral("partner"), QStringLiteral("Partner")}};
    const QString code = AdminReaders::text(role);
    for (const auto &[key, label] : names) {
        if (key == code) return label;
    }
    return code;
}

QString AdminPeople::aiText(const Json &cost) {
    const double amount = AdminReaders::d(cost);
    return amount != 0 ? AdminReaders::dollars(amount, 3) : QStringLiteral("—");
}

// The order is fixed: entry 0 belongs to table column 1 and so on up to entry 4 for column 5,
// since column 0 is painted. A null company hides the role as well.
QStringList AdminPeople::cellTexts(const S &s, const Json &row, const QDateTime &now) {
    const Json &company = AdminReaders::at(row, "company");
    const Json &devices = AdminReaders::at(row, "devices");
    return {company.is_null() ? QStringLiteral("—")
                              : AdminReaders::text(company) + QStringLiteral(" · ") + roleName(AdminReaders::at(row, "role")),
            QString::number(AdminReaders::i(AdminReaders::at(row, "opens"))),
            devices.is_null() ? QStringLiteral("—") : AdminReaders::text(devices),
            aiText(AdminReaders::at(row, "ai_cost")),
            AdminReaders::ago(s, AdminReaders::ts(AdminReaders::at(row, "last_seen")), now)};
}

AdminPeople::AdminPeople(std::vector<Json> rows, AdminConsoleState *state, AdminActions actions, QWidget *parent)
    : QWidget(parent), _rows(std::move(rows)), _state(state), _actions(std::move(actions)), _now(QDateTime::currentDateTime()) {
    setObjectName(QStringLiteral("adminPeople"));
    _haystacks.reserve(_rows.size());
    for (const Json &row : _rows) _haystacks.push_back(peopleHaystack(row));
    _shown.resize(_rows.size());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _search = new VSearchField({.hint = QStringLiteral("Kërko e-mail, emër, kompani")}, this);
    _search->setObjectName(QStringLiteral("adminPeopleSearch"));
    _search->setFixedWidth(kSearchWidth);
    // The saved query is restored before textChanged is connected; otherwise the handler would
    // call refresh() while the table does not exist yet.
    _search->setText(_state->query);
    column->addWidget(_search);
    column->addSpacing(12);
    _table = new VTable(
        {{QStringLiteral("Përdoruesi"), 3},
         {QStringLiteral("Kompania · roli"), 2},
         {QStringLiteral("Hapje"), 1, 70, true},
         {QStringLiteral("Pajisje"), 1, 110},
         {QStringLiteral("AI"), 1, 80, true},
         {QStringLiteral("Parë së fundi"), 1, 110, true}},
        0,
        [this](int visibleIndex, int col) -> VTable::Cell {
            // With _visible = {0, 4, 7}, visible index 1 reads row 4.
            const Shown &cells = shown(_visible[static_cast<std::size_t>(visibleIndex)]);
            switch (col) {
            case 0:
                // The painter captures its own copies because setRows() destroys the cached entry
                // these strings come from.
                return {.paint = [name = cells.name, email = cells.email, confirmed = cells.confirmed](QPainter &painter,
                                                                                                       const QRectF &box) {
                    paintWho(painter, box, name, email, confirmed);
                }};
            case 1: return {.text = cells.cells[0], .style = VText::bodyS, .color = &VColors::textSecondary};
            case 2: return {.text = cells.cells[1], .style = VText::numS, .color = &VColors::text};
            case 3: return {.text = cells.cells[2], .style = VText::bodyS, .color = &VColors::textSecondary};
            case 4: return {.text = cells.cells[3], .style = VText::numS, .color = &VColors::text};
            default: return {.text = cells.cells[4], .style = VText::numS, .color = &VColors::textSecondary};
            }
        },
        [this](int visibleIndex) {
            const Json &row = _rows[static_cast<std::size_t>(_visible[static_cast<std::size_t>(visibleIndex)])];
            if (_actions.email) {
                _actions.email({AdminReaders::text(AdminReaders::at(row, "email"))}, QStringLiteral("user"),
                               QStringLiteral("Përshëndetje {name},\n\n"), {});
            }
        },
        this);
    _table->setObjectName(QStringLiteral("adminPeopleTable"));
    column->addWidget(_table);
    connect(_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        // The state is written first, as refresh() reads the query from there and not from the
        // field.
        _state->query = text;
        refresh();
        if (_actions.touched) _actions.touched();
    });
    refresh();
}

// Takes an index into _rows, not a visible index. The returned reference holds only until
// setRows() clears the cache.
const AdminPeople::Shown &AdminPeople::shown(int row) {
    std::optional<Shown> &slot = _shown[static_cast<std::size_t>(row)];
    if (!slot) {
        const Json &r = _rows[static_cast<std::size_t>(row)];
        slot = Shown{AdminReaders::text(AdminReaders::at(r, "name")), AdminReaders::text(AdminReaders::at(r, "email")),
                     AdminReaders::at(r, "confirmed") == Json(true), cellTexts(AdminReaders::interfaceStrings(this), r, _now)};
    }
    return *slot;
}

// _haystacks and _shown run parallel to _rows and must be rebuilt with it, or cells would show the
// texts of earlier rows. Until refresh() runs, _visible still indexes the old rows. The query
// lives in the state, so the filter carries over, and relative times count from the new _now.
void AdminPeople::setRows(std::vector<Json> rows) {
    _rows = std::move(rows);
    _now = QDateTime::currentDateTime();
    _haystacks.clear();
    for (const Json &row : _rows) _haystacks.push_back(peopleHaystack(row));
    _shown.assign(_rows.size(), std::nullopt);
    refresh();
}

void AdminPeople::refresh() {
    // Must come before the row count is set, since the table's callbacks look up rows through
    // _visible.
    _visible = peopleMatching(_haystacks, _state->query);
    _table->setRowCount(static_cast<int>(_visible.size()));
}

} // namespace tesmaro
