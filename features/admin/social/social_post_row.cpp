/*
 * Paints one post as a fixed-height row from what setPost() last stored, with just the thumbnail
 * and the spinner as child widgets. setPost() prepares the kind line, updates both children and
 * asks for a repaint; paintEvent() then works out the positions from the current width. The
 * spinner takes the place of the state's chip, so placeSpinner() and paintEvent() must keep the
 * same right inset. thumbnail() is null until the first setPost().
 */
#include "features/admin/social/social_post_row.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/admin/social/social_calendar.h"
#include "features/admin/social/social_icons.h"
#include "shared/v_chip.h"
#include "shared/v_paint.h"
#include "shared/v_spinner.h"
#include "shared/web_image_view.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

namespace tesmaro {
namespace {

constexpr int kHeight = 76;
constexpr int kPad = 8;
constexpr int kThumbW = 48;
constexpr int kThumbH = 60;
constexpr int kTimeW = 48;

} // namespace

SocialPostRow::SocialPostRow(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap)) {
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    _spinner = new VSpinner(16, 2, &VColors::textMuted, this);
    _spinner->hide();
}

QString SocialPostRow::kindLine() const { return _kindText; }

void SocialPostRow::setPost(const Json &post, SocialStand stand, bool busy) {
    _post = post;
    _stand = stand;
    _busy = busy;
    const QString kind = SocialCalendar::text(post, "kind");
    QStringList parts{SocialCalendar::kindName(post)};
    const QString pillar = SocialCalendar::text(post, "pillar");
    // A story's line leaves the pillar out even when the post has one.
    if (!pillar.isEmpty() && kind != QLatin1String("story")) parts << pillar;
    // The LinkedIn part appears only with a LinkedIn caption, and `li_done_at` decides between
    // done and still to do by hand.
    if (SocialCalendar::present(post, "caption_li")) {
        parts << (SocialCalendar::present(post, "li_done_at") ? QStringLiteral("LinkedIn u postua") : QStringLiteral("+ LinkedIn me dorë"));
    }
    _kindText = parts.join(QStringLiteral(" · "));
    QString address = SocialCalendar::text(post, "thumb");
    if (address.isEmpty()) address = SocialCalendar::text(post, "cover");
    const bool crop = kind == QLatin1String("reel") || kind == QLatin1String("story");
    // Made on the first call, because its fit and icon depend on the post's kind. Later calls
    // change its address in place.
    if (_thumb == nullptr) {
        _thumb = new WebImageView({.address = address,
                                   .box = QSize(kThumbW, kThumbH),
                                   .fit = crop ? WebImages::Fit::cover : WebImages::Fit::contain,
                                   .radius = 6,
                                   .icon = SocialIcons::ofKind(post)},
                                  this);
        _thumb->setObjectName(QStringLiteral("socialThumb"));
        _thumb->move(kPad + 4, (kHeight - kThumbH) / 2);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        _thumb->show();
    } else {
        _thumb->setAddress(address);
    }
    _spinner->setVisible(busy);
    placeSpinner();
    // The title and chip are painted, not widgets, so assistive tools need them as the accessible
    // name.
    setAccessibleName(SocialCalendar::text(post, "title") + QStringLiteral(" · ") + SocialStandLook::of(stand).label);
    // A skipped post steps back, its thumbnail with it.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_thumb->graphicsEffect());
    // The painter's opacity doesn't reach child widgets, so the thumbnail needs its own effect.
    // Both branches act on a change alone; a repeated call with the same stand leaves the effect
    // as it is.
    if (stand == SocialStand::skipped && effect == nullptr) {
        effect = new QGraphicsOpacityEffect(_thumb);
        effect->setOpacity(0.5);
        _thumb->setGraphicsEffect(effect);
    } else if (stand != SocialStand::skipped && effect != nullptr) {
        // Qt deletes the effect that was installed, so it needs no delete here.
        _thumb->setGraphicsEffect(nullptr);
    }
    update();
}

void SocialPostRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    if (_stand == SocialStand::skipped) painter.setOpacity(0.5);
    // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget.
    VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, p.panel, p.line, 1);
    const double left = kPad + 4 + kThumbW + 12;
    VPaint::text(painter, QRectF(left, 0, kTimeW, height()), VText::num, p.text, SocialCalendar::clock(SocialCalendar::due(_post)),
                 Qt::AlignLeft | Qt::AlignVCenter);
    const double textLeft = left + kTimeW + 8;
    const SocialStandLook look = SocialStandLook::of(_stand);
    const double chipW = VChip::widthFor(look.label);
    // The text ends 12 px before the chip or spinner. At width 600 with an 80 px chip, `textLeft`
    // is 72 + 48 + 8 = 128 and `right` is 600 - 8 - 12 - 80 - 12 = 488, leaving 360 px; while busy
    // it is 424 px.
    const double right = width() - kPad - 12 - (_busy ? 16 : chipW) - 12;
    // A row too narrow for any text gets zero width, not a negative one.
    const double textW = std::max(0.0, right - textLeft);
    const VTextStyle titleStyle = VText::weight(VText::body, 500);
    VPaint::text(painter, QRectF(textLeft, 14, textW, 22), titleStyle, p.text,
                 QFontMetrics(VPaint::font(titleStyle)).elidedText(SocialCalendar::text(_post, "title"), Qt::ElideRight, int(textW)),
                 Qt::AlignLeft | Qt::AlignVCenter);
    SocialIcons::ofKind(_post).paint(painter, QRectF(textLeft, 42, 14, 20), 14, p.textMuted);
    VPaint::text(painter, QRectF(textLeft + 20, 42, std::max(0.0, textW - 20), 20), VText::bodyS, p.textMuted,
                 QFontMetrics(VPaint::font(VText::bodyS)).elidedText(_kindText, Qt::ElideRight, int(std::max(0.0, textW - 20))),
                 Qt::AlignLeft | Qt::AlignVCenter);
    if (!_busy) {
        const QRectF chip(width() - kPad - 12 - chipW, (height() - VChip::kHeight) / 2.0, chipW, VChip::kHeight);
        VChip::paint(painter, chip, look.label, look.color.resolve(p), look.background.resolve(p));
    }
}

// Ends at the same right edge as the chip: at width 600 it starts at x = 564 and fills the 16 px
// up to 580.
void SocialPostRow::placeSpinner() { _spinner->move(width() - kPad - 12 - 16, (kHeight - 16) / 2); }

void SocialPostRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeSpinner();
}

void SocialPostRow::mouseReleaseEvent(QMouseEvent *event) {
    // The release must fall inside the row, so dragging off it before letting go cancels the tap.
    // An empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

} // namespace tesmaro
