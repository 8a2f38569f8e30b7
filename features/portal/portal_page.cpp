/*
 * Shows one quote to the customer who holds its token and lets them download, decline or accept
 * it. PortalPageState holds the loaded data and the busy flag; when it reports a change, rebuild()
 * makes a whole new view from those fields and swaps it in for the old one. What must outlast a
 * view, such as the scroll position, the layout width class and the total last shown, is carried
 * over by the page. The actions are coroutines that wait for dialogs and calls, so after a wait
 * they go on only if the page still exists.
 */
#include "features/portal/portal_page.h"

#include "app/build_settings.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/portal/accept_dialog.h"
#include "features/portal/accepted_banner.h"
#include "features/portal/language_menu.h"
#include "features/portal/portal_calls.h"
#include "features/portal/portal_document.h"
#include "features/portal/portal_icons.h"
#include "features/portal/portal_texts.h"
#include "features/portal/position_card.h"
#include "features/quotes/documents/document_names.h"
#include "l10n/strings_scope.h"
#include "shared/counting_text.h"
#include "shared/files.h"
#include "shared/hairline.h"
#include "shared/overline.h"
#include "shared/pdf/pdf_file_name.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/strings_of.h"
#include "shared/swap_widget.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_selectable_text.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_spinner.h"
#include "shared/v_text_input.h"
#include "shared/v_wrap_layout.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

// Counted in QString units of UTF-16, so a character outside the basic plane, such as most emoji,
// uses up two of the 500.
constexpr int kReasonLimit = 500;

// A rounded panel in a palette colour, optionally bordered.
class PortalPanel final : public QWidget {
public:
    PortalPanel(VColorRef fill, bool bordered, const QString &name) : _fill(std::move(fill)), _bordered(bordered) {
        setObjectName(name);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint and not stored, so a repaint is enough to follow a
        // changed theme.
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), 10, _fill.resolve(p), _bordered ? p.line : QColor(Qt::transparent), _bordered ? 1 : 0);
    }

private:
    VColorRef _fill;
    bool _bordered;
};

// A full-width band whose content stays centred at no more than the content width, with a
// background and an optional border line above or below.
class PortalBand final : public QWidget {
public:
    enum class Border { none, top, bottom };

    PortalBand(int padX, int padY, Border border, VColorRef fill, const QString &name)
        : _padX(padX), _padY(padY), _border(border), _fill(std::move(fill)) {
        setObjectName(name);
        _column = new QVBoxLayout(this);
        _column->setSpacing(0);
        // The width is not final yet at this point; resizeEvent() sets the margins again once the
        // band has its place.
        placeMargins();
    }
    [[nodiscard]] QVBoxLayout *column() const { return _column; }
    // The scrolling body takes its height from its width alone: the least heights of wrapping
    // texts, measured at their narrowest, would leave empty room under the content.
    [[nodiscard]] QSize minimumSizeHint() const override {
        const QSize least = QWidget::minimumSizeHint();
        return _scrolled ? QSize(least.width(), 0) : least;
    }
    // Off by default, so the top bar and the action bar keep their full least height; body() turns
    // it on for the band inside the scroll area.
    void setScrolled(bool scrolled) { _scrolled = scrolled; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        placeMargins();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        const QColor fill = _fill.resolve(p);
        // A transparent band, as the body's is, paints no background and lets what lies behind it
        // show.
        if (fill.alpha() > 0) painter.fillRect(rect(), fill);
        if (_border == Border::top) painter.fillRect(QRectF(0, 0, width(), 1), p.line);
        if (_border == Border::bottom) painter.fillRect(QRectF(0, height() - 1, width(), 1), p.line);
    }

private:
    // Centres the content by widening the side margins. If the content width were 800 and padX 24,
    // a band 1000 wide would get (1000 - 800) / 2 = 100 on each side; one 820 wide would get 24,
    // because half the rest is only 10. Below the content width the half is negative and padX wins
    // as well.
    void placeMargins() {
        const int side = std::max(_padX, (width() - PortalPage::kContentWidth) / 2);
        _column->setContentsMargins(side, _padY, side, _padY);
    }

    int _padX;
    int _padY;
    Border _border;
    VColorRef _fill;
    QVBoxLayout *_column;
    bool _scrolled = false;
};

