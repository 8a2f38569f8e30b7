/*
 * Lays a strip above a child widget that tells whether changes made without internet wait, are
 * being sent or were refused, or that this computer's store is in trouble. News from Offline, a
 * language change and showing the banner lead to refresh(), which picks one strip and puts it in
 * _look; painting, layout and the choice of buttons read _look. When a new strip would move what
 * the pointer may be aiming at, refresh() freezes the height in _held and filters the
 * application's events until release() applies the waiting state. Work started from Try now or OK
 * is counted in _asked, so its effect shows without that wait.
 */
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

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tesmaro {

namespace {

// "1 changes" is no sentence: the count takes its language's form, the verb with it.
QString sendingText(const S &s, std::size_t pending) {
    // The three Serbian forms stand in the order one, many, few (1 izmena, 5 izmena, 3 izmene),
    // the same order as in offlineText. The number is filled in after the form is picked, so each
    // form needs its %1.
    return pluralOf(s, static_cast<qint64>(pending),
                    {QStringLiteral("Po dërgohet %1 ndryshim i bërë pa internet…"),
                     QStringLiteral("Po dërgohen %1 ndryshime të bëra pa internet…")},
                    {QStringLiteral("Sending %1 change made offline…"), QStringLiteral("Sending %1 changes made offline…")},
                    {QStringLiteral("Šalje se %1 izmena napravljena bez interneta…"),
                     QStringLiteral("Šalje se %1 izmena napravljenih bez interneta…"),
                     QStringLiteral("Šalju se %1 izmene napravljene bez interneta…")})
        .arg(pending);
}

// Two half sentences with an optional count between them: with nothing pending the parenthesis
// drops out and the halves join directly. Each translation has to read well both ways.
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

// The number stands after a colon, outside the grammar of the sentence, so one wording per
// language serves 1 as well as 5 and no plural forms are needed.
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

// A lost count of 0 still takes the first branch and is written as "lost: 0"; only a repair
// without that count gets the second wording. The two numbers go in with one arg call, which fills
// %1 and %2 in a single pass.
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

// In place of a strip that went while the pointer was over it, until the pointer leaves.
QString settledText(const S &s, OfflineBanner::Strip was) {
    switch (was) {
    case OfflineBanner::Strip::offline:
        return s.t(QStringLiteral("Lidhja u rikthye"), QStringLiteral("Connected again"), QStringLiteral("Veza je ponovo uspostavljena"));
    case OfflineBanner::Strip::sending:
        return s.t(QStringLiteral("Të gjitha ndryshimet u dërguan"), QStringLiteral("All changes sent"),
                   QStringLiteral("Sve izmene su poslate"));
    // Only offline and sending have a closing phrase; after another strip the text is empty.
    default: return {};
    }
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
    // finishAsked() awaits this task and lowers _asked after it. An exception passing through
    // would skip that step, and with _asked above 0 refresh() would no longer hold any change
    // back.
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

// The parameters are taken by value because the coroutine lives on while the dialog is open, long
// after the caller's temporaries are gone.
QCoro::Task<> openSetAsideList(QPointer<QWidget> context, QString title) {
    if (!context) co_return;
    co_await showVDialog<bool>(context, new SetAsideList, title);
}

QCoro::Task<> acknowledgeRefusedEdits() {
    co_await Offline::instance().acknowledgeUnsaved();
}

} // namespace

// The buttons get their colour as a function because foreground() changes with the strip and with
// the running colour animation. refresh() comes last: it measures, labels and shows all three
// buttons, so they have to exist by then. A null child is allowed and leaves the strip alone in
// the widget.
OfflineBanner::OfflineBanner(QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child), _tone(this, [this] { update(stripRect()); }) {
    setObjectName(QStringLiteral("offlineBanner"));
    if (_child != nullptr) {
        _child->setParent(this);
    }
    _tryNow = new VTextButton({.label = tryNowText(StringsX::s(this)),
                               .onPressed = [this] { ask(syncNow); },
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
    _rest.setSingleShot(true);
    _rest.setInterval(kRestMs);
    // The pointer has rested long enough, so the waiting state may show. A button can still be
    // down here when the hold began in the middle of a press; the timer then runs again, so that
    // nothing moves between press and release.
    connect(&_rest, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            release();
        } else {
            _rest.start();
        }
    });
    connect(&Offline::instance(), &Offline::changed, this, [this] { refresh(); });
    refresh();
}

void OfflineBanner::ask(const std::function<QCoro::Task<>()> &start) {
    // Counted before the work starts: it may change the state before its first wait.
    ++_asked;
    // A press shows the waiting state at once, before the work can bring a newer one.
    release();
    finishAsked(start());
}

// The banner may be deleted during the wait, hence the QPointer. _asked is a count, not a flag:
// with two requests running it goes from 2 to 1 when the first ends, and changes still show at
// once until the second ends too.
QCoro::Task<> OfflineBanner::finishAsked(QCoro::Task<> work) {
    QPointer<OfflineBanner> self(this);
    co_await std::move(work);
    if (self) --self->_asked;
}

QColor OfflineBanner::foreground() const {
    const VColors p = VThemeX::v();
    return isError() ? p.danger : VPaint::mix(p.info, p.warning, _tone.value());
}

QColor OfflineBanner::background() const {
    const VColors p = VThemeX::v();
    return isError() ? p.dangerSoft : VPaint::mix(p.infoSoft, p.warningSoft, _tone.value());
}

// Goes by _look, what is on screen, not by _strip, which may still be waiting. A quiet look has no
// button. The button that opens the list is not covered here; refresh() decides on it separately.
VTextButton *OfflineBanner::button() const {
    if (_look.quiet) return nullptr;
    if (_look.strip == Strip::offline) return _tryNow;
    if (isError()) return _ok;
    return nullptr;
}

void OfflineBanner::acknowledge() {
    if (_strip == Strip::store) {
        // Raised just around this refresh: the pointer is on the button, and without it the
        // strip's going would be held back as an unasked change. No later refresh clears
        // _storeSeen, so from here on the next state in line shows, be it trouble or a repair that
        // was acknowledged.
        ++_asked;
        _storeSeen = true;
        refresh();
        --_asked;
    } else if (_strip == Strip::unsaved) {
        ask(acknowledgeRefusedEdits);
    }
}

void OfflineBanner::showUnsaved() {
    openSetAsideList(QPointer<QWidget>(this), listTitle(StringsX::s(this)));
}

// With `mayHold` false the new state shows at once, whatever the pointer does; release() relies on
// that to end a hold.
void OfflineBanner::refresh(bool mayHold) {
    const Offline &offline = Offline::instance();
    const std::size_t pending = offline.pendingCount();
    const std::size_t refused = offline.unsavedCount();
    // Present trouble outranks a past repair: when both are reported, storeText is shown.
    const bool repaired = offline.repair().has_value() && !offline.storeTrouble();
    // The first match wins, by urgency. With 2 refused changes and no connection the strip is
    // unsaved; once those are acknowledged, the next refresh falls through to offline.
    _strip = (offline.storeTrouble() || repaired) && !_storeSeen ? Strip::store
             : refused > 0                         ? Strip::unsaved
             : !offline.online()                   ? Strip::offline
             : pending > 0                         ? Strip::sending
                                                   : Strip::none;
    const S s = StringsX::s(this);
    // Takes the strip as a parameter because a held look may need the words of the old strip, not
    // those of _strip.
    const auto textOf = [&](Strip strip) {
        switch (strip) {
        case Strip::store: return repaired ? repairText(s, *offline.repair()) : storeText(s);
        case Strip::unsaved: return unsavedText(s, refused);
        case Strip::offline: return offlineText(s, pending);
        case Strip::sending: return sendingText(s, pending);
        case Strip::none: break;
        }
        return QString();
    };
    _text = textOf(_strip);
    // The old look and the shown height are taken before _look changes below; the hold, the
    // closing phrase and the colour change all compare against them.
    const Look was = _look;
    const Look now{.strip = _strip, .text = _text};
    const int shown = stripHeight(width());
    const int wanted = naturalHeight(now, width());
    // Only a change no press in the strip asked for waits, and only while the pointer could be
    // aiming at something it would move.
    const bool hold = mayHold && wanted != shown && _asked == 0 && isVisible() && testAttribute(Qt::WA_UnderMouse);
    // Also reached during a hold when the state comes back to the kept height. Say the offline
    // strip is 52 high and the connection returns with nothing pending: wanted is 0, so 52 is
    // held. If the connection drops again, wanted is 52 once more and the offline strip returns
    // with its button.
    if (!hold) {
        _look = now;
        _held.reset();
        _rest.stop();
        qApp->removeEventFilter(this);
    } else {
        // Only the first held change fixes the height and starts the timer. Later ones replace
        // neither, so a stream of new counts cannot put off the end of the hold; only the pointer
        // can. A strip about to appear is held at 0 and stays unseen.
        if (!_held) {
            _held = shown;
            qApp->installEventFilter(this);
            _rest.start();
        }
        if (wanted < *_held) {
            // Shrinking or going: the new state in the kept height, nothing to press where the
            // old buttons stood.
            if (_strip != Strip::none) {
                _look = {.strip = _strip, .text = _text, .quiet = true};
            } else if (!was.settled) {
                // Strip::sending lends the closing phrase its calm colours and a place to paint.
                // It hides which strip really went, so _settledFrom keeps that for a later refresh
                // in another language.
                _look = {.strip = Strip::sending, .text = settledText(s, was.strip), .settled = true, .quiet = true};
                _settledFrom = was.strip;
            } else {
                _look.text = settledText(s, _settledFrom);
            }
        } else if (!was.settled) {
            // Appearing or growing: what was shown stays, in the current language and counts.
            _look.text = textOf(was.strip);
        } else {
            _look.text = settledText(s, _settledFrom);
        }
    }
    _tryNow->setLabel(tryNowText(s));
    _ok->setLabel(okText(s));
    _show->setLabel(showText(s));
    // Visibility follows _look, so it is set only after the hold has been decided; layoutContent()
    // then places the buttons by the size of their new labels.
    _tryNow->setVisible(button() == _tryNow);
    _ok->setVisible(button() == _ok);
    _show->setVisible(_look.strip == Strip::unsaved && !_look.quiet);
    if (_look.strip == Strip::offline || _look.strip == Strip::sending) {
        const double tone = _look.strip == Strip::offline ? 1.0 : 0.0;
        // A strip that appears takes its colours at once; only a change of an existing one moves.
        if (was.strip != Strip::offline && was.strip != Strip::sending) {
            _tone.set(tone);
        } else if (_tone.target() != tone) {
            _tone.animateTo(tone, kColourMs);
        }
    }
    setAccessibleDescription(_look.text);
    layoutContent();
    update();
}

// Ends a hold, called when the pointer rests or leaves, on a press, or when the banner hides.
// Without a hold it does nothing, so callers need not check. _held goes first, or refresh() would
// measure the kept height instead of the real one.
void OfflineBanner::release() {
    if (!_held) return;
    _held.reset();
    _rest.stop();
    qApp->removeEventFilter(this);
    refresh(false);
}

// Takes the look as a parameter because refresh() measures a state before showing it. A quiet look
// has no buttons and gives their room to the text, so the same words may need fewer lines.
double OfflineBanner::textWidth(const Look &look, int width) const {
    int button = 0;
    if (!look.quiet) {
        if (look.strip == Strip::offline) button = _tryNow->sizeHint().width() + kGap;
        if (look.strip == Strip::unsaved || look.strip == Strip::store) button = _ok->sizeHint().width() + kGap;
        if (look.strip == Strip::unsaved) button += _show->sizeHint().width() + kGap;
    }
    // At least 1, so that a very narrow window never asks for lines of zero or negative width.
    return std::max(1, width - 2 * kPaddingX - kIconSize - kGap - button);
}

int OfflineBanner::stripHeight(int width) const { return _held ? *_held : naturalHeight(_look, width); }

// Ignores any hold; stripHeight() puts the kept height before it. The tallest of text, button and
// icon counts: with lines of 20 and a button of 36, one line gives 36 and two give 40, plus the
// padding above and below.
int OfflineBanner::naturalHeight(const Look &look, int width) const {
    if (look.strip == Strip::none) {
        return 0;
    }
    const auto lines = VLabel::breakLines(look.text, VText::label, textWidth(look, width));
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
        // QRect::right() is one less than the true edge (799 for a width of 800), hence the 1. The
        // button's own padding is pushed into the strip's, so that its label, not its frame, keeps
        // the distance to the edge.
        const int left = strip.right() + 1 - kPaddingX + VTextButton::kPaddingX - size.width();
        shown->setGeometry(left, strip.top() + (strip.height() - size.height()) / 2, size.width(), size.height());
        if (_look.strip == Strip::unsaved) {
            const QSize showSize = _show->sizeHint();
            _show->setGeometry(left - kGap - showSize.width(), strip.top() + (strip.height() - showSize.height()) / 2,
                               showSize.width(), showSize.height());
        }
    }
    if (_child != nullptr) {
        // The child gets what the strip leaves, which is why a change of strip height moves the
        // whole page. A window lower than the strip gives the child height 0, not a negative one.
        _child->setGeometry(0, strip.height(), width(), std::max(0, height() - strip.height()));
    }
}

QSize OfflineBanner::sizeHint() const {
    const QSize child = _child != nullptr ? _child->sizeHint() : QSize(0, 0);
    // The strip is measured at 320 or more, so that a child with little or no width of its own
    // does not break the text into a tall column.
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

// Nothing can be aimed at in a hidden banner, so the hold ends and the application-wide filter
// goes with it.
void OfflineBanner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    release();
}

bool OfflineBanner::event(QEvent *event) {
    const bool result = QWidget::event(event);
    // Moving from the strip to the child below sends no Leave here, as both lie within the banner;
    // the hold lasts until the pointer is outside altogether or rests.
    if (event->type() == QEvent::Leave) {
        release();
    }
    return result;
}

bool OfflineBanner::eventFilter(QObject *watched, QEvent *event) {
    // Watched only while a change waits: every move of the pointer starts the rest again.
    switch (event->type()) {
    // Installed on the application, so moves over the child page count as well. A press stops the
    // timer and the release starts it afresh, which keeps the strip still for the whole click.
    // Events are only observed and go on to their targets.
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: _rest.start(); break;
    case QEvent::MouseButtonPress: _rest.stop(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void OfflineBanner::paintEvent(QPaintEvent *) {
    if (_look.strip == Strip::none && !_held) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect strip = stripRect();
    painter.fillRect(strip, background());
    const QColor fg = foreground();
    const double textLeft = kPaddingX + kIconSize + kGap;
    // Broken at the same width as in naturalHeight(), so the lines painted are the lines the
    // height was measured for. In a kept height they are centred.
    const QStringList lines = VLabel::breakLines(_look.text, VText::label, textWidth(_look, width()));
    const double lineHeight = VText::label.lineHeightPx();
    const double textTop = strip.top() + (strip.height() - lines.size() * lineHeight) / 2;
    // The icon stands by the first line.
    const double iconTop = textTop + (lineHeight - kIconSize) / 2;
    // The settled case has to come first: its strip is sending, and it would otherwise get the
    // upload cloud.
    const VIcon icon = _look.settled                  ? VIcons::check()
                       : isError()                     ? VIcons::errorMark()
                       : _look.strip == Strip::offline ? VIcons::cloudOff()
                                                       : VIcons::cloudUpload();
    if (_look.strip != Strip::none) {
        icon.paint(painter, QRectF(kPaddingX, iconTop, kIconSize, kIconSize), kIconSize, fg);
    }
    for (int i = 0; i < lines.size(); ++i) {
        VPaint::text(painter, QRectF(textLeft, textTop + i * lineHeight, textWidth(_look, width()), lineHeight), VText::label,
                     fg, lines[i], Qt::AlignLeft | Qt::AlignTop, false);
    }
}

} // namespace tesmaro
