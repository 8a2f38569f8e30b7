/*
 * Shows one company of the admin console in an overlay and carries out the action picked there.
 * Opening it builds the header and summary straight from the list row and starts one server call;
 * its answer replaces the spinner pages of the other tabs, or a failure text covers them all. The
 * header's and member lines' buttons do no work themselves: they close the overlay with an action
 * as its result, and the coroutine that opened it resumes and sends the mail or push or changes
 * the status through the page. Since page and dialog can vanish during a wait, both are held
 * weakly and checked again after it.
 */
#include "features/admin/admin_company_dialog.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/backend/backend_client.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_actions.h"
#include "features/admin/admin_avatar.h"
#include "features/admin/admin_mini.h"
#include "features/admin/admin_opens.h"
#include "features/admin/admin_page.h"
#include "features/admin/admin_people.h"
#include "features/admin/admin_readers.h"
#include "shared/hairline.h"
#include "shared/navigator.h"
#include "shared/overline.h"
#include "shared/overlay_layer.h"
#include "shared/show_v_dialog.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_menu_button.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_selectable_text.h"
#include "shared/v_spinner.h"
#include "shared/v_wrap_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

const QString kSuspendedChip = QStringLiteral("Pezulluar");
// The position in this list is the tab's number everywhere: the header makes its buttons in this
// order, and the stacked pages and the views built from the answer follow it, with the summary at
// 0. A new or moved tab has to change in all of these places.
const QStringList kTabs{QStringLiteral("Përmbledhje"), QStringLiteral("Njerëzit"), QStringLiteral("Kyçjet"), QStringLiteral("AI"),
                        QStringLiteral("Aktiviteti")};

QString textAt(const Json &row, const char *key) { return AdminReaders::text(AdminReaders::at(row, key)); }

// An exact match on "suspended"; a row with any other status, or a null one, is treated as active.
bool suspendedRow(const Json &row) { return AdminReaders::at(row, "status") == Json("suspended"); }

// A number with a point and fixed decimals, halves away from zero.
QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// A tab of the detail: its label, the current one in the main text colour over an accent line.
class DetailTab final : public VAbstractButton {
public:
    // The tab's label is painted, not held in a child widget, so it is also set as the accessible
    // name.
    DetailTab(QString label, std::function<void()> onTap, QWidget *parent) : VAbstractButton(parent), _label(std::move(label)) {
        setAccessibleName(_label);
        setOnClick(std::move(onTap));
        // Measured at weight 500, the heavier weight of the current tab, so the size holds when
        // the tab is chosen and its neighbours do not shift. The 24 are the 12 pixels paintEvent
        // leaves on each side: a label 50.3 wide gives 51 + 24 = 75.
        setFixedSize(static_cast<int>(std::ceil(VPaint::textWidth(VText::weight(VText::body, 500), _label))) + 24, 44);
    }

protected:
    // The checked state comes from the dialog's setTab, not from the tap itself. A hover tint is
    // drawn on a tab that is not current, and the focus ring goes on last so that it lies over the
    // fill and the accent line.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        const bool current = state().checked;
        if (state().hovered && !current) painter.fillRect(rect(), VPaint::withOpacity(p.sunken, 0.7));
        // The bottom is raised by 2 pixels, the height of the accent line, so the text is centred
        // in the space above it, and it sits alike whether or not the tab is current.
        VPaint::text(painter, QRectF(rect()).adjusted(12, 0, -12, -2), VText::weight(VText::body, current ? 500 : 400),
                     current ? p.text : p.textMuted, _label, Qt::AlignCenter, false);
        if (current) painter.fillRect(QRectF(0, height() - 2, width(), 2), p.accent);
        if (focusVisible()) VPaint::box(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4, Qt::transparent, p.accent, 1.5);
    }

private:
    QString _label;
};

// One line of a tab's list: an icon, a title over a subtitle, a trailing text, a hairline below.
class DetailLine final : public QWidget {
public:
    DetailLine(VIcon icon, QString title, QString subtitle, QString trailing, QWidget *parent)
        : QWidget(parent), _icon(std::move(icon)), _title(std::move(title)), _subtitle(std::move(subtitle)),
          _trailing(std::move(trailing)) {
        setObjectName(QStringLiteral("detailLine"));
        // The three texts are painted by hand and have no labels of their own, so assistive tools
        // read them from here, one per line. Without a subtitle the middle line stays empty.
        setAccessibleName(_title + QLatin1Char('\n') + _subtitle + QLatin1Char('\n') + _trailing);
        // The height and paintEvent test the same thing: 44 fits a title alone, 60 fits a title
        // over a subtitle. Changing one without the other puts the texts off centre or cuts them.
        setFixedHeight(_subtitle.isEmpty() ? 44 : 60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // Leaves out the lowest pixel, which belongs to the hairline, so icon and texts are
        // centred above it.
        const double body = height() - 1;
        _icon.paint(painter, QRectF(0, 0, 20, body), 18, p.textMuted);
        const double trailingWidth = _trailing.isEmpty() ? 0 : VPaint::textWidth(VText::numS, _trailing) + 12;
        // In a very narrow line the difference would turn negative; the width then stops at 0.
        const QRectF text(32, 0, std::max(0.0, width() - 32 - trailingWidth), body);
        if (_subtitle.isEmpty()) {
            VPaint::text(painter, text, VText::body, p.text, _title);
        } else {
            // Title and subtitle together take 41 pixels, 22 for the title and 20 for the subtitle
            // with one shared, so starting 20 above the centre centres the pair. At height 60 the
            // centre is 29.5, the title starts at 9.5 and the subtitle ends at 50.5.
            const double top = text.center().y() - 20;
            VPaint::text(painter, QRectF(text.left(), top, text.width(), 22), VText::body, p.text, _title);
            VPaint::text(painter, QRectF(text.left(), top + 21, text.width(), 20), VText::bodyS, p.textMuted, _subtitle);
        }
        VPaint::text(painter, QRectF(0, 0, width(), body), VText::numS, p.textSecondary, _trailing,
                     Qt::AlignRight | Qt::AlignVCenter, false);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), p.line);
    }

