/*
 * Loads the operator console's data and shows it one section at a time, chosen from a rail or,
 * when compact, a strip of chips. The first load goes through the Loader, whose answer makeFrame
 * turns into the lasting frame; later ones go through reloadData and takeData and change that
 * frame in place. A press runs setSection, then showSection, which has makeSection build the
 * content from _data. _section is the wanted section, _sectionShown the one built. Sections send
 * e-mails and push messages through sectionActions; run reports the outcome and reloads after a
 * success.
 */
#include "features/admin/admin_page.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/backend/backend_client.h"
#include "data/backend/once_calls.h"
#include "data/log_text.h"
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
#include "features/admin/social/social_desk.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/navigator.h"
#include "shared/show_form.h"
#include "shared/show_v_toast.h"
#include "shared/unreachable_text.h"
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
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

// The rail keeps these colours whatever VThemeX holds; only its accents come from the theme. The
// chips take their colours from the theme alone.
const QColor kRailBg(0x15171B);
const QColor kRailSelected(0x23262D);
const QColor kRailBadge(0x2B2F37);
const QColor kRailText(0xE8E9EC);
const QColor kRailMuted(0x8A8F99);

// The sum of the strip's row: 4 above, a chip of 32 and 16 below make 52. It has to change
// together with the chip height in SectionButton::named and the margins in makeFrame.
constexpr int kChipStripHeight = 52; // the chips, and under them room for the strip's scroll bar

QString signOutTip(const S &s) {
    return s.t(QStringLiteral("Dil"), QStringLiteral("Sign out"), QStringLiteral("Odjava"));
}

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

// Paints its whole rectangle in one colour, as the ground for the child widgets of the rail and of
// the user box.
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
    // The operator's e-mail is shown as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(VPaint::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The indexes are those of sectionLabel, counts and makeSection, so a section that is added or
// moved has to change in each of them. The default stands for the last one, 8.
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

// Turns a coroutine into a plain handler that starts it and does not wait. The inner lambda
// captures nothing and takes `run` as a parameter, because parameters live in the coroutine's own
// frame, while captures would go with the temporary lambda at the first suspension. An empty
// action gives a handler that does nothing.
std::function<void()> starting(std::function<QCoro::Task<>()> action) {
    return [action = std::move(action)] {
        if (!action) return;
        [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
            // The Task is dropped by the handler, so no caller is left to receive a failure; it
            // ends here.
            try {
                co_await run();
            } catch (...) {
            }
        }(action);
    };
}

} // namespace

