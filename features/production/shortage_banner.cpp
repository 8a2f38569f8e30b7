/*
 * Shows a clickable warning strip whose wording comes from a list of shortages. Two labels in a
 * row carry the message and the "View" word, while the background and the icon are painted by hand
 * beneath them. The labels stay empty until setShortages fills them.
 */
#include "features/production/shortage_banner.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace tesmaro {
namespace {

constexpr int kBannerPaddingX = 24;
constexpr int kBannerPaddingY = 10;
constexpr int kBannerIcon = 18;

} // namespace

ShortageBanner::ShortageBanner(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("shortageBanner"));
    setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(this);
    // The left margin is 24 + 18 + 10 = 52, which keeps the labels clear of the icon painted from
    // x 24 to 42.
    line->setContentsMargins(kBannerPaddingX + kBannerIcon + 10, kBannerPaddingY, kBannerPaddingX, kBannerPaddingY);
    line->setSpacing(12);
    _text = new VLabel(QString(), VText::weight(VText::bodyS, 500), &VColors::danger);
    _text->setObjectName(QStringLiteral("shortageText"));
    _text->setMaxLines(2);
    // Ignored lets the message be narrower than its text, so a long list of names cannot force the
    // banner wider.
    _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _view = new VLabel(QString(), VText::weight(VText::bodyS, 600), &VColors::danger);
    line->addWidget(_text, 1);
    line->addWidget(_view, 0, Qt::AlignVCenter);
}

// With five shortages the text gives the count 5, three names and "…"; with exactly three there is
// no ellipsis. The count is filled in before the names are added, so a "%1" inside a name is left
// as it is.
QString ShortageBanner::textOf(const S &s, const std::vector<OrderMaterial::Shortage> &shortages) {
    QString text = s.t(QStringLiteral("Mungon material në stok për %1: "), QStringLiteral("Stock is short for %1: "),
                       QStringLiteral("Nedostaje materijal za %1: "))
                       .arg(OrderMaterial::articlesText(s, static_cast<int>(shortages.size())));
    QStringList names;
    for (std::size_t i = 0; i < shortages.size() && i < static_cast<std::size_t>(kNamed); ++i) names << shortages[i].name;
    text += names.join(QStringLiteral(", "));
    if (shortages.size() > static_cast<std::size_t>(kNamed)) text += QStringLiteral("…");
    return text;
}

void ShortageBanner::setShortages(const std::vector<OrderMaterial::Shortage> &shortages) {
    _shortages = shortages;
    const S s = StringsX::s(this);
    _text->setText(textOf(s, shortages));
    _view->setText(s.t(QStringLiteral("Shiko"), QStringLiteral("View"), QStringLiteral("Pogledaj")));
}

QString ShortageBanner::text() const {
    return _text->text();
}

void ShortageBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    painter.fillRect(rect(), p.dangerSoft);
    // Dividing by 2.0 keeps the half pixel: a height of 41 puts the icon at 11.5.
    VIcons::errorMark().paint(painter, QRectF(kBannerPaddingX, (height() - kBannerIcon) / 2.0, kBannerIcon, kBannerIcon),
                              kBannerIcon, p.danger);
}

void ShortageBanner::mouseReleaseEvent(QMouseEvent *event) {
    // The release must still be inside the strip, so dragging off before letting go cancels the
    // tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
        // Calls a copy, so the function stays alive even if the callback destroys this banner.
        const auto onTap = _onTap;
        onTap();
    }
}

} // namespace tesmaro
