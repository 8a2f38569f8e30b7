/*
 * Shows how far an import has come: a painted bar with a count below it, and at the end a summary
 * and, if given, a refusal. Callers report steps through setDone and close with finish; both store
 * the state and request a repaint, and paintEvent derives the bar from it.
 */
#include "features/catalog/import_progress.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {

ImportProgress::ImportProgress(int total, QWidget *parent) : QWidget(parent), _total(std::max(0, total)) {
    setObjectName(QStringLiteral("importProgress"));
    auto *column = new QVBoxLayout(this);
    // The top margin keeps the labels clear of the bar, which is painted and not part of the
    // layout.
    column->setContentsMargins(0, kBarHeight + 10, 0, 0);
    column->setSpacing(6);
    _count = new VLabel(QString(), VText::num, &VColors::textSecondary);
    _count->setObjectName(QStringLiteral("importCount"));
    _summary = new VLabel(QString(), VText::body, &VColors::text);
    _summary->setObjectName(QStringLiteral("importSummary"));
    _refusal = new VLabel(QString(), VText::bodyS, &VColors::danger);
    _refusal->setObjectName(QStringLiteral("importRefusal"));
    column->addWidget(_count);
    column->addWidget(_summary);
    column->addWidget(_refusal);
    _summary->hide();
    _refusal->hide();
    setDone(0, _total);
}

QString ImportProgress::countText() const { return _count->text(); }
// isHidden reflects an explicit hide, so the text is also returned while the parent window is not
// yet shown.
QString ImportProgress::summaryText() const { return _summary->isHidden() ? QString() : _summary->text(); }
QString ImportProgress::refusalText() const { return _refusal->isHidden() ? QString() : _refusal->text(); }

void ImportProgress::setDone(int done, int total) {
    // The total is fixed first because std::clamp needs an upper bound not below 0. Done 7 of 5
    // becomes "5 / 5".
    _total = std::max(0, total);
    _done = std::clamp(done, 0, _total);
    _count->setText(QString::number(_done) + QStringLiteral(" / ") + QString::number(_total));
    update();
}

void ImportProgress::finish(const QString &summary, const QString &refusal) {
    _finished = true;
    _summary->setText(summary);
    _summary->show();
    _refusal->setText(refusal);
    _refusal->setVisible(!refusal.isEmpty());
    update();
}

QSize ImportProgress::sizeHint() const {
    return {kWidth, layout()->sizeHint().height()};
}

void ImportProgress::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const QRectF track(0, 0, width(), kBarHeight);
    VPaint::box(painter, track, kBarHeight / 2.0, p.sunken);
    // With nothing to import the bar stays empty until finish fills it, which also avoids dividing
    // by zero. 3 of 12 fills a quarter.
    const double share = _total > 0 ? static_cast<double>(_done) / _total : (_finished ? 1.0 : 0.0);
    if (share > 0) {
        // At least as wide as high, so that the rounded ends keep their shape at small shares.
        VPaint::box(painter, QRectF(0, 0, std::max<double>(kBarHeight, width() * share), kBarHeight), kBarHeight / 2.0,
                    _refusal->isHidden() ? p.accent : p.danger);
    }
}

} // namespace tesmaro
