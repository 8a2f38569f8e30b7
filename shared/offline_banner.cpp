#include "shared/offline_banner.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/log_text.h"
#include "data/offline.h"
#include "l10n/strings_scope.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_text_button.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tesmaro {

namespace {

QString sendingText(const S &s, std::size_t pending) {
    return s.t(QStringLiteral("Po dërgohen "), QStringLiteral("Sending "), QStringLiteral("Šalje se ")) +
           QString::number(pending) +
           s.t(QStringLiteral(" ndryshime të bëra pa internet…"), QStringLiteral(" changes made offline…"),
               QStringLiteral(" izmena napravljenih bez interneta…"));
}

QString offlineText(const S &s, std::size_t pending) {
    QString text = s.t(QStringLiteral("Pa internet · ofertat ruhen në këtë pajisje"),
                       QStringLiteral("Offline · quotes are kept on this device"),
                       QStringLiteral("Bez interneta · ponude se čuvaju na uređaju"));
    if (pending >= 1) {
        text += s.t(QStringLiteral(" ("), QStringLiteral(" ("), QStringLiteral(" (")) + QString::number(pending) +
                s.t(QStringLiteral(" ndryshime presin)"), QStringLiteral(" changes waiting)"),
                    QStringLiteral(" izmena čeka)"));
    }
    return text + s.t(QStringLiteral(" dhe dërgohen vetë kur të kthehet interneti"),
                      QStringLiteral(" and sent by themselves when the internet is back"),
                      QStringLiteral(" i šalju se kad se internet vrati"));
}

QString tryNowText(const S &s) {
    return s.t(QStringLiteral("Provo tani"), QStringLiteral("Try now"), QStringLiteral("Pokušaj"));
}

// A synchronisation started by the user; its failures are the offline layer's to handle.
QCoro::Task<> syncNow() {
    try {
        co_await Offline::instance().sync();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Synchronising the outbox failed:" << LogText::kindOf(error);
    }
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
    connect(&Offline::instance(), &Offline::changed, this, &OfflineBanner::refresh);
    refresh();
}

QColor OfflineBanner::foreground() const {
    const VColors p = VThemeX::v();
    return VPaint::mix(p.info, p.warning, _tone.value());
}

QColor OfflineBanner::background() const {
    const VColors p = VThemeX::v();
    return VPaint::mix(p.infoSoft, p.warningSoft, _tone.value());
}

void OfflineBanner::refresh() {
    const Offline &offline = Offline::instance();
    const std::size_t pending = offline.outbox().size();
    const Strip was = _strip;
    _strip = !offline.online() ? Strip::offline : pending > 0 ? Strip::sending : Strip::none;
    const S s = StringsX::s(this);
    _text = _strip == Strip::offline   ? offlineText(s, pending)
            : _strip == Strip::sending ? sendingText(s, pending)
                                       : QString();
    _tryNow->setLabel(tryNowText(s));
    _tryNow->setVisible(_strip == Strip::offline);
    if (_strip != Strip::none) {
        const double tone = _strip == Strip::offline ? 1.0 : 0.0;
        // A strip that appears takes its colours at once; only a change of an existing one moves.
        if (was == Strip::none) {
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
    const int button = _strip == Strip::offline ? _tryNow->sizeHint().width() + kGap : 0;
    return std::max(1, width - 2 * kPaddingX - kIconSize - kGap - button);
}

int OfflineBanner::stripHeight(int width) const {
    if (_strip == Strip::none) {
        return 0;
    }
    const auto lines = VLabel::breakLines(_text, VText::label, textWidth(width));
    const double text = static_cast<double>(lines.size()) * VText::label.lineHeightPx();
    // Both strips are as high as the button, so that a change between them does not move the screen.
    const double button = _tryNow->sizeHint().height();
    return static_cast<int>(std::ceil(std::max({text, button, double(kIconSize)}))) + 2 * kPaddingY;
}

QRect OfflineBanner::stripRect() const { return {0, 0, width(), stripHeight(width())}; }

void OfflineBanner::layoutContent() {
    const QRect strip = stripRect();
    if (_tryNow->isVisibleTo(this)) {
        const QSize size = _tryNow->sizeHint();
        _tryNow->setGeometry(strip.right() + 1 - kPaddingX + VTextButton::kPaddingX - size.width(),
                             strip.top() + (strip.height() - size.height()) / 2, size.width(), size.height());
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
    const VIcon icon = _strip == Strip::offline ? VIcons::cloudOff() : VIcons::cloudUpload();
    icon.paint(painter, QRectF(kPaddingX, iconTop, kIconSize, kIconSize), kIconSize, fg);
    for (int i = 0; i < lines.size(); ++i) {
        VPaint::text(painter, QRectF(textLeft, textTop + i * lineHeight, textWidth(width()), lineHeight), VText::label,
                     fg, lines[i], Qt::AlignLeft | Qt::AlignTop, false);
    }
}

} // namespace tesmaro
