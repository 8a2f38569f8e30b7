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
    // opens it (none: no button).
    MeasureCard(const S &s, Json row, bool office, std::function<void()> onQuote, std::function<void()> onOpenQuote,
                QWidget *parent = nullptr);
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

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Status { quoted, draft, sent };

    Json _row;
    QString _title;
    QString _subtitle;
    QString _chip;
    Status _status;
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
