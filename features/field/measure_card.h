#pragma once

#include "engine/json.h"
#include "features/field/measure_line.h"

#include "shared/v_abstract_button.h"

#include <QDateTime>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace tesmaro {

class Construction;
class S;
class VButton;

// The card of one measurement in the measurements list, painted in one piece: the contact's name
// and status chip, the address with the counts of positions and pieces and the date, the
// drawings of the first five usable lines (laid out the first time they are painted, so a long
// list builds only what comes into view) and, on the right, the office's quote button or a chevron.
class MeasureCard : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kThumb = 34;
    static constexpr int kMaxThumbs = 5;

    // `onQuote` makes the quote (none: the row has one or the view is the field's); `onOpenQuote`
    // opens it (none: no button). `visit`: the row is a visit planned for the worker (givenVisit),
    // shown with its appointment and its state as the agenda words it, not as the worker's draft.
    MeasureCard(const S &s, Json row, bool office, std::function<void()> onQuote, std::function<void()> onOpenQuote,
                bool visit = false, QWidget *parent = nullptr);
    ~MeasureCard() override;

    [[nodiscard]] const Json &row() const { return _row; }
    [[nodiscard]] const QString &title() const { return _title; }
    [[nodiscard]] const QString &subtitle() const { return _subtitle; }
    [[nodiscard]] const QString &chip() const { return _chip; }
    // The usable lines drawn (at most five) and the "+N" after them ("" when none).
    [[nodiscard]] int thumbs() const { return static_cast<int>(_drawn.size()); }
    [[nodiscard]] const QString &more() const { return _more; }
    // Drawings laid out so far.
    [[nodiscard]] int built() const;
    [[nodiscard]] VButton *action() const { return _action; }
    void setBusy(bool busy);

    // "5.3.2026" (with the time "5.3.2026 09:00"): day.month.year in local time without leading
    // zeros; empty for no date.
    [[nodiscard]] static QString dateText(const Json &value, bool withTime = false);
    // Whether the row, in the field worker's list, is a visit somebody else planned and gave to
    // the worker (the office in the agenda), not yet sent to the office.
    [[nodiscard]] static bool givenVisit(const Json &row, const QString &worker);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Status { quoted, draft, sent, visit };

    Json _row;
    QString _title;
    QString _subtitle;
    QString _chip;
    Status _status;
    QString _visitStatus; // of a visit: its status as the agenda keeps it
    std::vector<MeasureLine> _drawn;
    mutable std::vector<std::shared_ptr<const Construction>> _constructions;
    // The drawings as painted last, and the palette they were painted in.
    std::vector<QImage> _thumbImages;
    QRgb _thumbPalette = 0;
    QString _more;
    VButton *_action = nullptr;
    bool _chevron = false;
};

} // namespace tesmaro
