/*
 * Lets the user choose a door panel design from three tabs of picture tiles, one tab per family of
 * codes. The picker builds a scrolling grid for each family up front and shows one at a time.
 * Tapping a tile closes the dialog with its code, the plain panel button closes it with an empty
 * string, and "Cancel" dismisses it without an answer. Each grid works out its tile positions from
 * its width, and painting, hit testing and picture loading share that arithmetic. Pictures come
 * from a shared preview store whose change signal repaints the grids.
 */
#include "features/configurator/panel/panel_model_picker.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/configurator/painting/door_panel_previews.h"
#include "l10n/strings_scope.h"
#include "shared/door_panels.h"
#include "shared/navigator.h"
#include "shared/v_abstract_button.h"
#include "shared/v_large_dialog.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <any>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kTabHeight = 46;
constexpr int kIndicator = 2;
constexpr int kButtonRow = 52;
constexpr int kButtonPadding = 8;
constexpr VTextStyle kTabStyle = VText::weight(VText::body, 500);

// The numbers follow the order of the lists in families(), so a change to one needs the same
// change in the other.
QString familyName(const S &s, int tab) {
    switch (tab) {
    case 0: return s.t(QStringLiteral("Antracit"), QStringLiteral("Anthracite"), QStringLiteral("Antracit"));
    case 1: return s.t(QStringLiteral("Të bardha"), QStringLiteral("White"), QStringLiteral("Bele"));
    default: return s.t(QStringLiteral("Klasike"), QStringLiteral("Classic"), QStringLiteral("Klasične"));
    }
}

QString plainPanelText(const S &s) {
    return s.t(QStringLiteral("Panel i thjeshtë"), QStringLiteral("Plain panel"), QStringLiteral("Običan panel"));
}

// One family tab: its name in the text colour, the accent line under the chosen one.
class FamilyTab final : public VAbstractButton {
public:
    FamilyTab(int index, std::function<void()> onTap) : _index(index), _hover(this, 0.0) {
        setObjectName(QStringLiteral("family-%1").arg(index));
        setOnClick(std::move(onTap));
    }

    [[nodiscard]] QString label() const { return familyName(StringsX::s(const_cast<FamilyTab *>(this)), _index); }

protected:
    void onStateChanged(State) override {
        _hover.follow(state().hovered, 140);
        update();
    }
    void changeEvent(QEvent *event) override {
        VAbstractButton::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VColors p = VThemeX::v();
        if (_hover.value() > 0) {
            painter.fillRect(rect(), VPaint::withOpacity(p.sunken, 0.7 * _hover.value()));
        }
        // The label's area stops above the indicator line whether or not the tab is chosen, so the
        // text does not move when it is.
        VPaint::text(painter, QRectF(rect()).adjusted(8, 0, -8, -kIndicator), kTabStyle, p.text, label(),
                     Qt::AlignCenter);
        if (state().checked) {
            painter.fillRect(QRectF(0, height() - kIndicator, width(), kIndicator), p.accent);
        }
        if (focusVisible()) {
            VPaint::box(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4, Qt::transparent, p.accent, 1.5);
        }
    }

private:
    int _index;
    Animation _hover;
};

