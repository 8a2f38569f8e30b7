#pragma once

#include "core/animation.h"
#include "data/records/quote_row.h"
#include "l10n/s.h"

#include <QWidget>

namespace tesmaro {

class AcceptedBadge;

// The green panel of an accepted quote: the check mark, "The quote is accepted", who accepted
// and when, and the signature. The check mark grows in with a springy overshoot right after the
// customer accepted here, else it stands at full size.
class AcceptedBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPopMs = 700;
    static constexpr double kElasticPeriod = 0.4;
    static constexpr int kBadge = 40;

    AcceptedBanner(const QuoteRow &quote, bool animate, const S &s, QWidget *parent = nullptr);

    // The check mark's scale now.
    [[nodiscard]] double badgeScale() const;
    // Elastic-out: overshoots and settles at 1.
    [[nodiscard]] static double elasticOut(double t, double period = kElasticPeriod);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AcceptedBadge *_badge;
};

} // namespace tesmaro
