/*
 * Lets the user draw a window, door or shutter position, prices it and hands it to the host.
 * start() sets system, glass, colours, extras and the design history from the config, build()
 * makes the widgets, and refresh() prices the current design and pushes the outcome to title bar,
 * panel, price card and stage. Design edits pass through apply() into the history and then
 * refresh(); hovering and the 2D/3D switch need refreshStage() alone. The menu and dialog
 * coroutines check after waiting that the page still exists and the design is the one they started
 * from. add() gives the finished item to the save callback.
 */
#include "features/configurator/page/configurator_page.h"

#include "core/formatting.h"
#include "core/v_colors.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "engine/design_ops.h"
#include "engine/thermal.h"
#include "features/configurator/panel/config_panel.h"
#include "features/configurator/painting/configurator_canvas.h"
#include "features/configurator/page/design_edits.h"
#include "features/configurator/page/design_history.h"
#include "features/configurator/panel/opening_button.h"
#include "features/configurator/page/position_names.h"
#include "features/configurator/page/position_pricer.h"
#include "features/configurator/panel/price_card.h"
#include "features/configurator/view_3d/window_3d.h"
#include "features/configurator/view_3d/window_3d_open_controller.h"
#include "data/catalog/glass_look.h"
#include "l10n/strings_scope.h"
#include "shared/animation_controller.h"
#include "shared/empty_state.h"
#include "shared/navigator.h"
#include "shared/show_name_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_menu.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_segmented.h"
#include "shared/v_wrap_layout.h"
#include "features/configurator/panel/dimension_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <cmath>

namespace tesmaro {
namespace {

QString pageQs(const std::string &text) { return QString::fromStdString(text); }

// Whole number with halves rounded away from zero, so 1299.5 reads "1300". The weight in
// thermalLabel() goes through it as well.
QString pageMm(double mm) { return QString::number(static_cast<long long>(std::llround(mm))); }

VIcon pageIcon(const char *svg) { return VIcon(QString::fromLatin1(svg)); }

// Made on first use and then shared, as are the icons below. Handing out a reference is fine
// because a local static lives until the program ends.
const VIcon &undoIcon() {
    static const VIcon icon = pageIcon(R"(<path d="M9 14 4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>)");
    return icon;
}
const VIcon &redoIcon() {
    static const VIcon icon = pageIcon(R"(<path d="m15 14 5-5-5-5"/><path d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13"/>)");
    return icon;
}
const VIcon &editIcon() {
    static const VIcon icon = pageIcon(R"(<path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4Z"/>)");
    return icon;
}
const VIcon &doorIcon() {
    static const VIcon icon = pageIcon(
        R"(<path d="M6 21V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v17"/><path d="M3 21h18"/><path d="M14 12h.01"/>)");
    return icon;
}
const VIcon &panelIcon() {
    static const VIcon icon = pageIcon(
        R"(<rect x="5" y="3" width="14" height="18" rx="1"/><rect x="8" y="6" width="8" height="5"/><rect x="8" y="13" width="8" height="5"/>)");
    return icon;
}
const VIcon &glassIcon() {
    static const VIcon icon =
        pageIcon(R"(<rect x="5" y="3" width="14" height="18" rx="1"/><path d="M9 10l4-4"/><path d="M9 15l6-6"/>)");
    return icon;
}
const VIcon &splitColumnsIcon() {
    static const VIcon icon = pageIcon(R"(<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M12 4v16"/>)");
    return icon;
}
const VIcon &splitRowsIcon() {
    static const VIcon icon = pageIcon(R"(<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M3 12h18"/>)");
    return icon;
}
const VIcon &adapterIcon() {
    static const VIcon icon = pageIcon(
        R"(<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M12 4v3M12 10.5v3M12 17v3"/><path d="M9 12h-2M15 12h2"/>)");
    return icon;
}
const VIcon &mullionIcon() {
    static const VIcon icon =
        pageIcon(R"(<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M11 4v16"/><path d="M13 4v16"/>)");
    return icon;
}

// An id the catalogue does not know gives white, so drawing goes on with a plain profile. Found
// values are read with their alpha part.
QColor colourOf(const Catalog &catalog, const std::string &id) {
    const auto found = catalog.colorHex().find(id);
    return found != catalog.colorHex().end() ? QColor::fromRgba(found->second) : QColor(Qt::white);
}

} // namespace

namespace configurator_page_parts {

// An icon button of the title bar: 34 × 34 px with a hairline border; without an action its icon
// is muted at 40 % and a tap does nothing.
class BarButton : public VAbstractButton {
public:
    static constexpr int kSize = 34;

    BarButton(VIcon icon, QString tooltip, QString name) : _icon(std::move(icon)) {
        setObjectName(std::move(name));
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFixedSize(kSize, kSize);
    }
    // Tooltip and accessible name are set together so that a screen reader announces what the
    // tooltip shows; refresh() calls this to follow a change of language.
    void setTip(const QString &tip) {
        setToolTip(tip);
        setAccessibleName(tip);
    }
    // An empty function is how a caller disables the button: refresh() passes one when there is
    // nothing to undo or redo.
    void setAction(std::function<void()> action) {
        // Has to be read before the next line, since a moved-from function no longer tells whether
        // it held anything.
        _active = static_cast<bool>(action);
        setOnClick(std::move(action));
        update();
    }
    [[nodiscard]] bool active() const { return _active; }

protected:
    void paintEvent(QPaintEvent *) override {
        const VColors p = VThemeX::v();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = _active && state().hovered ? p.sunken : Qt::transparent;
        // The half-pixel inset puts the centre of the 1 px border on pixel centres, which keeps
        // the hairline sharp with antialiasing on.
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, fill, p.line, 1);
        const QColor ink = _active ? p.text : VPaint::withOpacity(p.textMuted, 0.4);
        _icon.paint(painter, QRectF(rect()), 17, ink);
    }

private:
    VIcon _icon;
    bool _active = false;
};

// The title of the position with, when it can be renamed, a pencil after it; a tap renames.
class TitleButton : public VAbstractButton {
public:
    TitleButton() {
        setObjectName(QStringLiteral("title"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(VText::headingS.lineHeightPx()));
    }
    // Both the click and the pointer shape follow the flag, so a title that cannot be renamed
    // looks and acts like plain text.
    void set(const QString &text, bool renamable) {
        _text = text;
        _renamable = renamable;
        setClickable(renamable);
        setCursor(renamable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    [[nodiscard]] const QString &text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override {
        const VColors p = VThemeX::v();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 23 px are the pencil's 15 plus the gap of 8. At a width of 300 the text has 277 px:
        // a title 120 px wide puts the pencil at 128, and one too long for its room puts it at
        // 285, so that it ends exactly at the right edge.
        const double room = width() - (_renamable ? 23 : 0);
        const double textWidth = std::min(room, VPaint::textWidth(VText::headingS, _text));
        VPaint::text(painter, QRectF(0, 0, room, height()), VText::headingS, p.text, _text);
        if (_renamable) {
            editIcon().paint(painter, QRectF(textWidth + 8, (height() - 15) / 2.0, 15, 15), 15, p.textMuted);
        }
    }

private:
    QString _text;
    bool _renamable = false;
};

// The full-width bar of the design's problems, in the danger colours.
class ProblemsBar : public QWidget {
public:
    ProblemsBar() {
        setObjectName(QStringLiteral("problems"));
        auto *row = new QHBoxLayout(this);
        // The left margin of 44 keeps the text clear of the mark that paintEvent() draws there: 18
        // px in from the edge, 18 px wide, then a gap of 8. Moving one means moving the other.
        row->setContentsMargins(44, 10, 20, 10);
        _label = new VLabel(QString(), VText::bodyS, &VColors::danger);
        _label->setObjectName(QStringLiteral("problemsText"));
        row->addWidget(_label, 1);
    }
    void setText(const QString &text) { _label->setText(text); }
    [[nodiscard]] QString text() const { return _label->text(); }

protected:
    void paintEvent(QPaintEvent *) override {
        const VColors p = VThemeX::v();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), p.dangerSoft);
        VIcons::errorMark().paint(painter, QRectF(18, (height() - 18) / 2.0, 18, 18), 18, p.danger);
    }

private:
    VLabel *_label;
};

// The title bar: its controls over the page background, a hairline under it.
class TopBar : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        const VColors p = VThemeX::v();
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), p.line);
    }
};

