#include "shared/offline_banner.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/log_text.h"
#include "data/offline.h"
#include "l10n/plural.h"
#include "l10n/strings_scope.h"
#include "shared/set_aside_list.h"
#include "shared/show_v_dialog.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_text_button.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tesmaro {

namespace {

// "1 changes" is no sentence: the count takes its language's form, the verb with it.
QString sendingText(const S &s, std::size_t pending) {
    return pluralOf(s, static_cast<qint64>(pending),
                    {QStringLiteral("Po dërgohet %1 ndryshim i bërë pa internet…"),
                     QStringLiteral("Po dërgohen %1 ndryshime të bëra pa internet…")},
                    {QStringLiteral("Sending %1 change made offline…"), QStringLiteral("Sending %1 changes made offline…")},
                    {QStringLiteral("Šalje se %1 izmena napravljena bez interneta…"),
                     QStringLiteral("Šalje se %1 izmena napravljenih bez interneta…"),
                     QStringLiteral("Šalju se %1 izmene napravljene bez interneta…")})
        .arg(pending);
}

QString offlineText(const S &s, std::size_t pending) {
    QString text = s.t(QStringLiteral("Pa internet · ofertat ruhen në këtë pajisje"),
                       QStringLiteral("Offline · quotes are kept on this device"),
                       QStringLiteral("Bez interneta · ponude se čuvaju na uređaju"));
    if (pending >= 1) {
        text += QStringLiteral(" (") +
                countOf(s, static_cast<qint64>(pending), {QStringLiteral("ndryshim pret"), QStringLiteral("ndryshime presin")},
                        {QStringLiteral("change waiting"), QStringLiteral("changes waiting")},
                        {QStringLiteral("izmena čeka"), QStringLiteral("izmena čeka"), QStringLiteral("izmene čekaju")}) +
                QLatin1Char(')');
    }
    return text + s.t(QStringLiteral(" dhe dërgohen vetë kur të kthehet interneti"),
                      QStringLiteral(" and sent by themselves when the internet is back"),
                      QStringLiteral(" i šalju se kad se internet vrati"));
}

QString unsavedText(const S &s, std::size_t refused) {
    const QString count = QString::number(refused);
    return s.t(QStringLiteral("Ndryshime që nuk u ruajtën: %1. Serveri i refuzoi; ato mbahen në këtë kompjuter.").arg(count),
               QStringLiteral("Changes that could not be saved: %1. The server refused them; they are kept on this computer.")
                   .arg(count),
               QStringLiteral("Izmene koje nisu sačuvane: %1. Server ih je odbio; čuvaju se na ovom računaru.").arg(count),
               QStringLiteral("Nicht gespeicherte Änderungen: %1. Der Server hat sie abgelehnt; sie bleiben auf diesem "
                              "Computer erhalten.")
                   .arg(count),
               QStringLiteral("Modifiche non salvate: %1. Il server le ha rifiutate; restano su questo computer.").arg(count),
               QStringLiteral("Modifications non enregistrées : %1. Le serveur les a refusées ; elles restent sur cet "
                              "ordinateur.")
                   .arg(count));
}

QString storeText(const S &s) {
    return s.t(QStringLiteral("Ky kompjuter nuk mund të ruajë ndryshimet: ato mbahen vetëm deri sa të mbyllet programi."),
               QStringLiteral("This computer cannot store changes: they are kept only until the program is closed."),
               QStringLiteral("Ovaj računar ne može da sačuva izmene: čuvaju se samo dok se program ne zatvori."),
               QStringLiteral("Dieser Computer kann keine Änderungen speichern: sie bleiben nur erhalten, bis das Programm "
                              "geschlossen wird."),
               QStringLiteral("Questo computer non può salvare le modifiche: restano solo finché il programma non viene "
                              "chiuso."),
               QStringLiteral("Cet ordinateur ne peut pas enregistrer les modifications : elles sont conservées seulement "
                              "jusqu'à la fermeture du programme."));
}

QString repairText(const S &s, const Offline::Repair &repair) {
    const QString kept = QString::number(repair.kept);
    if (repair.lost) {
        const QString lost = QString::number(*repair.lost);
        return s.t(QStringLiteral("Ruajtja në këtë kompjuter ishte e dëmtuar dhe u riparua; skedari i dëmtuar mbahet pranë saj. "
                                  "Ndryshime në pritje të ruajtura: %1 (po dërgohen); të humbura: %2.")
                       .arg(kept, lost),
                   QStringLiteral("This computer's store was damaged and has been repaired; the damaged file is kept beside it. "
                                  "Queued changes kept: %1 (they are being sent); lost: %2.")
                       .arg(kept, lost),
                   QStringLiteral("Skladište na ovom računaru je bilo oštećeno i popravljeno; oštećena datoteka se čuva pored njega. "
                                  "Sačuvane izmene na čekanju: %1 (šalju se); izgubljene: %2.")
                       .arg(kept, lost));
    }
    return s.t(QStringLiteral("Ruajtja në këtë kompjuter ishte e dëmtuar dhe u riparua; skedari i dëmtuar mbahet pranë saj. "
                              "Ndryshime në pritje të ruajtura: %1 (po dërgohen); të tjerat nuk u lexuan dot.")
                   .arg(kept),
               QStringLiteral("This computer's store was damaged and has been repaired; the damaged file is kept beside it. "
                              "Queued changes kept: %1 (they are being sent); any others could not be read.")
                   .arg(kept),
               QStringLiteral("Skladište na ovom računaru je bilo oštećeno i popravljeno; oštećena datoteka se čuva pored njega. "
                              "Sačuvane izmene na čekanju: %1 (šalju se); ostale nisu mogle da se pročitaju.")
                   .arg(kept));
}

QString tryNowText(const S &s) {
    return s.t(QStringLiteral("Provo tani"), QStringLiteral("Try now"), QStringLiteral("Pokušaj"));
}

QString okText(const S &s) {
    return s.t(QStringLiteral("Në rregull"), QStringLiteral("OK"), QStringLiteral("U redu"), QStringLiteral("OK"),
               QStringLiteral("OK"), QStringLiteral("OK"));
}

// A synchronisation started by the user; its failures are the offline layer's to handle.
QCoro::Task<> syncNow() {
    try {
        co_await Offline::instance().tryNow();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Synchronising the outbox failed:" << LogText::kindOf(error);
    }
}

QString showText(const S &s) {
    return s.t(QStringLiteral("Shiko"), QStringLiteral("Show"), QStringLiteral("Prikaži"));
}

QString listTitle(const S &s) {
    return s.t(QStringLiteral("Ndryshime që nuk u ruajtën"), QStringLiteral("Changes that could not be saved"),
               QStringLiteral("Izmene koje nisu sačuvane"));
}

QCoro::Task<> openSetAsideList(QPointer<QWidget> context, QString title) {
    if (!context) co_return;
    co_await showVDialog<bool>(context, new SetAsideList, title);
}

QCoro::Task<> acknowledgeRefusedEdits() {
    co_await Offline::instance().acknowledgeUnsaved();
}

} // namespace