// The thin line that runs while the page is busy: a moving stretch on a transparent track.
class PortalProgressLine final : public QWidget {
public:
    PortalProgressLine() {
        setObjectName(QStringLiteral("portalProgress"));
        setFixedHeight(2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void showEvent(QShowEvent *event) override {
        QWidget::showEvent(event);
        // The line has no timer of its own and relies on this for its repaints. The condition can
        // be constantly true because the widget ends with its view: the next view built while the
        // page is not busy has no such line.
        VSpinner::keepTurning(this, [] { return true; });
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const double t = static_cast<double>(Clock::current().elapsedMs() % 1400) / 1400.0;
        const double w = width() * 0.35;
        const double x = -w + (width() + w) * t;
        painter.fillRect(QRectF(x, 0, w, height()), VThemeX::v().accent);
    }
};

// The language control: a globe and the language's code.
class PortalLangButton final : public VAbstractButton {
public:
    PortalLangButton(QString code, std::function<void()> onPick) : _code(std::move(code)) {
        setObjectName(QStringLiteral("portalLang"));
        setOnClick(std::move(onPick));
        setCursor(Qt::PointingHandCursor);
        // Must agree with paintEvent(): the text begins at 32, after the globe, and ends 6 before
        // the right edge, which takes 38 of the 44; the other 6 are slack. A code measured at 18.2
        // gives 19 + 44 = 63, which leaves 25 for the text.
        setFixedSize(static_cast<int>(std::ceil(VPaint::textWidth(VText::label, _code))) + 44, 32);
    }

protected:
    void onStateChanged(State) override { update(); }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), 8, state().hovered ? p.sunken : QColor(Qt::transparent), p.line, 1);
        PortalIcons::globe().paint(painter, QRectF(10, 0, 16, height()), 16, p.textSecondary);
        VPaint::text(painter, QRectF(32, 0, width() - 38, height()), VText::label, p.text, _code);
    }

private:
    QString _code;
};

// Returns the label without a parent; the layout it is added to gives it one. The same holds for
// the other widget builders here. An empty name leaves the object name unset.
VLabel *portalLabel(const QString &text, const VTextStyle &style, VColorRef color, const QString &name = {}) {
    auto *label = new VLabel(text, style, color);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// The name goes to the panel, and with "Text" added to the label: "portalNotice" gives
// "portalNoticeText".
QWidget *portalNotice(const VIcon &icon, const QString &text, const QString &name) {
    auto *panel = new PortalPanel(&VColors::warningSoft, false, name);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    struct NoticeIcon final : QWidget {
        VIcon icon;
        void paintEvent(QPaintEvent *) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            icon.paint(painter, QRectF(rect()), 20, VThemeX::v().warning);
        }
    };
    auto *mark = new NoticeIcon;
    mark->icon = icon;
    mark->setFixedSize(20, 20);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(portalLabel(text, VText::body, &VColors::text, name + QStringLiteral("Text")), 1);
    return panel;
}

// "1" for whole quantities, else the shortest decimal text with a point ("1.5").
QString portalServiceQty(double qty) {
    // 2.0 equals its floor and becomes "2"; 2.25 goes on to the shortest text that reads back as
    // the same number, "2.25". The whole-number branch also keeps a large quantity out of the
    // exponent form that 'g' may choose.
    if (qty == std::floor(qty)) return QString::number(static_cast<qint64>(qty));
    return QString::number(qty, 'g', QLocale::FloatingPointShortest);
}

// What the accept dialog starts from. Made outside the coroutine: a braced temporary inside an
// awaited call is not destroyed safely by every compiler.
AcceptDialog::Config acceptConfig(const QString &token, const QuoteRow &quote) {
    // A quote without a customer gives an empty name.
    return {.token = token,
            .customerName = quote.customer.has_value() ? QString::fromStdString(quote.customer->name) : QString(),
            .number = QString::fromStdString(quote.number),
            .total = quote.total};
}

// The document's file name: "oferta-" and the quote number.
QString documentName(const QuoteRow &quote) {
    return pdfFileName(QStringLiteral("oferta-"), QString::fromStdString(quote.number));
}

QString portalCode(Lang lang) {
    return lang.code().toUpper();
}

// The decline dialog's body and actions, and the reason as typed (kept past the dialog, whose
// body goes with it).
struct DeclineParts {
    // Body and actions have no parent here and are handed over to the dialog, so each dialog needs
    // a fresh call of declineParts().
    QWidget *body;
    std::vector<QWidget *> actions;
    std::shared_ptr<QString> typed;
};