// The tab bar: three tabs of equal width over a hairline.
class FamilyTabs final : public QWidget {
public:
    explicit FamilyTabs(std::function<void(int)> onSelect) {
        setObjectName(QStringLiteral("familyTabs"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (int i = 0; i < 3; ++i) {
            auto *tab = new FamilyTab(i, [onSelect, i] { onSelect(i); });
            // Equal stretch factors share the width; adding to the row also gives the tab its
            // parent.
            row->addWidget(tab, 1);
            _tabs.push_back(tab);
        }
    }
    // Checks one tab and unchecks the others. Tabs do not check themselves on a tap, so this must
    // be called for the accent line to move.
    void select(int index) {
        for (std::size_t i = 0; i < _tabs.size(); ++i) {
            _tabs[i]->setChecked(static_cast<int>(i) == index);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), VThemeX::v().line);
    }

private:
    std::vector<FamilyTab *> _tabs;
};

// What a tile shows while its picture loads or when it cannot be loaded: a plain panel.
void paintPlainPanel(QPainter &painter, const QRectF &box, const VColors &p) {
    painter.fillRect(box, p.sunken);
    // The inset is 16 % of the shorter side: 16 px all round in a box of 100 × 200.
    const double inset = std::min(box.width(), box.height()) * 0.16;
    painter.setPen(QPen(p.drawDim, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(inset, inset, -inset, -inset));
}

// `image`, already scaled to fit `box`, centred in it on whole pixels (a plain copy).
void paintContained(QPainter &painter, const QRectF &box, const QImage &image) {
    // Measures in logical units: an image 300 pixels wide with a device ratio of 2 counts as 150
    // here.
    const QSizeF size = image.deviceIndependentSize();
    const QPointF corner = box.center() - QPointF(size.width() / 2, size.height() / 2);
    painter.drawImage(QPoint(qRound(corner.x()), qRound(corner.y())), image);
}

} // namespace

// Sorts the codes into three lists by prefix, once, on the first call; later calls return the same
// lists. Codes keep their order within a family.
const std::vector<QStringList> &PanelModelPicker::families() {
    static const std::vector<QStringList> made = [] {
        std::vector<QStringList> families(3);
        for (const QString &code : DoorPanels::codes()) {
            // Whatever has neither prefix falls into the last family, so no code is dropped.
            const int family = code.startsWith(QStringLiteral("AN-")) ? 0 : code.startsWith(QStringLiteral("BA-")) ? 1 : 2;
            families[static_cast<std::size_t>(family)] << code;
        }
        return families;
    }();
    return made;
}

// Builds everything hidden and unlabelled, then lets retext fill the button labels and setTab show
// the first page. Both must come last, since they work on the buttons and pages made before them.
PanelModelPicker::PanelModelPicker(std::optional<QString> model, QWidget *parent)
    : QWidget(parent), _model(std::move(model)) {
    setObjectName(QStringLiteral("panelModelPicker"));
    auto *tabs = new FamilyTabs([this](int index) { setTab(index); });
    tabs->setParent(this);
    _tabs = tabs;
    // Pages and grids are added in family order, so the same index names a tab, its page and its
    // grid.
    for (const QStringList &codes : families()) {
        auto *page = new VScrollArea(this);
        auto *grid = new PanelModelGrid(codes, _model);
        page->setContent(grid);
        page->hide();
        _pages.push_back(page);
        _grids.push_back(grid);
    }
    _buttons = new QWidget(this);
    auto *row = new QHBoxLayout(_buttons);
    row->setContentsMargins(kButtonPadding, kButtonPadding, kButtonPadding + 4, kButtonPadding);
    row->setSpacing(8);
    row->addStretch(1);
    const auto accentInk = [] { return VThemeX::v().accentInk; };
    // Offered only when there is a model to remove. The empty string it answers is distinct from
    // no answer at all, which means a dismissed dialog.
    if (_model.has_value()) {
        auto *plain = new VTextButton({.label = QString(),
                                       .onPressed = [this] { Navigator::pop(this, std::any(QString())); },
                                       .foreground = accentInk,
                                       .height = 36});
        plain->setObjectName(QStringLiteral("plainPanel"));
        row->addWidget(plain);
    }
    auto *cancel = new VTextButton(
        {.label = QString(), .onPressed = [this] { Navigator::dismiss(this); }, .foreground = accentInk, .height = 36});
    cancel->setObjectName(QStringLiteral("cancel"));
    row->addWidget(cancel);
    retext();
    setTab(0);
}

// Finds the buttons by object name; the plain panel button may not exist, hence the null checks.
void PanelModelPicker::retext() {
    const S s = StringsX::s(this);
    if (auto *plain = findChild<VTextButton *>(QStringLiteral("plainPanel"))) plain->setLabel(plainPanelText(s));
    if (auto *cancel = findChild<VTextButton *>(QStringLiteral("cancel"))) cancel->setLabel(s.cancel());
}

void PanelModelPicker::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retext();
    }
}