// The right-hand column of the wide layout: the panel background with a hairline on its left.
class SideColumn : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        const VColors p = VThemeX::v();
        QPainter painter(this);
        painter.fillRect(rect(), p.panel);
        painter.fillRect(QRect(0, 0, 1, height()), p.line);
    }
};

// The stage: the 2-D canvas or the 3-D view, with the controls in its top right corner and, in
// 3-D, the hint to drag.
class Stage : public QWidget {
public:
    // Takes the five widgets as its children, whatever parent they had, so they are deleted with
    // the stage. They sit in no layout; place() positions them by hand.
    Stage(ConfiguratorCanvas *canvas, Window3D *view, VButton *sashes, QWidget *mode, VLabel *hint)
        : _canvas(canvas), _view(view), _sashes(sashes), _mode(mode), _hint(hint) {
        setObjectName(QStringLiteral("stage"));
        for (QWidget *w : {static_cast<QWidget *>(canvas), static_cast<QWidget *>(view), static_cast<QWidget *>(sashes),
                           mode, static_cast<QWidget *>(hint)}) {
            w->setParent(this);
        }
        _mode->setFixedWidth(120);
    }
    // Swaps the pointer only; the caller gets rid of the previous button. The explicit show is
    // needed because a child added to a parent that is already visible stays hidden otherwise.
    void setSashes(VButton *sashes) {
        _sashes = sashes;
        _sashes->show();
    }
    // Lays the controls out from the right edge inwards. At a width of 800 the mode switch covers
    // 660 to 780, then the edge moves to 652 and the sashes button ends there. Must run again when
    // the button's caption changes, as its width comes from its size hint.
    void place() {
        _canvas->setGeometry(rect());
        _view->setGeometry(rect());
        const QSize modeSize(120, std::max(36, _mode->sizeHint().height()));
        const int top = 20;
        int right = width() - 20;
        _mode->setGeometry(right - modeSize.width(), top, modeSize.width(), modeSize.height());
        right -= modeSize.width() + 8;
        const QSize sash = _sashes->sizeHint();
        _sashes->setGeometry(right - sash.width(), top, sash.width(), 36);
        const int hintHeight = static_cast<int>(VText::overline.lineHeightPx());
        _hint->setGeometry(24, height() - 16 - hintHeight, std::max(0, width() - 48), hintHeight);
        // Canvas and 3-D view fill the whole stage, so the controls are brought to the front or
        // they would be covered.
        _mode->raise();
        _sashes->raise();
        _hint->raise();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().bg); }

private:
    ConfiguratorCanvas *_canvas;
    Window3D *_view;
    VButton *_sashes;
    QWidget *_mode;
    VLabel *_hint;
};

} // namespace configurator_page_parts

using namespace configurator_page_parts;

namespace {

// Tells whether the keyboard belongs to a text or number field, whose own undo should then get the
// keys. With no focused widget the casts give null and the answer is false.
bool textInputFocused() {
    QWidget *focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit *>(focus) != nullptr || qobject_cast<QTextEdit *>(focus) != nullptr ||
           qobject_cast<QPlainTextEdit *>(focus) != nullptr || qobject_cast<QAbstractSpinBox *>(focus) != nullptr;
}

} // namespace

// Holds plain pointers to widgets that Qt's parent chain owns; the struct deletes none of them.
// `sashesOpen` remembers which caption the sashes button was last given, so that the animation
// handler can tell when it is out of date.
struct ConfiguratorPage::Bars {
    QWidget *top = nullptr;
    BarButton *close = nullptr;
    TitleButton *title = nullptr;
    VLabel *subtitle = nullptr;
    BarButton *undo = nullptr;
    BarButton *redo = nullptr;
    ProblemsBar *problems = nullptr;
    Window3D *view = nullptr;
    VButton *sashes = nullptr;
    VSegmented<bool> *mode = nullptr;
    VLabel *hint = nullptr;
    Stage *stage = nullptr;
    QVBoxLayout *sideLayout = nullptr;
    QVBoxLayout *narrowLayout = nullptr;
    QHBoxLayout *bodyLayout = nullptr;
    bool sashesOpen = false;
};

// A missing catalogue is replaced by the current one. The page keeps its shared pointer for life,
// so a catalogue loaded later does not change the position being edited.
ConfiguratorPage::ConfiguratorPage(Config config, std::shared_ptr<const Catalog> catalog, QWidget *parent)
    : QWidget(parent), _cat(catalog ? std::move(catalog) : Catalog::current()) {
    setObjectName(QStringLiteral("configuratorPage"));
    setFocusPolicy(Qt::StrongFocus);
    start(std::move(config));
}

ConfiguratorPage::~ConfiguratorPage() = default;