DeclineParts declineParts(const S &s) {
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("declineDialog"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(portalLabel(PortalTexts::declineWhy(s), VText::body, &VColors::textSecondary));
    column->addSpacing(16);
    // Made before the text field, although it stands below it, because the field's handler writes
    // to it.
    auto *counter = portalLabel(QStringLiteral("0/%1").arg(kReasonLimit), VText::numS, &VColors::textMuted, QStringLiteral("declineCounter"));
    counter->setAlignment(Qt::AlignRight);
    auto *reason = new VTextInput({.label = PortalTexts::reason(s), .multiline = true, .maxRows = VTextInput::kMultilineRows});
    reason->setObjectName(QStringLiteral("declineReason"));
    // Starts as an empty text, so confirming without typing sends an empty reason.
    auto typed = std::make_shared<QString>();
    QPointer<VTextInput> guard(reason);
    // The counter is the connection's context object: once it is destroyed the handler no longer
    // runs, so the plain pointer to it can be captured. The field has its own guard.
    QObject::connect(reason->textEdit(), &QPlainTextEdit::textChanged, counter, [guard, counter, typed] {
        if (!guard) return;
        const QString text = guard->text();
        // Cuts a text that is too long and leaves the rest to the run that the cut itself sets
        // off. Pasting 620 characters: this run sees 620 and sets the first 500; that change calls
        // the handler again, which stores them and shows "500/500". Without the return, the outer
        // run would then overwrite the stored reason with its own copy of all 620.
        if (text.size() > kReasonLimit) {
            guard->setText(text.left(kReasonLimit));
            return;
        }
        *typed = text;
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kReasonLimit));
    });
    column->addWidget(reason);
    column->addSpacing(4);
    column->addWidget(counter);
    auto *cancel = new VButton({.label = s.cancel(), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("declineCancel"));
    // The button passes itself so that the dialog around it can be found; false and true are the
    // answers that decline() waits for.
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *confirm = new VButton({.label = PortalTexts::decline(s), .kind = VButtonKind::primary});
    confirm->setObjectName(QStringLiteral("declineConfirm"));
    confirm->setOnPressed([confirm] { popVDialog(confirm, true); });
    return {body, {cancel, confirm}, typed};
}

} // namespace

PortalPage::Services PortalPage::Services::real() {
    // The page reaches printing and saving only through these two functions, so whoever creates it
    // can pass others in their place.
    return {.document = [](std::shared_ptr<const PortalData> data) { return PortalDocument::build(std::move(data)); },
            .save = [](QByteArray bytes, QString name) { return Files::save(std::move(bytes), std::move(name), QStringLiteral("pdf")); }};
}

PortalPage::PortalPage(QString token, Lang lang, std::function<void(Lang)> onLang, Services services, QWidget *parent)
    : QWidget(parent), _token(std::move(token)), _onLang(std::move(onLang)), _services(std::move(services)) {
    setObjectName(QStringLiteral("portalPage"));
    // The state asks for the language when it needs it and not once: the strings scope above the
    // page decides if there is one, else the language given to the constructor. A language that
    // the state picks takes the same way out as one the customer picks in pickLanguage().
    _state = new PortalPageState(
        _token, [this, lang] { return StringsScope::nearest(this) != nullptr ? StringsX::s(this).lang() : lang; },
        [this](Lang picked) {
            if (_onLang) _onLang(picked);
        },
        this);
    connect(_state, &PortalPageState::changed, this, &PortalPage::rebuild);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Fills the layout at once from the state's first fields. Loading waits for the first show.
    rebuild();
}

bool PortalPage::narrow() const {
    // Measures the window and not the page, since the page's own width may not be settled while a
    // view is being built. A window of exactly kNarrowBelow counts as wide.
    return window()->width() < kNarrowBelow;
}

void PortalPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A page can be hidden and shown again; the flag keeps that from loading a second time.
    if (!_loadStarted) {
        _loadStarted = true;
        // The page is passed as a parameter and not captured: parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is gone at the end of
        // this statement, long before the load has finished.
        [](QPointer<PortalPage> page) -> QCoro::Task<> {
            if (page) co_await page->_state->load();
        }(this);
    }
}

void PortalPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only crossing the limit rebuilds, not each step of a resize; in between, the layouts adapt
    // by themselves. The value is empty until a quote has first been shown, so before that a
    // resize never rebuilds.
    if (_builtNarrow.has_value() && *_builtNarrow != narrow()) rebuild();
}

void PortalPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

void PortalPage::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), VThemeX::v().bg);
}

void PortalPage::rebuild() {
    ++_builds;
    // Registers the page with its strings scope, so that a change of language rebuilds it.
    (void)StringsX::s(this);
    // Read while the old scroll area still exists, and set again at the end, so that a reload, a
    // resize or a change of language leaves the customer at the same place.
    const int scrolled = _scroll != nullptr ? _scroll->verticalScrollBar()->value() : 0;
    const PortalPageState::Fields &fields = _state->fields();
    QWidget *view = nullptr;
    // The order of the cases matters: while loading, missing data means nothing yet. After that a
    // null pointer is treated like a quote that was not found, which lets the last case
    // dereference the data.
    if (fields.loading) {
        view = new QWidget;
        view->setObjectName(QStringLiteral("portalLoading"));
        auto *box = new QVBoxLayout(view);
        box->addWidget(new VSpinner(18, 1.5, &VColors::textMuted), 0, Qt::AlignCenter);
    } else if (fields.notFound || fields.data == nullptr) {
        const S s = stringsOf(this);
        view = new QWidget;
        view->setObjectName(QStringLiteral("portalNotFound"));
        auto *column = new QVBoxLayout(view);
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(12);
        column->addStretch(1);
        struct BrokenLink final : QWidget {
            void paintEvent(QPaintEvent *) override {
                QPainter painter(this);
                painter.setRenderHint(QPainter::Antialiasing);
                PortalIcons::brokenLink().paint(painter, QRectF(rect()), 44, VThemeX::v().textMuted);
            }
        };
        auto *icon = new BrokenLink;
        icon->setFixedSize(48, 48);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        VLabel *title = portalLabel(PortalTexts::notFoundTitle(s), VText::headingM, &VColors::text, QStringLiteral("notFoundTitle"));
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        VLabel *text = portalLabel(PortalTexts::notFoundBody(s), VText::body, &VColors::textSecondary, QStringLiteral("notFoundBody"));
        text->setAlignment(Qt::AlignHCenter);
        text->setMaxTextWidth(440);
        column->addWidget(text);
        column->addStretch(1);
    } else {
        view = portalView(*fields.data);
    }
    // The first build, made by the constructor, has no view to replace.
    if (_view != nullptr) {
        swapWidget(_layout, _view, view);
    } else {
        _layout->addWidget(view);
    }
    _view = view;
    // Content that has just been built has no size yet, so the bar's range would still be that of
    // an empty area and setValue() would cut the old position down to it. adjustSize() settles the
    // size first.
    if (_scroll != nullptr && scrolled > 0) {
        _scroll->widget()->adjustSize();
        _scroll->verticalScrollBar()->setValue(scrolled);
    }
}