// One pressable line: a rail item or a chip of the compact strip. It stays the same widget while
// the console changes section or takes new data; only its state and count change.
class AdminPage::SectionButton : public QWidget {
public:
    SectionButton(QString label, VIcon icon, bool chip, std::function<void()> onPress, QWidget *parent)
        : QWidget(parent), _label(std::move(label)), _icon(std::move(icon)), _chip(chip), _onPress(std::move(onPress)), _fill(this, 0) {
        setCursor(Qt::PointingHandCursor);
        // A rail item fixes only its height and takes its width from the column; a chip gets both
        // from named().
        if (!_chip) setFixedHeight(38);
        named();
    }
    // A rail item hides a count of zero, while a chip writes it out; see named().
    [[nodiscard]] bool hasBadge() const { return !_chip && _count > 0; }
    [[nodiscard]] bool current() const { return _current; }
    // -1: the section has no count.
    void setCount(int count) {
        if (count == _count) return;
        _count = count;
        // Before the repaint, because a chip paints its accessible name and takes its width from
        // it.
        named();
        update();
    }
    // The rail's fill fades over 200 ms when `animate`.
    void setCurrent(bool current, bool animate) {
        if (current == _current) return;
        _current = current;
        if (!_chip && animate) {
            // Starts from the value on screen, so a choice undone in mid-fade turns back from
            // there: at 0.4 it runs from 0.4 to 0 instead of jumping to 1 first.
            _fill.start(_fill.value(), current ? 1 : 0, kFillMs);
        } else {
            _fill.set(current ? 1 : 0);
        }
        update();
    }

protected:
    // Acts on the release and only inside the widget, so sliding off before letting go cancels the
    // press.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onPress) _onPress();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        if (_chip) {
            // The half-pixel inset puts the 1 px border on pixel centres, which keeps it sharp.
            // Radius 16 is half the chip's height of 32, so the ends are round.
            VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, _current ? p.accentSoft : p.surface,
                        _current ? p.accent : p.line, 1);
            const QColor ink = _current ? p.accentInk : p.textSecondary;
            _icon.paint(painter, QRectF(14, (height() - kChipIcon) / 2.0, kChipIcon, kChipIcon), kChipIcon, ink);
            // Paints the accessible name because that is the very string named() measured, count
            // included. The text starts at 14 + 14 + 6 = 34 and stops 14 before the right edge.
            VPaint::text(painter, QRectF(rect()).adjusted(14 + kChipIcon + 6, 0, -14, 0), VText::bodyS, ink, accessibleName(),
                         Qt::AlignLeft | Qt::AlignVCenter);
            return;
        }
        const double fill = _fill.value();
        // At 0 there is nothing to draw; between 0 and 1 the value is the opacity of the selected
        // colour.
        if (fill > 0) {
            VPaint::box(painter, QRectF(rect()).adjusted(8, 1, -8, -1), 8, VPaint::withOpacity(kRailSelected, fill), Qt::transparent, 0);
        }
        _icon.paint(painter, QRectF(22, (height() - kRailIcon) / 2.0, kRailIcon, kRailIcon), kRailIcon, _current ? p.accent : kRailMuted);
        QRectF textBox = QRectF(rect()).adjusted(22 + kRailIcon + 12, 0, -20, 0);
        if (hasBadge()) {
            const QString number = QString::number(_count);
            // The pill is its number plus 14 px, with its right edge 18 px from the widget's. On a
            // row 240 wide, a number of 16 px gives a pill of 30 from 192 to 222, and the label
            // has to end at 184.
            const double w = VPaint::textWidth(VText::numS, number) + 14;
            const QRectF pill(width() - 18 - w, (height() - 20) / 2.0, w, 20);
            VPaint::box(painter, pill, 10, _current ? VPaint::withOpacity(p.accent, 0.2) : kRailBadge, Qt::transparent, 0);
            VPaint::text(painter, pill, VText::numS, _current ? kRailText : kRailMuted, number, Qt::AlignCenter);
            // Cuts the label short 8 px before the pill, so that a long one does not run under the
            // number.
            textBox.setRight(pill.left() - 8);
        }
        VPaint::text(painter, textBox, VText::weight(VText::body, _current ? 600 : 400), _current ? kRailText : kRailMuted, _label,
                     Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    static constexpr int kFillMs = 200;
    static constexpr int kRailIcon = 18;
    static constexpr int kChipIcon = 14;

    // Keeps the accessible name and, for a chip, the size in step with the label and count; it has
    // to run after either changes. A chip with count 0 reads "Kontaktet · 0", with -1 just
    // "Kontaktet".
    void named() {
        setAccessibleName(_chip && _count >= 0 ? _label + QStringLiteral(" · ") + QString::number(_count) : _label);
        // Rounded up, so that the last letter is not cut: a text of 70.3 px gives 71 + 30 + 14 + 6
        // = 121. Painting needs 48 px besides the text, which leaves 2 to spare.
        if (_chip) setFixedSize(int(std::ceil(VPaint::textWidth(VText::bodyS, accessibleName()))) + 30 + kChipIcon + 6, 32);
    }

    QString _label;
    VIcon _icon;
    int _count = -1;
    bool _current = false;
    bool _chip;
    std::function<void()> _onPress;
    Animation _fill; // 0..1, the selected item's fill
};

AdminPage::AdminPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("adminPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VThemeX::v().bg);
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The Loader takes its data from loadShown and its widget from makeFrame. Until a first load
    // has succeeded there is no _frame, which is why setSection, reload, resizeEvent and
    // refreshBar test for it.
    _loader = new Loader<Json>(
        [this] { return loadShown(); }, [this](QWidget *, const Json &data, std::function<void()>) { return makeFrame(data); }, QVariant(0),
        this);
    layout->addWidget(_loader);
}

AdminPage::~AdminPage() = default;

// Fetches the overview and the insights together and joins them into one object. The overview is
// required and its failure is the failure of the load; the insights are optional. In a returned
// object `insights` is itself an object, if need be an empty one.
QCoro::Task<Json> AdminPage::load() {
    BackendClient &client = BackendClient::instance();
    std::vector<QCoro::Task<Json>> calls;
    // The order of the calls is the order in which the answers are read below: 0 is the overview,
    // 1 the insights.
    calls.push_back(client.rpc(QStringLiteral("admin_overview")));
    calls.push_back(client.rpc(QStringLiteral("admin_insights")));
    std::vector<WhenAll::Settled<Json>> answers = co_await WhenAll::settle(std::move(calls));
    // Rethrown as it came, because loadFailure looks at the exception to tell an unreachable
    // backend from other failures.
    if (answers[0].error) std::rethrow_exception(answers[0].error);
    Json data = *answers[0].value;
    if (!data.is_object()) throw std::runtime_error("the console's overview is no object");
    // A failed call gives null here, and the shape test below turns null, like any other
    // non-object, into an empty object.
    Json insights = answers[1].value.value_or(Json());
    if (answers[1].error) qWarning() << "CONSOLE: the insights failed; shown without them";
    if (!insights.is_object()) insights = Json::object();
    data["insights"] = insights;
    co_return data;
}

