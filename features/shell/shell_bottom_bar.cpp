/*
 * Lays out the bottom navigation bar: an entry for each module in kModules and a last one for the
 * rest. The entries are made once in the constructor, still blank; apply must then run to give
 * them icon, label, visibility and the current mark, and again for each new config. A tap reads
 * its callback from the config that the last apply kept, so the click handlers never need
 * renewing.
 */
#include "features/shell/shell_bottom_bar.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/module_icons.h"
#include "shared/navigator.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"
#include "shared/v_toast_host.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace tesmaro {
namespace {

constexpr VTextStyle kLabel = VText::_s(11, 14, 500, 0);

// One entry: a 22 px icon over its label.
class BarEntry : public VAbstractButton {
public:
    explicit BarEntry(QWidget *parent) : VAbstractButton(parent) {}

    void setFields(VIcon icon, QString label, bool current) {
        _icon = std::move(icon);
        _label = std::move(label);
        _current = current;
        setProperty("current", current); // what tests read
        setAccessibleName(_label);
        update();
    }
    [[nodiscard]] bool current() const { return _current; }
    [[nodiscard]] const QString &label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const QColor ink = _current ? p.text : p.textMuted;
        if (focusVisible()) {
            VPaint::box(painter, QRectF(rect()).adjusted(2, 4, -2, -4), 6, Qt::transparent, p.accent, 1.5);
        }
        // Icon, gap and label line are centred as one block; the label starts 22 + 4 = 26 px below
        // the top of that block.
        const double top = (height() - 22 - 4 - kLabel.lineHeightPx()) / 2;
        _icon.paint(painter, QRectF(0, top, width(), 22), 22, ink);
        VPaint::text(painter, QRectF(4, top + 26, std::max(0, width() - 8), kLabel.lineHeightPx()), kLabel, ink,
                     _label, Qt::AlignHCenter | Qt::AlignVCenter);
    }

private:
    VIcon _icon;
    QString _label;
    bool _current = false;
};

} // namespace

ShellBottomBar::ShellBottomBar(std::function<void()> onMore, QWidget *parent)
    : QWidget(parent), _onMore(std::move(onMore)) {
    setObjectName(QStringLiteral("shell-bar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The 1 px at the top keeps the entries off the line that paintEvent draws there.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    for (std::size_t i = 0; i < kModules.size(); ++i) {
        const int index = kModules[i];
        auto *entry = new BarEntry(this);
        entry->setObjectName(QStringLiteral("shell-bar-%1").arg(index));
        entry->setOnClick([this, index] {
            // Copied before the call: the action may lead to apply, which replaces _config and
            // with it the function that is still running.
            const auto onGo = _config.onGo;
            if (onGo) {
                onGo(index);
            }
        });
        row->addWidget(entry, 1);
        _entries[i] = entry;
    }
    auto *more = new BarEntry(this);
    more->setObjectName(QStringLiteral("shell-bar-more"));
    more->setOnClick([this] {
        const auto onMore = _onMore;
        if (onMore) {
            onMore();
        }
    });
    row->addWidget(more, 1);
    _more = more;
}

void ShellBottomBar::apply(const AppShell::Config &config, const S &s) {
    _config = config;
    // The click handlers need only onGo from the kept copy; without this line the copy would hold
    // on to the body as well.
    _config.body = nullptr;
    const std::vector<ShellItem> items = AppShell::_items(s);
    bool barHasCurrent = false;
    for (std::size_t i = 0; i < kModules.size(); ++i) {
        // The module number is used directly as an index into items, without a bounds check, so
        // _items must return an entry for each number in kModules.
        const int index = kModules[i];
        const bool current = index == config.moduleIndex;
        barHasCurrent = barHasCurrent || current;
        auto *entry = static_cast<BarEntry *>(_entries[i]);
        entry->setFields(items[static_cast<std::size_t>(index)].icon, items[static_cast<std::size_t>(index)].label,
                         current);
        // The row layout skips hidden widgets, so the entries that remain share the full width
        // equally.
        entry->setVisible(!config.hiddenModules.contains(index));
    }
    // "More" stands for every module without an entry of its own.
    static_cast<BarEntry *>(_more)->setFields(
        VIcons::menu(), s.t(QStringLiteral("Më shumë"), QStringLiteral("More"), QStringLiteral("Više")),
        !barHasCurrent);
}

void ShellBottomBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    painter.fillRect(rect(), p.panel);
    painter.fillRect(QRect(0, 0, width(), 1), p.line);
}

void ShellBottomBar::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Floating messages rise above the bar rather than cover its entries.
    if (Navigator *navigator = Navigator::of(this)) {
        // Done on each show, so the messages are told about the bar again whenever it reappears.
        navigator->messages()->keepClearOf(this);
    }
}

} // namespace tesmaro