QWidget *PortalPage::portalView(const PortalData &data) {
    // Has to come first: the builders called below dereference this value, and taking it once
    // gives one view the same layout throughout.
    _builtNarrow = narrow();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("portalView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar(data));
    // The line is there only while busy, so its height of 2 is taken from the scroll area below
    // it.
    if (_state->fields().busy) column->addWidget(new PortalProgressLine);
    _scroll = new VScrollArea;
    _scroll->setObjectName(QStringLiteral("portalScroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setContent(body(data));
    column->addWidget(_scroll, 1);
    column->addWidget(actionBar(data));
    // Set only after body() has read it, so the cards of the first view get drawIn and those of
    // later views do not.
    _cardsDrawn = true;
    return view;
}

QWidget *PortalPage::topBar(const PortalData &data) {
    const bool isNarrow = *_builtNarrow;
    auto *band = new PortalBand(isNarrow ? 16 : 24, 10, PortalBand::Border::bottom, &VColors::panel, QStringLiteral("portalTopBar"));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // The logo is optional: without one, or with bytes that cannot be read as an image, the bar
    // shows the company's name alone.
    const auto logo = data.assets.find("logo");
    if (logo != data.assets.end()) {
        QImage image = QImage::fromData(logo->second);
        if (!image.isNull()) {
            struct Logo final : QWidget {
                QImage image;
                void paintEvent(QPaintEvent *) override {
                    QPainter painter(this);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform);
                    painter.drawImage(QRectF(rect()), image);
                }
            };
            auto *shown = new Logo;
            shown->setObjectName(QStringLiteral("portalLogo"));
            shown->image = image;
            // Fixed height of 30 with the width in proportion: an image of 400 x 100 gets 30.0 *
            // 400 / 100 = 120. A very slim one, 10 x 900, would round to 0 and is held at 1.
            shown->setFixedSize(std::max(1, static_cast<int>(std::round(30.0 * image.width() / image.height()))), 30);
            row->addWidget(shown, 0, Qt::AlignVCenter);
            row->addSpacing(12);
        }
    }
    VLabel *name = portalLabel(QString::fromStdString(data.company.name), VText::headingS, &VColors::text, QStringLiteral("portalCompany"));
    // Kept to one line so that a long company name does not make the bar taller. The stretch of 1
    // below gives the name the free width and pushes the language button to the right edge.
    name->setMaxLines(1);
    row->addWidget(name, 1, Qt::AlignVCenter);
    row->addWidget(new PortalLangButton(portalCode(stringsOf(this).lang()), [this] { pickLanguage(); }), 0, Qt::AlignVCenter);
    band->column()->addLayout(row);
    return band;
}

QWidget *PortalPage::body(const PortalData &data) {
    const S s = stringsOf(this);
    const bool isNarrow = *_builtNarrow;
    const QuoteRow &quote = data.quote;
    auto *band = new PortalBand(isNarrow ? 16 : 24, isNarrow ? 20 : 32, PortalBand::Border::none, Qt::transparent,
                                QStringLiteral("portalBody"));
    band->setScrolled(true);
    QVBoxLayout *column = band->column();
    column->addWidget(hero(data));
    column->addSpacing(24);
    // Records whether a banner was added, since only then is a second gap needed. A status without
    // one, such as "sent", leaves a single gap of 24 between the hero and the positions.
    // "converted" is shown to the customer in the same way as "accepted".
    bool notice = false;
    if (quote.status == "accepted" || quote.status == "converted") {
        column->addWidget(new AcceptedBanner(quote, _state->fields().justAccepted, s, band));
        notice = true;
    } else if (quote.status == "rejected") {
        column->addWidget(portalNotice(PortalIcons::noEntry(), PortalTexts::declinedNotice(s), QStringLiteral("portalNotice")));
        notice = true;
    } else if (quote.status == "expired") {
        column->addWidget(portalNotice(PortalIcons::clock(), PortalTexts::expiredNotice(s), QStringLiteral("portalNotice")));
        notice = true;
    }
    if (notice) column->addSpacing(24);
    auto *positions = new Overline(s.positions() + QStringLiteral(" · ") + QString::number(data.items.size()));
    positions->setObjectName(QStringLiteral("portalPositions"));
    column->addWidget(positions);
    column->addSpacing(12);
    int index = 0;
    for (const QuoteItem &item : data.items) {
        // The cards share the payload's catalogue, and index counts them from 0 in payload order.
        column->addWidget(new PositionCard(
            {.item = item, .catalog = data.catalog, .narrow = isNarrow, .index = index++, .lang = s.lang(), .drawIn = !_cardsDrawn}, band));
        column->addSpacing(12);
    }
    // Adds to the 12 after the last card for a gap of 24 before the totals. Without any items, the
    // 12 under the heading takes the card's part and the gap is the same.
    column->addSpacing(12);
    column->addWidget(totals(data), 0, Qt::AlignRight);
    // An empty text counts as missing, so the heading appears only if there is something under it.
    // Notes come before the company's terms, and the gap between them is added only when both are
    // there.
    const bool hasNotes = quote.notes.has_value() && !quote.notes->empty();
    const bool hasTerms = data.company.quoteTerms.has_value() && !data.company.quoteTerms->empty();
    if (hasNotes || hasTerms) {
        column->addSpacing(32);
        column->addWidget(new Overline(s.termsTitle()));
        column->addSpacing(8);
        if (hasNotes) {
            column->addWidget(portalLabel(QString::fromStdString(*quote.notes), VText::body, &VColors::textSecondary, QStringLiteral("portalNotes")));
        }
        if (hasTerms) {
            if (hasNotes) column->addSpacing(8);
            column->addWidget(portalLabel(QString::fromStdString(*data.company.quoteTerms), VText::body, &VColors::textSecondary,
                                          QStringLiteral("portalTerms")));
        }
    }
    column->addSpacing(32);
    column->addWidget(contact(data));
    column->addSpacing(32);
    // Shows only the host of the web app's address, without scheme or path.
    VLabel *footer = portalLabel(QUrl(BuildSettings::webAppUrl()).host(), VText::numS, &VColors::textMuted, QStringLiteral("portalFooter"));
    footer->setAlignment(Qt::AlignHCenter);
    column->addWidget(footer);
    // Takes up the spare height when the content is shorter than the window, so that the parts
    // above are not pulled apart.
    column->addStretch(1);
    return band;
}

QWidget *PortalPage::hero(const PortalData &data) {
    const S s = stringsOf(this);
    const bool isNarrow = *_builtNarrow;
    const QuoteRow &quote = data.quote;
    auto *panel = new PortalPanel(&VColors::panel, true, QStringLiteral("portalHero"));
    const int pad = isNarrow ? 20 : 24;

    auto *info = new QWidget;
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(0);
    infoColumn->addWidget(portalLabel((s.quote() + u' ' + QString::fromStdString(quote.number)).toUpper(), VText::overline,
                                      &VColors::accentInk, QStringLiteral("heroNumber")));
    infoColumn->addSpacing(6);
    // Falls back to a heading without a name when the quote has no customer.
    const QString heading = quote.customer.has_value() ? PortalTexts::quoteFor(s, QString::fromStdString(quote.customer->name))
                                                       : PortalTexts::yourQuote(s);
    infoColumn->addWidget(portalLabel(heading, isNarrow ? VText::headingM : VText::headingL, &VColors::text, QStringLiteral("heroTitle")));
    if (quote.title.has_value() && !quote.title->empty()) {
        infoColumn->addSpacing(4);
        infoColumn->addWidget(portalLabel(QString::fromStdString(*quote.title), VText::body, &VColors::textSecondary, QStringLiteral("heroSubtitle")));
    }
    infoColumn->addSpacing(12);
    auto *dates = new QWidget;
    auto *wrap = new VWrapLayout(20, 6, VWrapLayout::Alignment::start, dates);
    wrap->addWidget(portalLabel(s.date() + QStringLiteral(": ") + _date(quote.createdAt), VText::bodyS, &VColors::textSecondary,
                                QStringLiteral("heroDate")));
    if (quote.validUntil.has_value()) {
        wrap->addWidget(portalLabel(s.validUntil() + QStringLiteral(": ") + _date(*quote.validUntil), VText::bodyS,
                                    &VColors::textSecondary, QStringLiteral("heroValid")));
    }
    infoColumn->addWidget(dates);

    auto *money = new QWidget;
    auto *moneyColumn = new QVBoxLayout(money);
    moneyColumn->setContentsMargins(0, 0, 0, 0);
    moneyColumn->setSpacing(2);
    const Qt::Alignment side = isNarrow ? Qt::AlignLeft : Qt::AlignRight;
    VLabel *totalLabel = portalLabel(s.total().toUpper(), VText::overline, &VColors::textMuted);
    totalLabel->setAlignment(side);
    moneyColumn->addWidget(totalLabel, 0, side);
    // Starts at the total that the previous view showed and is then sent to the new one, so a
    // change is counted and not just replaced. If 1200 was shown and a reload brings 1000, the
    // widget is made with 1200 and set to 1000. On the first build, or with an unchanged total, it
    // starts at its final value and stays there.
    auto *amount = new CountingText(_shownTotal.value_or(quote.total), [](double v) { return euro(v); }, VText::numL);
    amount->setObjectName(QStringLiteral("heroTotal"));
    if (_shownTotal.has_value() && *_shownTotal != quote.total) amount->setValue(quote.total);
    _shownTotal = quote.total;
    moneyColumn->addWidget(amount, 0, side);
    // A rate of 0 is worded as a price without VAT. totals() uses the same test and leaves out its
    // VAT row, so both places agree.
    VLabel *vat = portalLabel(quote.vatRate > 0 ? PortalTexts::inclVat(s, pct(quote.vatRate)) : PortalTexts::withoutVat(s), VText::bodyS,
                              &VColors::textSecondary, QStringLiteral("heroVat"));
    vat->setAlignment(side);
    moneyColumn->addWidget(vat, 0, side);

    // The same two blocks stand under each other when narrow and side by side when wide. The cast
    // gives both branches one common type, which the conditional expression needs.
    QBoxLayout *layout = isNarrow ? static_cast<QBoxLayout *>(new QVBoxLayout(panel)) : new QHBoxLayout(panel);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(isNarrow ? 20 : 24);
    layout->addWidget(info, 1, isNarrow ? Qt::Alignment() : Qt::AlignBottom);
    layout->addWidget(money, 0, isNarrow ? Qt::AlignLeft : (Qt::AlignRight | Qt::AlignBottom));
    return panel;
}

QWidget *PortalPage::totals(const PortalData &data) {
    const S s = stringsOf(this);
    const QuoteRow &quote = data.quote;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("portalTotals"));
    box->setMaximumWidth(360);
    // Never wider than 360, and on small windows as wide as the band's padding allows: a narrow
    // window of 340 gives 340 - 2 * 16 = 308. Where 360 fits, least and greatest width are equal
    // and the box is fixed. The inner max keeps a tiny window from giving a negative width.
    box->setMinimumWidth(std::min(360, std::max(0, window()->width() - 2 * (*_builtNarrow ? 16 : 24))));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    int rowIndex = 0;
    // The number in the object names counts the rows really added, so it depends on the quote:
    // with two services the subtotal is "totalsAmount2", without services "totalsAmount0".
    const auto addRow = [&](const QString &label, const QString &amount) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 4);
        row->addWidget(portalLabel(label, VText::body, &VColors::textSecondary, QStringLiteral("totalsLabel%1").arg(rowIndex)), 1);
        VLabel *value = portalLabel(amount, VText::num, &VColors::text, QStringLiteral("totalsAmount%1").arg(rowIndex));
        value->setAlignment(Qt::AlignRight);
        row->addWidget(value, 0, Qt::AlignTop);
        column->addLayout(row);
        ++rowIndex;
    };
    for (const QuoteService &service : quote.services) {
        // Rounds the line to whole cents: 1.25 * 10.25 = 12.8125 becomes 1281.25, then 1281, then
        // 12.81. The result serves this row alone; subtotal, discount, VAT and total below are the
        // quote's own values and are not added up here.
        const double amount = std::round(service.qty * service.price * 100) / 100;
        addRow(serviceName(service, s) + QStringLiteral(" · ") + portalServiceQty(service.qty) + u' ' +
                   serviceUnit(QString::fromStdString(service.unit), s),
               euro(amount));
    }
    addRow(s.subtotal(), euro(quote.subtotal));
    // The discount is held as a positive amount, so the minus sign is put in front as text. The
    // percentage is rounded for display only: 7.4 is shown as 7%, while the amount beside it is
    // the quote's own.
    if (quote.discount > 0) {
        addRow(s.discount() + u' ' + QString::number(static_cast<qint64>(std::round(quote.discountPct))) + u'%',
               QStringLiteral("\u2212") + euro(quote.discount));
    }
    if (quote.vatRate > 0) addRow(s.vat() + u' ' + pct(quote.vatRate) + u'%', euro(quote.vat));
    column->addSpacing(11);
    column->addWidget(new Hairline);
    column->addSpacing(12);
    auto *total = new QHBoxLayout;
    total->addWidget(portalLabel(s.total(), VText::headingS, &VColors::text, QStringLiteral("totalsTotalLabel")), 1, Qt::AlignVCenter);
    VLabel *amount = portalLabel(euro(quote.total), VText::numM, &VColors::text, QStringLiteral("totalsTotal"));
    amount->setAlignment(Qt::AlignRight);
    total->addWidget(amount, 0, Qt::AlignVCenter);
    column->addLayout(total);
    return box;
}

