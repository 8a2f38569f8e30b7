#include "features/admin/admin_page.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/backend/backend_client.h"
#include "data/when_all.h"
#include "features/admin/admin_ai.h"
#include "app/build_settings.h"
#include "features/admin/admin_avatar.h"
#include "features/admin/admin_mail.h"
#include "features/admin/admin_messages.h"
#include "features/admin/admin_opens.h"
#include "features/admin/admin_panel.h"
#include "features/admin/admin_overview.h"
#include "features/admin/admin_readers.h"
#include "features/admin/social/admin_social.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/show_form.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace tesmaro {
namespace {

const QColor kRailBg(0x15171B);
const QColor kRailSelected(0x23262D);
const QColor kRailBadge(0x2B2F37);
const QColor kRailText(0xE8E9EC);
const QColor kRailMuted(0x8A8F99);

QString signOutTip(const S &s) {
    return s.t(QStringLiteral("Dil"), QStringLiteral("Sign out"), QStringLiteral("Odjava"));
}

// One pressable line: a rail item or a chip of the compact strip.
class SectionButton : public QWidget {
public:
    SectionButton(QString label, int count, bool current, bool chip, std::function<void()> onPress, QWidget *parent)
        : QWidget(parent), _label(std::move(label)), _count(count), _current(current), _chip(chip), _onPress(std::move(onPress)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(_chip && _count >= 0 ? _label + QStringLiteral(" · ") + QString::number(_count) : _label);
        if (_chip) {
            setFixedSize(int(VPaint::textWidth(VText::bodyS, accessibleName())) + 28, 32);
        } else {
            setFixedHeight(38);
        }
    }
    [[nodiscard]] bool hasBadge() const { return !_chip && _count > 0; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (rect().contains(event->position().toPoint()) && _onPress) _onPress();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        if (_chip) {
            VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, _current ? p.accentSoft : p.surface,
                        _current ? p.accent : p.line, 1);
            VPaint::text(painter, QRectF(rect()), VText::bodyS, _current ? p.accentInk : p.textSecondary, accessibleName(),
                         Qt::AlignCenter);
            return;
        }
        if (_current) VPaint::box(painter, QRectF(rect()).adjusted(8, 1, -8, -1), 8, kRailSelected, Qt::transparent, 0);
        QRectF textBox = QRectF(rect()).adjusted(22, 0, -20, 0);
        if (hasBadge()) {
            const QString number = QString::number(_count);
            const double w = VPaint::textWidth(VText::numS, number) + 14;
            const QRectF pill(width() - 18 - w, (height() - 20) / 2.0, w, 20);
            VPaint::box(painter, pill, 10, _current ? VPaint::withOpacity(p.accent, 0.2) : kRailBadge, Qt::transparent, 0);
            VPaint::text(painter, pill, VText::numS, _current ? kRailText : kRailMuted, number, Qt::AlignCenter);
            textBox.setRight(pill.left() - 8);
        }
        VPaint::text(painter, textBox, VText::weight(VText::body, _current ? 600 : 400), _current ? kRailText : kRailMuted, _label,
                     Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    QString _label;
    int _count;
    bool _current;
    bool _chip;
    std::function<void()> _onPress;
};

// The product's mark: its first letter on a square with the accent's gradient.
class ProductMark : public QWidget {
public:
    explicit ProductMark(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, p.accent);
        fill.setColorAt(1, p.accentStrong);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        VPaint::text(painter, QRectF(rect()), VText::headingS.withWeight(700), Qt::white, QStringLiteral("T"), Qt::AlignCenter);
    }
};

class Filled : public QWidget {
public:
    Filled(QColor fill, QWidget *parent = nullptr) : QWidget(parent), _fill(fill) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _fill); }

private:
    QColor _fill;
};