void PanelModelPicker::showEvent(QShowEvent *event) {
    // Made before it joined the screen, it learns the screen's language when first shown.
    retext();
    QWidget::showEvent(event);
}

// Clamps the index to the pages there are, so with three pages setTab(7) shows page 2.
void PanelModelPicker::setTab(int tab) {
    _tab = std::clamp(tab, 0, static_cast<int>(_pages.size()) - 1);
    // The cast holds because the constructor stores a FamilyTabs in _tabs.
    static_cast<FamilyTabs *>(_tabs)->select(_tab);
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        _pages[i]->setVisible(static_cast<int>(i) == _tab);
    }
}

PanelModelGrid *PanelModelPicker::grid() const { return grid(_tab); }

// Null for an index outside the families.
PanelModelGrid *PanelModelPicker::grid(int tab) const {
    return tab >= 0 && tab < static_cast<int>(_grids.size()) ? _grids[static_cast<std::size_t>(tab)] : nullptr;
}

void PanelModelPicker::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

// Places the tab bar at the top, the buttons at the bottom and all pages, hidden ones too, in
// between, so a tab switch needs no new layout. At a height of 600 a page gets 600 - 46 - 52 = 502
// px; a very low window gives 0 rather than a negative height.
void PanelModelPicker::place() {
    _tabs->setGeometry(0, 0, width(), kTabHeight);
    _buttons->setGeometry(0, height() - kButtonRow, width(), kButtonRow);
    for (VScrollArea *page : _pages) {
        page->setGeometry(0, kTabHeight, width(), std::max(0, height() - kTabHeight - kButtonRow));
    }
}

QCoro::Task<std::optional<QString>> PanelModelPicker::pick(const QWidget *context, std::optional<QString> model) {
    // The type asked for must match what is popped: the tiles and the plain panel button both
    // answer with a QString.
    return showVLargeDialog<QString>(context, new PanelModelPicker(std::move(model)), QSize(kWidth, kHeight));
}