// Words a failed load for the operator. The error only decides between the two texts; its own
// message is not shown.
QString AdminPage::loadFailure(const S &s, const std::exception &error) {
    if (isUnreachable(error)) return unreachableText(s);
    return s.t(QStringLiteral("Paneli i operatorëve nuk u ngarkua. Provoni përsëri."),
               QStringLiteral("The operator console could not be loaded. Please try again."),
               QStringLiteral("Operaterska konzola nije učitana. Pokušajte ponovo."),
               QStringLiteral("Die Betreiberkonsole konnte nicht geladen werden. Bitte versuchen Sie es erneut."),
               QStringLiteral("Impossibile caricare la console degli operatori. Riprova."),
               QStringLiteral("La console des opérateurs n’a pas pu être chargée. Veuillez réessayer."));
}

// The load as the Loader uses it: a failure is logged by its kind and thrown again as a
// runtime_error whose message is the text for the screen.
QCoro::Task<Json> AdminPage::loadShown() {
    // Before the console is on screen its failure speaks the user's language.
    const S s = StringsX::s(this);
    try {
        // Awaited inside the try, so that a failure that comes after the suspension still reaches
        // the catch below.
        co_return co_await load();
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("CONSOLE: the load failed:") << LogText::kindOf(error);
        throw std::runtime_error(loadFailure(s, error).toStdString());
    }
}

// The widget that forms, toasts and the navigator are looked up from. Within the frame they fall
// under its Albanian strings scope; before there is a frame, the page itself has to do.
QWidget *AdminPage::inside() { return _frame ? static_cast<QWidget *>(_frame.data()) : this; }

std::shared_ptr<SocialDesk> AdminPage::socialDesk() {
    // Made at the first visit to the section and kept by the page, so leaving the section and
    // coming back finds the same desk.
    if (!_social) _social = std::make_shared<SocialDesk>(std::make_shared<SupabaseSocial>());
    // Set anew at each call, since the frame may have been built again since the last one.
    _social->setHost(inside());
    return _social;
}

// Runs an action for the operator and reports how it ended: on success a reload and the success
// toast, on failure an error toast with the error's message in brackets. The toast carries a
// button when `onFailure` offers one. The action is a parameter and so stays alive in this
// coroutine's frame while it runs.
QCoro::Task<> AdminPage::run(std::function<QCoro::Task<>()> action, QString success,
                             std::function<std::optional<VToastHost::Action>()> onFailure) {
    QPointer<AdminPage> self(this);
    // The error is only noted in the catch and dealt with further down, after the test that the
    // page still exists.
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    if (failure) {
        // The generic error speaks the interface's language; the console's own texts stay Albanian.
        const S s = StringsX::s(this);
        const QString text = s.t(QStringLiteral("Diçka shkoi keq. Provoni përsëri."), QStringLiteral("Something went wrong. Please try again."),
                                 QStringLiteral("Nešto nije u redu. Pokušajte ponovo."),
                                 QStringLiteral("Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut.")) +
                             QStringLiteral(" (") + *failure + QLatin1Char(')');
        // Asked after the action has failed, so the callback can judge by what was already done,
        // as sendMail's does by its counter.
        const std::optional<VToastHost::Action> offer = onFailure ? onFailure() : std::nullopt;
        // Without a navigator there is no place for the button, and the plain toast below is shown
        // instead.
        Navigator *navigator = Navigator::of(inside());
        if (offer && navigator != nullptr) {
            navigator->messages()->show(text, true, *offer);
        } else {
            showVToast(inside(), text, true);
        }
        co_return;
    }
    // Does not wait for the new data, so the success toast appears while the reload is still on
    // its way.
    reload();
    showVToast(inside(), success);
}

// One e-mail to many: what the form gave and how many addresses it reached so far.
struct AdminPage::MailRun {
    QStringList emails;
    // The call's parameters apart from the addresses, under their `p_` names.
    Json fields;
    QString audience;
    // Shared with AdminMail::send. A second try passes the same counter along with the full
    // address list, so what already went out stays known.
    std::shared_ptr<int> sent = std::make_shared<int>(0);
    // True from the start of sendMail until its outcome has been reported.
    bool running = false;
};

// Counts the holders of each audience instead of keeping a flag, because they nest: for all
// companies the button's handler raises it to 1 and sendMail to 2; sendMail's end lowers it to 1
// and the handler's end to 0, which removes the entry. Each `true` needs its `false`.
void AdminPage::setBusy(const QString &audience, bool on) {
    _busy[audience] += on ? 1 : -1;
    if (_busy[audience] <= 0) _busy.remove(audience);
    // Whichever audience changed, the messages section shows the state of this one. If another
    // section is on screen the cast gives null, and makeSection passes the state when it next
    // builds that section.
    const bool all = busy(QStringLiteral("Të gjitha kompanitë"));
    // In place: the button under the pointer stays the same widget.
    if (auto *section = dynamic_cast<AdminMessages *>(_sectionContent.data())) section->setBusy(all);
}