OfflineBanner::OfflineBanner(QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child), _tone(this, [this] { update(stripRect()); }) {
    setObjectName(QStringLiteral("offlineBanner"));
    if (_child != nullptr) {
        _child->setParent(this);
    }
    _tryNow = new VTextButton({.label = tryNowText(StringsX::s(this)),
                               .onPressed = [] { syncNow(); },
                               .foreground = [this] { return foreground(); }},
                              this);
    _tryNow->setObjectName(QStringLiteral("tryNow"));
    _tryNow->hide();
    _ok = new VTextButton({.label = okText(StringsX::s(this)),
                           .onPressed = [this] { acknowledge(); },
                           .foreground = [this] { return foreground(); }},
                          this);
    _ok->setObjectName(QStringLiteral("acknowledge"));
    _ok->hide();
    _show = new VTextButton({.label = showText(StringsX::s(this)),
                             .onPressed = [this] { showUnsaved(); },
                             .foreground = [this] { return foreground(); }},
                            this);
    _show->setObjectName(QStringLiteral("showUnsaved"));
    _show->hide();
    connect(&Offline::instance(), &Offline::changed, this, &OfflineBanner::refresh);
    refresh();
}

QColor OfflineBanner::foreground() const {
    const VColors p = VThemeX::v();
    return isError() ? p.danger : VPaint::mix(p.info, p.warning, _tone.value());
}

QColor OfflineBanner::background() const {
    const VColors p = VThemeX::v();
    return isError() ? p.dangerSoft : VPaint::mix(p.infoSoft, p.warningSoft, _tone.value());
}

VTextButton *OfflineBanner::button() const {
    if (_strip == Strip::offline) return _tryNow;
    if (isError()) return _ok;
    return nullptr;
}

void OfflineBanner::acknowledge() {
    if (_strip == Strip::store) {
        _storeSeen = true;
        refresh();
    } else if (_strip == Strip::unsaved) {
        acknowledgeRefusedEdits();
    }
}

void OfflineBanner::showUnsaved() {
    openSetAsideList(QPointer<QWidget>(this), listTitle(StringsX::s(this)));
}

