/*
 * Lists companies in a table that can be searched, filtered and ticked, and sends e-mail or push
 * messages to the chosen ones. The query, filter and ticks live in the AdminConsoleState passed
 * in, while the widget keeps its rows and caches derived from them. Each change writes the state
 * first and then calls refresh, which works out the visible rows, then the message targets, then
 * the labels and row count. Table callbacks get positions in the visible list and must map them
 * through _visible to reach a row. New rows have to pass through index before refresh.
 */
#include "features/admin/admin_companies.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_readers.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_check_box.h"
#include "shared/v_chip.h"
#include "shared/v_choice_chips.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_search_field.h"
#include "shared/v_table.h"
#include "shared/v_text_button.h"
#include "shared/v_wrap_layout.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

// Shared by the filter chip and the status chip, which is also measured with it, so the wording
// stays the same in both.
const QString kSuspended = QStringLiteral("Pezulluar");

// The fields are joined with spaces so that the end of one does not run into the start of the
// next. The text is lowered here and the query in filterRows, which makes the search ignore case.
QString haystackOf(const Json &row) {
    return (AdminReaders::text(AdminReaders::at(row, "name")) + QLatin1Char(' ') +
            AdminReaders::text(AdminReaders::at(row, "owner_email")) + QLatin1Char(' ') +
            AdminReaders::text(AdminReaders::at(row, "city")))
        .toLower();
}

// Exact match on the JSON string; a row without a status, or with any other value, counts as not
// suspended.
bool isSuspended(const Json &row) { return AdminReaders::at(row, "status") == Json("suspended"); }

// Returns positions in the original rows, in ascending order, not the rows themselves. Both lists
// must have one entry per row, since one index reads both. A row has to pass the status filter and
// the query; a query of blanks filters nothing.
std::vector<int> filterRows(const std::vector<QString> &haystacks, const std::vector<bool> &suspended, const QString &query,
                            bool suspendedOnly) {
    const QString q = query.trimmed().toLower();
    std::vector<int> visible;
    visible.reserve(haystacks.size());
    for (std::size_t i = 0; i < haystacks.size(); ++i) {
        if (suspendedOnly && !suspended[i]) continue;
        if (!q.isEmpty() && !haystacks[i].contains(q)) continue;
        visible.push_back(static_cast<int>(i));
    }
    return visible;
}

} // namespace

QString AdminCompanies::idOf(const Json &row) { return AdminReaders::text(AdminReaders::at(row, "id")); }

// Applies the same filter as refresh, but builds the search texts on each call instead of using
// the widget's caches.
std::vector<int> AdminCompanies::visibleRows(const std::vector<Json> &rows, const QString &query, bool suspendedOnly) {
    std::vector<QString> haystacks;
    std::vector<bool> suspended;
    for (const Json &row : rows) {
        haystacks.push_back(haystackOf(row));
        suspended.push_back(isSuspended(row));
    }
    return filterRows(haystacks, suspended, query, suspendedOnly);
}

// Decides who gets a message. Ticks count only on visible rows; if there are none, all visible
// rows are meant. With rows 0, 2 and 5 visible and ticks on 2 and on a hidden 3, the result is row
// 2 and "picked". With a tick on 3 alone, it is all three rows and "filter:all" or
// "filter:suspended".
AdminCompanies::Targets AdminCompanies::targets(const std::vector<Json> &rows, const std::vector<int> &visible,
                                                const QSet<QString> &picked, bool suspendedOnly) {
    Targets out;
    for (const int index : visible) {
        if (picked.contains(idOf(rows[static_cast<std::size_t>(index)]))) out.rows.push_back(index);
    }
    out.picked = static_cast<int>(out.rows.size());
    if (out.picked > 0) {
        out.audience = QStringLiteral("picked");
        return out;
    }
    // The audience names the status filter but not the search text, although the text has narrowed
    // these rows too.
    out.rows = visible;
    out.audience = QStringLiteral("filter:") + (suspendedOnly ? QStringLiteral("suspended") : QStringLiteral("all"));
    return out;
}