QLabel *railText(const QString &text, const VTextStyle &style, const QColor &colour, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(VPaint::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

std::function<void()> starting(std::function<QCoro::Task<>()> action) {
    return [action = std::move(action)] {
        if (!action) return;
        [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
            try {
                co_await run();
            } catch (...) {
            }
        }(action);
    };
}

} // namespace

AdminPage::AdminPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("adminPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VThemeX::v().bg);
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _loader = new Loader<Json>(
        [] { return load(); },
        [this](QWidget *context, const Json &data, std::function<void()>) { return build(context, data); }, QVariant(0), this);
    layout->addWidget(_loader);
}

QCoro::Task<Json> AdminPage::load() {
    BackendClient &client = BackendClient::instance();
    std::vector<QCoro::Task<Json>> calls;
    calls.push_back(client.rpc(QStringLiteral("admin_overview")));
    calls.push_back(client.rpc(QStringLiteral("admin_insights")));
    std::vector<WhenAll::Settled<Json>> answers = co_await WhenAll::settle(std::move(calls));
    if (answers[0].error) std::rethrow_exception(answers[0].error);
    Json data = *answers[0].value;
    if (!data.is_object()) throw std::runtime_error("the console's overview is no object");
    Json insights = answers[1].value.value_or(Json());
    if (answers[1].error) qWarning() << "CONSOLE: the insights failed; shown without them";
    if (!insights.is_object()) insights = Json::object();
    data["insights"] = insights;
    co_return data;
}

QCoro::Task<> AdminPage::run(std::function<QCoro::Task<>()> action, QString success) {
    QPointer<AdminPage> self(this);
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        const S s = StringsX::s(this);
        showVToast(this,
                   s.t(QStringLiteral("Diçka shkoi keq. Provoni përsëri."), QStringLiteral("Something went wrong. Please try again."),
                       QStringLiteral("Nešto nije u redu. Pokušajte ponovo."),
                       QStringLiteral("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut.")) +
                       QStringLiteral(" (") + *failure + QLatin1Char(')'),
                   true);
        co_return;
    }
    reload();
    showVToast(this, success);
}

QCoro::Task<> AdminPage::email(QStringList given, QString audience, QString body) {
    QPointer<AdminPage> self(this);
    const QStringList emails = AdminMail::usable(given);
    if (emails.isEmpty()) {
        showVToast(this, QStringLiteral("Asnjë adresë e-mail"), true);
        co_return;
    }
    const int n = int(emails.size());
    const std::optional<QVariantMap> form = co_await showForm(
        this,
        {F{.key = QStringLiteral("subject"), .label = QStringLiteral("Tema"), .required = true},
         F{.key = QStringLiteral("body"), .label = QStringLiteral("Teksti ({name} = emri i marrësit)"), .kind = FKind::multiline, .required = true},
         F{.key = QStringLiteral("button"), .label = QStringLiteral("Butoni (opsional)"), .half = true},
         F{.key = QStringLiteral("link"), .label = QStringLiteral("Lidhja e butonit"), .hint = BuildSettings::webAppUrl(), .half = true}},
        QStringLiteral("E-mail · %1 marrës").arg(n),
        {.initial = {{QStringLiteral("body"), body}},
         .saveLabel = QStringLiteral("Dërgo"),
         .validate = [](const QVariantMap &values) -> std::optional<QString> {
             const QString button = values.value(QStringLiteral("button")).toString();
             const QString link = values.value(QStringLiteral("link")).toString();
             if (button.isEmpty() != link.isEmpty()) return QStringLiteral("Butoni (opsional): Lidhja e butonit");
             const QUrl url(link);
             if (!link.isEmpty() && url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
                 return QStringLiteral("Lidhja e butonit: http:// / https://");
             }
             return std::nullopt;
         }});
    if (!form || !self) co_return;
    const auto textOrNull = [&](const char *key) {
        const QString value = form->value(QString::fromLatin1(key)).toString();
        return value.isEmpty() ? Json() : Json(value.toStdString());
    };
    const Json fields{{"p_subject", textOrNull("subject")}, {"p_body", textOrNull("body")}, {"p_button", textOrNull("button")},
                      {"p_link", textOrNull("link")}, {"p_audience", audience.toStdString()}};
    auto sent = std::make_shared<int>(0);
    co_await run(
        [emails, fields, sent]() -> QCoro::Task<> {
            std::optional<std::string> failure;
            try {
                co_await AdminMail::send(emails, fields, sent);
            } catch (const std::exception &error) {
                if (*sent == 0) throw;
                failure = error.what();
            }
            // Part-way: the toast says how many went out.
            if (failure) {
                throw std::runtime_error(
                    QStringLiteral("%1 nga %2 u dërguan; %3").arg(*sent).arg(emails.size()).arg(QString::fromStdString(*failure)).toStdString());
            }
        },
                 QStringLiteral("E-maili u dërgua te %1 marrës").arg(n));
}