PanelModelGrid::PanelModelGrid(QStringList codes, std::optional<QString> model, QWidget *parent)
    : QWidget(parent), _codes(std::move(codes)), _model(std::move(model)) {
    setObjectName(QStringLiteral("panelModelGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how many columns fit, so the layout has to ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events would arrive only with a button held and the hover frame would
    // not follow the mouse.
    setMouseTracking(true);
    // It paints its whole area, so a picture arriving repaints the grid alone and not the
    // dialog and the dimmed screen under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(DoorPanelPreviews::notifier(), &DoorPanelsVersion::changed, this, [this] { update(); });
}

// Finds the smallest column count whose tiles stay within the widest size. With tiles of at most
// 100 px and gaps of 10, say, a room of 320 px gives 330 / 110 = 3 columns and 321 px gives 4. The
// tiny subtraction keeps a rounding error on an exact fit from adding a column. At least one
// column is returned, which makes it a valid divisor elsewhere.
int PanelModelGrid::columns(int width) const {
    const double extent = std::max(0, width - 2 * kPadding);
    // As many columns as keep every tile within its widest.
    return std::max(1, static_cast<int>(std::ceil((extent + kSpacing) / (kMaxTileWidth + kSpacing) - 1e-9)));
}

// Shares out what the gaps leave: 320 px in 3 columns with gaps of 10 gives (320 - 20) / 3 = 100
// px each. It is 0 when there is no room, not negative.
double PanelModelGrid::tileWidth(int width) const {
    const int count = columns(width);
    const double extent = std::max(0, width - 2 * kPadding);
    return std::max(0.0, (extent - kSpacing * (count - 1)) / count);
}

// Tiles fill row by row: with 3 columns, index 5 sits in row 1, column 2. The rectangle covers the
// picture and the code below it.
QRectF PanelModelGrid::tileRect(int index) const {
    const int count = columns();
    const double w = tileWidth(width());
    const double h = w / kAspect;
    const int row = index / count;
    const int column = index % count;
    return {kPadding + column * (w + kSpacing), kPadding + row * (h + kSpacing), w, h};
}

// The tile without the code line and the gap above it, held at zero height when the tile is too
// low for them.
QRectF PanelModelGrid::pictureRect(int index) const {
    const QRectF tile = tileRect(index);
    return {tile.left(), tile.top(), tile.width(), std::max(0.0, tile.height() - kCodeGap - VText::numS.lineHeightPx())};
}

// The row count rounds up, so 7 codes in 3 columns need (7 + 2) / 3 = 3 rows. Gaps count only
// between rows, and an empty list leaves just the padding. This must agree with tileRect, or the
// last row would be cut or followed by empty space.
int PanelModelGrid::heightForWidth(int width) const {
    const int count = columns(width);
    const int rows = (static_cast<int>(_codes.size()) + count - 1) / count;
    const double h = tileWidth(width) / kAspect;
    return static_cast<int>(std::ceil(2 * kPadding + rows * h + std::max(0, rows - 1) * kSpacing));
}

QSize PanelModelGrid::sizeHint() const { return {PanelModelPicker::kWidth, heightForWidth(PanelModelPicker::kWidth)}; }

// Lists the codes whose tiles touch the area, in tile order. The rows come from dividing by the
// row pitch, so tiles far outside are not visited: with a pitch of 110 and a padding of 10, an
// area starting at 230 begins at row 2.
QStringList PanelModelGrid::codesIn(const QRect &area) const {
    QStringList found;
    if (_codes.isEmpty() || width() <= 0) return found;
    const int count = columns();
    const double rowHeight = tileWidth(width()) / kAspect + kSpacing;
    const int firstRow = std::max(0, static_cast<int>(std::floor((area.top() - kPadding) / rowHeight)));
    const int lastRow = static_cast<int>(std::floor((area.bottom() - kPadding) / rowHeight));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < count; ++column) {
            const int index = row * count + column;
            // The last row may be partly filled; past the final code nothing more can follow.
            if (index >= static_cast<int>(_codes.size())) return found;
            // The row estimate includes the gaps, so an area touching only a gap still has to be
            // tested against the tile itself.
            if (tileRect(index).intersects(QRectF(area))) found << _codes[index];
        }
    }
    return found;
}

// Gives the index of the tile under a point, or -1 over padding, gaps and the empty end of the
// last row.
int PanelModelGrid::tileAt(QPointF point) const {
    const int count = columns();
    const double w = tileWidth(width());
    const int column = static_cast<int>(std::floor((point.x() - kPadding) / (w + kSpacing)));
    const int row = static_cast<int>(std::floor((point.y() - kPadding) / (w / kAspect + kSpacing)));
    // Columns are checked before the index is formed, since column 3 of 3 in row 0 would otherwise
    // read as index 3, the first tile of the next row.
    if (column < 0 || column >= count || row < 0) return -1;
    const int index = row * count + column;
    if (index >= static_cast<int>(_codes.size()) || !tileRect(index).contains(point)) return -1;
    return index;
}

void PanelModelGrid::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    // The widget is marked as painting opaquely, so Qt does not clear the area first; without this
    // fill, old pixels would stay between the tiles.
    painter.fillRect(event->rect(), p.surface);
    _painted = codesIn(event->rect());
    for (const QString &code : std::as_const(_painted)) {
        // The tile is looked up by its code, which relies on each code standing in the list once.
        const int index = static_cast<int>(_codes.indexOf(code));
        const QRectF picture = pictureRect(index);
        const bool chosen = _model.has_value() && *_model == code;
        const double border = chosen ? 2 : 1;
        // The picture starts inside the frame, so the two do not overlap.
        const QRectF inside = picture.adjusted(border, border, -border, -border);
        const QImage image = fitted(code, inside.size());
        if (image.isNull()) {
            paintPlainPanel(painter, inside, p);
        } else {
            paintContained(painter, inside, image);
        }
        // The chosen tile keeps its accent frame under the mouse.
        const QColor frame = chosen ? p.accent : index == _hovered ? p.lineStrong : p.line;
        painter.setPen(QPen(frame, border));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half its width is taken off each side: a 2 px frame
        // runs 1 px in and stays within the picture's rectangle.
        painter.drawRect(picture.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        const QRectF caption(picture.left(), picture.bottom() + kCodeGap, picture.width(), VText::numS.lineHeightPx());
        VPaint::text(painter, caption, VText::numS, p.textSecondary, code, Qt::AlignCenter);
    }
}

void PanelModelGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Sized just before it is first shown: the tiles in view start loading their pictures now
    // rather than at the first paint.
    const QWidget *view = parentWidget();
    // Turns the scroll position into the grid's own coordinates: a grid moved up to y = -300 in a
    // view 500 px high shows the strip from 300 to 800.
    const QRect inView(0, -y(), width(), view != nullptr ? view->height() : height());
    for (const QString &code : codesIn(inView)) {
        (void)DoorPanelPreviews::image(code);
    }
}

// Scaling smoothly is costly, so finished copies are kept by code. They all belong to the one
// pixel size in _fittedFor; a request for another size empties the store first, so a copy of the
// wrong size is not returned.
QImage PanelModelGrid::fitted(const QString &code, QSizeF box) {
    const double ratio = devicePixelRatioF();
    // Works in device pixels to stay sharp on dense screens: a box of 120 × 200 at a ratio of 1.5
    // needs 180 × 300.
    const QSize pixels = (box * ratio).toSize();
    if (pixels != _fittedFor) {
        _fitted.clear();
        _fittedFor = pixels;
    }
    if (const auto found = _fitted.constFind(code); found != _fitted.constEnd()) {
        return *found;
    }
    const QImage image = DoorPanelPreviews::image(code);
    // A missing picture is not stored, so the repaint after its arrival asks for it again.
    if (image.isNull() || pixels.isEmpty()) {
        return {};
    }
    QImage scaled = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without the ratio the copy would be drawn at its pixel count in logical units, too large for
    // the box on a dense screen.
    scaled.setDevicePixelRatio(ratio);
    _fitted.insert(code, scaled);
    return scaled;
}

void PanelModelGrid::mouseMoveEvent(QMouseEvent *event) {
    const int hovered = tileAt(event->position());
    // Moves within one tile cost nothing; a change repaints only the tile left and the tile
    // entered, with 2 px to spare around each.
    if (hovered != _hovered) {
        const int was = _hovered;
        _hovered = hovered;
        setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (was >= 0) update(tileRect(was).toAlignedRect().adjusted(-2, -2, 2, 2));
        if (hovered >= 0) update(tileRect(hovered).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
    QWidget::mouseMoveEvent(event);
}

void PanelModelGrid::leaveEvent(QEvent *event) {
    if (_hovered >= 0) {
        // The repaint is asked for before the index is reset, as tileRect still needs it.
        update(tileRect(_hovered).toAlignedRect().adjusted(-2, -2, 2, 2));
        _hovered = -1;
    }
    QWidget::leaveEvent(event);
}

void PanelModelGrid::mousePressEvent(QMouseEvent *event) {
    event->accept();
    // Remembers the tile where the press began; other buttons and presses beside the tiles store
    // -1.
    _pressed = event->button() == Qt::LeftButton ? tileAt(event->position()) : -1;
}

void PanelModelGrid::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    const int index = tileAt(event->position());
    // Cleared on every release, whatever its outcome, so an old press cannot pair with a later
    // release.
    const int pressed = std::exchange(_pressed, -1);
    // Pressing on one tile and releasing on another chooses nothing, which lets the user drag away
    // to cancel.
    if (event->button() == Qt::LeftButton && index >= 0 && index == pressed) {
        Navigator::pop(this, std::any(_codes[index]));
    }
}

} // namespace tesmaro