private:
    VIcon _icon;
    QString _title;
    QString _subtitle;
    QString _trailing;
};

// Stands in for the lines of a list that came back empty, so the tab says so instead of staying
// blank.
VLabel *emptyText(const QString &text, QWidget *parent) {
    auto *label = new VLabel(text, VText::body, &VColors::textMuted, parent);
    label->setObjectName(QStringLiteral("detailEmpty"));
    label->setContentsMargins(0, 12, 0, 12);
    return label;
}

// A scrolling list of a tab: its content widget and the column the lines go into.
struct TabList {
    VScrollArea *scroll;
    QVBoxLayout *column;
};

// The content widget starts without a parent and is handed to the scroll area; callers reach it
// again through scroll->widget() and use it as the parent of what they add. The column ends
// without a stretch, so whoever fills it must add one last to keep the lines at the top.
TabList tabList(QWidget *parent) {
    auto *scroll = new VScrollArea(parent);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(0);
    scroll->setContent(content);
    scroll->setWidgetResizable(true);
    return {scroll, column};
}

// Lays out label and value pairs as tiles with gaps of 12 that wrap onto further rows when the
// width runs out.
QWidget *miniGroup(const std::vector<std::pair<QString, QString>> &tiles, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *wrap = new VWrapLayout(12, 12, VWrapLayout::Alignment::start, box);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const auto &[label, value] : tiles) {
        auto *mini = new AdminMini(label, value, box);
        mini->setObjectName(QStringLiteral("detailMini"));
        wrap->addWidget(mini);
    }
    return box;
}

// The caller passes the current time in, so all stamps of one fill are measured against the same
// moment.
QString stampOf(const Json &value, const QDateTime &now) { return AdminOpens::stamp(AdminReaders::ts(value), now); }

// Holds a tab's place in the stack, with a spinner, until setAnswer swaps the real view in at the
// same index.
QWidget *pending(QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("detailPending"));
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new VSpinner(22, 2, &VColors::textMuted, box), 0, Qt::AlignCenter);
    return box;
}