QCoro::Task<> AdminPage::push(QStringList companies, QString audience) {
    QPointer<AdminPage> self(this);
    if (companies.isEmpty()) co_return;
    const std::optional<QVariantMap> form = co_await showForm(
        this,
        {F{.key = QStringLiteral("title"), .label = QStringLiteral("Titulli"), .required = true},
         F{.key = QStringLiteral("body"), .label = QStringLiteral("Teksti"), .kind = FKind::multiline, .required = true}},
        QStringLiteral("Njoftim push · %1 kompani").arg(companies.size()), {.saveLabel = QStringLiteral("Dërgo")});
    if (!form || !self) co_return;
    Json ids = Json::array();
    for (const QString &id : companies) ids.push_back(id.toStdString());
    const Json params{{"p_companies", ids},
                      {"p_title", form->value(QStringLiteral("title")).toString().toStdString()},
                      {"p_body", form->value(QStringLiteral("body")).toString().toStdString()},
                      {"p_audience", audience.toStdString()}};
    co_await run([params]() -> QCoro::Task<> { co_await BackendClient::instance().rpc(QStringLiteral("admin_send_push"), params); },
                 QStringLiteral("Njoftimi u dërgua"));
}

std::map<int, int> AdminPage::counts(const Json &data) {
    const Json &insights = AdminReaders::at(data, "insights");
    return {{1, int(AdminReaders::list(AdminReaders::at(data, "companies")).size())},
            {2, int(AdminReaders::list(AdminReaders::at(insights, "people")).size())},
            {5, int(AdminReaders::list(AdminReaders::at(data, "stuck")).size())},
            {6, int(AdminReaders::list(AdminReaders::at(data, "contacts")).size())}};
}

QString AdminPage::sectionLabel(int index) {
    static const QStringList labels{QStringLiteral("Përmbledhje"), QStringLiteral("Kompanitë"), QStringLiteral("Përdoruesit"),
                                    QStringLiteral("AI · shpenzimet"), QStringLiteral("Kyçjet"),
                                    QStringLiteral("Regjistrime të mbetura"), QStringLiteral("Kontaktet"),
                                    QStringLiteral("Mesazhet"), QStringLiteral("Social")};
    return labels.value(index);
}

void AdminPage::setSection(int index) {
    _section = std::clamp(index, 0, kSections - 1);
    rebuild();
}

void AdminPage::reload() {
    ++_reloads;
    _loader->setKey(QVariant(_reloads));
}

void AdminPage::rebuild() {
    _loader->setBuilder([this](QWidget *context, const Json &data, std::function<void()>) { return build(context, data); });
}

void AdminPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (compact() != _builtCompact && _loader->value()) rebuild();
}