QWidget *PortalPage::contact(const PortalData &data) {
    const S s = stringsOf(this);
    const CompanyInfo &company = data.company;
    auto *panel = new PortalPanel(&VColors::sunken, false, QStringLiteral("portalContact"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(2);
    column->addWidget(portalLabel(PortalTexts::anyQuestions(s).toUpper(), VText::overline, &VColors::textMuted));
    column->addSpacing(4);
    column->addWidget(portalLabel(QString::fromStdString(company.name), VText::headingS, &VColors::text, QStringLiteral("contactName")));
    // An empty text is treated like a missing one, so no blank lines appear in the panel.
    const auto present = [](const std::optional<std::string> &value) { return value.has_value() && !value->empty(); };
    QStringList lines;
    if (present(company.legalName)) lines << QString::fromStdString(*company.legalName);
    // Address and city share one line, and joining a list puts the comma in only when both are
    // present; a city alone stands without it.
    QStringList place;
    if (present(company.address)) place << QString::fromStdString(*company.address);
    if (present(company.city)) place << QString::fromStdString(*company.city);
    if (!place.isEmpty()) lines << place.join(QStringLiteral(", "));
    if (present(company.phone)) lines << QString::fromStdString(*company.phone);
    if (present(company.email)) lines << QString::fromStdString(*company.email);
    // Counts the lines shown, not the fields: without a legal name, "contactLine0" is the address
    // line.
    int index = 0;
    for (const QString &line : lines) {
        // Plain selectable text: the customer copies it; it starts no call or e-mail.
        auto *shown = new VSelectableText(line, VText::body, &VColors::text);
        shown->setObjectName(QStringLiteral("contactLine%1").arg(index++));
        column->addWidget(shown);
    }
    return panel;
}

QWidget *PortalPage::actionBar(const PortalData &data) {
    const S s = stringsOf(this);
    const bool isNarrow = *_builtNarrow;
    const QuoteRow &quote = data.quote;
    // Only a quote in one of these two statuses can still be answered. For the others the bar
    // keeps the total and the PDF button.
    const bool offered = quote.status == "sent" || quote.status == "viewed";
    const bool busy = _state->fields().busy;
    auto *band = new PortalBand(isNarrow ? 16 : 24, 12, PortalBand::Border::top, &VColors::panel, QStringLiteral("portalActions"));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // In a narrow window the three buttons need the whole row, so the total gives way; the hero
    // and the totals still show it.
    if (!(isNarrow && offered)) {
        auto *total = new QWidget;
        total->setObjectName(QStringLiteral("portalBarTotal"));
        auto *stack = new QVBoxLayout(total);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(portalLabel(s.total().toUpper(), VText::overline, &VColors::textMuted));
        stack->addWidget(portalLabel(euro(quote.total), VText::numM, &VColors::text, QStringLiteral("portalBarAmount")));
        row->addWidget(total, 1, Qt::AlignVCenter);
    }
    QPointer<PortalPage> self(this);
    // While the page is busy the buttons get an empty function, so a press starts nothing; a view
    // built after that gets working ones. The task that the action returns is not awaited: it
    // starts at the call and runs on by itself, and therefore each action has to catch and report
    // what it wants the customer to see.
    const auto action = [self, busy](QCoro::Task<> (PortalPage::*run)()) -> std::function<void()> {
        if (busy) return {};
        return [self, run] {
            if (self) (self.data()->*run)();
        };
    };
    auto *pdfButton = new VButton({.label = s.pdf(), .onPressed = action(&PortalPage::pdf), .kind = VButtonKind::secondary,
                                   .icon = PortalIcons::pdf()});
    pdfButton->setObjectName(QStringLiteral("portalPdf"));
    row->addWidget(pdfButton, 0, Qt::AlignVCenter);
    if (offered) {
        row->addSpacing(8);
        auto *declineButton = new VButton({.label = PortalTexts::decline(s), .onPressed = action(&PortalPage::decline),
                                           .kind = VButtonKind::ghost});
        declineButton->setObjectName(QStringLiteral("portalDecline"));
        row->addWidget(declineButton, 0, Qt::AlignVCenter);
        row->addSpacing(8);
        auto *acceptButton = new VButton({.label = isNarrow ? PortalTexts::accept(s) : PortalTexts::acceptQuote(s),
                                          .onPressed = action(&PortalPage::accept),
                                          .kind = VButtonKind::accent,
                                          .icon = PortalIcons::signature(),
                                          .expand = isNarrow});
        acceptButton->setObjectName(QStringLiteral("portalAccept"));
        row->addWidget(acceptButton, isNarrow ? 1 : 0, Qt::AlignVCenter);
    }
    band->column()->addLayout(row);
    return band;
}

QCoro::Task<> PortalPage::decline() {
    // The buttons were wired for the state at the time of building; this asks for the state at the
    // time of the press.
    if (_state->fields().busy) co_return;
    QPointer<PortalPage> self(this);
    const S s = stringsOf(this);
    // Lives in the coroutine's frame, so the typed reason can still be read after the dialog and
    // its text field are gone.
    DeclineParts parts = declineParts(s);
    const std::optional<bool> answer = co_await showVDialog<bool>(this, parts.body, PortalTexts::declineQuote(s), parts.actions);
    // An empty answer is not equal to true either, so closing the dialog without a choice ends
    // here just like Cancel.
    if (!self || answer != true) co_return;
    self->_state->setBusy(true);
    bool failed = false;
    // Starts as shown so that a failed call leads to one message and not two. keptAfterFailure can
    // only come from the reload, after the decline has gone through, and then the message says
    // that it was saved but the page was not refreshed.
    PortalPageState::Outcome outcome = PortalPageState::Outcome::shown;
    try {
        // The trimming is this caller's part, as PortalCalls::decline() expects.
        co_await PortalCalls::decline(self->_token, parts.typed->trimmed());
        if (!self) co_return;
        outcome = co_await self->_state->load(true);
    } catch (const std::exception &) {
        failed = true;
    }
    // Tested once more because the failure may also have arrived after the page was closed.
    if (!self) co_return;
    if (failed) showVToast(self, PortalTexts::somethingWrong(stringsOf(self)), true);
    if (outcome == PortalPageState::Outcome::keptAfterFailure) showVToast(self, PortalTexts::savedNotRefreshed(stringsOf(self)), true);
    self->_state->setBusy(false);
}

QCoro::Task<> PortalPage::accept() {
    // A reference into the page's state, so it is read only up to the dialog and not after the
    // wait, when the page may be gone.
    const PortalPageState::Fields &fields = _state->fields();
    if (fields.busy || fields.data == nullptr) co_return;
    QPointer<PortalPage> self(this);
    AcceptDialog::Config config = acceptConfig(_token, fields.data->quote);
    // The dialog gets the token and answers only whether the quote was accepted; the page itself
    // sends no accept call. Its own part is to load the quote again afterwards.
    const bool accepted = co_await AcceptDialog::show(this, std::move(config));
    if (!self || !accepted) co_return;
    // Both actions stay off until the new status arrives: the quote is no longer open.
    self->_state->setJustAccepted();
    self->_state->setBusy(true);
    const PortalPageState::Outcome outcome = co_await self->_state->load(true);
    if (!self) co_return;
    self->_state->setBusy(false);
    // The texts are fetched after the waits, so the message is in the language that the page has
    // by then.
    const S s = stringsOf(self);
    if (outcome == PortalPageState::Outcome::keptAfterFailure) {
        showVToast(self, PortalTexts::savedNotRefreshed(s), true);
    } else {
        showVToast(self, PortalTexts::thanks(s));
    }
}

QCoro::Task<> PortalPage::pdf() {
    const PortalPageState::Fields &fields = _state->fields();
    if (fields.busy || fields.data == nullptr) co_return;
    QPointer<PortalPage> self(this);
    // A share of its own keeps this payload alive and unchanged to the end, even if the state
    // loads a newer one while the document is being made.
    std::shared_ptr<const PortalData> data = fields.data;
    _state->setBusy(true);
    try {
        // The document reads names and drawings through the current catalogue: the portal's own.
        Catalog::setCurrent(data->catalog);
        const QByteArray bytes = co_await _services.document(data);
        // Without the page there is nobody to offer the file to, so the finished bytes are
        // dropped.
        if (!self) co_return;
        co_await self->_services.save(bytes, documentName(data->quote));
    } catch (const std::exception &error) {
        // The cause goes to the log even if the page is already gone; the customer gets only the
        // general message.
        qWarning().noquote() << QLatin1String("PDF_ERROR: ") + QString::fromUtf8(error.what());
        if (self) showVToast(self, PortalTexts::somethingWrong(stringsOf(self)), true);
    }
    // Reached after success and after failure alike, so the buttons come back in both cases.
    if (self) self->_state->setBusy(false);
}

QCoro::Task<> PortalPage::pickLanguage() {
    QPointer<PortalPage> self(this);
    // Looked up by name at each press, because every rebuild makes a new button. The loading and
    // not-found views have none, and then there is nothing to open the menu at.
    auto *anchor = findChild<QWidget *>(QLatin1String("portalLang"));
    if (anchor == nullptr) co_return;
    const std::optional<Lang> picked = co_await LanguageMenu::show(anchor);
    if (!self || !picked.has_value()) co_return;
    // The page does not switch its own texts here. The callback's owner changes the language, and
    // that change comes back as a rebuild.
    if (self->_onLang) self->_onLang(*picked);
}

} // namespace tesmaro
