#include "features/admin/admin_page.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/backend/backend_client.h"
#include "data/backend/once_calls.h"
#include "data/when_all.h"
#include "features/admin/admin_ai.h"
#include "app/build_settings.h"
#include "features/admin/admin_avatar.h"
#include "features/admin/admin_icons.h"
#include "features/admin/admin_companies.h"
#include "features/admin/admin_company_dialog.h"
#include "features/admin/admin_contacts.h"
#include "features/admin/admin_mail.h"
#include "features/admin/admin_messages.h"
#include "features/admin/admin_opens.h"
#include "features/admin/admin_panel.h"
#include "features/admin/admin_overview.h"
#include "features/admin/admin_people.h"
#include "features/admin/admin_readers.h"
#include "features/admin/admin_stuck.h"
#include "features/admin/social/admin_social.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/navigator.h"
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

#include <cmath>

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
    // `was`: the item was the current one in the console shown before; its fill fades from there.
    SectionButton(QString label, VIcon icon, int count, bool current, bool chip, std::function<void()> onPress, QWidget *parent,
                  bool was = false)
        : QWidget(parent), _label(std::move(label)), _icon(std::move(icon)), _count(count), _current(current), _chip(chip),
          _onPress(std::move(onPress)), _fill(this, was ? 1 : 0) {
        setCursor(Qt::PointingHandCursor);
        if (!_chip && was != current) {
            _fill.start(was ? 1 : 0, current ? 1 : 0, kFillMs);
        } else {
            _fill.set(current ? 1 : 0);
        }
        setAccessibleName(_chip && _count >= 0 ? _label + QStringLiteral(" · ") + QString::number(_count) : _label);
        if (_chip) {
            setFixedSize(int(std::ceil(VPaint::textWidth(VText::bodyS, accessibleName()))) + 30 + kChipIcon + 6, 32);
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
            const QColor ink = _current ? p.accentInk : p.textSecondary;
            _icon.paint(painter, QRectF(14, (height() - kChipIcon) / 2.0, kChipIcon, kChipIcon), kChipIcon, ink);
            VPaint::text(painter, QRectF(rect()).adjusted(14 + kChipIcon + 6, 0, -14, 0), VText::bodyS, ink, accessibleName(),
                         Qt::AlignLeft | Qt::AlignVCenter);
            return;
        }
        const double fill = _fill.value();
        if (fill > 0) {
            VPaint::box(painter, QRectF(rect()).adjusted(8, 1, -8, -1), 8, VPaint::withOpacity(kRailSelected, fill), Qt::transparent, 0);
        }
        _icon.paint(painter, QRectF(22, (height() - kRailIcon) / 2.0, kRailIcon, kRailIcon), kRailIcon, _current ? p.accent : kRailMuted);
        QRectF textBox = QRectF(rect()).adjusted(22 + kRailIcon + 12, 0, -20, 0);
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
    static constexpr int kFillMs = 200;
    static constexpr int kRailIcon = 18;
    static constexpr int kChipIcon = 14;

    QString _label;
    VIcon _icon;
    int _count;
    bool _current;
    bool _chip;
    std::function<void()> _onPress;
    Animation _fill; // 0..1, the selected item's fill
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

VIcon sectionIcon(int index) {
    switch (index) {
    case 0: return AdminIcons::tiles();
    case 1: return AdminIcons::building();
    case 2: return AdminIcons::people();
    case 3: return AdminIcons::sparkles();
    case 4: return AdminIcons::doorIn();
    case 5: return AdminIcons::seeker();
    case 6: return AdminIcons::tray();
    case 7: return AdminIcons::megaphone();
    default: return AdminIcons::share();
    }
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

QCoro::Task<> AdminPage::run(std::function<QCoro::Task<>()> action, QString success,
                             std::function<std::optional<VToastHost::Action>()> onFailure) {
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
        const QString text = s.t(QStringLiteral("Diçka shkoi keq. Provoni përsëri."), QStringLiteral("Something went wrong. Please try again."),
                                 QStringLiteral("Nešto nije u redu. Pokušajte ponovo."),
                                 QStringLiteral("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut.")) +
                             QStringLiteral(" (") + *failure + QLatin1Char(')');
        const std::optional<VToastHost::Action> offer = onFailure ? onFailure() : std::nullopt;
        Navigator *navigator = Navigator::of(this);
        if (offer && navigator != nullptr) {
            navigator->messages()->show(text, true, *offer);
        } else {
            showVToast(this, text, true);
        }
        co_return;
    }
    reload();
    showVToast(this, success);
}

// One e-mail to many: what the form gave and how many addresses it reached so far.
struct AdminPage::MailRun {
    QStringList emails;
    Json fields;
    QString audience;
    std::shared_ptr<int> sent = std::make_shared<int>(0);
    bool running = false;
};

void AdminPage::setBusy(const QString &audience, bool on) {
    _busy[audience] += on ? 1 : -1;
    if (_busy[audience] <= 0) _busy.remove(audience);
    const bool all = busy(QStringLiteral("Të gjitha kompanitë"));
    // In place: the button under the pointer stays the same widget.
    for (AdminMessages *section : findChildren<AdminMessages *>()) section->setBusy(all);
}

QCoro::Task<> AdminPage::sendMail(std::shared_ptr<MailRun> mail) {
    // A second tap while the rest goes out would send it twice.
    if (mail->running) co_return;
    mail->running = true;
    QPointer<AdminPage> self(this);
    setBusy(mail->audience, true);
    const int n = int(mail->emails.size());
    co_await run(
        [mail, n]() -> QCoro::Task<> {
            try {
                co_await AdminMail::send(mail->emails, mail->fields, mail->sent);
            } catch (const std::exception &error) {
                if (*mail->sent == 0) throw;
                // Part-way: the toast says how many went out.
                throw std::runtime_error(
                    QStringLiteral("%1 nga %2 u dërguan; %3").arg(*mail->sent).arg(n).arg(QString::fromUtf8(error.what())).toStdString());
            }
        },
        QStringLiteral("E-maili u dërgua te %1 marrës").arg(n),
        [self, mail]() -> std::optional<VToastHost::Action> {
            if (*mail->sent == 0) return std::nullopt;
            return VToastHost::Action{.label = QStringLiteral("Dërgo të tjerat"),
                                      .onTap = [self, mail] {
                                          if (self) self->sendMail(mail);
                                      },
                                      .persist = true};
        });
    mail->running = false;
    if (self) self->setBusy(mail->audience, false);
}

QCoro::Task<> AdminPage::email(QStringList given, QString audience, QString body, AdminActions::Prefill prefill) {
    QPointer<AdminPage> self(this);
    const QStringList emails = AdminMail::usable(given);
    if (emails.isEmpty()) {
        showVToast(this, QStringLiteral("Asnjë adresë e-mail"), true);
        co_return;
    }
    const int n = int(emails.size());
    // Named, not braced lists inside the co_await expression, which GCC 12 cannot compile.
    std::vector<F> fields{
        F{.key = QStringLiteral("subject"), .label = QStringLiteral("Tema"), .required = true},
        F{.key = QStringLiteral("body"), .label = QStringLiteral("Teksti ({name} = emri i marrësit)"), .kind = FKind::multiline, .required = true},
        F{.key = QStringLiteral("button"), .label = QStringLiteral("Butoni (opsional)"), .half = true},
        F{.key = QStringLiteral("link"), .label = QStringLiteral("Lidhja e butonit"), .hint = BuildSettings::webAppUrl(), .half = true}};
    FormOptions options{.saveLabel = QStringLiteral("Dërgo"),
                        .validate = [](const QVariantMap &values) -> std::optional<QString> {
                            const QString button = values.value(QStringLiteral("button")).toString();
                            const QString link = values.value(QStringLiteral("link")).toString();
                            if (button.isEmpty() != link.isEmpty()) return QStringLiteral("Butoni (opsional): Lidhja e butonit");
                            const QUrl url(link);
                            if (!link.isEmpty() && url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
                                return QStringLiteral("Lidhja e butonit: http:// / https://");
                            }
                            return std::nullopt;
                        }};
    options.initial[QStringLiteral("subject")] = prefill.subject;
    options.initial[QStringLiteral("body")] = body;
    options.initial[QStringLiteral("button")] = prefill.button;
    options.initial[QStringLiteral("link")] = prefill.link;
    const QString title = QStringLiteral("E-mail · %1 marrës").arg(n);
    const std::optional<QVariantMap> form = co_await showForm(this, std::move(fields), title, std::move(options));
    if (!form || !self) co_return;
    const auto textOrNull = [&](const char *key) {
        const QString value = form->value(QString::fromLatin1(key)).toString();
        return value.isEmpty() ? Json() : Json(value.toStdString());
    };
    auto mail = std::make_shared<MailRun>();
    mail->emails = emails;
    mail->fields = Json{{"p_subject", textOrNull("subject")}, {"p_body", textOrNull("body")}, {"p_button", textOrNull("button")},
                        {"p_link", textOrNull("link")}, {"p_audience", audience.toStdString()}};
    mail->audience = audience;
    co_await sendMail(std::move(mail));
}

QCoro::Task<> AdminPage::push(QStringList companies, QString audience) {
    QPointer<AdminPage> self(this);
    if (companies.isEmpty()) co_return;
    std::vector<F> fields{
        F{.key = QStringLiteral("title"), .label = QStringLiteral("Titulli"), .required = true},
        F{.key = QStringLiteral("body"), .label = QStringLiteral("Teksti"), .kind = FKind::multiline, .required = true}};
    const QString title = QStringLiteral("Njoftim push · %1 kompani").arg(companies.size());
    FormOptions options{.saveLabel = QStringLiteral("Dërgo")};
    const std::optional<QVariantMap> form = co_await showForm(this, std::move(fields), title, std::move(options));
    if (!form || !self) co_return;
    Json ids = Json::array();
    for (const QString &id : companies) ids.push_back(id.toStdString());
    const Json params{{"p_companies", ids},
                      {"p_title", form->value(QStringLiteral("title")).toString().toStdString()},
                      {"p_body", form->value(QStringLiteral("body")).toString().toStdString()},
                      {"p_audience", audience.toStdString()}};
    co_await run([params]() -> QCoro::Task<> { co_await OnceCalls::rpc(QStringLiteral("admin_send_push"), params); },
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

AdminActions AdminPage::sectionActions() {
    QPointer<AdminPage> self(this);
    return {.email = [self](QStringList emails, QString audience, QString body, AdminActions::Prefill prefill) {
                if (self) self->email(std::move(emails), std::move(audience), std::move(body), std::move(prefill));
            },
            .push = [self](QStringList companies, QString audience) {
                if (self) self->push(std::move(companies), std::move(audience));
            },
            .openCompany = [self](Json row) { AdminCompanyDialog::open(self, std::move(row)); },
            // A section changed the console's state in place: the top bar tells the time anew.
            .touched = [self] {
                if (!self) return;
                if (auto *updated = self->findChild<VLabel *>(QStringLiteral("adminUpdated"))) {
                    updated->setText(QStringLiteral("Përditësuar ") + AdminReaders::clock(QDateTime::currentDateTime()));
                }
            }};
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
    const int was = _shownSection < 0 ? _section : _shownSection;
    _shownSection = _section;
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
    auto *updated = new VLabel(QStringLiteral("Përditësuar ") + AdminReaders::clock(QDateTime::currentDateTime()), VText::bodyS,
                               &VColors::textMuted, top);
    updated->setObjectName(QStringLiteral("adminUpdated"));
    titles->addWidget(updated);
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
                    const QString all = QStringLiteral("Të gjitha kompanitë");
                    self->setBusy(all, true);
                    if (mail) {
                        co_await self->email(targets, all, QStringLiteral("Përshëndetje {name},\n\n"));
                    } else {
                        co_await self->push(targets, all);
                    }
                    if (self) self->setBusy(all, false);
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
                         std::vector<F> fields{
                             F{.key = QStringLiteral("to"), .label = QStringLiteral("E-mail (disa me presje)"), .required = true}};
                         const std::optional<QVariantMap> typed =
                             co_await showForm(self, std::move(fields), QStringLiteral("Marrësit"));
                         if (!typed || !self) co_return;
                         co_await self->email(AdminMail::split(typed->value(QStringLiteral("to")).toString()), QStringLiteral("custom"),
                                              QStringLiteral("Përshëndetje,\n\n"));
                     }(QPointer<AdminPage>(this));
                 },
             .busy = busy(QStringLiteral("Të gjitha kompanitë"))},
            content));
    } else if (_section == 1) {
        contentColumn->addWidget(
            new AdminCompanies(AdminReaders::list(AdminReaders::at(data, "companies")), &_console, sectionActions(), content));
    } else if (_section == 2) {
        contentColumn->addWidget(new AdminPeople(AdminReaders::list(AdminReaders::at(insights, "people")), &_console, sectionActions(), content));
    } else if (_section == 5) {
        contentColumn->addWidget(new AdminStuck(AdminReaders::list(AdminReaders::at(data, "stuck")), sectionActions(), content));
    } else if (_section == 6) {
        contentColumn->addWidget(new AdminContacts(AdminReaders::list(AdminReaders::at(data, "contacts")), sectionActions(), content));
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
            auto *chip = new SectionButton(sectionLabel(i), sectionIcon(i), found != count.end() ? found->second : -1, i == _section, true,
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
        auto *item = new SectionButton(sectionLabel(i), sectionIcon(i), found != count.end() ? found->second : 0, i == _section, false,
                                       [this, i] { setSection(i); }, rail, i == was);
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