QWidget *AdminPage::build(QWidget *context, const Json &data) {
    const S s = StringsX::s(context);
    const bool small = compact();
    _builtCompact = small;
    const std::map<int, int> count = counts(data);
    auto *view = new QWidget(context);
    view->setObjectName(small ? QStringLiteral("adminCompact") : QStringLiteral("adminWide"));
    const VColors &p = VThemeX::v();

    // The top bar.
    auto *top = new QWidget(view);
    top->setObjectName(QStringLiteral("adminTopBar"));
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(small ? 16 : 32, 20, small ? 16 : 32, 12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new VLabel(small ? QStringLiteral("Tesmaro · Super admin") : sectionLabel(_section), VText::headingL, &VColors::text, top);
    title->setObjectName(QStringLiteral("adminTitle"));
    titles->addWidget(title);
    titles->addWidget(new VLabel(QStringLiteral("Përditësuar ") + AdminReaders::clock(QDateTime::currentDateTime()), VText::bodyS,
                                 &VColors::textMuted, top));
    topRow->addLayout(titles, 1);
    auto *refresh = new VButton({.label = QStringLiteral("Rifresko"),
                                 .onPressed = [this] { reload(); },
                                 .kind = VButtonKind::secondary,
                                 .icon = VIcons::refresh()},
                                top);
    refresh->setObjectName(QStringLiteral("adminRefresh"));
    topRow->addWidget(refresh, 0, Qt::AlignVCenter);
    if (small) {
        auto *out = new VIconButton(VIcons::signOut(), starting(_config.onSignOut), signOutTip(s), top);
        out->setObjectName(QStringLiteral("adminSignOut"));
        out->setToolTip(signOutTip(s));
        topRow->addWidget(out, 0, Qt::AlignVCenter);
    }

    // The section in its scroll view.
    auto *scroll = new VScrollArea(view);
    scroll->setObjectName(QStringLiteral("adminSection"));
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(small ? 16 : 32, 8, small ? 16 : 32, 32);
    static const Json empty = Json::object();
    const Json &found = AdminReaders::at(data, "insights");
    const Json &insights = found.is_object() ? found : empty;
    if (_section == 0) {
        contentColumn->addWidget(new AdminOverview(data, small, [this](int index) { setSection(index); }, content));
    } else if (_section == 3) {
        contentColumn->addWidget(new AdminAi(insights, small, content));
    } else if (_section == 7) {
        const std::vector<Json> companies = AdminReaders::list(AdminReaders::at(data, "companies"));
        const auto toAll = [this, companies](bool byEmail) {
            return [this, companies, byEmail] {
                [](QPointer<AdminPage> self, std::vector<Json> rows, bool mail) -> QCoro::Task<> {
                    QStringList targets;
                    for (const Json &row : rows) targets << AdminReaders::text(AdminReaders::at(row, mail ? "owner_email" : "id"));
                    // The buttons are switched off in place: the one under the pointer stays.
                    self->_sending = true;
                    for (AdminMessages *section : self->findChildren<AdminMessages *>()) section->setBusy(true);
                    const QString all = QStringLiteral("Të gjitha kompanitë");
                    if (mail) {
                        co_await self->email(targets, all, QStringLiteral("Përshëndetje {name},\n\n"));
                    } else {
                        co_await self->push(targets, all);
                    }
                    if (!self) co_return;
                    self->_sending = false;
                    for (AdminMessages *section : self->findChildren<AdminMessages *>()) section->setBusy(false);
                }(QPointer<AdminPage>(this), companies, byEmail);
            };
        };
        contentColumn->addWidget(new AdminMessages(
            {.companies = companies,
             .messages = AdminReaders::list(AdminReaders::at(data, "messages")),
             .onEmailAll = toAll(true),
             .onPushAll = toAll(false),
             .onWrite =
                 [this] {
                     [](QPointer<AdminPage> self) -> QCoro::Task<> {
                         const std::optional<QVariantMap> typed = co_await showForm(
                             self, {F{.key = QStringLiteral("to"), .label = QStringLiteral("E-mail (disa me presje)"), .required = true}},
                             QStringLiteral("Marrësit"));
                         if (!typed || !self) co_return;
                         co_await self->email(AdminMail::split(typed->value(QStringLiteral("to")).toString()), QStringLiteral("custom"),
                                              QStringLiteral("Përshëndetje,\n\n"));
                     }(QPointer<AdminPage>(this));
                 },
             .busy = _sending},
            content));
    } else if (_section == 8) {
        contentColumn->addWidget(new AdminSocial(std::make_shared<SupabaseSocial>(), content));
    } else if (_section == 4) {
        auto *opens = new AdminOpens(AdminReaders::list(AdminReaders::at(insights, "opens")));
        opens->setObjectName(QStringLiteral("adminOpens"));
        contentColumn->addWidget(new AdminPanel(QStringLiteral("Çdo hapje e aplikacionit · 200 të fundit"), opens, 0, nullptr, content));
    }
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);

    if (small) {
        auto *column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(top);
        auto *chips = new QScrollArea(view);
        chips->setObjectName(QStringLiteral("adminChips"));
        chips->setFrameShape(QFrame::NoFrame);
        chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chips->setFixedHeight(44);
        auto *strip = new QWidget;
        auto *stripRow = new QHBoxLayout(strip);
        stripRow->setContentsMargins(16, 4, 16, 8);
        stripRow->setSpacing(8);
        for (int i = 0; i < kSections; ++i) {
            const auto found = count.find(i);
            auto *chip = new SectionButton(sectionLabel(i), found != count.end() ? found->second : -1, i == _section, true,
                                           [this, i] { setSection(i); }, strip);
            chip->setObjectName(QStringLiteral("adminChip%1").arg(i));
            stripRow->addWidget(chip);
        }
        stripRow->addStretch(1);
        chips->setWidget(strip);
        chips->setWidgetResizable(true);
        column->addWidget(chips);
        column->addWidget(scroll, 1);
        return view;
    }

    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *rail = new Filled(kRailBg, view);
    rail->setObjectName(QStringLiteral("adminRail"));
    rail->setFixedWidth(kRailWidth);
    auto *railColumn = new QVBoxLayout(rail);
    railColumn->setContentsMargins(0, 20, 0, 12);
    railColumn->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(20, 0, 20, 16);
    auto *mark = new ProductMark(rail);
    head->addWidget(mark);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(railText(QStringLiteral("Tesmaro"), VText::headingS, kRailText, rail));
    names->addWidget(railText(QStringLiteral("SUPER ADMIN"), VTextStyle{9, 12, 500, 0.08, true}, kRailMuted, rail));
    head->addLayout(names, 1);
    railColumn->addLayout(head);
    for (int i = 0; i < kSections; ++i) {
        if (i == 5) {
            auto *heading = railText(QStringLiteral("BIZNESI"), VTextStyle{10, 14, 500, 0.08, true}, kRailMuted, rail);
            heading->setContentsMargins(22, 14, 0, 6);
            railColumn->addWidget(heading);
        }
        const auto found = count.find(i);
        auto *item = new SectionButton(sectionLabel(i), found != count.end() ? found->second : 0, i == _section, false,
                                       [this, i] { setSection(i); }, rail);
        item->setObjectName(QStringLiteral("adminRailItem%1").arg(i));
        railColumn->addWidget(item);
    }
    railColumn->addStretch(1);
    auto *user = new Filled(kRailSelected, rail);
    user->setObjectName(QStringLiteral("adminUserBox"));
    auto *userRow = new QHBoxLayout(user);
    userRow->setContentsMargins(10, 8, 6, 8);
    userRow->addWidget(new AdminAvatar(_config.email, 30, user));
    auto *mail = railText(_config.email, VText::bodyS, kRailText, user);
    mail->setObjectName(QStringLiteral("adminEmail"));
    mail->setMinimumWidth(10);
    userRow->addWidget(mail, 1);
    auto *out = new VIconButton(VIcons::signOut(), starting(_config.onSignOut), signOutTip(s), user);
    out->setObjectName(QStringLiteral("adminSignOut"));
    out->setToolTip(signOutTip(s));
    userRow->addWidget(out);
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(12, 0, 12, 0);
    foot->addWidget(user);
    railColumn->addLayout(foot);
    row->addWidget(rail);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(top);
    right->addWidget(scroll, 1);
    row->addLayout(right, 1);
    (void)p;
    return view;
}

} // namespace tesmaro