// Resolves the config against the catalogue, then creates the history, the animations and the
// widgets in that order, because build() reads the history and hands the draw animation to the
// canvas.
void ConfiguratorPage::start(Config config) {
    _config = std::move(config);
    const Catalog &cat = *_cat;
    // The defaults below take the first entry of each list, so all three must have one. When one
    // is empty the page gets no history and no bars, which is what the null checks in the other
    // methods are for.
    if (cat.systems().empty() || cat.glasses().empty() || cat.colors().empty()) {
        // Made when shown, in the language of the screen.
        _empty = true;
        return;
    }
    // Defaults of a new position, each taken once.
    Design design = _config.initialDesign.value_or(
        Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400));
    _kind = _config.kind.value_or("window");
    _system = cat.systems().front();
    // The first system is the default, and the stored one replaces it when the catalogue still has
    // it. An id that has gone leaves the default without any notice.
    for (const SystemRef &system : cat.systems()) {
        if (_config.systemId && system.id == *_config.systemId) {
            _system = system;
            break;
        }
    }
    // A new position prefers the first glass with "low-e" in its name, in any letter case, over
    // the first in the list. A glass id from the config that is found in the catalogue overrides
    // this choice.
    const auto lowE = std::find_if(cat.glasses().begin(), cat.glasses().end(), [](const GlassRef &g) {
        return QString::fromStdString(g.name).toLower().contains(QStringLiteral("low-e"));
    });
    _glass = lowE != cat.glasses().end() ? *lowE : cat.glasses().front();
    for (const GlassRef &glass : cat.glasses()) {
        if (_config.glassId && glass.id == *_config.glassId) {
            _glass = glass;
            break;
        }
    }
    _colorIn = cat.color(_config.colorInId.value_or(std::string()));
    _colorOut = cat.color(_config.colorOutId.value_or(std::string()));
    // The lookup can answer with a different colour from the one asked for. Comparing the ids
    // catches that, and the first colour of the catalogue is taken instead; the outside colour is
    // treated alike.
    if (_config.colorInId && _colorIn->id != *_config.colorInId) {
        _colorIn = cat.colors().front();
    }
    if (_config.colorOutId && _colorOut->id != *_config.colorOutId) {
        _colorOut = cat.colors().front();
    }
    _qty = _config.initialQty;
    _manualPrice = _config.manualPrice;
    // Shutter and motor lines come back from the design's shutter through the pricer: they are
    // never add-ons. A stored shutter article gives a design without one its shutter.
    std::optional<std::string> shutterArticle;
    // Sorts the stored ids into add-ons and lines the pricer makes itself. Ids of a shutter, a
    // ROL-MOT motor and article X twice leave X once in the add-ons and the shutter's id in
    // `shutterArticle`. Ids the catalogue no longer has are dropped, and of several shutters the
    // first counts.
    for (const std::string &id : _config.extraIds) {
        const auto article = cat.article(id);
        if (!article) {
            continue;
        }
        if (article->kind == "shutter") {
            if (!shutterArticle) {
                shutterArticle = article->id;
            }
            continue;
        }
        if (article->code == "ROL-MOT" || article->code == "ROL-MOT-RC") {
            continue;
        }
        if (std::find(_extraIds.begin(), _extraIds.end(), id) == _extraIds.end()) {
            _extraIds.push_back(id);
        }
    }
    // A shutter already drawn in the design wins over the stored article. This happens before the
    // history is made, so adding it is part of the starting state and not a step the user can
    // undo.
    if (!design.shutter() && shutterArticle) {
        design = design.copyWith({.shutter = DesignEdits::defaultShutter(shutterArticle)});
    }
    _history = std::make_unique<DesignHistory>(design, DesignHistory::lastLeafId(design));
    _draw = new AnimationController({.durationMs = kDrawMs}, this);
    _openCtl = new Window3DOpenController(Window3DOpenController::kDefaultMs, this);
    build();
    // Starts the drawing animation before the first refresh, which then supplies the canvas with
    // its construction.
    _draw->forward();
    refresh();
}