void OfflineBanner::refresh() {
    const Offline &offline = Offline::instance();
    const std::size_t pending = offline.pendingCount();
    const std::size_t refused = offline.unsavedCount();
    const Strip was = _strip;
    const bool repaired = offline.repair().has_value() && !offline.storeTrouble();
    _strip = (offline.storeTrouble() || repaired) && !_storeSeen ? Strip::store
             : refused > 0                         ? Strip::unsaved
             : !offline.online()                   ? Strip::offline
             : pending > 0                         ? Strip::sending
                                                   : Strip::none;
    const S s = StringsX::s(this);
    switch (_strip) {
    case Strip::store: _text = repaired ? repairText(s, *offline.repair()) : storeText(s); break;
    case Strip::unsaved: _text = unsavedText(s, refused); break;
    case Strip::offline: _text = offlineText(s, pending); break;
    case Strip::sending: _text = sendingText(s, pending); break;
    case Strip::none: _text.clear(); break;
    }
    _tryNow->setLabel(tryNowText(s));
    _ok->setLabel(okText(s));
    _show->setLabel(showText(s));
    _tryNow->setVisible(_strip == Strip::offline);
    _ok->setVisible(isError());
    _show->setVisible(_strip == Strip::unsaved);
    if (_strip == Strip::offline || _strip == Strip::sending) {
        const double tone = _strip == Strip::offline ? 1.0 : 0.0;
        // A strip that appears takes its colours at once; only a change of an existing one moves.
        if (was != Strip::offline && was != Strip::sending) {
            _tone.set(tone);
        } else if (_tone.target() != tone) {
            _tone.animateTo(tone, kColourMs);
        }
    }
    setAccessibleDescription(_text);
    layoutContent();
    update();
}

double OfflineBanner::textWidth(int width) const {
    const VTextButton *shown = button();
    int button = shown != nullptr ? shown->sizeHint().width() + kGap : 0;
    if (_strip == Strip::unsaved) button += _show->sizeHint().width() + kGap;
    return std::max(1, width - 2 * kPaddingX - kIconSize - kGap - button);
}

int OfflineBanner::stripHeight(int width) const {
    if (_strip == Strip::none) {
        return 0;
    }
    const auto lines = VLabel::breakLines(_text, VText::label, textWidth(width));
    const double text = static_cast<double>(lines.size()) * VText::label.lineHeightPx();
    // Every strip is as high as the button, so that a change between them does not move the screen.
    const double button = _tryNow->sizeHint().height();
    return static_cast<int>(std::ceil(std::max({text, button, double(kIconSize)}))) + 2 * kPaddingY;
}

QRect OfflineBanner::stripRect() const { return {0, 0, width(), stripHeight(width())}; }

void OfflineBanner::layoutContent() {
    const QRect strip = stripRect();
    if (VTextButton *shown = button()) {
        const QSize size = shown->sizeHint();
        const int left = strip.right() + 1 - kPaddingX + VTextButton::kPaddingX - size.width();
        shown->setGeometry(left, strip.top() + (strip.height() - size.height()) / 2, size.width(), size.height());
        if (_strip == Strip::unsaved) {
            const QSize showSize = _show->sizeHint();
            _show->setGeometry(left - kGap - showSize.width(), strip.top() + (strip.height() - showSize.height()) / 2,
                               showSize.width(), showSize.height());
        }
    }
    if (_child != nullptr) {
        _child->setGeometry(0, strip.height(), width(), std::max(0, height() - strip.height()));
    }
}

QSize OfflineBanner::sizeHint() const {
    const QSize child = _child != nullptr ? _child->sizeHint() : QSize(0, 0);
    return {child.width(), child.height() + stripHeight(std::max(child.width(), 320))};
}

void OfflineBanner::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void OfflineBanner::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
}

void OfflineBanner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Now inside the root view: the texts take the language of the nearest scope.
    refresh();
}

void OfflineBanner::paintEvent(QPaintEvent *) {
    if (_strip == Strip::none) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect strip = stripRect();
    painter.fillRect(strip, background());
    const QColor fg = foreground();
    const double textLeft = kPaddingX + kIconSize + kGap;
    const QStringList lines = VLabel::breakLines(_text, VText::label, textWidth(width()));
    const double lineHeight = VText::label.lineHeightPx();
    const double textTop = strip.top() + (strip.height() - lines.size() * lineHeight) / 2;
    // The icon stands by the first line.
    const double iconTop = textTop + (lineHeight - kIconSize) / 2;
    const VIcon icon = isError() ? VIcons::errorMark() : _strip == Strip::offline ? VIcons::cloudOff() : VIcons::cloudUpload();
    icon.paint(painter, QRectF(kPaddingX, iconTop, kIconSize, kIconSize), kIconSize, fg);
    for (int i = 0; i < lines.size(); ++i) {
        VPaint::text(painter, QRectF(textLeft, textTop + i * lineHeight, textWidth(width()), lineHeight), VText::label,
                     fg, lines[i], Qt::AlignLeft | Qt::AlignTop, false);
    }
}

} // namespace tesmaro