// The state is used without a null check and written to by the handlers, so it must be a valid
// object that outlives this widget.
AdminCompanies::AdminCompanies(std::vector<Json> rows, AdminConsoleState *state, AdminActions actions, QWidget *parent)
    : QWidget(parent), _rows(std::move(rows)), _state(state), _actions(std::move(actions)), _now(QDateTime::currentDateTime()) {
    setObjectName(QStringLiteral("adminCompanies"));
    // Fills the caches that refresh and the table's cell callback read by row number, so it has to
    // run before both.
    index();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *filters = new QWidget(this);
    auto *filterRow = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, filters);
    filterRow->setContentsMargins(0, 0, 0, 0);
    _search = new VSearchField({.hint = QStringLiteral("Kërko kompani, e-mail, qytet")}, filters);
    _search->setObjectName(QStringLiteral("adminCompanySearch"));
    _search->setFixedWidth(kSearchWidth);
    // The kept query shows in the field, so that what filters the list can be seen and changed.
    _search->setText(_state->query);
    filterRow->addWidget(_search);
    _filter = new VChoiceChips({{QStringLiteral("all"), QStringLiteral("Të gjitha")}, {QStringLiteral("suspended"), kSuspended}},
                               _state->suspendedOnly ? QStringLiteral("suspended") : QStringLiteral("all"),
                               [this](const QString &value) {
                                   // The state changes first, because refresh reads the filter
                                   // from there and not from the chips.
                                   _state->suspendedOnly = value == QLatin1String("suspended");
                                   _filter->setValue(value);
                                   refresh();
                                   // Tells the owner that the shared state has changed. The
                                   // callback may be empty, so it is tested before each call.
                                   if (_actions.touched) _actions.touched();
                               },
                               filters);
    _filter->setObjectName(QStringLiteral("adminCompanyFilter"));
    filterRow->addWidget(_filter);
    column->addWidget(filters);
    column->addSpacing(12);

    auto *actionsBox = new QWidget(this);
    auto *actionRow = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, actionsBox);
    actionRow->setContentsMargins(0, 0, 0, 0);
    _count = new VLabel(QString(), VText::bodyS, &VColors::textMuted, actionsBox);
    _count->setObjectName(QStringLiteral("adminCompanyCount"));
    actionRow->addWidget(_count);
    _email = new VButton({.label = QString(), .kind = VButtonKind::secondary, .icon = AdminIcons::envelope()}, actionsBox);
    _email->setObjectName(QStringLiteral("adminCompanyEmail"));
    actionRow->addWidget(_email);
    _push = new VButton({.label = QString(), .kind = VButtonKind::secondary, .icon = AdminIcons::bellRinging()}, actionsBox);
    _push->setObjectName(QStringLiteral("adminCompanyPush"));
    actionRow->addWidget(_push);
    _clear = new VTextButton({.label = QStringLiteral("Hiq zgjedhjen"),
                              .onPressed =
                                  [this] {
                                      // Every pick goes, also those of rows the filter hides.
                                      _state->picked.clear();
                                      refresh();
                                      if (_actions.touched) _actions.touched();
                                  },
                              .foreground = [] { return VThemeX::v().accentInk; },
                              .height = 36},
                             actionsBox);
    _clear->setObjectName(QStringLiteral("adminCompanyClear"));
    actionRow->addWidget(_clear);
    column->addWidget(actionsBox);
    column->addSpacing(8);

    // Starts with 0 rows; the refresh at the end of the constructor sets the real count. Cells are
    // supplied through the callback by position, so no widgets are made per row.
    _table = new VTable(
        {{QString(), 1, 44},
         {QStringLiteral("Kompania"), 3},
         {QStringLiteral("Statusi"), 1, 150},
         {QStringLiteral("Oferta"), 1, 70, true},
         {QStringLiteral("Njerëz"), 1, 70, true},
         {QStringLiteral("Aktiviteti"), 1, 100, true}},
        0,
        [this](int visibleIndex, int col) -> VTable::Cell {
            const int row = _visible[static_cast<std::size_t>(visibleIndex)];
            const Shown &cells = shown(row);
            switch (col) {
            case 0: {
                const bool ticked = _state->picked.contains(idOf(_rows[static_cast<std::size_t>(row)]));
                // The hovered row is a position in the visible list, so it is compared with
                // visibleIndex and not with row.
                const bool hovered = _table->hoveredRow() == visibleIndex;
                return {.paint = [ticked, hovered](QPainter &painter, const QRectF &box) {
                    VCheckBox::paint(painter, QRectF(box.left(), box.top(), VCheckBox::kSize, box.height()), ticked, hovered);
                }};
            }
            case 1:
                // The strings are copied into the painter function, because cells refers to a
                // cache entry that setRows discards.
                return {.paint = [name = cells.name, second = cells.second](QPainter &painter, const QRectF &box) {
                    const VColors p = VThemeX::v();
                    // The two lines are 20 and 18 high, 38 together, so starting 19 above the
                    // centre centres the pair. With a centre at 30 they cover 11 to 31 and 31 to
                    // 49.
                    const double top = box.center().y() - 19;
                    VPaint::text(painter, QRectF(box.left(), top, box.width(), 20), VText::weight(VText::body, 500), p.text, name);
                    VPaint::text(painter, QRectF(box.left(), top + 20, box.width(), 18), VText::bodyS, p.textMuted, second);
                }};
            case 2:
                // A company that is not suspended gets an empty status cell.
                if (!cells.suspended) return {};
                return {.paint = [](QPainter &painter, const QRectF &box) {
                    const VColors p = VThemeX::v();
                    // The chip is cut to the column when its text would need more room.
                    const double w = std::min(box.width(), VChip::widthFor(kSuspended));
                    VChip::paint(painter, QRectF(box.left(), box.center().y() - VChip::kHeight / 2.0, w, VChip::kHeight),
                                 kSuspended, p.danger, p.dangerSoft);
                }};
            case 3: return {.text = cells.quotes, .style = VText::numS, .color = &VColors::text};
            case 4: return {.text = cells.members, .style = VText::numS, .color = &VColors::text};
            default: return {.text = cells.activity, .style = VText::numS, .color = &VColors::textSecondary};
            }
        },
        [this](int visibleIndex) {
            if (_actions.openCompany) _actions.openCompany(_rows[static_cast<std::size_t>(_visible[static_cast<std::size_t>(visibleIndex)])]);
        },
        this);
    _table->setObjectName(QStringLiteral("adminCompanyTable"));
    // A tap in the tick column changes the tick and returns true. The other columns return false
    // with nothing done here.
    _table->setOnTapCell([this](int visibleIndex, int col) {
        if (col != 0) return false;
        toggle(visibleIndex);
        return true;
    });
    column->addWidget(_table);

    // Connected after the kept query was put in the field; earlier, that setText would have run
    // refresh before the table and buttons existed.
    connect(_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        _state->query = text;
        refresh();
        if (_actions.touched) _actions.touched();
    });
    _email->setOnPressed([this] { send(true); });
    _push->setOnPressed([this] { send(false); });
    refresh();
}

