/*
 * Lays text buttons in a row inside a scroll area with hidden bars, and paints the panel and the
 * hairline behind it. A click travels from a tab to the owner's callback as a position; the
 * handler leaves the index alone, so the selection moves only when setIndex() is called. That call
 * sets the checked state of each tab, on which weight, colour and underline depend. Tab and strip
 * compute their heights from the same line height and paddings, and these must change together.
 */
#include "shared/v_tabs.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_abstract_button.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

[[nodiscard]] VTextStyle tabStyle(bool selected) {
    return selected ? VText::weight(VText::body, 500) : VText::body;
}

class Tab final : public VAbstractButton {
public:
    explicit Tab(QString label, QWidget *parent = nullptr)
        : VAbstractButton(parent), _label(std::move(label)), _hover(this, 0.0) {
        setAccessibleName(_label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override {
        // The selected weight is the wider one; sizing by it keeps the strip still on a change.
        const double text = VPaint::textWidth(tabStyle(true), _label);
        // Rounded up so the label never gets less than it measures: a text 40.2 wide gives 41 + 24
        // = 65.
        return {static_cast<int>(std::ceil(text)) + 2 * VTabs::kTabPaddingX,
                static_cast<int>(VText::body.lineHeightPx()) + 2 * VTabs::kTabPaddingY + VTabs::kUnderline};
    }

protected:
    void onStateChanged(State) override {
        // A tab disabled under the pointer heads back to 0 as well.
        _hover.follow(state().enabled && state().hovered, 140);
        update();
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        const bool selected = state().checked;
        if (_hover.value() > 0) {
            // The fade scales the veil: halfway, at 0.5, its opacity is 0.35.
            painter.fillRect(rect(), VPaint::withOpacity(p.sunken, 0.7 * _hover.value()));
        }
        const QRectF text(VTabs::kTabPaddingX, VTabs::kTabPaddingY, width() - 2 * VTabs::kTabPaddingX,
                          VText::body.lineHeightPx());
        VPaint::text(painter, text, tabStyle(selected), selected ? p.text : p.textSecondary, _label,
                     Qt::AlignHCenter | Qt::AlignVCenter, true);
        if (selected) {
            // Fills the strip that sizeHint() adds below the padding, so it stays clear of the
            // text.
            painter.fillRect(QRectF(0, height() - VTabs::kUnderline, width(), VTabs::kUnderline), p.accent);
        }
        if (focusVisible()) {
            VPaint::box(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4, Qt::transparent, p.accent, 1.5);
        }
    }

private:
    QString _label;
    Animation _hover;
};

} // namespace

VTabs::VTabs(QStringList labels, int index, std::function<void(int)> onSelect, QWidget *parent)
    : QWidget(parent), _index(index), _onSelect(std::move(onSelect)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kEndPadding, 0, kEndPadding, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *tab = new Tab(labels[i]);
        tab->setObjectName(QStringLiteral("tab-%1").arg(i));
        tab->setOnClick([this, i] {
            if (_onSelect) {
                // The call runs on a copy, because a callback that deletes the strip would destroy
                // the stored function while it is running.
                const auto onSelect = _onSelect;
                onSelect(i);
            }
        });
        tab->setChecked(i == index);
        layout->addWidget(tab);
        // The row owns the tab through its layout; this list only borrows the pointer.
        _tabs.push_back(tab);
    }
    // Takes the spare width, which keeps the tabs together at the left.
    layout->addStretch(1);
    _scroll = new VScrollArea(this);
    _scroll->setBarsShown(false);
    _scroll->setContent(row);
    auto *outer = new QHBoxLayout(this);
    // The hairline along the bottom is painted below the tabs.
    outer->setContentsMargins(0, 0, 0, 1);
    outer->addWidget(_scroll);
    setFixedHeight(sizeHint().height());
}

void VTabs::setIndex(int index) {
    _index = index;
    // An index outside the range, such as -1, matches no tab and leaves all of them unchecked.
    for (int i = 0; i < count(); ++i) {
        _tabs[static_cast<std::size_t>(i)]->setChecked(i == index);
    }
}

VAbstractButton *VTabs::tab(int position) const {
    if (position < 0 || position >= count()) {
        return nullptr;
    }
    return _tabs[static_cast<std::size_t>(position)];
}

QSize VTabs::sizeHint() const {
    int width = 2 * kEndPadding;
    for (auto *tab : _tabs) {
        width += tab->sizeHint().width();
    }
    // The last 1 is the hairline, the same pixel the outer layout keeps free as its bottom margin.
    return {width, static_cast<int>(VText::body.lineHeightPx()) + 2 * kTabPaddingY + kUnderline + 1};
}

QSize VTabs::minimumSizeHint() const {
    // No minimum width: a narrow parent may squeeze the strip below its tabs, which then scroll.
    return {0, sizeHint().height()};
}

void VTabs::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    painter.fillRect(rect(), p.panel);
    painter.fillRect(QRect(0, height() - 1, width(), 1), p.line);
}

} // namespace tesmaro
