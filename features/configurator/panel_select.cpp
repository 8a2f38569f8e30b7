/*
 * Draws a select box and runs the list that opens from it. setDrawn hands in the entries, the
 * current index and the entry to show; openMenu builds a SelectList from them, opens it in an
 * anchored layer and waits. A tapped SelectRow closes the layer with its index as the answer,
 * which openMenu passes to picked. The box does not change its own current entry: that takes
 * another setDrawn. Row heights and row painting share one line-breaking method, so the two stay
 * in agreement.
 */
#include "features/configurator/panel_select.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/anchored_layer.h"
#include "shared/navigator.h"
#include "shared/v_abstract_button.h"
#include "shared/v_field_frame.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kListPaddingY = 8;

VIcon selectChevron() { return VIcon(QStringLiteral(R"(<path d="M6 9l6 6 6-6"/>)")); }

// The swatch before an entry: the colour in a 12 px square with 2 px corners and a hairline of
// the strong line colour, so that white shows on white.
void paintSwatch(QPainter &painter, double x, double centreY, const QColor &colour) {
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(x, centreY - PanelSelectBase::kSwatch / 2.0, PanelSelectBase::kSwatch,
                                PanelSelectBase::kSwatch),
                2, colour, p.lineStrong, 1);
}

// Where the text of an entry starts. Entries without a swatch start at the padding, so in a mixed
// list the texts do not line up in one column.
double textLeft(const PanelSelectItem &item) {
    return PanelSelectBase::kRowPaddingX +
           (item.swatch.has_value() ? PanelSelectBase::kSwatch + PanelSelectBase::kSwatchGap : 0);
}

// One entry of the open list.
class SelectRow final : public VAbstractButton {
public:
    // The index is the entry's position in the list handed to openMenu. It gives the row its
    // object name and is the answer a tap sends back.
    SelectRow(PanelSelectItem item, bool multiline, bool current, int index)
        : _item(std::move(item)), _multiline(multiline), _current(current), _hover(this, 0.0) {
        setObjectName(QStringLiteral("item-%1").arg(index));
        setAccessibleName(_item.label);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The index travels as an int inside std::any, and openMenu casts it back to exactly that
        // type; another integer type here would make the cast fail and the choice go unnoticed.
        setOnClick([this, index] { Navigator::pop(this, std::any(index)); });
    }

    [[nodiscard]] const VTextStyle &style() const { return _multiline ? VText::bodyS : VText::body; }
    [[nodiscard]] QStringList lines(int width) const {
        // The room between the text's left edge and the right padding. It is held at 1 px or more,
        // since a very narrow row would give a negative width.
        const double room = width - textLeft(_item) - PanelSelectBase::kRowPaddingX;
        return VLabel::breakLines(_item.label, style(), std::max(1.0, room),
                                  _multiline ? PanelSelectBase::kMultilineLines : PanelSelectBase::kLines);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        // Single-line rows have a fixed height and need no measuring. Multi-line rows grow with
        // their text but not below that same height; an empty label counts as one line.
        if (!_multiline) {
            return PanelSelectBase::kRowHeight;
        }
        const auto count = static_cast<double>(std::max<qsizetype>(1, lines(width).size()));
        // Rounded up so that a fractional line height does not cut the last line: two lines of
        // 17.6 px need 35.2 and get 36, plus the padding above and below.
        const int needed =
            static_cast<int>(std::ceil(count * style().lineHeightPx())) + 2 * PanelSelectBase::kMultilinePaddingY;
        return std::max(PanelSelectBase::kRowHeight, needed);
    }
    [[nodiscard]] QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void onStateChanged(State) override {
        // Keyboard focus lights a row just as the pointer does, so moving with the arrow keys
        // shows where one is.
        _hover.follow(state().hovered || hasFocus(), 100);
        update();
    }
    void focusInEvent(QFocusEvent *event) override {
        VAbstractButton::focusInEvent(event);
        _hover.follow(true, 100);
    }
    void focusOutEvent(QFocusEvent *event) override {
        VAbstractButton::focusOutEvent(event);
        // The wash stays if the pointer is still on the row when the focus leaves it.
        _hover.follow(state().hovered, 100);
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // The current entry rests at 0.6 of the wash. Taking the larger value lets hovering deepen
        // it to 1 without dimming it on the way: at a hover value of 0.3 it remains at 0.6.
        const double fill = std::max(_current ? 0.6 : 0.0, _hover.value());
        if (fill > 0) {
            painter.fillRect(rect(), VPaint::withOpacity(p.sunken, fill));
        }
        if (_item.swatch.has_value()) {
            paintSwatch(painter, PanelSelectBase::kRowPaddingX, height() / 2.0, *_item.swatch);
        }
        const QStringList shown = lines(width());
        const double lineHeight = style().lineHeightPx();
        const double left = textLeft(_item);
        // Centres the block of lines: in a row 40 px high, two lines of 16 px start at (40 − 32) /
        // 2 = 4.
        double y = (height() - lineHeight * static_cast<double>(shown.size())) / 2;
        for (const QString &line : shown) {
            VPaint::text(painter, QRectF(left, y, width() - left - PanelSelectBase::kRowPaddingX, lineHeight), style(),
                         p.text, line);
            y += lineHeight;
        }
    }

private:
    PanelSelectItem _item;
    bool _multiline;
    bool _current;
    Animation _hover;
};