// Rebuilds what is derived from _rows, and must run whenever they change. All three lists end up
// as long as _rows, which the unchecked indexing elsewhere relies on. The cell texts are only
// emptied here; shown fills them on demand.
void AdminCompanies::index() {
    _haystacks.clear();
    _suspended.clear();
    _haystacks.reserve(_rows.size());
    _suspended.reserve(_rows.size());
    for (const Json &row : _rows) {
        _haystacks.push_back(haystackOf(row));
        _suspended.push_back(isSuspended(row));
    }
    _shown.assign(_rows.size(), std::nullopt);
}

// The order matters: index reads the new rows, and refresh filters with the new caches. Ticks are
// kept by id, so they stay with their companies even if the rows arrive in another order; an id
// missing from the new rows stays in the state but adds no target.
void AdminCompanies::setRows(std::vector<Json> rows) {
    _rows = std::move(rows);
    _now = QDateTime::currentDateTime();
    index();
    refresh();
}

// Builds a row's texts the first time they are asked for and returns the stored ones afterwards,
// so rows never shown cost nothing. The reference holds until index empties the cache. Ages are
// measured from _now, so they stand still until setRows.
const AdminCompanies::Shown &AdminCompanies::shown(int row) {
    std::optional<Shown> &slot = _shown[static_cast<std::size_t>(row)];
    if (!slot) {
        const Json &r = _rows[static_cast<std::size_t>(row)];
        const QString email = AdminReaders::text(AdminReaders::at(r, "owner_email"));
        const QString city = AdminReaders::text(AdminReaders::at(r, "city"));
        QString second = email.isEmpty() ? QStringLiteral("–") : email;
        if (!AdminReaders::at(r, "city").is_null()) second += QStringLiteral(" · ") + city;
        const Json &activity = AdminReaders::at(r, "last_activity");
        const S s = AdminReaders::interfaceStrings(this);
        // Without a last activity, the last sign-in supplies the age instead.
        slot = Shown{AdminReaders::text(AdminReaders::at(r, "name")),
                     second,
                     _suspended[static_cast<std::size_t>(row)],
                     QString::number(AdminReaders::i(AdminReaders::at(r, "quotes"))),
                     QString::number(AdminReaders::i(AdminReaders::at(r, "members"))),
                     AdminReaders::ago(s, AdminReaders::ts(activity.is_null() ? AdminReaders::at(r, "last_sign_in") : activity), _now)};
    }
    return *slot;
}