// Sends one MailRun, both the first time and when the operator taps the button of a part-way
// failure. The run is shared by pointer, so both times see the same addresses, counter and
// `running` mark.
QCoro::Task<> AdminPage::sendMail(std::shared_ptr<MailRun> mail) {
    // A second tap while the rest goes out would send it twice.
    if (mail->running) co_return;
    mail->running = true;
    QPointer<AdminPage> self(this);
    setBusy(mail->audience, true);
    // The full number of addresses, also on a second try, so the success toast names the whole
    // audience and not just the rest.
    const int n = int(mail->emails.size());
    // A coroutine lambda with captures, so the lambda itself has to outlive its run. It is moved
    // into run(), whose frame holds it until the action is done.
    std::function<QCoro::Task<>()> sending = [mail, n]() -> QCoro::Task<> {
        try {
            co_await AdminMail::send(mail->emails, mail->fields, mail->sent);
        } catch (const std::exception &error) {
            // Nothing went out, so the plain error passes on. After 40 of 100 the message starts
            // with "40 nga 100 u dërguan" and the error follows.
            if (*mail->sent == 0) throw;
            // Part-way: the toast says how many went out.
            throw std::runtime_error(
                QStringLiteral("%1 nga %2 u dërguan; %3").arg(*mail->sent).arg(n).arg(QString::fromUtf8(error.what())).toStdString());
        }
    };
    std::function<std::optional<VToastHost::Action>()> sendOn = [self, mail]() -> std::optional<VToastHost::Action> {
        // The button sends the others, so it is offered only when some have gone out.
        if (*mail->sent == 0) return std::nullopt;
        return VToastHost::Action{.label = QStringLiteral("Dërgo të tjerat"),
                                  .onTap = [self, mail] {
                                      if (self) self->sendMail(mail);
                                  },
                                  .persist = true};
    };
    co_await run(std::move(sending), QStringLiteral("E-maili u dërgua te %1 marrës").arg(n), std::move(sendOn));
    // Needs no test of the page: the run is held by its own shared pointer. Cleared only after
    // run() has returned, and the retry button depends on it, as sendMail returns at once while it
    // is set.
    mail->running = false;
    if (self) self->setBusy(mail->audience, false);
}

// Asks for subject, text and an optional button, then hands the result to sendMail. It ends
// without sending if no address is usable or the form gives no values.
QCoro::Task<> AdminPage::email(QStringList given, QString audience, QString body, AdminActions::Prefill prefill) {
    QPointer<AdminPage> self(this);
    // Filtered before the form opens, so that its title and the later toasts count the addresses
    // that are really used.
    const QStringList emails = AdminMail::usable(given);
    if (emails.isEmpty()) {
        showVToast(inside(), QStringLiteral("Asnjë adresë e-mail"), true);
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
                            // Both or neither: a button without a link is refused, and so is a
                            // link without a button.
                            if (button.isEmpty() != link.isEmpty()) return QStringLiteral("Butoni (opsional): Lidhja e butonit");
                            const QUrl url(link);
                            // QUrl gives the scheme in lower case, so "HTTPS" passes as well. A
                            // link typed without a scheme has an empty one and is refused.
                            if (!link.isEmpty() && url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
                                return QStringLiteral("Lidhja e butonit: http:// / https://");
                            }
                            return std::nullopt;
                        }};
    // The starting values; the operator can change them before sending.
    options.initial[QStringLiteral("subject")] = prefill.subject;
    options.initial[QStringLiteral("body")] = body;
    options.initial[QStringLiteral("button")] = prefill.button;
    options.initial[QStringLiteral("link")] = prefill.link;
    const QString title = QStringLiteral("E-mail · %1 marrës").arg(n);
    const std::optional<QVariantMap> form = co_await showForm(inside(), std::move(fields), title, std::move(options));
    // No values means the form was closed without saving. The page may also have gone while the
    // form was open.
    if (!form || !self) co_return;
    // An empty field goes out as JSON null and not as an empty string, which matters for the
    // optional button and link.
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

// Asks for a title and a text and sends them to the given companies. An empty list ends it without
// a word, before the form opens. The parameters are taken by value, so the ids are still there
// after the form.
QCoro::Task<> AdminPage::push(QStringList companies, QString audience) {
    QPointer<AdminPage> self(this);
    if (companies.isEmpty()) co_return;
    std::vector<F> fields{
        F{.key = QStringLiteral("title"), .label = QStringLiteral("Titulli"), .required = true},
        F{.key = QStringLiteral("body"), .label = QStringLiteral("Teksti"), .kind = FKind::multiline, .required = true}};
    const QString title = QStringLiteral("Njoftim push · %1 kompani").arg(companies.size());
    FormOptions options{.saveLabel = QStringLiteral("Dërgo")};
    const std::optional<QVariantMap> form = co_await showForm(inside(), std::move(fields), title, std::move(options));
    if (!form || !self) co_return;
    Json ids = Json::array();
    for (const QString &id : companies) ids.push_back(id.toStdString());
    const Json params{{"p_companies", ids},
                      {"p_title", form->value(QStringLiteral("title")).toString().toStdString()},
                      {"p_body", form->value(QStringLiteral("body")).toString().toStdString()},
                      {"p_audience", audience.toStdString()}};
    // Captures its own copy of the parameters, and run() keeps the lambda alive while the call is
    // out.
    std::function<QCoro::Task<>()> sending = [params]() -> QCoro::Task<> {
        co_await OnceCalls::rpc(QStringLiteral("admin_send_push"), params);
    };
    // Passed without a failure callback, so a failed push shows the error alone, with no button to
    // send again.
    co_await run(std::move(sending), QStringLiteral("Njoftimi u dërgua"));
}