// The open list: a card of rows on the surface colour, scrolling beyond 420 px.
class SelectList final : public QWidget {
public:
    // Makes the rows in the order of the entries, so a position in _rows is also the entry's
    // index. A current index outside the list marks no row.
    SelectList(const std::vector<PanelSelectItem> &items, bool multiline, int current) : _current(current) {
        setObjectName(QStringLiteral("selectList"));
        setFocusPolicy(Qt::StrongFocus);
        _column = new QWidget;
        auto *layout = new QVBoxLayout(_column);
        layout->setContentsMargins(0, kListPaddingY, 0, kListPaddingY);
        layout->setSpacing(0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto *row = new SelectRow(items[i], multiline, static_cast<int>(i) == current, static_cast<int>(i));
            layout->addWidget(row);
            _rows.push_back(row);
        }
        _scroll = new VScrollArea(this);
        _scroll->setContent(_column);
    }

    [[nodiscard]] QSize sizeHint() const override { return {0, heightForWidth(240)}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        // Padding of 8 px above and below plus the 1 px border on both sides gives 18 px before
        // the rows. They are measured at 2 px less than the width, because the scroll area lies
        // inside the border.
        int height = 2 * kListPaddingY + 2;
        for (const SelectRow *row : _rows) {
            height += row->heightForWidth(width - 2);
        }
        return std::min(height, PanelSelectBase::kMenuMaxHeight);
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        // Inset by 1 px so that the rows do not paint over the border.
        _scroll->setGeometry(rect().adjusted(1, 1, -1, -1));
        // Once the rows have their heights at this width.
        QTimer::singleShot(0, this, [this] { revealCurrent(); });
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), PanelSelectBase::kMenuRadius, p.surface, p.line, 1);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
            event->accept();
            // Down and Up walk the focus chain like Tab and Shift+Tab, so the rows need no index
            // of the focused one.
            focusNextPrevChild(event->key() == Qt::Key_Down);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void revealCurrent() {
        // The index may stand for no entry, so it is checked before the rows are accessed.
        if (_current >= 0 && _current < static_cast<int>(_rows.size())) {
            _scroll->ensureWidgetVisible(_rows[static_cast<std::size_t>(_current)], 0, kListPaddingY);
        }
    }

    QWidget *_column;
    VScrollArea *_scroll;
    std::vector<SelectRow *> _rows;
    int _current;
};

} // namespace

PanelSelectBase::PanelSelectBase(QString label, bool multiline, QWidget *parent)
    : VFieldBox(std::move(label), parent), _multiline(multiline) {}

// Stores what is to be painted and offered, and reports nothing. The shown entry is passed
// separately from the list, so the box can show one that the list does not hold. A list that is
// already open keeps the rows it was built with.
void PanelSelectBase::setDrawn(std::vector<PanelSelectItem> items, int current, PanelSelectItem shown) {
    _items = std::move(items);
    _current = current;
    _shown = std::move(shown);
    update();
}

// Opens the list and waits for its answer without blocking the event loop. It does nothing when a
// list is already open, when there are no entries, or when no Navigator is found for this widget.
QCoro::Task<> PanelSelectBase::openMenu() {
    if (_menuOpen || _items.empty() || Navigator::of(this) == nullptr) {
        co_return;
    }
    QPointer<PanelSelectBase> self(this);
    QWidget *list = new SelectList(_items, _multiline, _current);
    // Works out the box's place on the screen each time it is called, so a moved box gives its new
    // position. It holds a guarded pointer, because it may be called after the box has been
    // deleted, and then returns an empty rectangle.
    AnchoredLayer::Anchor anchor = [self]() -> QRect {
        if (self.isNull()) {
            return {};
        }
        const QRect box = self->box().toRect();
        return {self->mapToGlobal(box.topLeft()), box.size()};
    };
    // Set before the wait, so that a second activation returns at once and the frame is painted as
    // active while the list is open.
    _menuOpen = true;
    update();
    const std::optional<std::any> answer = co_await AnchoredLayer::open(
        this, list, std::move(anchor), AnchoredLayer::Options{.radius = kMenuRadius, .matchWidth = true});
    // Comes before any member is touched, because the box may have been deleted while the list was
    // open.
    if (!self) {
        co_return;
    }
    _menuOpen = false;
    update();
    // Two layers to unpack: the optional is empty when there was no answer, and the any may hold
    // no value. The pointer form of any_cast gives null for another type instead of throwing, so
    // just a real index reaches picked.
    if (answer.has_value() && answer->has_value()) {
        if (const int *index = std::any_cast<int>(&*answer)) {
            picked(*index);
        }
    }
}

// The task is not waited for: openMenu runs up to its first wait here and goes on by itself when
// the list closes.
void PanelSelectBase::activate() { openMenu(); }

bool PanelSelectBase::opensOnKey(int key) const { return key == Qt::Key_Down; }

void PanelSelectBase::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF b = box();
    // The frame stays in its active look while the menu is open, even if the focus has moved into
    // the list.
    VFieldFrame::paint(painter, b, label(), true, hasFocus() || _menuOpen);
    const VColors p = VThemeX::v();
    double left = VFieldFrame::kPaddingX;
    // The multi-line form shows the text alone; the other shows the entry as the list does.
    if (!_multiline && _shown.swatch.has_value()) {
        paintSwatch(painter, left, b.center().y(), *_shown.swatch);
        left += kSwatch + kSwatchGap;
    }
    const double right = width() - VFieldFrame::kPaddingX - kChevron;
    // The text ends 8 px before the chevron; in a very narrow box its width is held at 0 instead
    // of going negative.
    VPaint::text(painter, QRectF(left, b.top(), std::max(0.0, right - 8 - left), b.height()), VText::body, p.text,
                 _shown.label);
    selectChevron().paint(painter, QRectF(right, b.top(), kChevron, b.height()), kChevron, p.textMuted);
}

} // namespace tesmaro