// Takes the place of build() when the catalogue lacks entries. The single blanks hold the two
// label places until emptyTexts() writes the real texts at the end.
void ConfiguratorPage::buildEmpty() {
    const S s = StringsX::s(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    VButton *action = nullptr;
    if (_config.onClose) {
        action = new VButton({.label = s.close(), .onPressed = [this] {
                                  if (_config.onClose) {
                                      // The callback is copied before the call because it may
                                      // replace the host config or close the page, which would
                                      // destroy the function object while it runs.
                                      const auto onClose = _config.onClose;
                                      onClose();
                                  }
                              },
                              .kind = VButtonKind::secondary,
                              .icon = VIcons::close()});
        action->setObjectName(QStringLiteral("close"));
    }
    auto *empty = new EmptyState({.title = QStringLiteral(" "), .body = QStringLiteral(" "), .action = action, .icon = VIcons::inbox()});
    empty->setObjectName(QStringLiteral("emptyCatalog"));
    column->addWidget(empty, 1);
    emptyTexts();
}

void ConfiguratorPage::emptyTexts() {
    // Set in place, also after a change of language: the Close button may be under the pointer.
    auto *empty = findChild<EmptyState *>(QStringLiteral("emptyCatalog"));
    // Finds nothing before buildEmpty() has run, so a change of language that comes before the
    // first show ends here and the texts are written when the page is built.
    if (empty == nullptr) return;
    const S s = StringsX::s(this);
    if (auto *title = empty->findChild<VLabel *>(QStringLiteral("title"))) {
        title->setText(s.t(QStringLiteral("Katalogu nuk ka sisteme, xhama ose ngjyra"),
                           QStringLiteral("The catalogue has no systems, glass or colours"),
                           QStringLiteral("Katalog nema sisteme, stakla ili boje")));
    }
    if (auto *body = empty->findChild<VLabel *>(QStringLiteral("body"))) {
        body->setText(s.t(QStringLiteral("Shtoni të paktën një sistem, një xham dhe një ngjyrë te Katalogu."),
                          QStringLiteral("Add at least one system, one glass and one colour in the Catalogue."),
                          QStringLiteral("Dodajte bar jedan sistem, jedno staklo i jednu boju u Katalogu.")));
    }
    if (auto *close = empty->findChild<VButton *>(QStringLiteral("close"))) close->setLabel(s.close());
}

// Runs once from start() and creates the lasting widgets. Texts and values that depend on the
// state are left blank or provisional here, as refresh() sets them, also after a change of
// language.
void ConfiguratorPage::build() {
    const S s = StringsX::s(this);
    _bars = std::make_unique<Bars>();
    Bars &b = *_bars;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title bar.
    b.top = new TopBar;
    b.top->setObjectName(QStringLiteral("topBar"));
    b.top->setFixedHeight(kTopBarHeight);
    auto *bar = new QHBoxLayout(b.top);
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setSpacing(12);
    b.close = new BarButton(VIcons::close(), s.t(QStringLiteral("Mbyll"), QStringLiteral("Close"), QStringLiteral("Zatvori")),
                            QStringLiteral("close"));
    bar->addWidget(b.close);
    auto *titles = new QWidget;
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    b.title = new TitleButton;
    b.title->setOnClick([this] { rename(); });
    titleColumn->addWidget(b.title);
    b.subtitle = new VLabel(QString(), VText::numS, &VColors::textMuted);
    b.subtitle->setObjectName(QStringLiteral("subtitle"));
    b.subtitle->setMaxLines(1);
    titleColumn->addWidget(b.subtitle);
    bar->addWidget(titles, 1, Qt::AlignVCenter);
    b.undo = new BarButton(undoIcon(), s.undo() + QStringLiteral("  ⌘Z"), QStringLiteral("undo"));
    b.redo = new BarButton(redoIcon(), s.redo() + QStringLiteral("  ⇧⌘Z"), QStringLiteral("redo"));
    bar->addWidget(b.undo);
    // The layout puts 12 px between widgets; this spacer of 4 - 12 = -8 px brings undo and redo to
    // 4 px from each other.
    bar->addSpacing(4 - bar->spacing());
    bar->addWidget(b.redo);
    column->addWidget(b.top);

    b.problems = new ProblemsBar;
    column->addWidget(b.problems);

    // Stage.
    _canvas = new ConfiguratorCanvas(
        {}, {.onDimension = [this](const DimHit &hit) { editDimension(hit); },
             .onDivider = [this](const std::string &id, int index, QPoint at) { dividerMenu(id, index, at); },
             .onField = [this](const std::string &id, QPoint at) { fieldMenu(id, at); },
             .onHover =
                 [this](const std::optional<std::string> &id) {
                     // Only a real change of the hovered field redraws the stage. Price and panel
                     // do not depend on it, so the full refresh is spared.
                     if (id != _hover) {
                         _hover = id;
                         refreshStage();
                     }
                 },
             .onSelect =
                 [this](const std::string &id) {
                     // The panel shows the selected field as well, so this needs the full refresh
                     // and not the stage alone.
                     _history->select(id);
                     refresh();
                 }},
        _draw);
    b.view = new Window3D({});
    b.view->setObjectName(QStringLiteral("view3d"));
    b.sashes = new VButton({.label = {}, .onPressed = [this] {
                                // Past halfway counts as open, so a click during the movement
                                // turns it round: at 0.7 the sashes close again, at 0.3 they go on
                                // opening. refreshStage() makes this button anew with the same
                                // handler, so a change here belongs there too.
                                if (_openCtl->value() > 0.5) {
                                    _openCtl->reverse();
                                } else {
                                    _openCtl->forward();
                                }
                                refreshStage();
                            },
                            .kind = VButtonKind::secondary,
                            .icon = doorIcon()});
    b.sashes->setObjectName(QStringLiteral("sashes"));
    b.mode = new VSegmented<bool>({{false, QStringLiteral("2D")}, {true, QStringLiteral("3D")}}, false, [this](bool is3d) {
        _is3d = is3d;
        refreshStage();
    });
    b.mode->setObjectName(QStringLiteral("mode"));
    b.hint = new VLabel(s.t(QStringLiteral("TËRHIQE PËR TA RROTULLUAR"), QStringLiteral("DRAG TO ROTATE"),
                            QStringLiteral("PREVUCITE ZA ROTACIJU")),
                        VText::overline, &VColors::textMuted);
    b.hint->setObjectName(QStringLiteral("dragHint"));
    // The hint lies over the 3-D view; letting the mouse through means a drag that starts on the
    // text still turns the window.
    b.hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    b.stage = new Stage(_canvas, b.view, b.sashes, b.mode, b.hint);
    _stage = b.stage;
    // The signal also comes during the movement, when the caption is left alone. Once it has
    // stopped, the stage is refreshed only if the open state differs from the one the caption was
    // made for.
    connect(_openCtl, &Window3DOpenController::changed, this, [this] {
        // The label follows the finished movement.
        if (!_openCtl->running() && _bars && (_openCtl->value() > 0.5) != _bars->sashesOpen) {
            refreshStage();
        }
    });

    // Side panel and price card. A choice of system, glass or colour is kept and priced again.
    const auto keep = [this](auto &member) {
        // Makes a handler that writes into the given member of the page and prices again. The
        // member is captured by reference, which holds because the panel becomes part of this page
        // and the members live as long as the page does.
        return [this, &member](const auto &value) {
            member = value;
            refresh();
        };
    };
    _panel = new ConfigPanel(
        {.catalog = _cat, .design = _history->design(), .selected = _history->selected(), .kind = _kind,
         .system = *_system, .glass = *_glass, .colorIn = *_colorIn, .colorOut = *_colorOut, .extraIds = _extraIds,
         .extraQty = {}},
        {.onKind = [this](const std::string &kind) { preset(kind); },
         .onSystem = keep(_system),
         .onGlass = keep(_glass),
         .onColorIn = keep(_colorIn),
         .onColorOut = keep(_colorOut),
         .onExtra =
             [this](const std::string &id, bool chosen) {
                 // Looks the id up for both cases, so choosing an extra twice does not list it
                 // twice and clearing one that is not there does nothing.
                 const auto at = std::find(_extraIds.begin(), _extraIds.end(), id);
                 if (chosen && at == _extraIds.end()) {
                     _extraIds.push_back(id);
                 } else if (!chosen && at != _extraIds.end()) {
                     _extraIds.erase(at);
                 }
                 refresh();
             },
         .onDesign = [this](const Design &design) { apply(design); }});
    // The card needs some result to be constructed; this empty one is replaced by the first
    // refresh(), which start() calls right after build().
    _card = new PriceCard({.result = Quote1({}, 0, std::nullopt, Construction::of(_history->design(), SystemGeometry()), {})});
    _card->setObjectName(QStringLiteral("priceCard"));

    // Body: both arrangements are made once; layoutBody moves the three parts between them.
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("body"));
    b.bodyLayout = new QHBoxLayout(_body);
    b.bodyLayout->setContentsMargins(0, 0, 0, 0);
    b.bodyLayout->setSpacing(0);
    _sideColumn = new SideColumn;
    _sideColumn->setObjectName(QStringLiteral("sideColumn"));
    _sideColumn->setFixedWidth(kSideWidth);
    b.sideLayout = new QVBoxLayout(_sideColumn);
    b.sideLayout->setContentsMargins(1, 0, 0, 0);
    b.sideLayout->setSpacing(0);
    _sideScroll = new VScrollArea;
    _sideScroll->setObjectName(QStringLiteral("sideScroll"));
    _sideScroll->setWidgetResizable(true);
    _sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    b.sideLayout->addWidget(_sideScroll, 1);
    _narrowScroll = new VScrollArea;
    _narrowScroll->setObjectName(QStringLiteral("narrowScroll"));
    _narrowScroll->setWidgetResizable(true);
    _narrowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _narrowColumn = new QWidget;
    b.narrowLayout = new QVBoxLayout(_narrowColumn);
    b.narrowLayout->setContentsMargins(0, 0, 0, 0);
    b.narrowLayout->setSpacing(0);
    _narrowScroll->setContent(_narrowColumn);
    b.bodyLayout->addWidget(_sideColumn);
    b.bodyLayout->addWidget(_narrowScroll, 1);
    column->addWidget(_body, 1);
    // With `_laidOut` false the call below arranges the parts whatever the width is, so the value
    // given to `_wide` here has no say in it.
    _wide = true;
    _laidOut = false;
    layoutBody();
}

// Called on resize and show. The parts are moved only when the window crosses the breakpoint or
// nothing has been arranged yet, so an ordinary resize costs little and keeps the panel where it
// is.
void ConfiguratorPage::layoutBody() {
    if (!_bars) {
        return;
    }
    Bars &b = *_bars;
    const QWidget *win = window();
    // Measures the window and not the page, so both the breakpoint and the stage height below
    // follow the window even when the page fills just a part of it.
    const bool wide = win->width() >= kBreakpoint;
    if (!_laidOut || wide != _wide) {
        _laidOut = true;
        _wide = wide;
        // Take the three parts out of wherever they are.
        if (_sideScroll->widget() == _panel) {
            _sideScroll->takeWidget();
        }
        // Removing a widget from a layout that does not hold it does nothing, so all places are
        // cleared without asking which arrangement was in use.
        b.narrowLayout->removeWidget(_stage);
        b.narrowLayout->removeWidget(_panel);
        b.narrowLayout->removeWidget(_card);
        b.sideLayout->removeWidget(_card);
        b.bodyLayout->removeWidget(_stage);
        if (wide) {
            _narrowScroll->hide();
            // The narrow arrangement fixes the stage's height, which sets both its minimum and its
            // maximum. Both are reset, or the stage would keep that height beside the side column.
            _stage->setMinimumHeight(0);
            _stage->setMaximumHeight(QWIDGETSIZE_MAX);
            b.bodyLayout->insertWidget(0, _stage, 1);
            _sideScroll->setContent(_panel);
            b.sideLayout->addWidget(_card);
            _sideColumn->show();
        } else {
            _sideColumn->hide();
            b.narrowLayout->addWidget(_stage);
            b.narrowLayout->addWidget(_panel);
            b.narrowLayout->addWidget(_card);
            _narrowScroll->show();
        }
        // Moving a widget to another parent hides it, so the three parts are shown again after
        // each rearrangement.
        _stage->show();
        _panel->show();
        _card->show();
    }
    if (!_wide) {
        // Outside the branch above on purpose: in the narrow layout the stage takes its share of
        // the window's height, so it has to follow resizes that do not cross the breakpoint.
        _stage->setFixedHeight(std::max(kMinStageHeight, static_cast<int>(std::round(kStageShare * win->height()))));
    }
}