// The badge numbers by section index. A section without an entry, such as 0 or 3, has no count,
// and refreshCounts decides how the rail and the chips show that.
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
    // value() gives an empty string for an index outside the list, where operator[] would not be
    // allowed.
    return labels.value(index);
}

// The handlers the sections call. They hold the page by QPointer, since a section or dialog may
// call one after the page has gone. The coroutines started here are not awaited; they take their
// arguments by value and run on by themselves.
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
                if (self) self->refreshBar();
            }};
}

// Chooses a section, for the rail, the chips and the overview's tiles alike.
void AdminPage::setSection(int index) {
    // Out-of-range numbers go to the nearest section: -1 becomes 0, and kSections becomes the last
    // index.
    index = std::clamp(index, 0, kSections - 1);
    const bool changed = index != _section;
    _section = index;
    // Before the first load the choice is only remembered; makeFrame marks and builds that section
    // later.
    if (!_frame) return;
    // Choosing the section on screen changes nothing but the time of the top bar.
    if (changed || _sectionShown != _section) {
        // Both sets are updated, though only one is visible, so a change of layout finds the right
        // item marked. Only the rail fades.
        for (int i = 0; i < kSections; ++i) {
            _railItems[i]->setCurrent(i == _section, true);
            _chipItems[i]->setCurrent(i == _section, false);
        }
        // Scrolls the strip just far enough to show the chosen chip with 16 px beside it.
        _chips->ensureWidgetVisible(_chipItems[_section], 16, 0);
        showSection();
    }
    refreshBar();
}

void AdminPage::reload() {
    // With no frame there is nothing to keep on screen, so the Loader starts over with its own
    // waiting and error views.
    if (!_frame) {
        _loader->reload();
        return;
    }
    // Numbers the reloads, so that an answer can tell whether a later one has been started since.
    const quint64 generation = ++_reloads;
    _reloading = true;
    refreshBar();
    // The calendar reloads with the console, in place.
    if (_social && _section == 8) _social->load();
    // Not awaited: it runs on by itself and ends in takeData or in an error toast.
    reloadData(generation);
}

QCoro::Task<> AdminPage::reloadData(quint64 generation) {
    QPointer<AdminPage> self(this);
    // Read before the wait, from inside the frame, so the failure text of a reload is in the
    // console's Albanian.
    const S s = StringsX::s(inside());
    std::optional<Json> data;
    std::optional<QString> failure;
    try {
        data = co_await load();
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("CONSOLE: the reload failed:") << LogText::kindOf(error);
        failure = loadFailure(s, error);
    }
    // A newer reload decides what is shown.
    if (!self || generation != self->_reloads) co_return;
    // Reached only by the newest reload. If reload 3 answers after 4 was started, it has returned
    // above and the button stays busy until 4 is through.
    _reloading = false;
    refreshBar();
    if (failure) {
        // What is on screen stays; the toast says why it is not new.
        showVToast(inside(), *failure, true);
        co_return;
    }
    takeData(std::move(*data));
}

// Puts new data in place of the old. _data is replaced first, because the counts and a rebuilt
// section are read from it.
void AdminPage::takeData(Json data) {
    _data = std::move(data);
    refreshCounts();
    const Json &insights = AdminReaders::at(*_data, "insights");
    // The sections with a field the operator may be typing in take their rows in place.
    if (auto *companies = dynamic_cast<AdminCompanies *>(_sectionContent.data())) {
        companies->setRows(AdminReaders::list(AdminReaders::at(*_data, "companies")));
    } else if (auto *people = dynamic_cast<AdminPeople *>(_sectionContent.data())) {
        people->setRows(AdminReaders::list(AdminReaders::at(insights, "people")));
    } else if (_section != 8) {
        // Other sections are built anew from _data. The social one, 8, is left alone: it works on
        // its desk, which reload() loads separately.
        showSection();
    }
}

void AdminPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Cheap to call at each step of a resize, as applyLayout returns at once while the layout
    // stays compact or stays wide.
    if (_frame) applyLayout();
}

