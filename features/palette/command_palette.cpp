/*
 * Lets the user find an entry by typing and hands the chosen one back to the caller.
 * showCommandPalette opens the palette in an overlay layer and waits for that layer's answer.
 * Inside, a new query, a finished load and a change of language all lead to rebuild, which filters
 * the data in memory and makes the rows anew. `_highlight` is a position in `_listed`, so the two
 * have to change together; arrow keys, pointer moves and rebuilds all set it through setHighlight.
 */
#include "features/palette/command_palette.h"

#include "shared/hairline.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/palette/palette_entry_row.h"
#include "features/palette/palette_filter.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/strings_of.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_search_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tesmaro {
namespace {

// The padding and kHeaderTop serve twice: rebuild lays the list out with them and
// scrollToHighlight counts them into its target. Spacing written directly into the layout would
// make the scrolling miss by that much.
constexpr int kListPaddingY = 6;
constexpr int kHeaderTop = 10;
constexpr int kHeaderBottom = 4;

// Whether two answers name the same entry: records by their id, as loads bring new copies.
[[nodiscard]] bool sameEntry(const PaletteAnswer &a, const PaletteAnswer &b) {
    // Once the kinds are equal, the std::get calls on `b` below cannot throw.
    if (a.index() != b.index()) return false;
    if (const auto *index = std::get_if<int>(&a)) return *index == std::get<int>(b);
    if (const auto *text = std::get_if<QString>(&a)) return *text == std::get<QString>(b);
    if (const auto *quote = std::get_if<QuoteRow>(&a)) return quote->id == std::get<QuoteRow>(b).id;
    if (const auto *customer = std::get_if<Customer>(&a)) return customer->id == std::get<Customer>(b).id;
    // Only two empty answers get this far, and they count as equal.
    return true;
}

} // namespace

