/*
 * Builds one button per option in a wrapping layout and marks those whose value equals the current
 * one. A tap only calls the owner's callback with the option's value; the marks move when the
 * owner calls setValue. Options and chips are kept in two lists in the same order, and setValue
 * pairs them by index.
 */
#include "shared/v_choice_chips.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_abstract_button.h"
#include "shared/v_paint.h"
#include "shared/v_wrap_layout.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

// A single pill that knows its label but not its value; the value lives in the click callback.
class ChoiceChip final : public VAbstractButton {
public:
    ChoiceChip(QString label, std::function<void()> onTap, QWidget *parent) : VAbstractButton(parent), _label(std::move(label)) {
        setAccessibleName(_label);
        setOnClick(std::move(onTap));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override {
        // The text is rounded up before the padding is added: 41.2 px of text gives 42 + 28 = 70.
        return {static_cast<int>(std::ceil(VPaint::textWidth(VText::label, _label))) + 2 * VChoiceChips::kPaddingX,
                VChoiceChips::kHeight};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const State now = state();
        // Inset by half a pixel so that the 1 px border falls on whole pixels instead of being
        // blurred or clipped at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = now.checked ? p.accentSoft : p.surface;
        // Hovering tints only a chip that is not chosen, so the chosen one keeps its accent fill.
        if (now.hovered && !now.checked) fill = p.sunken;
        VPaint::box(painter, box, box.height() / 2, fill, now.checked ? p.accent : p.lineStrong, 1);
        if (focusVisible()) VPaint::box(painter, box, box.height() / 2, Qt::transparent, p.accent, 1.5);
        VPaint::text(painter, QRectF(rect()), VText::label, now.checked ? p.accentInk : p.textSecondary, _label, Qt::AlignCenter,
                     false);
    }

private:
    QString _label;
};

} // namespace

VChoiceChips::VChoiceChips(std::vector<Option> options, QString value, std::function<void(const QString &)> onChanged,
                           QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _value(std::move(value)) {
    auto *layout = new VWrapLayout(kGap, kGap, VWrapLayout::Alignment::start, this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const Option &option : _options) {
        auto *chip = new ChoiceChip(
            option.label,
            [onChanged, value = option.value] {
                if (onChanged) {
                    const auto changed = onChanged; // the owner may rebuild these chips
                    changed(value);
                }
            },
            this);
        chip->setObjectName(QStringLiteral("choice-") + option.value);
        chip->setChecked(option.value == _value);
        layout->addWidget(chip);
        _chips.push_back(chip);
    }
}

// Does not call onChanged, so the owner may call it from there. A value that no option has leaves
// every chip unmarked.
void VChoiceChips::setValue(const QString &value) {
    _value = value;
    for (std::size_t i = 0; i < _chips.size(); ++i) _chips[i]->setChecked(_options[i].value == value);
}

VAbstractButton *VChoiceChips::chip(int index) const {
    return index >= 0 && index < count() ? _chips[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace tesmaro