void AdminPage::refreshBar() {
    if (!_frame) return;
    // In the compact layout the marked chip already names the section, so the title gives the
    // console's name.
    _title->setText(compact() ? QStringLiteral("Tesmaro · Super admin") : sectionLabel(_section));
    // The time of every change the operator sees, not only of a load.
    _updated->setText(QStringLiteral("Përditësuar ") + AdminReaders::clock(QDateTime::currentDateTime()));
    // Follows the flag, so calls that come in the middle of a reload keep the button busy.
    _refresh->setBusy(_reloading);
}

// Needs _data to be set. A section without a count gets 0 on the rail, which hides the badge, and
// -1 on its chip, which leaves the number out; a true 0 still shows on the chip.
void AdminPage::refreshCounts() {
    const std::map<int, int> count = counts(*_data);
    for (int i = 0; i < kSections; ++i) {
        const auto found = count.find(i);
        _railItems[i]->setCount(found != count.end() ? found->second : 0);
        _chipItems[i]->setCount(found != count.end() ? found->second : -1);
    }
}

void AdminPage::applyLayout() {
    const bool small = compact();
    // An empty optional equals neither value, so the first call after makeFrame's reset goes
    // through.
    if (_laidCompact == small) return;
    // Taken before the value is set. On the first call no section is built here, because makeFrame
    // builds it right afterwards.
    const bool first = !_laidCompact.has_value();
    _laidCompact = small;
    _frame->child()->setObjectName(small ? QStringLiteral("adminCompact") : QStringLiteral("adminWide"));
    _rail->setVisible(!small);
    _chips->setVisible(small);
    _topSignOut->setVisible(small);
    const int side = small ? 16 : 32;
    _topRow->setContentsMargins(side, 20, side, 12);
    _contentColumn->setContentsMargins(side, 8, side, 32);
    refreshBar();
    // The overview and the AI spending lay their tiles out by the width.
    if (!first && (_sectionShown == 0 || _sectionShown == 3)) showSection();
}

// Replaces the content with a newly built section, both for a change of section and for new data
// in the same one.
void AdminPage::showSection() {
    const bool same = _sectionShown == _section;
    // Read before the old content goes, since taking it out can shrink the page and move the
    // scroll bar.
    const int scrolled = same ? _scroll->verticalScrollBar()->value() : 0;
    if (_sectionContent) {
        // Later: the old content may hold the very control whose press led here.
        _contentColumn->removeWidget(_sectionContent);
        // deleteLater leaves the widget alive until control is back in the event loop; hidden, it
        // does not show over the new content meanwhile.
        _sectionContent->hide();
        _sectionContent->deleteLater();
    }
    QWidget *content = _scroll->widget();
    _sectionContent = makeSection(content);
    // At 0, above the stretch that makeFrame put at the end of the column, so a short section
    // stays at the top.
    _contentColumn->insertWidget(0, _sectionContent);
    _sectionContent->show();
    _sectionShown = _section;
    if (same) {
        // New data for the same section keeps the place the operator scrolled to, once the new
        // content is laid out.
        QTimer::singleShot(0, _scroll, [scroll = QPointer<VScrollArea>(_scroll), scrolled] {
            if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
        });
    } else {
        // Another section starts at its top and not at the place reached in the one before.
        _scroll->verticalScrollBar()->setValue(0);
    }
}

