#include "features/palette/command_palette.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/palette/palette_filter.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/strings_of.h"
#include "shared/v_abstract_button.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_search_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tesmaro {
namespace {

constexpr int kPaddingX = 16;
constexpr int kRowHeight = 40;
constexpr int kIconSize = 17;
constexpr int kIconGap = 12;
constexpr int kHintGap = 12;
constexpr int kListPaddingY = 6;
constexpr int kHeaderTop = 10;
constexpr int kHeaderBottom = 4;

// A one-pixel divider in the hairline colour.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().line); }
};

// One entry: icon, text cut with an ellipsis, the hint at the right. A tap closes the palette
// with the entry's answer.
class EntryRow : public VAbstractButton {
public:
    EntryRow(PaletteSection::Entry entry, QWidget *parent = nullptr) : VAbstractButton(parent), _entry(std::move(entry)) {
        setFixedHeight(kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(_entry.text);
        setOnClick([this] { Navigator::pop(this, std::any(_entry.answer)); });
    }

    [[nodiscard]] const PaletteSection::Entry &entry() const { return _entry; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        if (state().hovered || state().pressed) {
            VPaint::box(painter, QRectF(rect()).adjusted(6, 1, -6, -1), 8, p.sunken);
        }
        const double icon = kPaddingX;
        _entry.icon.paint(painter, QRectF(icon, (height() - kIconSize) / 2.0, kIconSize, kIconSize), kIconSize,
                          p.textSecondary);
        double right = width() - kPaddingX;
        if (!_entry.hint.isEmpty()) {
            const double hintWidth = std::min(VPaint::textWidth(VText::numS, _entry.hint) + 1, width() / 3.0);
            VPaint::text(painter, QRectF(right - hintWidth, 0, hintWidth, height()), VText::numS, p.textMuted,
                         _entry.hint, Qt::AlignRight | Qt::AlignVCenter);
            right -= hintWidth + kHintGap;
        }
        const double left = icon + kIconSize + kIconGap;
        VPaint::text(painter, QRectF(left, 0, std::max(0.0, right - left), height()), VText::body, p.text, _entry.text);
    }

private:
    PaletteSection::Entry _entry;
};

QWidget *sectionsView(const std::vector<PaletteSection> &sections) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("paletteList"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, kListPaddingY, 0, kListPaddingY);
    column->setSpacing(0);
    for (const PaletteSection &section : sections) {
        auto *header = new VLabel(section.header.toUpper(), VText::overline, &VColors::textMuted);
        header->setObjectName(QStringLiteral("paletteHeader"));
        header->setMaxLines(1);
        auto *headerRow = new QHBoxLayout();
        headerRow->setContentsMargins(kPaddingX, kHeaderTop, kPaddingX, kHeaderBottom);
        headerRow->addWidget(header);
        column->addLayout(headerRow);
        for (const PaletteSection::Entry &entry : section.entries) {
            auto *row = new EntryRow(entry);
            row->setObjectName(QStringLiteral("paletteEntry"));
            column->addWidget(row);
        }
    }
    column->addStretch(1);
    return content;
}

} // namespace

CommandPalette::CommandPalette(Repo repo, QWidget *parent) : QWidget(parent), _repo(std::move(repo)) {
    setObjectName(QStringLiteral("commandPalette"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _search = new VSearchField({.hint = QString(), .framed = false, .onChanged = [this](const QString &text) {
                                    setQuery(text);
                                }});
    _search->setObjectName(QStringLiteral("paletteSearch"));
    column->addWidget(_search);
    column->addWidget(new Hairline());
    _scroll = new VScrollArea();
    _scroll->setObjectName(QStringLiteral("paletteScroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll, 1);
    rebuild();
    // Neither load waits for the other; each shows as soon as it arrives.
    loadCustomers();
    loadQuotes();
}

QRect CommandPalette::placeIn(const QRect &area) {
    const QRect room = area.adjusted(kInset, kInset, -kInset, -kInset);
    const int width = std::max(0, std::min(kMaxWidth, room.width()));
    const int height = std::max(0, std::min(kMaxHeight, room.height()));
    const int left = room.left() + (room.width() - width) / 2;
    // Halfway between the centred position and the top.
    const int top = room.top() + (room.height() - height) / 4;
    return {left, top, width, height};
}

QCoro::Task<> CommandPalette::loadCustomers() {
    QPointer<CommandPalette> self(this);
    std::vector<Customer> loaded;
    try {
        loaded = co_await _repo.customers();
    } catch (const std::exception &) {
        // A failed load leaves the section empty, without a message.
        co_return;
    }
    if (!self) co_return;
    _customers = std::move(loaded);
    rebuild();
}

QCoro::Task<> CommandPalette::loadQuotes() {
    QPointer<CommandPalette> self(this);
    std::vector<QuoteRow> loaded;
    try {
        loaded = co_await _repo.quotes();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self) co_return;
    _quotes = std::move(loaded);
    rebuild();
}

void CommandPalette::setQuery(const QString &query) {
    _query = query;
    rebuild();
}

void CommandPalette::rebuild() {
    const S s = StringsX::s(this);
    _search->lineEdit()->setPlaceholderText(s.commandHint());
    QWidget *old = _scroll->takeWidget();
    _scroll->setContent(sectionsView(PaletteFilter::sections(_query, _customers, _quotes, s)));
    if (old != nullptr) {
        old->hide();
        old->deleteLater();
    }
}

void CommandPalette::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

void CommandPalette::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

QCoro::Task<PaletteAnswer> showCommandPalette(QWidget *context, Repo repo) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) co_return PaletteAnswer{};
    OverlayLayer::Options options;
    options.placement = [](const QRect &area, QWidget *) { return CommandPalette::placeIn(area); };
    options.shadowRadius = CommandPalette::kRadius;
    // The palette reads the language of the screen it opened from.
    auto *scope = new StringsScope(stringsOf(context));
    auto *palette = new CommandPalette(std::move(repo), scope);
    scope->setChild(palette);
    QPointer<VSearchField> search = palette->searchField();
    auto opening = navigator->open(new OverlayLayer(scope, options));
    // The layer is on screen now: the search field takes the focus at once.
    if (search) search->focusInput();
    const std::optional<std::any> answer = co_await std::move(opening);
    if (!answer.has_value() || !answer->has_value()) co_return PaletteAnswer{};
    if (const auto *chosen = std::any_cast<PaletteAnswer>(&*answer)) co_return *chosen;
    co_return PaletteAnswer{};
}

} // namespace tesmaro