// Replaces what the host decides while the page is in use and keeps design, price and history. The
// refresh shows or hides the Close button and switches renaming and adding according to the new
// callbacks.
void ConfiguratorPage::setHostConfig(std::function<void(ConfiguredItem)> onSave, std::function<void()> onClose,
                                     bool showCosts, double vatPercent) {
    _config.onSave = std::move(onSave);
    _config.onClose = std::move(onClose);
    _config.showCosts = showCosts;
    _config.vatPercent = vatPercent;
    refresh();
}

// Needs a history, so it must not be called on a page whose catalogue had no systems, glass or
// colours; the same goes for selected(). The two counts below answer 0 in that case.
const Design &ConfiguratorPage::design() const { return _history->design(); }

const std::optional<std::string> &ConfiguratorPage::selected() const { return _history->selected(); }

std::size_t ConfiguratorPage::undoCount() const { return _history ? _history->undoCount() : 0; }

std::size_t ConfiguratorPage::redoCount() const { return _history ? _history->redoCount() : 0; }

QString ConfiguratorPage::autoName() const {
    return autoPositionName(StringsX::s(const_cast<ConfiguratorPage *>(this)), pageQs(_kind), _history->design());
}

// Without a name of its own the position follows the automatic one, which is worked out anew from
// kind and design at each call.
QString ConfiguratorPage::itemName() const { return _customName.value_or(autoName()); }