// Builds the content for _section from _data, as a child of `parent`. It reads the layout at this
// moment, so the sections that take `small` have to be built again when it changes.
QWidget *AdminPage::makeSection(QWidget *parent) {
    const Json &data = *_data;
    const bool small = compact();
    static const Json empty = Json::object();
    const Json &found = AdminReaders::at(data, "insights");
    const Json &insights = found.is_object() ? found : empty;
    switch (_section) {
    // A press on a tile leads back into setSection and so replaces the very overview it came from;
    // showSection therefore deletes the old content later.
    case 0: return new AdminOverview(data, small, [this](int index) { setSection(index); }, parent);
    // This section and the people's share the page's _console, which outlives both, so what they
    // keep there remains when they are rebuilt.
    case 1: return new AdminCompanies(AdminReaders::list(AdminReaders::at(data, "companies")), &_console, sectionActions(), parent);
    case 2: return new AdminPeople(AdminReaders::list(AdminReaders::at(insights, "people")), &_console, sectionActions(), parent);
    case 3: return new AdminAi(insights, small, parent);
    case 4: {
        // Gets the whole list, where the overview passes only its first eight rows.
        auto *opens = new AdminOpens(AdminReaders::list(AdminReaders::at(insights, "opens")));
        opens->setObjectName(QStringLiteral("adminOpens"));
        return new AdminPanel(QStringLiteral("Çdo hapje e aplikacionit · 200 të fundit"), opens, 0, nullptr, parent);
    }
    case 5: return new AdminStuck(AdminReaders::list(AdminReaders::at(data, "stuck")), sectionActions(), parent);
    case 6: return new AdminContacts(AdminReaders::list(AdminReaders::at(data, "contacts")), sectionActions(), parent);
    case 7: {
        const std::vector<Json> companies = AdminReaders::list(AdminReaders::at(data, "companies"));
        // Makes one handler for e-mail and one for push, each with its own copy of the companies
        // as they are now.
        const auto toAll = [this, companies](bool byEmail) {
            return [this, companies, byEmail] {
                // Captures nothing: the page, the rows and the choice are parameters, so they stay
                // in the coroutine's frame even if the section that held the handler is replaced
                // meanwhile.
                [](QPointer<AdminPage> self, std::vector<Json> rows, bool mail) -> QCoro::Task<> {
                    QStringList targets;
                    // An e-mail goes to the owner's address, a push to the company's id.
                    for (const Json &row : rows) targets << AdminReaders::text(AdminReaders::at(row, mail ? "owner_email" : "id"));
                    const QString all = QStringLiteral("Të gjitha kompanitë");
                    // Raised before the form opens, so the buttons stay busy while the operator
                    // writes as well as during the sending. Closing the form also leads to the
                    // release below.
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
        return new AdminMessages(
            {.companies = companies,
             .messages = AdminReaders::list(AdminReaders::at(data, "messages")),
             .onEmailAll = toAll(true),
             .onPushAll = toAll(false),
             .onWrite =
                 [this] {
                     // Asks for the addresses first and opens the e-mail form second, with the
                     // page as a parameter for the same reason as above.
                     [](QPointer<AdminPage> self) -> QCoro::Task<> {
                         std::vector<F> fields{
                             F{.key = QStringLiteral("to"), .label = QStringLiteral("E-mail (disa me presje)"), .required = true}};
                         const std::optional<QVariantMap> typed =
                             co_await showForm(self->inside(), std::move(fields), QStringLiteral("Marrësit"));
                         if (!typed || !self) co_return;
                         // Sent under an audience of its own, so the buttons for all companies do
                         // not turn busy.
                         co_await self->email(AdminMail::split(typed->value(QStringLiteral("to")).toString()), QStringLiteral("custom"),
                                              QStringLiteral("Përshëndetje,\n\n"));
                     }(QPointer<AdminPage>(this));
                 },
             .busy = busy(QStringLiteral("Të gjitha kompanitë"))},
            parent);
    }
    default: return new AdminSocial(socialDesk(), parent);
    }
}

// Builds the frame around the first data, and again whenever the Loader calls for it. The state
// below belongs to the frame and has to be reset before the widgets are made.
QWidget *AdminPage::makeFrame(const Json &data) {
    _data = data;
    _laidCompact.reset();
    // No section is built yet; -1 matches no index, so showSection takes the content as new and
    // starts at the top.
    _sectionShown = -1;
    _sectionContent = nullptr;
    auto *view = new QWidget;
    // The console speaks Albanian, its forms and dialogs too; only its relative times, the sign-out
    // tooltip and the generic error follow the interface (AdminReaders::interfaceStrings).
    _frame = new StringsScope(S(Lang::sq), view);
    _frame->setObjectName(QStringLiteral("adminConsole"));
    // The sign-out tooltip speaks the interface's language, from outside the console's scope.
    const S s = StringsX::s(this);

    // The top bar.
    _topBar = new QWidget(view);
    _topBar->setObjectName(QStringLiteral("adminTopBar"));
    _topRow = new QHBoxLayout(_topBar);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Left empty here; refreshBar writes both texts when applyLayout runs at the end.
    _title = new VLabel(QString(), VText::headingL, &VColors::text, _topBar);
    _title->setObjectName(QStringLiteral("adminTitle"));
    _title->setMaxLines(1);
    titles->addWidget(_title);
    _updated = new VLabel(QString(), VText::bodyS, &VColors::textMuted, _topBar);
    _updated->setObjectName(QStringLiteral("adminUpdated"));
    titles->addWidget(_updated);
    _topRow->addLayout(titles, 1);
    _refresh = new VButton({.label = QStringLiteral("Rifresko"),
                            .onPressed = [this] { reload(); },
                            .kind = VButtonKind::secondary,
                            .icon = VIcons::refresh()},
                           _topBar);
    _refresh->setObjectName(QStringLiteral("adminRefresh"));
    _topRow->addWidget(_refresh, 0, Qt::AlignVCenter);
    // The sign-out of the compact layout, which hides the rail and with it the other one.
    _topSignOut = new VIconButton(VIcons::signOut(), starting(_config.onSignOut), signOutTip(s), _topBar);
    _topSignOut->setObjectName(QStringLiteral("adminSignOut"));
    _topRow->addWidget(_topSignOut, 0, Qt::AlignVCenter);

    // The strip of chips of the compact layout; a wheel turning either way moves it sideways.
    _chips = new VScrollArea(view);
    _chips->setObjectName(QStringLiteral("adminChips"));
    _chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chips->setFixedHeight(kChipStripHeight);
    auto *strip = new QWidget;
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 4, 16, 16);
    stripRow->setSpacing(8);
    // Fills each place up to kSections, as refreshCounts and setSection go through the whole array
    // without testing for null.
    for (int i = 0; i < kSections; ++i) {
        _chipItems[i] = new SectionButton(sectionLabel(i), sectionIcon(i), true, [this, i] { setSection(i); }, strip);
        _chipItems[i]->setObjectName(QStringLiteral("adminChip%1").arg(i));
        stripRow->addWidget(_chipItems[i]);
    }
    stripRow->addStretch(1);
    _chips->setContent(strip);
    _chips->setWidgetResizable(true);

    // The section in its scroll view.
    _scroll = new VScrollArea(view);
    _scroll->setObjectName(QStringLiteral("adminSection"));
    auto *content = new QWidget;
    _contentColumn = new QVBoxLayout(content);
    // Takes the spare height below the section that showSection inserts above it.
    _contentColumn->addStretch(1);
    _scroll->setWidget(content);
    _scroll->setWidgetResizable(true);

    // The rail: its head, the sections in a list that scrolls on a low window, and the user box,
    // whose sign-out stays in reach.
    _rail = new Filled(kRailBg, view);
    _rail->setObjectName(QStringLiteral("adminRail"));
    _rail->setFixedWidth(kRailWidth);
    auto *railColumn = new QVBoxLayout(_rail);
    railColumn->setContentsMargins(0, 20, 0, 12);
    railColumn->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(20, 0, 20, 16);
    head->addWidget(new ProductMark(_rail));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(railText(QStringLiteral("Tesmaro"), VText::headingS, kRailText, _rail));
    names->addWidget(railText(QStringLiteral("SUPER ADMIN"), VTextStyle{9, 12, 500, 0.08, true}, kRailMuted, _rail));
    head->addLayout(names, 1);
    railColumn->addLayout(head);
    auto *railList = new VScrollArea(_rail);
    railList->setObjectName(QStringLiteral("adminRailList"));
    railList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *items = new QWidget;
    auto *itemColumn = new QVBoxLayout(items);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(2);
    for (int i = 0; i < kSections; ++i) {
        // The heading stands before section 5 and so covers that one and those after it. It is no
        // section and has no place in _railItems.
        if (i == 5) {
            auto *heading = railText(QStringLiteral("BIZNESI"), VTextStyle{10, 14, 500, 0.08, true}, kRailMuted, items);
            heading->setContentsMargins(22, 14, 0, 6);
            itemColumn->addWidget(heading);
        }
        _railItems[i] = new SectionButton(sectionLabel(i), sectionIcon(i), false, [this, i] { setSection(i); }, items);
        _railItems[i]->setObjectName(QStringLiteral("adminRailItem%1").arg(i));
        itemColumn->addWidget(_railItems[i]);
    }
    itemColumn->addStretch(1);
    railList->setContent(items);
    railList->setWidgetResizable(true);
    // The list takes the height that the head and the user box leave, so it is the part that
    // shrinks and scrolls.
    railColumn->addWidget(railList, 1);
    auto *user = new Filled(kRailSelected, _rail);
    user->setObjectName(QStringLiteral("adminUserBox"));
    auto *userRow = new QHBoxLayout(user);
    userRow->setContentsMargins(10, 8, 6, 8);
    userRow->addWidget(new AdminAvatar(_config.email, 30, user));
    auto *mail = railText(_config.email, VText::bodyS, kRailText, user);
    mail->setObjectName(QStringLiteral("adminEmail"));
    // A label otherwise asks for the width of its whole text; this lets a long e-mail be cut
    // instead of pushing the sign-out button out of the fixed rail.
    mail->setMinimumWidth(10);
    userRow->addWidget(mail, 1);
    auto *out = new VIconButton(VIcons::signOut(), starting(_config.onSignOut), signOutTip(s), user);
    out->setObjectName(QStringLiteral("adminRailSignOut"));
    userRow->addWidget(out);
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(12, 8, 12, 0);
    foot->addWidget(user);
    railColumn->addLayout(foot);

    _frameRow = new QHBoxLayout(view);
    _frameRow->setContentsMargins(0, 0, 0, 0);
    _frameRow->setSpacing(0);
    _frameRow->addWidget(_rail);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(_topBar);
    right->addWidget(_chips);
    right->addWidget(_scroll, 1);
    _frameRow->addLayout(right, 1);

    // Runs after the widgets are made, since the calls below reach into both item arrays, the top
    // bar and the scroll view.
    refreshCounts();
    for (int i = 0; i < kSections; ++i) {
        // Without a fade: the first picture shows the section already chosen, also one set before
        // the load ended.
        _railItems[i]->setCurrent(i == _section, false);
        _chipItems[i]->setCurrent(i == _section, false);
    }
    // Before showSection, so the margins and the visible navigation are settled and the section is
    // built just once.
    applyLayout();
    showSection();
    return _frame.data();
}

} // namespace tesmaro
