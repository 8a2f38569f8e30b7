/*
 * Lays out the badge, the texts and the signature of an accepted quote over a painted panel,
 * leaving out the parts the quote has no data for. The badge runs a linear clock from 0 to 1 when
 * first shown, and elasticOut() turns the clock's value into the scale at each paint. badgeScale()
 * reads that same scale, so it agrees with what is drawn.
 */
#include "features/portal/accepted_banner.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/portal/portal_icons.h"
#include "features/portal/portal_texts.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace tesmaro {

// The round check mark; its scale runs from 0 to 1 on a linear clock and is eased here.
class AcceptedBadge final : public QWidget {
public:
    // An animated badge begins at 0, so a paint before the clock starts does not flash the mark at
    // full size.
    explicit AcceptedBadge(bool animate, QWidget *parent = nullptr)
        : QWidget(parent), _animate(animate), _pop(this, animate ? 0.0 : 1.0) {
        setObjectName(QStringLiteral("acceptedBadge"));
        setFixedSize(AcceptedBanner::kBadge, AcceptedBanner::kBadge);
    }
    [[nodiscard]] double scale() const { return _animate ? AcceptedBanner::elasticOut(_pop.value()) : 1.0; }

protected:
    void showEvent(QShowEvent *event) override {
        QWidget::showEvent(event);
        // Show events come again whenever the widget is hidden and shown; the flag lets the
        // animation play once.
        if (_animate && !_started) {
            _started = true;
            _pop.start(0.0, 1.0, AcceptedBanner::kPopMs);
        }
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const double k = scale();
        // Scaling works from the origin, so the centre (20, 20) is moved there and back. Otherwise
        // the mark would grow out of the top left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(k, k);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.success);
        painter.drawEllipse(QRectF(rect()));
        PortalIcons::checkMark().paint(painter, QRectF(rect()), 22, Qt::white);
    }

private:
    bool _animate;
    Animation _pop;
    bool _started = false;
};

double AcceptedBanner::elasticOut(double t, double period) {
    if (t <= 0) return 0;
    // At t = 1 the formula would still give about 1.001; the fixed value lets the mark rest at
    // exactly full size.
    if (t >= 1) return 1;
    const double s = period / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * (2 * std::numbers::pi) / period) + 1;
}

AcceptedBanner::AcceptedBanner(const QuoteRow &quote, bool animate, const S &s, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("portalBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    _badge = new AcceptedBadge(animate);
    row->addWidget(_badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new VLabel(PortalTexts::accepted(s), VText::headingS, &VColors::text);
    heading->setObjectName(QStringLiteral("bannerHeading"));
    texts->addWidget(heading);
    // The date is only added to a name: without one the whole line is left out, even if the time
    // is known.
    if (quote.acceptedName.has_value() && !quote.acceptedName->empty()) {
        QString line = QString::fromStdString(*quote.acceptedName);
        if (quote.acceptedAt.has_value()) line += QStringLiteral(" · ") + _date(*quote.acceptedAt);
        auto *who = new VLabel(line, VText::bodyS, &VColors::textSecondary);
        who->setObjectName(QStringLiteral("bannerWho"));
        texts->addWidget(who);
    }
    row->addLayout(texts, 1);
    if (quote.signatureData.has_value()) {
        // Data that cannot be decoded gives a null image. The white box is then still drawn, but
        // empty.
        const QImage image = QImage::fromData(*quote.signatureData);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("bannerSignature"));
        box->setFixedSize(120, 50);
        struct SignatureBox final : QWidget {
            QImage image;
            void paintEvent(QPaintEvent *) override {
                QPainter painter(this);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                VPaint::box(painter, QRectF(rect()), 6, Qt::white);
                if (image.isNull()) return;
                const QRectF room = QRectF(rect()).adjusted(4, 4, -4, -4);
                // Fits the image into 112 x 42 without distortion: 300 x 100 becomes 112 x 37.3.
                // Smaller images are enlarged in the same way.
                QSizeF size = QSizeF(image.size()).scaled(room.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(room.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
            }
        };
        auto *shown = new SignatureBox;
        shown->image = image;
        // The box owns the painting child. Parented before the box is shown, the child appears
        // together with it.
        shown->setParent(box);
        shown->setGeometry(0, 0, 120, 50);
        row->addWidget(box, 0, Qt::AlignVCenter);
    }
}

double AcceptedBanner::badgeScale() const {
    return _badge->scale();
}

void AcceptedBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VPaint::box(painter, QRectF(rect()), 10, VThemeX::v().successSoft);
}

} // namespace tesmaro