void AdminCompanies::toggle(int visibleIndex) {
    // A position outside the current list is ignored, as it could not be mapped to a row.
    if (visibleIndex < 0 || visibleIndex >= static_cast<int>(_visible.size())) return;
    // The tick is stored by id and not by position, which shifts whenever the filter changes.
    const QString id = idOf(_rows[static_cast<std::size_t>(_visible[static_cast<std::size_t>(visibleIndex)])]);
    if (_state->picked.contains(id)) {
        _state->picked.remove(id);
    } else {
        _state->picked.insert(id);
    }
    refresh();
    if (_actions.touched) _actions.touched();
}

// Brings everything shown into line with the state. The targets depend on the visible rows, so the
// filter runs first. With 12 rows visible and 3 of them ticked, the count and both buttons show 3;
// with none ticked, they show 12.
void AdminCompanies::refresh() {
    _visible = filterRows(_haystacks, _suspended, _state->query, _state->suspendedOnly);
    _targets = targets(_rows, _visible, _state->picked, _state->suspendedOnly);
    _count->setText(_targets.picked > 0
                        ? QString::number(_targets.picked) + QStringLiteral(" të zgjedhura")
                        : QString::number(_visible.size()) + QStringLiteral(" kompani · zgjidh me ☐ për mesazh vetëm te disa"));
    const int n = static_cast<int>(_targets.rows.size());
    _email->setLabel(QStringLiteral("E-mail (%1)").arg(n));
    _push->setLabel(QStringLiteral("Push (%1)").arg(n));
    // With no targets the handler is an empty function, so a press sends nothing.
    _email->setOnPressed(n > 0 ? std::function<void()>([this] { send(true); }) : std::function<void()>());
    _push->setOnPressed(n > 0 ? std::function<void()>([this] { send(false); }) : std::function<void()>());
    _clear->setVisible(_targets.picked > 0);
    // Comes after _visible has been replaced, because the cell callback indexes it with positions
    // below this count.
    _table->setRowCount(static_cast<int>(_visible.size()));
}

// Uses the targets from the last refresh, which are the ones counted on the buttons. E-mail takes
// the owners' addresses and push takes the company ids, both in list order.
void AdminCompanies::send(bool byEmail) {
    QStringList targets;
    for (const int row : _targets.rows) {
        const Json &r = _rows[static_cast<std::size_t>(row)];
        targets << (byEmail ? AdminReaders::text(AdminReaders::at(r, "owner_email")) : idOf(r));
    }
    if (byEmail) {
        // The {name} mark is passed on as it stands; nothing is filled in here.
        if (_actions.email) _actions.email(targets, _targets.audience, QStringLiteral("Përshëndetje {name},\n\n"), {});
    } else if (_actions.push) {
        _actions.push(targets, _targets.audience);
    }
}

} // namespace tesmaro