QString ConfiguratorPage::thermalLabel(const Construction &construction) const {
    if (construction.design().shutterOnly()) {
        return {};
    }
    GlassById byId;
    for (const GlassRef &glass : _cat->glasses()) {
        byId.emplace(glass.id, glass);
    }
    const Thermal thermal = thermalOf(construction, *_system, *_glass, byId, _cat->panel());
    QString label;
    if (thermal.uw) {
        label += QStringLiteral(" · Uw ") + QString::number(*thermal.uw, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    if (thermal.weightKg > 0) {
        label += QStringLiteral(" · ≈ ") + pageMm(thermal.weightKg) + QStringLiteral(" kg");
    }
    return label;
}

QString ConfiguratorPage::subtitle() const {
    const Design &d = _history->design();
    // The width counts the extensions on both sides: a design of 1300 with 50 on the left and none
    // on the right reads 1350.
    QString text = pageMm(d.width() + d.extLeft() + d.extRight()) + QStringLiteral(" × ") + pageMm(d.totalHeight()) +
                   QStringLiteral(" mm");
    if (!d.shutterOnly()) {
        text += QStringLiteral(" · ") + pageQs(_system->name);
    }
    if (_result) {
        text += thermalLabel(_result->construction);
    }
    return text;
}

QStringList ConfiguratorPage::problemTexts() const {
    QStringList texts;
    if (!_result) {
        return texts;
    }
    const S s = StringsX::s(const_cast<ConfiguratorPage *>(this));
    for (const std::string &code : _result->warnings) {
        const QString text = s.problem(pageQs(code));
        // Compares the translated texts, not the codes, since different codes may read the same to
        // the user. The order of the first appearances is kept.
        if (!texts.contains(text)) {
            texts << text;
        }
    }
    return texts;
}

// Decides whether the position may be added. Searching backwards from position 0 is a test for the
// prefix: codes that begin with "norm" are shown as problems but do not block, while any other
// code does. With no result yet the answer is blocked.
bool ConfiguratorPage::blocked() const {
    if (!_result) {
        return true;
    }
    return std::any_of(_result->warnings.begin(), _result->warnings.end(),
                       [](const std::string &code) { return code.rfind("norm", 0) != 0; });
}

// The common way for a new design into the page. When the history does not take the design,
// nothing is refreshed either, so a caller that changed something else has to refresh by itself,
// as preset() does.
void ConfiguratorPage::apply(const Design &design, std::optional<std::string> select) {
    if (!_history || !_history->apply(design, std::move(select))) {
        return;
    }
    refresh();
}

void ConfiguratorPage::undo() {
    if (_history && _history->undo()) {
        refresh();
    }
}

void ConfiguratorPage::redo() {
    if (_history && _history->redo()) {
        refresh();
    }
}

void ConfiguratorPage::preset(const std::string &kind) {
    if (!_history) {
        return;
    }
    const Design design = DesignEdits::preset(kind, *_cat);
    // The kind is set and shown before the design is applied, because apply() returns early when
    // the history does not take the design, and then panel, name and price would still show the
    // old kind. The kind itself is a member of the page, so undo() does not bring the previous one
    // back.
    _kind = kind;
    refresh();
    apply(design, DesignHistory::lastLeafId(design));
    // Replays the drawing from part of the way in, not from an empty frame as on opening.
    _draw->forward(kPresetDrawFrom);
}

// Brings the widgets in line with the members. Handlers change a member and then call this; they
// do not update widgets themselves. Does nothing before build(), or on a page with an empty
// catalogue.
void ConfiguratorPage::refresh() {
    if (!_history || !_bars) {
        return;
    }
    const S s = StringsX::s(this);
    const Design &design = _history->design();
    PositionPricer::ExtraIds ids(_extraIds.begin(), _extraIds.end());
    // Shared because the panel keeps a function that asks this pricer for the quantity of an
    // extra, which happens after this method has returned.
    const auto pricer = std::make_shared<const PositionPricer>(_cat, design, *_system, *_glass, *_colorIn, *_colorOut,
                                                               _kind, _qty, ids);
    _result.emplace(pricer->result(s));
    // One construction for the canvas and the 3-D view until the next change, not one per move.
    _construction = std::make_shared<const Construction>(_result->construction);
    // Done once, on the first refresh while the page is visible. A stored name equal to the
    // automatic one is not kept as a custom name, so it goes on following the design; any other
    // name that is not blank stays as it is.
    if (!_nameInit && isVisible()) {
        // The stored name is compared with the automatic name in the language of the screen.
        _nameInit = true;
        const QString name = _config.name.value_or(QString()).trimmed();
        if (!name.isEmpty() && name != autoName()) {
            _customName = name;
        }
    }

    Bars &b = *_bars;
    b.close->setTip(s.t(QStringLiteral("Mbyll"), QStringLiteral("Close"), QStringLiteral("Zatvori")));
    b.undo->setTip(s.undo() + QStringLiteral("  ⌘Z"));
    b.redo->setTip(s.redo() + QStringLiteral("  ⇧⌘Z"));
    b.hint->setText(s.t(QStringLiteral("TËRHIQE PËR TA RROTULLUAR"), QStringLiteral("DRAG TO ROTATE"),
                        QStringLiteral("PREVUCITE ZA ROTACIJU")));
    b.close->setVisible(static_cast<bool>(_config.onClose));
    // The handler looks at the config again when clicked and copies the callback first, so it
    // holds when the callback replaces the config or closes the page.
    b.close->setAction(_config.onClose ? std::function<void()>([this] {
        if (_config.onClose) {
            const auto onClose = _config.onClose;
            onClose();
        }
    })
                                       : std::function<void()>());
    // The pencil is offered under the same condition that rename() tests, so it does not appear
    // where a tap would do nothing.
    b.title->set(itemName(), static_cast<bool>(_config.onSave));
    b.subtitle->setText(subtitle());
    b.undo->setAction(_history->canUndo() ? std::function<void()>([this] { undo(); }) : std::function<void()>());
    b.redo->setAction(_history->canRedo() ? std::function<void()>([this] { redo(); }) : std::function<void()>());
    const QStringList problems = problemTexts();
    b.problems->setVisible(!problems.isEmpty());
    b.problems->setText(problems.join(QStringLiteral("  ·  ")));

    // Captures the shared pointer by value, which keeps the pricer for this design alive as long
    // as the panel holds the function.
    auto extraQty = [pricer](const CatalogArticle &article) { return pricer->extraQty(article); };
    _panel->setInputs({.catalog = _cat,
                       .design = design,
                       .selected = _history->selected(),
                       .kind = _kind,
                       .system = *_system,
                       .glass = *_glass,
                       .colorIn = *_colorIn,
                       .colorOut = *_colorOut,
                       .extraIds = _extraIds,
                       .extraQty = extraQty});
    // The card holds no state of its own that counts: its callbacks write the page's members and
    // refresh, and the new values come back with the next config. An empty add function goes in
    // when the host takes no items.
    PriceCard::Config card{
        .showCosts = _config.showCosts,
        .vatPercent = _config.vatPercent,
        .manualPrice = _manualPrice,
        .onManualPrice =
            [this](std::optional<double> price) {
                _manualPrice = price;
                refresh();
            },
        .result = *_result,
        .qty = _qty,
        .onQty =
            [this](int qty) {
                _qty = qty;
                refresh();
            },
        .breakdownOpen = _breakdownOpen,
        .onToggleBreakdown =
            [this] {
                _breakdownOpen = !_breakdownOpen;
                refresh();
            },
        .breakdownTab = _breakdownTab,
        .onBreakdownTab =
            [this](int tab) {
                _breakdownTab = tab;
                refresh();
            },
        .onAdd = _config.onSave ? std::function<void()>([this] { add(); }) : std::function<void()>(),
        .blocked = blocked()};
    _card->setConfig(std::move(card));
    refreshStage();
}

// Redraws the stage from the construction the last refresh() stored, without pricing. That makes
// it cheap enough for hovering, the 2D/3D switch and the sashes, but a changed design has to go
// through refresh() first.
void ConfiguratorPage::refreshStage() {
    if (!_bars || !_result) {
        return;
    }
    Bars &b = *_bars;
    const Design &design = _history->design();
    const auto &construction = _construction;
    const PaneLooks looks = paneLooks(*construction, *_cat, _glass->id);
    std::optional<QColor> shutterColor;
    // A shutter without a colour of its own takes the outside colour of the profiles. Without a
    // shutter the colour stays unset.
    if (design.shutter()) {
        shutterColor = colourOf(*_cat, design.shutter()->colorId().value_or(_colorOut->id));
    }
    const QColor colorIn = colourOf(*_cat, _colorIn->id);
    const QColor colorOut = colourOf(*_cat, _colorOut->id);
    b.view->setVisible(_is3d);
    _canvas->setVisible(!_is3d);
    // Only the visible one of the two views is fed. Switching over calls this method again, so the
    // other one gets current values when it appears.
    if (_is3d) {
        // Very light colours are passed to the 3-D view as none: a luminance of 0.9 gives no
        // colour, one of 0.8 is still passed. The 2-D canvas gets the inside colour unchanged.
        const auto fromLight = [](const QColor &c) -> std::optional<QColor> {
            return ConfiguratorCanvas::luminance(c) > 0.8 ? std::nullopt : std::optional<QColor>(c);
        };
        b.view->setFields({.paneLooks = std::make_shared<const Window3DPaneLooks>(looks.begin(), looks.end()),
                           .construction = construction,
                           .colorIn = fromLight(colorIn),
                           .colorOut = fromLight(colorOut),
                           .shutterColor = shutterColor,
                           .open = _openCtl});
    } else {
        _canvas->setInputs({.construction = construction,
                            .selected = _history->selected(),
                            .hover = _hover,
                            .colorIn = colorIn,
                            .shutterColor = shutterColor,
                            .paneLooks = looks});
    }
    const S s = StringsX::s(this);
    b.sashesOpen = _openCtl->value() > 0.5;
    const QString sashLabel = b.sashesOpen
                                  ? s.t(QStringLiteral("Mbyll krahët"), QStringLiteral("Close sashes"), QStringLiteral("Zatvori krila"))
                                  : s.t(QStringLiteral("Hap krahët"), QStringLiteral("Open sashes"), QStringLiteral("Otvori krila"));
    // Compared first so that a refresh with the same caption keeps the button, which may be under
    // the pointer or hold the focus.
    if (b.sashes->label() != sashLabel) {
        // The button's caption is its own: make it again with the new one.
        auto *old = b.sashes;
        b.sashes = new VButton({.label = sashLabel, .onPressed = [this] {
                                    if (_openCtl->value() > 0.5) {
                                        _openCtl->reverse();
                                    } else {
                                        _openCtl->forward();
                                    }
                                    refreshStage();
                                },
                                .kind = VButtonKind::secondary,
                                .icon = doorIcon()},
                               b.stage);
        b.sashes->setObjectName(QStringLiteral("sashes"));
        // Hidden at once but deleted later, because this can run from the old button's own click.
        // Clearing its name makes a search for "sashes" find the new button while both still
        // exist.
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
        b.stage->setSashes(b.sashes);
    }
    b.sashes->setVisible(_is3d && !design.shutterOnly());
    b.hint->setVisible(_is3d);
    b.mode->setValue(_is3d);
    // Placed again because a new caption can change the width of the sashes button.
    b.stage->place();
}

// Sends the result of the last refresh, which is current as long as changes to the members are
// followed by one. The pricer is built again just for the list of extras. It does not test
// blocked() itself; the price card is given that state.
void ConfiguratorPage::add() {
    if (!_config.onSave || !_result) {
        return;
    }
    const S s = StringsX::s(this);
    PositionPricer::ExtraIds ids(_extraIds.begin(), _extraIds.end());
    const PositionPricer pricer(_cat, _history->design(), *_system, *_glass, *_colorIn, *_colorOut, _kind, _qty, ids);
    ConfiguredItem item{.manualPrice = _manualPrice,
                        .extras = pricer.extras(s),
                        .design = _history->design(),
                        .qty = _qty,
                        .result = *_result,
                        .systemId = _system->id,
                        .glassId = _glass->id,
                        .colorInId = _colorIn->id,
                        .colorOutId = _colorOut->id,
                        .kind = _kind,
                        .name = itemName().toStdString()};
    // Called through a copy, since the host may replace the config or close the page from inside
    // the callback.
    const auto onSave = _config.onSave;
    onSave(std::move(item));
}

void ConfiguratorPage::toast(const QString &text) { showVToast(this, text, true); }

QCoro::Task<> ConfiguratorPage::rename() {
    if (!_config.onSave || !_history) {
        co_return;
    }
    // The dialog is awaited, and the page may be deleted in the meantime. The guarded pointer
    // turns null then, so it is tested before any member is used.
    QPointer<ConfiguratorPage> self(this);
    const std::optional<QString> answer = co_await showNameDialog(this, autoName(), itemName());
    if (!self || !answer) {
        co_return;
    }
    // An empty answer gives the automatic name back, while a cancelled dialog gives no answer and
    // leaves the name as it was.
    self->_customName = answer->isEmpty() ? std::nullopt : std::optional<QString>(*answer);
    self->refresh();
}

// The field's id is taken by value because the coroutine outlives the caller's string. The chosen
// value comes back as text, either "o:" with an opening's name or one of the action values below,
// and DesignEdits::fieldEdit() interprets both.
QCoro::Task<> ConfiguratorPage::fieldMenu(std::string leafId, QPoint global) {
    if (!_history) {
        co_return;
    }
    QPointer<ConfiguratorPage> self(this);
    // A copy, not a reference: the history may move on while the menu is open, and the comparison
    // after the wait needs the design the offers were made for.
    const Design at = _history->design();
    const FieldMenuOffers offers = DesignEdits::fieldMenu(at, leafId);
    if (!offers.open) {
        co_return;
    }
    const S s = StringsX::s(this);
    // The leaf is used without a null check, so this depends on the offers being open only for an
    // id that is a field of this design.
    const FieldPtr node = DesignOps::find(at.root(), leafId);
    const Opening current = node->asLeaf()->opening();
    const std::vector<Opening> openings = DesignEdits::openingsForKind(_kind);
    const QString header = (s.field() + QStringLiteral(" ") + pageQs(leafId) + QStringLiteral(" · ") +
                            s.t(QStringLiteral("Hapja"), QStringLiteral("Opening"), QStringLiteral("Otvaranje"),
                                QStringLiteral("Öffnung")))
                               .toUpper();
    VMenuConfig config;
    config.minWidth = 280;
    config.maxWidth = 320;
    config.rowHeight = 40;
    // Works on copies alone, because the menu calls this function to make the header and it should
    // not depend on the coroutine's locals or the page.
    config.entries.push_back(VMenuEntry::header([header, openings, current, s] {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("fieldMenuHeader"));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(VMenu::kRowPaddingX, 10, VMenu::kRowPaddingX, 10);
        col->setSpacing(8);
        auto *title = new VLabel(header, VText::overline, &VColors::textMuted);
        title->setMaxLines(1);
        col->addWidget(title);
        auto *buttons = new QWidget;
        buttons->setFixedWidth(236);
        auto *wrap = new VWrapLayout(6, 6, VWrapLayout::Alignment::start, buttons);
        for (const Opening opening : openings) {
            auto *button = new OpeningButton(opening, opening == current, s.openingName(opening), {});
            const QString value = QStringLiteral("o:") + QString::fromUtf8(opening.name().data(),
                                                                           static_cast<int>(opening.name().size()));
            button->setObjectName(QStringLiteral("menu-") + value);
            // Closes the menu with the value, so an opening button answers the wait below just as
            // a row does.
            button->setOnClick([button, value] { Navigator::pop(button, std::any(value)); });
            wrap->addWidget(button);
        }
        col->addWidget(buttons);
        return box;
    }));
    config.entries.push_back(VMenuEntry::divider());
    // The field's actions, each where the field offers it.
    struct FieldAction {
        bool offered;
        const char *value;
        QString label;
        VIcon icon;
        bool danger = false;
    };
    // One table for all actions. The first two depend on the filling and exclude each other, so a
    // field with glass is offered the panel and any other field the glass. Splitting is offered in
    // all cases; a field too small for it is refused after the choice.
    const FieldAction actions[] = {
        {offers.fill == Fill::glass, "panel",
         s.t(QStringLiteral("Bëje panel"), QStringLiteral("Make it a panel"), QStringLiteral("Postavi panel")), panelIcon()},
        {offers.fill != Fill::glass, "glass",
         s.t(QStringLiteral("Bëje xham"), QStringLiteral("Make it glass"), QStringLiteral("Postavi staklo")), glassIcon()},
        {true, "cols",
         s.t(QStringLiteral("Ndaj në 2 kolona"), QStringLiteral("Split into 2 columns"), QStringLiteral("Podeli u 2 kolone")),
         splitColumnsIcon()},
        {true, "rows",
         s.t(QStringLiteral("Ndaj në 2 rreshta"), QStringLiteral("Split into 2 rows"), QStringLiteral("Podeli u 2 reda")),
         splitRowsIcon()},
        {offers.adapterLeft, "adL",
         s.t(QStringLiteral("Adapter me fushën majtas"), QStringLiteral("Adapter with the field on the left"),
             QStringLiteral("Adapter sa levim poljem")),
         adapterIcon()},
        {offers.adapterRight, "adR",
         s.t(QStringLiteral("Adapter me fushën djathtas"), QStringLiteral("Adapter with the field on the right"),
             QStringLiteral("Adapter sa desnim poljem")),
         adapterIcon()},
        {offers.fixedMullion, "noAd",
         s.t(QStringLiteral("Ndarje me shtyllë (pa adapter)"), QStringLiteral("Fixed mullion (no adapter)"),
             QStringLiteral("Fiksna prečka (bez adaptera)")),
         mullionIcon()},
        {offers.merge, "merge",
         s.t(QStringLiteral("Fshi ndarjen"), QStringLiteral("Remove the division"), QStringLiteral("Ukloni podelu")),
         VIcons::trash(), true},
    };
    for (const FieldAction &action : actions) {
        if (action.offered) {
            config.entries.push_back(
                VMenuEntry::row(QString::fromLatin1(action.value), action.label, action.icon, action.danger));
        }
    }
    const std::optional<QString> value = co_await showVMenu(this, QRect(global, QSize(1, 1)), std::move(config));
    if (!self || !value) {
        co_return;
    }
    // A design changed while the menu was open (an undo, a panel edit) is newer than the choice.
    if (!self->_history->design().isSameAs(at)) {
        co_return;
    }
    // Works on the copy, which the test above has shown to equal the current design. A refusal
    // changes nothing and is told in a toast.
    const EditOutcome outcome = DesignEdits::fieldEdit(at, leafId, *value);
    if (outcome.refusal == EditRefusal::splitTooSmall) {
        self->toast(s.t(QStringLiteral("Fusha është shumë e vogël për t'u ndarë."),
                        QStringLiteral("The field is too small to split."), QStringLiteral("Polje je premalo za podelu.")));
        co_return;
    }
    self->apply(outcome.design);
}

QCoro::Task<> ConfiguratorPage::dividerMenu(std::string divisionId, int index, QPoint global) {
    if (!_history) {
        co_return;
    }
    QPointer<ConfiguratorPage> self(this);
    const Design at = _history->design();
    const auto entries = DesignEdits::dividerMenu(at, divisionId);
    if (entries.empty()) {
        co_return;
    }
    // Selects the field before the divider and shows it, so the user sees where the menu belongs.
    // This comes after the test for entries: a divider without a menu leaves the selection alone.
    if (const auto first = DesignEdits::firstLeafBefore(at, divisionId, index)) {
        _history->select(*first);
        refresh();
    }
    const S s = StringsX::s(this);
    VMenuConfig config;
    config.minWidth = 280;
    config.maxWidth = 360;
    config.rowHeight = 48;
    for (const auto &entry : entries) {
        QString label;
        // Only the wording is chosen here. What an entry does is decided by its value, which goes
        // to DesignEdits::dividerEdit() after the menu closes.
        switch (entry.label) {
        case DesignEdits::DividerLabel::adapterLeft:
            label = s.t(QStringLiteral("Adapter · krahu majtas pa dorezë"), QStringLiteral("Adapter · left sash without handle"),
                        QStringLiteral("Adapter · levo krilo bez ručke"));
            break;
        case DesignEdits::DividerLabel::adapterRight:
            label = s.t(QStringLiteral("Adapter · krahu djathtas pa dorezë"),
                        QStringLiteral("Adapter · right sash without handle"), QStringLiteral("Adapter · desno krilo bez ručke"));
            break;
        case DesignEdits::DividerLabel::swap:
            label = s.t(QStringLiteral("Ndërro krahun pa dorezë"), QStringLiteral("Swap the sash without handle"),
                        QStringLiteral("Zameni krilo bez ručke"));
            break;
        case DesignEdits::DividerLabel::fixed:
            label = s.t(QStringLiteral("Kthe në shtyllë fikse"), QStringLiteral("Back to a fixed mullion"),
                        QStringLiteral("Vrati u fiksnu prečku"));
            break;
        case DesignEdits::DividerLabel::remove:
            label = s.t(QStringLiteral("Fshi ndarjen (bashko fushat)"), QStringLiteral("Remove the division (merge the fields)"),
                        QStringLiteral("Ukloni podelu (spoji polja)"));
            break;
        }
        config.entries.push_back(
            VMenuEntry::row(entry.value, label, {}, entry.label == DesignEdits::DividerLabel::remove));
    }
    const std::optional<QString> value = co_await showVMenu(this, QRect(global, QSize(1, 1)), std::move(config));
    // Three reasons to stop: the page is gone, the menu was closed without a choice, or the design
    // is no longer the one the entries were made for. The page is tested first, as the last test
    // reads its history.
    if (!self || !value || !self->_history->design().isSameAs(at)) {
        co_return;
    }
    const EditOutcome outcome = DesignEdits::dividerEdit(at, divisionId, index, *value);
    if (outcome.refusal == EditRefusal::adapterNeedsSashes) {
        self->toast(s.t(QStringLiteral("Adapteri kërkon dy krahë që hapen. Zgjidhni hapjen e të dy fushave."),
                        QStringLiteral("An adapter needs two opening sashes. Set the opening of both fields."),
                        QStringLiteral("Adapter traži dva krila koja se otvaraju.")));
        co_return;
    }
    self->apply(outcome.design);
}

// Edits either the whole width or height or one part of the tree, depending on the dimension that
// was clicked. The hit is taken by value, since it is needed again after the dialog.
QCoro::Task<> ConfiguratorPage::editDimension(DimHit hit) {
    if (!_history) {
        co_return;
    }
    QPointer<ConfiguratorPage> self(this);
    const Design at = _history->design();
    // A segment that measures no part of the tree (the shutter box, an extension) has nothing to
    // edit: no dialog.
    if (!hit.overall && !DesignEdits::partOf(at, hit)) {
        co_return;
    }
    const S s = StringsX::s(this);
    const QString title = hit.overall ? (hit.horizontal ? s.width() : s.height())
                          : hit.horizontal
                              ? s.t(QStringLiteral("Gjerësia e fushës"), QStringLiteral("Field width"), QStringLiteral("Širina polja"))
                              : s.t(QStringLiteral("Lartësia e fushës"), QStringLiteral("Field height"), QStringLiteral("Visina polja"));
    // Starts the dialog with the length shown as whole millimetres: a segment from 0 to 649.6
    // offers 650.
    const double length = std::round(hit.to - hit.from);
    const std::optional<double> value = co_await DimensionDialog::show(this, title, length);
    if (!self || !value || !self->_history->design().isSameAs(at)) {
        co_return;
    }
    const EditOutcome outcome = DesignEdits::dimensionEdit(at, hit, *value);
    if (outcome.refusal == EditRefusal::partSizeNoRoom) {
        self->toast(s.t(QStringLiteral("Kjo masë nuk lë vend për fushën tjetër (min. 200 mm)."),
                        QStringLiteral("This size leaves no room for the next field (min. 200 mm)."),
                        QStringLiteral("Ova mera ne ostavlja mesta za susedno polje (min. 200 mm).")));
        co_return;
    }
    self->apply(outcome.design);
}

void ConfiguratorPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutBody();
}