// A member of the company: avatar, name and e-mail over role, access, opens, devices and AI
// spending; the last open over the date of joining; and an envelope to write to the member.
QWidget *memberLine(const Json &member, const QDateTime &now, std::function<void()> onEmail, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("detailMember"));
    auto *outer = new QVBoxLayout(line);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    const QString name = textAt(member, "name").trimmed();
    // A name of blanks only counts as missing, and the avatar is then made from the e-mail, in
    // step with memberTitle.
    row->addWidget(new AdminAvatar(name.isEmpty() ? textAt(member, "email") : name, 34, line), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new VLabel(AdminCompanyDialog::memberTitle(member), VText::weight(VText::body, 500), &VColors::text, line);
    title->setMaxLines(1);
    title->setObjectName(QStringLiteral("detailMemberTitle"));
    auto *subtitle = new VLabel(AdminCompanyDialog::memberSubtitle(member), VText::bodyS, &VColors::textMuted, line);
    subtitle->setMaxLines(1);
    subtitle->setObjectName(QStringLiteral("detailMemberSubtitle"));
    // Ignoring the labels' own width lets a long name or e-mail give way to the times and the
    // envelope instead of widening the whole line; the minimum of 10 keeps them from vanishing.
    for (VLabel *label : {title, subtitle}) {
        label->setMinimumWidth(10);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    auto *times = new QVBoxLayout;
    times->setSpacing(0);
    const Json &open = AdminReaders::at(member, "last_open");
    // A member without a recorded open shows the last sign-in instead.
    auto *last = new VLabel(stampOf(open.is_null() ? AdminReaders::at(member, "last_sign_in_at") : open, now), VText::numS,
                            &VColors::textSecondary, line);
    last->setAlignment(Qt::AlignRight);
    auto *since = new VLabel(QStringLiteral("anëtar që ") + AdminReaders::date(AdminReaders::ts(AdminReaders::at(member, "joined"))),
                             VText::bodyS, &VColors::textMuted, line);
    since->setAlignment(Qt::AlignRight);
    times->addWidget(last);
    times->addWidget(since);
    row->addLayout(times);
    auto *mail = new VIconButton(AdminIcons::envelope(), std::move(onEmail), QStringLiteral("E-mail"), line);
    mail->setObjectName(QStringLiteral("detailMemberEmail"));
    row->addWidget(mail, 0, Qt::AlignVCenter);
    outer->addLayout(row);
    outer->addWidget(new Hairline(Qt::Horizontal, line));
    return line;
}

// Runs alongside the open dialog; nobody awaits it. The arguments are taken by value because the
// coroutine outlives the statement that starts it, and the weak pointer tells it whether the
// dialog still exists once the answer arrives.
QCoro::Task<> fetchDetail(QPointer<AdminCompanyDialog> dialog, Json company) {
    // As no caller waits for the result, a failure has to be turned into text here. That covers an
    // error thrown while setAnswer builds the views as well as a failed call.
    try {
        const Json arguments{{"p_company", company}};
        const Json answer = co_await BackendClient::instance().rpc(QStringLiteral("admin_company_detail"), arguments);
        // Closed meanwhile: the answer has nowhere to go.
        if (!dialog) co_return;
        // The tabs read named lists out of the answer, so anything but an object is shown as a
        // failure instead of as four empty tabs.
        if (!answer.is_object()) {
            dialog->setFailure(QStringLiteral("Përgjigje e pavlefshme nga serveri."));
            co_return;
        }
        dialog->setAnswer(answer);
    } catch (const std::exception &error) {
        // The error can arrive after the dialog was closed, so the pointer is tested here too.
        if (dialog) dialog->setFailure(QString::fromUtf8(error.what()));
    }
}

// Asks before a suspension and gives true only for the confirm button. Each button closes the
// dialog through itself with its own result, which showVDialog hands back here.
QCoro::Task<bool> confirmSuspension(QPointer<AdminPage> page, QString name) {
    auto *body = new VLabel(QStringLiteral("Të gjithë përdoruesit e %1 nuk do të mund të punojnë në Tesmaro derisa kompania të "
                                           "aktivizohet përsëri.")
                                .arg(name),
                            VText::body, &VColors::textSecondary);
    body->setObjectName(QStringLiteral("suspendQuestion"));
    auto *cancel = new VButton({.label = QStringLiteral("Anulo"), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("suspendCancel"));
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *confirm = new VButton({.label = QStringLiteral("Pezullo"), .kind = VButtonKind::primary});
    confirm->setObjectName(QStringLiteral("suspendConfirm"));
    confirm->setOnPressed([confirm] { popVDialog(confirm, true); });
    std::vector<QWidget *> actions{cancel, confirm};
    const std::optional<bool> answer = co_await showVDialog<bool>(page, body, QStringLiteral("Pezullo kompaninë?"), std::move(actions));
    // Closing the question without pressing either button gives no value, which counts as a
    // refusal.
    co_return answer.value_or(false);
}

} // namespace

// Puts the action codes of the activity log, in the spellings listed, into Albanian words.
// Matching is exact and case-sensitive; an unknown code comes back unchanged, so a new kind of
// entry is still shown.
QString AdminCompanyDialog::actionName(const QString &code) {
    if (code == QLatin1String("create") || code == QLatin1String("created") || code == QLatin1String("insert")) return QStringLiteral("krijuar");
    if (code == QLatin1String("update") || code == QLatin1String("updated")) return QStringLiteral("ndryshuar");
    if (code == QLatin1String("delete") || code == QLatin1String("deleted")) return QStringLiteral("fshirë");
    if (code == QLatin1String("send") || code == QLatin1String("sent")) return QStringLiteral("dërguar");
    return code;
}

// Takes singular and plural codes alike and, like actionName, returns an unknown one as it came.
QString AdminCompanyDialog::entityName(const QString &code) {
    if (code == QLatin1String("quote") || code == QLatin1String("quotes")) return QStringLiteral("Ofertë");
    if (code == QLatin1String("order") || code == QLatin1String("orders")) return QStringLiteral("Porosi");
    if (code == QLatin1String("invoice") || code == QLatin1String("invoices")) return QStringLiteral("Faturë");
    if (code == QLatin1String("customer") || code == QLatin1String("customers")) return QStringLiteral("Klient");
    if (code == QLatin1String("payment") || code == QLatin1String("payments")) return QStringLiteral("Pagesë");
    return code;
}

// Goes by the same codes as entityName, except that payments have no icon of their own and share
// the bolt with unknown codes.
VIcon AdminCompanyDialog::entityIcon(const QString &code) {
    if (code == QLatin1String("quote") || code == QLatin1String("quotes")) return AdminIcons::quoteSheet();
    if (code == QLatin1String("order") || code == QLatin1String("orders")) return AdminIcons::box();
    if (code == QLatin1String("invoice") || code == QLatin1String("invoices")) return AdminIcons::receipt();
    if (code == QLatin1String("customer") || code == QLatin1String("customers")) return VIcons::person();
    return AdminIcons::bolt();
}

// Gives count, total and average as finished texts, in the order in which setAnswer reads them by
// index. Costs of 0.012 and 0.018 dollars give "2", "$0.030" and "1.50 ¢".
QStringList AdminCompanyDialog::aiFigures(const std::vector<Json> &rows) {
    double sum = 0;
    for (const Json &row : rows) sum += AdminReaders::d(AdminReaders::at(row, "cost_usd"));
    // The average is turned from dollars into cents by the factor 100. With no rows there is
    // nothing to divide by, so a dash stands in.
    const QString average =
        rows.empty() ? QStringLiteral("—") : fixed(sum / static_cast<double>(rows.size()) * 100, 2) + QStringLiteral(" ¢");
    return {QString::number(rows.size()), QStringLiteral("$") + fixed(sum, 3), average};
}

// Name and e-mail joined by a dot, or the e-mail alone when the name is empty after trimming.
QString AdminCompanyDialog::memberTitle(const Json &member) {
    const QString name = textAt(member, "name").trimmed();
    const QString email = textAt(member, "email");
    return name.isEmpty() ? email : name + QStringLiteral(" · ") + email;
}

// Builds the line from left to right: role, the inactive mark, opens, devices and AI cost. The
// inactive mark and the cost appear only when they apply.
QString AdminCompanyDialog::memberSubtitle(const Json &member) {
    QString out = AdminPeople::roleName(AdminReaders::at(member, "role"));
    // Anything but a true value marks the member as inactive, a null one included.
    if (AdminReaders::at(member, "is_active") != Json(true)) out += QStringLiteral(" · joaktiv");
    // Null means no device for push and gets its own words; any other value is shown as its text.
    const Json &devices = AdminReaders::at(member, "devices");
    out += QStringLiteral(" · ") + QString::number(AdminReaders::i(AdminReaders::at(member, "opens"))) + QStringLiteral(" hapje · ") +
           (devices.is_null() ? QStringLiteral("pa push") : AdminReaders::text(devices));
    // A cost of zero is left out; 0.0421 is shown as "AI $0.042".
    const double ai = AdminReaders::d(AdminReaders::at(member, "ai_cost"));
    if (ai > 0) out += QStringLiteral(" · AI $") + fixed(ai, 3);
    return out;
}

// Each entry is a label and a value with a tab between them. The constructor splits at the tab and
// uses the first two parts, so a label must not hold a tab itself, and a value is shown only up to
// its first one.
QStringList AdminCompanyDialog::summaryLines(const Json &row, const QDateTime &now) {
    // A null field becomes a dash, so the value column has no gaps.
    const auto orDash = [&](const char *key) {
        const Json &value = AdminReaders::at(row, key);
        return value.is_null() ? QStringLiteral("–") : AdminReaders::text(value);
    };
    const auto stamp = [&](const char *key) { return stampOf(AdminReaders::at(row, key), now); };
    return {QStringLiteral("Pronari\t") + orDash("owner_email"),
            QStringLiteral("Qyteti · tel.\t") + orDash("city") + QStringLiteral(" · ") + orDash("phone"),
            QStringLiteral("Regjistruar\t") + stamp("created_at"),
            QStringLiteral("Njerëz · pajisje\t") + QString::number(AdminReaders::i(AdminReaders::at(row, "members"))) +
                QStringLiteral(" · ") + QString::number(AdminReaders::i(AdminReaders::at(row, "devices"))) + QStringLiteral(" me push"),
            QStringLiteral("Kyçja e fundit\t") + stamp("last_sign_in"),
            QStringLiteral("Aktiviteti i fundit\t") + stamp("last_activity")};
}

// Centres the dialog in the given area. From kWideFrom on it has the fixed width; below that it
// fills the whole width, and the left offset becomes 0. The height is a rounded share of the area,
// and an odd remainder goes below: 81 spare pixels leave 40 above and 41 beneath.
QRect AdminCompanyDialog::placeIn(const QRect &area) {
    const int width = area.width() >= kWideFrom ? kWidth : area.width();
    const int height = static_cast<int>(std::lround(area.height() * kHeightShare));
    return {area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height};
}

// Builds everything the row alone can fill, so the dialog is useful before the server answers. The
// body is a stack of two pages, the tab views at 0 and the failure text at 1, and the tab views
// are a stack of their own.
AdminCompanyDialog::AdminCompanyDialog(Json row, QWidget *parent) : QWidget(parent), _row(std::move(row)) {
    setObjectName(QStringLiteral("companyDetail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Reads _row and fills _tabButtons, so it has to come after the row is set and before setTab
    // at the end.
    _header = header();
    column->addWidget(_header);
    column->addWidget(new Hairline(Qt::Horizontal, this));

    _body = new QStackedWidget(this);
    _views = new QStackedWidget(_body);
    _views->setObjectName(QStringLiteral("detailViews"));
    // The summary, at once from the row.
    const QDateTime now = QDateTime::currentDateTime();
    const TabList summary = tabList(_views);
    summary.scroll->setObjectName(QStringLiteral("detailSummary"));
    summary.column->setContentsMargins(24, 20, 24, 20);
    const auto count = [&](const char *key) { return QString::number(AdminReaders::i(AdminReaders::at(_row, key))); };
    summary.column->addWidget(
        miniGroup({{QStringLiteral("Oferta"), count("quotes")},
                   {QStringLiteral("Vlera e ofertave"), euro(AdminReaders::d(AdminReaders::at(_row, "quoted")), 0)},
                   {QStringLiteral("Porosi"), count("orders")},
                   {QStringLiteral("Fatura"), count("invoices")},
                   {QStringLiteral("Klientë"), count("customers")},
                   {QStringLiteral("Të ardhura"), euro(AdminReaders::d(AdminReaders::at(_row, "revenue")), 2)}},
                  summary.scroll->widget()));
    summary.column->addSpacing(20);
    for (const QString &line : summaryLines(_row, now)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        auto *kv = new QHBoxLayout;
        kv->setContentsMargins(0, 5, 0, 5);
        kv->setSpacing(12);
        auto *label = new VLabel(parts.value(0), VText::bodyS, &VColors::textMuted, summary.scroll->widget());
        // A fixed label width lines the values up in one column.
        label->setFixedWidth(140);
        kv->addWidget(label, 0, Qt::AlignTop);
        auto *value = new VSelectableText(parts.value(1), VText::body, &VColors::text, summary.scroll->widget());
        value->setObjectName(QStringLiteral("detailKv"));
        kv->addWidget(value, 1, Qt::AlignTop);
        summary.column->addLayout(kv);
    }
    summary.column->addStretch(1);
    _views->addWidget(summary.scroll);
    // One spinner page for each tab after the summary, so that page numbers equal tab numbers from
    // the start and setAnswer finds a page to replace at each of them.
    for (int i = 1; i < kTabs.size(); ++i) _views->addWidget(pending(_views));
    _body->addWidget(_views);
    _failure = new VLabel(QString(), VText::body, &VColors::textMuted, _body);
    _failure->setObjectName(QStringLiteral("detailFailure"));
    _failure->setContentsMargins(24, 24, 24, 24);
    auto *failureBox = new QWidget(_body);
    auto *failureColumn = new QVBoxLayout(failureBox);
    failureColumn->setContentsMargins(24, 24, 24, 24);
    failureColumn->addWidget(_failure);
    failureColumn->addStretch(1);
    // The box around the label already gives the distance of 24, so the label itself ends up with
    // none.
    _failure->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(failureBox);
    column->addWidget(_body, 1);
    // Comes last because it needs both the tab buttons and the stacked views.
    setTab(0);
}

// Builds the upper part from the row: avatar, titles, action buttons and the strip of tabs. It
// fills _tabButtons as it goes, so it is meant to run once per dialog.
QWidget *AdminCompanyDialog::header() {
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("detailHeader"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 20, 16, 0);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    const QString name = textAt(_row, "name");
    top->addWidget(new AdminAvatar(name, 44, box), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new VLabel(name, VText::headingM, &VColors::text, box);
    title->setObjectName(QStringLiteral("detailTitle"));
    title->setMaxLines(1);
    titles->addWidget(title);
    auto *under = new QHBoxLayout;
    under->setSpacing(8);
    if (suspendedRow(_row)) {
        auto *chip = new VChip(kSuspendedChip, &VColors::danger, &VColors::dangerSoft, box);
        chip->setObjectName(QStringLiteral("detailSuspended"));
        under->addWidget(chip);
    }
    auto *owner = new VLabel(textAt(_row, "owner_email"), VText::bodyS, &VColors::textMuted, box);
    owner->setObjectName(QStringLiteral("detailOwner"));
    owner->setMaxLines(1);
    owner->setMinimumWidth(10);
    // A long owner address gives way to the buttons instead of widening the header.
    owner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    under->addWidget(owner, 1);
    titles->addLayout(under);
    top->addLayout(titles, 1);
    // Without an owner e-mail the envelope gets an empty callback, so there is no mail action to
    // choose for this company.
    const bool hasOwner = !AdminReaders::at(_row, "owner_email").is_null();
    auto *mail = new VIconButton(AdminIcons::envelope(),
                                 hasOwner ? std::function<void()>([this] { choose({Action::Kind::emailOwner}); }) : std::function<void()>(),
                                 QStringLiteral("E-mail pronarit"), box);
    mail->setObjectName(QStringLiteral("detailEmailOwner"));
    auto *bell = new VIconButton(AdminIcons::bellRinging(), [this] { choose({Action::Kind::pushTeam}); },
                                 QStringLiteral("Push ekipit"), box);
    bell->setObjectName(QStringLiteral("detailPushTeam"));
    // Copied into the menu's builder, so the entry offers the opposite of the status in the row.
    // open() tests the same row again to pick the new status, which keeps the wording and the
    // effect in step.
    const bool suspended = suspendedRow(_row);
    auto *menu = new VMenuButton(
        AdminIcons::dots(),
        [suspended] {
            return VMenuConfig{.entries = {VMenuEntry::row(QStringLiteral("status"), suspended ? QStringLiteral("Aktivizo kompaninë")
                                                                                                : QStringLiteral("Pezullo kompaninë"))}};
        },
        [this](const QString &value) {
            if (value == QLatin1String("status")) choose({Action::Kind::status});
        },
        QStringLiteral("Më shumë"), box);
    menu->setObjectName(QStringLiteral("detailMenu"));
    // Leaves without an action, unlike the other buttons, which go through choose(), so open()
    // ends with nothing to do.
    auto *close = new VIconButton(VIcons::close(), [this] { Navigator::dismiss(this); }, QStringLiteral("Mbyll"), box);
    close->setObjectName(QStringLiteral("detailClose"));
    for (QWidget *button : {static_cast<QWidget *>(mail), static_cast<QWidget *>(bell), static_cast<QWidget *>(menu),
                            static_cast<QWidget *>(close)}) {
        top->addWidget(button, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    // The tabs sit in a scroll area as high as one tab, with its bars hidden, so they can be
    // scrolled sideways where the dialog is too narrow for all of them.
    auto *strip = new VScrollArea(box);
    strip->setObjectName(QStringLiteral("detailTabs"));
    strip->setBarsShown(false);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(44);
    auto *tabs = new QWidget;
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(4);
    for (int i = 0; i < kTabs.size(); ++i) {
        auto *tab = new DetailTab(kTabs[i], [this, i] { setTab(i); }, tabs);
        tab->setObjectName(QStringLiteral("detailTab%1").arg(i));
        tabRow->addWidget(tab);
        // Pushed in tab order; setTab relies on the index here being the tab's number.
        _tabButtons.push_back(tab);
    }
    tabRow->addStretch(1);
    strip->setContent(tabs);
    strip->setWidgetResizable(true);
    column->addWidget(strip);
    return box;
}

// Marks one button as current and shows its page. An index out of range is pulled to the nearest
// tab, so with five tabs 7 becomes 4. Before the answer arrives this may show a spinner page, and
// the choice is kept in _tab for setAnswer.
void AdminCompanyDialog::setTab(int index) {
    _tab = std::clamp(index, 0, static_cast<int>(kTabs.size()) - 1);
    for (std::size_t i = 0; i < _tabButtons.size(); ++i) {
        // The cast holds because header() puts nothing but DetailTab objects into this list.
        static_cast<VAbstractButton *>(_tabButtons[i])->setChecked(static_cast<int>(i) == _tab);
    }
    _views->setCurrentIndex(_tab);
}

// Turns the whole body to the failure page, which hides the summary as well; the header with its
// buttons stays in place.
void AdminCompanyDialog::setFailure(const QString &text) {
    _failure->setText(text);
    _body->setCurrentIndex(1);
}

// Builds the four views that need the server's answer, then swaps each for its spinner page. The
// views are collected in tab order, starting with tab 1, since their place in the vector decides
// which page they replace.
void AdminCompanyDialog::setAnswer(const Json &answer) {
    const QDateTime now = QDateTime::currentDateTime();
    const auto list = [&](const char *key) { return AdminReaders::list(AdminReaders::at(answer, key)); };
    std::vector<QWidget *> views;

    // People.
    const std::vector<Json> members = list("members");
    TabList people = tabList(_views);
    people.scroll->setObjectName(QStringLiteral("detailPeople"));
    if (members.empty()) people.column->addWidget(emptyText(QStringLiteral("Asnjë anëtar."), people.scroll->widget()));
    for (const Json &member : members) {
        // Copied into the button's callback by value, since the member list is gone by the time
        // the button is pressed.
        const QString email = textAt(member, "email");
        people.column->addWidget(memberLine(member, now, [this, email] { choose({Action::Kind::emailMember, email}); }, people.scroll->widget()));
    }
    views.push_back(people.scroll);

    // Logins: app opens, then sign-in sessions.
    TabList logins = tabList(_views);
    logins.scroll->setObjectName(QStringLiteral("detailLogins"));
    QWidget *loginsContent = logins.scroll->widget();
    logins.column->addWidget(new Overline(QStringLiteral("Hapjet e aplikacionit"), nullptr, loginsContent));
    const std::vector<Json> opens = list("opens");
    if (opens.empty()) logins.column->addWidget(emptyText(QStringLiteral("Ende asnjë hapje e regjistruar."), loginsContent));
    for (const Json &open : opens) {
        const QString platform = textAt(open, "platform");
        const QString agent = textAt(open, "user_agent");
        QString subtitle = AdminOpens::device(platform, agent);
        // The version is added only when the entry has one, so no bare "v" is left at the end.
        if (!AdminReaders::at(open, "app_version").is_null()) subtitle += QStringLiteral(" · v") + textAt(open, "app_version");
        logins.column->addWidget(new DetailLine(AdminOpens::icon(platform, agent), textAt(open, "email"), subtitle,
                                                stampOf(AdminReaders::at(open, "created_at"), now), loginsContent));
    }
    logins.column->addSpacing(20);
    logins.column->addWidget(new Overline(QStringLiteral("Seancat e hyrjes (pajisje · IP)"), nullptr, loginsContent));
    const std::vector<Json> sessions = list("sessions");
    if (sessions.empty()) logins.column->addWidget(emptyText(QStringLiteral("Asnjë seancë aktive."), loginsContent));
    for (const Json &session : sessions) {
        const QString agent = textAt(session, "user_agent");
        const Json &ip = AdminReaders::at(session, "ip");
        // Sessions are given no platform here, so the device is worked out from the user agent
        // alone. The subtitle holds the start of the session, and the trailing stamp its last
        // update.
        const QString subtitle = AdminOpens::device(QString(), agent) + QStringLiteral(" · IP ") +
                                 (ip.is_null() ? QStringLiteral("–") : AdminReaders::text(ip)) + QStringLiteral(" · nisur ") +
                                 stampOf(AdminReaders::at(session, "created_at"), now);
        logins.column->addWidget(new DetailLine(AdminOpens::icon(QString(), agent), textAt(session, "email"), subtitle,
                                                stampOf(AdminReaders::at(session, "updated_at"), now), loginsContent));
    }
    views.push_back(logins.scroll);

    // AI readings.
    const std::vector<Json> ai = list("ai");
    TabList readings = tabList(_views);
    readings.scroll->setObjectName(QStringLiteral("detailAi"));
    readings.column->setContentsMargins(24, 20, 24, 12);
    const QStringList figures = aiFigures(ai);
    readings.column->addWidget(miniGroup({{QStringLiteral("Lexime me AI"), figures[0]},
                                          {QStringLiteral("Kosto"), figures[1]},
                                          {QStringLiteral("Mesatarja"), figures[2]}},
                                         readings.scroll->widget()));
    readings.column->addSpacing(12);
    if (ai.empty()) readings.column->addWidget(emptyText(QStringLiteral("Ende asnjë lexim me AI."), readings.scroll->widget()));
    for (const Json &row : ai) {
        const Json &email = AdminReaders::at(row, "email");
        const QString title = (email.is_null() ? QStringLiteral("–") : AdminReaders::text(email)) + QStringLiteral(" · $") +
                              fixed(AdminReaders::d(AdminReaders::at(row, "cost_usd")), 4);
        const QString subtitle = textAt(row, "feature") + QStringLiteral(" · ") + textAt(row, "model") + QStringLiteral(" · ") +
                                 QString::number(AdminReaders::i(AdminReaders::at(row, "input_tokens"))) + QStringLiteral(" → ") +
                                 QString::number(AdminReaders::i(AdminReaders::at(row, "output_tokens"))) + QStringLiteral(" tokena");
        readings.column->addWidget(new DetailLine(AdminIcons::sparkles(), title, subtitle,
                                                  stampOf(AdminReaders::at(row, "created_at"), now), readings.scroll->widget()));
    }
    views.push_back(readings.scroll);

    // Activity.
    const std::vector<Json> activity = list("activity");
    TabList log = tabList(_views);
    log.scroll->setObjectName(QStringLiteral("detailActivity"));
    if (activity.empty()) log.column->addWidget(emptyText(QStringLiteral("Ende asnjë aktivitet."), log.scroll->widget()));
    for (const Json &entry : activity) {
        const QString entity = textAt(entry, "entity");
        log.column->addWidget(new DetailLine(entityIcon(entity), entityName(entity) + QStringLiteral(" · ") + actionName(textAt(entry, "action")),
                                             textAt(entry, "email"), stampOf(AdminReaders::at(entry, "created_at"), now),
                                             log.scroll->widget()));
    }
    views.push_back(log.scroll);

    // View i takes page i + 1, as page 0 is the summary, which stays as it is.
    for (std::size_t i = 0; i < views.size(); ++i) {
        auto *scroll = static_cast<VScrollArea *>(views[i]);
        if (auto *content = scroll->widget(); content != nullptr && content->layout() != nullptr) {
            // The cast holds because tabList gives each of these contents a QVBoxLayout. The
            // stretch goes in after the last line and keeps a short list at the top.
            static_cast<QVBoxLayout *>(content->layout())->addStretch(1);
        }
        // Looked up before the insertion, which moves the old page one place on. Inserting and
        // then removing leaves the pages behind it at their old numbers, so the next round finds
        // the right one.
        QWidget *old = _views->widget(static_cast<int>(i) + 1);
        _views->insertWidget(static_cast<int>(i) + 1, views[i]);
        _views->removeWidget(old);
        // Taking a page out of the stack does not delete it, so the spinner page is released here.
        old->deleteLater();
    }
    _loaded = true;
    // Inserting and removing pages can shift the stack's current index, so the tab chosen
    // meanwhile is set again. If tab 1 was open, its spinner page moved to 2 and was then removed,
    // which leaves another page current.
    _views->setCurrentIndex(_tab);
}

// Closes the overlay with the action as its result. open() takes it out of the std::any again and
// must ask for exactly this type.
void AdminCompanyDialog::choose(Action action) { Navigator::pop(this, std::any(action)); }

// Draws the card itself: the panel colour, the header band over it and the border on top, all with
// the same corner radius.
void AdminCompanyDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // Keeps the square fills inside the rounded corners; it is lifted before the border, which
    // would otherwise be cut along its outer edge.
    painter.setClipPath(outline);
    painter.fillRect(rect(), p.panel);
    // QRect's bottom() is the last row inside, so a header 150 high starting at 0 gives 149, and
    // the band needs 149 + 1.
    painter.fillRect(QRect(0, 0, width(), _header->geometry().bottom() + 1), p.surface);
    painter.setClipping(false);
    VPaint::box(painter, QRectF(rect()), kRadius, Qt::transparent, p.line, 1);
}

// Opens the dialog, waits until it closes and then carries out the chosen action on the page. The
// row is held by value, as it is still needed after the wait.
QCoro::Task<> AdminCompanyDialog::open(QPointer<AdminPage> page, Json row) {
    if (!page) co_return;
    Navigator *navigator = Navigator::of(page);
    if (navigator == nullptr) co_return;
    auto *dialog = new AdminCompanyDialog(row);
    // One call per opening, made now; the dialog shows its answer if it is still open by then.
    fetchDetail(QPointer<AdminCompanyDialog>(dialog), AdminReaders::at(row, "id"));
    OverlayLayer::Options options;
    options.shadowRadius = kRadius;
    options.placement = [](const QRect &area, QWidget *) { return placeIn(area); };
    const std::optional<std::any> answer = co_await navigator->open(new OverlayLayer(dialog, options));
    // The wait may have lasted long: the page can be gone, or the dialog closed without a choice.
    // Either way nothing is left to do.
    if (!page || !answer || !answer->has_value()) co_return;
    // The pointer form gives null for a result of another type instead of throwing.
    const Action *action = std::any_cast<Action>(&*answer);
    if (action == nullptr) co_return;
    const QString name = textAt(row, "name");
    switch (action->kind) {
    case Action::Kind::emailOwner: {
        // The subject is filled in beforehand with the company's name. The {name} in the greeting
        // is passed on as it stands; nothing here replaces it.
        AdminActions::Prefill prefill{.subject = QStringLiteral("Tesmaro · ") + name};
        co_await page->email(QStringList(textAt(row, "owner_email")), QStringLiteral("company:") + name,
                             QStringLiteral("Përshëndetje {name},\n\n"), std::move(prefill));
        break;
    }
    case Action::Kind::pushTeam: co_await page->push(QStringList(textAt(row, "id")), QStringLiteral("company:") + name); break;
    case Action::Kind::status: {
        // The target is the opposite of the status in the row the dialog was opened with.
        const QString status = suspendedRow(row) ? QStringLiteral("active") : QStringLiteral("suspended");
        co_await setStatus(page, row, status);
        break;
    }
    case Action::Kind::emailMember:
        // Goes to the single address the member's button put into the action, with "user" as the
        // audience where the other two sends name the company.
        co_await page->email(QStringList(action->email), QStringLiteral("user"), QStringLiteral("Përshëndetje {name},\n\n"));
        break;
    }
}

// Suspending asks first, since it locks out the company's users; activating goes straight to the
// call. The parameters are copies, because the coroutine goes on after waits.
QCoro::Task<> AdminCompanyDialog::setStatus(QPointer<AdminPage> page, Json row, QString status) {
    if (!page) co_return;
    const QString name = textAt(row, "name");
    const bool suspending = status == QLatin1String("suspended");
    if (suspending) {
        const bool confirmed = co_await confirmSuspension(page, name);
        // The page can disappear while the question is open, so it is tested again before use.
        if (!confirmed || !page) co_return;
    }
    const Json params{{"p_company", AdminReaders::at(row, "id")}, {"p_status", status.toStdString()}};
    // Packs the call up for the page to run. The captured parameters live in the function object
    // and not in the coroutine it starts, so that object has to stay alive until the task has
    // finished.
    std::function<QCoro::Task<>()> change = [params]() -> QCoro::Task<> {
        co_await BackendClient::instance().rpc(QStringLiteral("admin_update_company"), params);
    };
    const QString done = name + (suspending ? QStringLiteral(" u pezullua") : QStringLiteral(" u aktivizua"));
    co_await page->run(std::move(change), done);
}

} // namespace tesmaro