CommandPalette::CommandPalette(Repo repo, bool makesQuotes, QSet<int> hiddenModules, QWidget *parent)
    : QWidget(parent), _repo(std::move(repo)), _makesQuotes(makesQuotes), _hiddenModules(std::move(hiddenModules)) {
    setObjectName(QStringLiteral("commandPalette"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The hint is left empty because rebuild sets the placeholder, which also renews it when the
    // language changes.
    _search = new VSearchField({.hint = QString(),
                                .framed = false,
                                .onChanged = [this](const QString &text) { setQuery(text); },
                                .onSubmit = [this] { chooseHighlighted(); }});
    _search->setObjectName(QStringLiteral("paletteSearch"));
    // Up and Down move the highlight while the field keeps the focus.
    _search->lineEdit()->installEventFilter(this);
    column->addWidget(_search);
    column->addWidget(new Hairline());
    _scroll = new VScrollArea();
    _scroll->setObjectName(QStringLiteral("paletteScroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll, 1);
    // This has to come after the field and the scroll area are made, as rebuild uses both. The
    // loads come later still: a QCoro task starts running at the call and may itself reach
    // rebuild. The first list is made with no customers or quotes yet.
    rebuild();
    // Neither load waits for the other; each shows as soon as it arrives.
    if (_makesQuotes) loadCustomers();
    loadQuotes();
}

// In a window of 1000 by 800 the room is 968 by 768 and the palette gets its full 560 by 520. Left
// is 16 + 408 / 2 = 220 and top is 16 + 248 / 4 = 78.
QRect CommandPalette::placeIn(const QRect &area) {
    const QRect room = area.adjusted(kInset, kInset, -kInset, -kInset);
    // A window narrower than both insets would give a negative width; the outer max turns that
    // into zero.
    const int width = std::max(0, std::min(kMaxWidth, room.width()));
    const int height = std::max(0, std::min(kMaxHeight, room.height()));
    const int left = room.left() + (room.width() - width) / 2;
    // Halfway between the centred position and the top.
    const int top = room.top() + (room.height() - height) / 4;
    return {left, top, width, height};
}

QCoro::Task<> CommandPalette::loadCustomers() {
    // The palette may be closed while the load is under way. The result therefore goes into a
    // local first, and no member is touched after the wait until `self` has been checked.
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
        // The quotes section stays empty then, as with the customers, and the rest of the palette
        // keeps working.
        co_return;
    }
    if (!self) co_return;
    _quotes = std::move(loaded);
    rebuild();
}

void CommandPalette::setQuery(const QString &query) {
    _query = query;
    rebuild(true);
}

void CommandPalette::rebuild(bool newQuery) {
    const S s = StringsX::s(this);
    _search->lineEdit()->setPlaceholderText(s.commandHint());
    // A load or a change of language keeps the entry the user moved to.
    std::optional<PaletteAnswer> kept;
    // Position 0 does not count as moved to, so an untouched highlight stays on the first entry
    // even when a load puts new ones before it. The answer is copied, as the row it comes from is
    // about to go.
    if (!newQuery && _highlight > 0) kept = _listed[_highlight].row->entry().answer;
    _listed.clear();
    // Without this reset, setHighlight at the end would use the old position to clear a row in the
    // new list, which may be shorter.
    _highlight = -1;

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("paletteList"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, kListPaddingY, 0, kListPaddingY);
    column->setSpacing(0);
    for (const PaletteSection &section : PaletteFilter::sections(_query, _customers, _quotes, s, _makesQuotes, _hiddenModules)) {
        auto *header = new VLabel(section.header.toUpper(), VText::overline, &VColors::textMuted);
        header->setObjectName(QStringLiteral("paletteHeader"));
        header->setMaxLines(1);
        auto *headerRow = new QHBoxLayout();
        headerRow->setContentsMargins(PaletteEntryRow::kPaddingX, kHeaderTop, PaletteEntryRow::kPaddingX, kHeaderBottom);
        headerRow->addWidget(header);
        column->addLayout(headerRow);
        // Only the first row of a section gets the header; `above` is null for the rest.
        QWidget *above = header;
        for (const PaletteSection::Entry &entry : section.entries) {
            auto *row = new PaletteEntryRow(entry);
            row->setObjectName(QStringLiteral("paletteEntry"));
            connect(row, &PaletteEntryRow::pointed, this, [this, row](QPointF global) { pointed(row, global); });
            column->addWidget(row);
            _listed.push_back({row, above});
            above = nullptr;
        }
    }
    column->addStretch(1);

    // takeWidget makes the old list this method's to delete. It is hidden at once but deleted only
    // when control returns to the event loop, since an event of one of its rows may still be in
    // progress.
    QWidget *old = _scroll->takeWidget();
    _scroll->setContent(content);
    if (old != nullptr) {
        old->hide();
        old->deleteLater();
    }

    // The first entry is the fallback, also when the kept one is no longer listed. If the kept
    // entry stood at 3 and a load puts five entries before it, the loop finds it at 8.
    int next = _listed.empty() ? -1 : 0;
    if (kept) {
        for (std::size_t i = 0; i < _listed.size(); ++i) {
            if (sameEntry(_listed[i].row->entry().answer, *kept)) next = static_cast<int>(i);
        }
    }
    setHighlight(next);
}

// `index` must be -1 or a valid position in `_listed`. The old row is cleared first, so at most
// one row is highlighted.
void CommandPalette::setHighlight(int index, bool scroll) {
    if (_highlight >= 0) _listed[_highlight].row->setHighlighted(false);
    _highlight = index;
    if (_highlight >= 0) _listed[_highlight].row->setHighlighted(true);
    if (scroll) scrollToHighlight();
}

void CommandPalette::moveHighlight(int step) {
    // With an empty list the upper bound below would be -1, under the lower bound of 0, which
    // std::clamp does not allow.
    if (_listed.empty()) return;
    setHighlight(std::clamp(_highlight + step, 0, static_cast<int>(_listed.size()) - 1));
}

// Rows also report the pointer when they slide under it. Such a report carries the position
// already stored and is dropped, so scrolling with the arrow keys does not lose the highlight to
// the pointer.
void CommandPalette::pointed(PaletteEntryRow *row, QPointF global) {
    if (_pointer == global) return;
    _pointer = global;
    // The row is looked up by address, and a row of a list already replaced is not found and
    // changes nothing.
    const auto found = std::find_if(_listed.begin(), _listed.end(), [row](const Listed &l) { return l.row == row; });
    // The row under the pointer is in view already: no scrolling beneath it.
    if (found != _listed.end()) setHighlight(static_cast<int>(found - _listed.begin()), false);
}

void CommandPalette::chooseHighlighted() {
    if (_highlight >= 0) _listed[_highlight].row->choose();
}

void CommandPalette::scrollToHighlight() {
    QWidget *content = _scroll->widget();
    if (content == nullptr) return;
    // The first entry scrolls right to the top, which also shows the padding and the header above
    // it. With nothing listed the bar goes to the top as well.
    if (_highlight <= 0) {
        _scroll->verticalScrollBar()->setValue(0);
        return;
    }
    // The list may have been built just now and not laid out yet.
    if (QLayout *layout = content->layout()) layout->activate();
    const Listed &listed = _listed[_highlight];
    // For the first entry of a section the target starts at the space above its header, so moving
    // up shows which section it belongs to.
    const int top = listed.header != nullptr ? listed.header->mapTo(content, QPoint(0, 0)).y() - kHeaderTop
                                             : listed.row->geometry().top();
    // The last entry brings the list's bottom padding with it.
    const bool last = _highlight == static_cast<int>(_listed.size()) - 1;
    // QRect::bottom() is the last pixel inside, so one is added for the edge: a row at 300 with a
    // height of 40 has bottom() 339 and ends at 340.
    const int bottom = listed.row->geometry().bottom() + 1 + (last ? kListPaddingY : 0);
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int page = _scroll->viewport()->height();
    // The list moves only as far as needed and not at all when the entry is in view. With a page
    // of 400 px at position 0, an entry ending at 440 moves the bar to 40.
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + page) {
        bar->setValue(bottom - page);
    }
}

// Returning true keeps Up and Down from the field, while other keys go on to it, so typing works
// as usual.
bool CommandPalette::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _search->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveHighlight(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPalette::changeEvent(QEvent *event) {
    // Headers and entries hold translated text, so they are made again. The query stays, and so
    // does an entry the user had moved to.
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

void CommandPalette::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

QCoro::Task<PaletteAnswer> showCommandPalette(QWidget *context, Repo repo, bool makesQuotes, QSet<int> hiddenModules) {
    Navigator *navigator = Navigator::of(context);
    // Without a navigator there is nowhere to open a layer, and the caller gets the same answer as
    // for a dismissed palette.
    if (navigator == nullptr) co_return PaletteAnswer{};
    OverlayLayer::Options options;
    options.placement = [](const QRect &area, QWidget *) { return CommandPalette::placeIn(area); };
    options.shadowRadius = CommandPalette::kRadius;
    // The palette reads the language of the screen it opened from.
    auto *scope = new StringsScope(stringsOf(context));
    // The scope is given as parent right here because the constructor already builds a list and
    // asks for its strings through the widget.
    auto *palette = new CommandPalette(std::move(repo), makesQuotes, std::move(hiddenModules), scope);
    scope->setChild(palette);
    QPointer<VSearchField> search = palette->searchField();
    // The task is kept and awaited only further down. Awaiting it here would put off the focus
    // call until the palette had closed.
    auto opening = navigator->open(new OverlayLayer(scope, options));
    // The layer is on screen now: the search field takes the focus at once.
    if (search) search->focusInput();
    const std::optional<std::any> answer = co_await std::move(opening);
    // An answer may be absent, or present but holding nothing; both count as dismissed.
    if (!answer.has_value() || !answer->has_value()) co_return PaletteAnswer{};
    // The pointer form of any_cast gives null for another type and does not throw. Only a value
    // stored as exactly PaletteAnswer is found, not a bare int or Customer.
    if (const auto *chosen = std::any_cast<PaletteAnswer>(&*answer)) co_return *chosen;
    co_return PaletteAnswer{};
}

} // namespace tesmaro