// Work that depends on the screen waits until here. The empty state is built on the first show
// only, since afterwards the page has a layout. The refresh also makes the comparison of names
// that waited for visibility, and the layout is checked again because the page may now sit in
// another window.
void ConfiguratorPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_empty && layout() == nullptr) {
        buildEmpty();
    }
    if (_history) {
        refresh();
    }
    layoutBody();
    // Takes the focus only when no widget inside the page has it, so that the undo keys reach
    // keyPressEvent() without a click first.
    if (_history && focusWidget() == nullptr) {
        setFocus(Qt::OtherFocusReason);
    }
}

void ConfiguratorPage::keyPressEvent(QKeyEvent *event) {
    // The keypad flag is dropped because the comparisons below are exact and it would make them
    // fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Keys other than Z, keys meant for a text field and a page without history go to the base
    // class, which lets the event travel on to the parent.
    if (event->key() != Qt::Key_Z || textInputFocused() || !_history) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Exact modifiers: Ctrl or Cmd (Meta) alone undo, with Shift they redo, nothing else does.
    if (mods == Qt::ControlModifier || mods == Qt::MetaModifier) {
        undo();
        event->accept();
        return;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) || mods == (Qt::MetaModifier | Qt::ShiftModifier)) {
        redo();
        event->accept();
        return;
    }
    // Z with other modifiers, such as Ctrl and Alt together, or with none is left to the parent as
    // well.
    QWidget::keyPressEvent(event);
}

void ConfiguratorPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Two cases that exclude each other: a working page has a history and rewrites its texts
    // through refresh(), while an empty one has just the texts of its notice to replace.
    if (event->type() == QEvent::LanguageChange && _history) {
        refresh();
    }
    if (event->type() == QEvent::LanguageChange && _empty) {
        emptyTexts();
    }
}

void ConfiguratorPage::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), VThemeX::v().bg); }

} // namespace tesmaro
