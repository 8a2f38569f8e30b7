/*
 * Builds the configurator's side panel, from product and materials down to the selected field, and
 * keeps its controls in step with the inputs it is given. build() makes the controls once per
 * language into `_p`; refresh() then writes values, item lists and visibility into them from
 * `_in`. An edit goes the other way: a control derives a new Design from `_in.design` and design()
 * hands it to the owner's callback, while `_in` itself waits for setInputs(), which refreshes
 * again. Some number fields are not reused but made anew by replaceField() when their range or
 * target changes.
 */
#include "features/configurator/panel/config_panel.h"

#include "core/formatting.h"
#include "core/v_colors.h"
#include "core/v_text.h"
#include "engine/design_ops.h"
#include "features/configurator/page/design_edits.h"
#include "features/configurator/panel/kind_picker.h"
#include "features/configurator/panel/opening_button.h"
#include "features/configurator/panel/panel_model_button.h"
#include "features/configurator/panel/panel_select.h"
#include "features/configurator/panel/panel_toggle.h"
#include "features/configurator/panel/panel_tool.h"
#include "features/configurator/page/position_names.h"
#include "l10n/strings_scope.h"
#include "shared/mm_field.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_segmented.h"
#include "shared/v_wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

QString panelQs(const std::string &text) { return QString::fromStdString(text); }

QString panelMm(double mm) { return QString::number(static_cast<long long>(std::llround(mm))); }

QString unitText(const std::string &unit) { return unit == "m2" ? QStringLiteral("m²") : panelQs(unit); }

QColor swatchOf(const Catalog &catalog, const std::string &colorId) {
    const auto found = catalog.colorHex().find(colorId);
    return found != catalog.colorHex().end() ? QColor::fromRgba(found->second) : QColor(Qt::white);
}

// The text is upper-cased here, once; refreshField() has to do the same by hand when it gives the
// field title a new text.
VLabel *overline(const QString &text) {
    auto *label = new VLabel(text.toUpper(), VText::overline, &VColors::textMuted);
    label->setMaxLines(1);
    return label;
}

VLabel *muted(const QString &text) { return new VLabel(text, VText::bodyS, &VColors::textMuted); }

// Returns the container and hands its layout back through `layout`. The container has no parent
// yet: the caller must add it to a layout, which then takes it into the widget tree.
QWidget *column(QVBoxLayout *&layout, int spacing = 10) {
    auto *box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

} // namespace

namespace config_panel_parts {

// The chosen add-ons: a framed list, one row per add-on, a hairline between rows; a tap on a row
// reports the opposite of its state.
class ExtrasList : public QWidget {
public:
    // rowRect(), sizeHint() and the hit test in mouseReleaseEvent() share this height, so drawing
    // and tapping agree: y = 95 falls into row 2.
    static constexpr int kRowHeight = 40;
    struct Row {
        std::string id;
        QString name;
        QString amount;
        bool chosen = false;
    };

    explicit ExtrasList(std::function<void(const std::string &, bool)> onTap) : _onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("extras"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setRows(std::vector<Row> rows) {
        // True for any change of the row count, so also when the list shrinks. The height follows
        // the count (three rows give 120 pixels) and the parent layout must be told; a new text or
        // tick needs just a repaint.
        const bool grew = rows.size() != _rows.size();
        _rows = std::move(rows);
        if (grew) {
            updateGeometry();
        }
        update();
    }
    [[nodiscard]] const std::vector<Row> &rows() const { return _rows; }
    [[nodiscard]] QRect rowRect(int index) const { return {0, index * kRowHeight, width(), kRowHeight}; }
    [[nodiscard]] QSize sizeHint() const override { return {300, static_cast<int>(_rows.size()) * kRowHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The division cuts towards zero, so y = -5 also gives index 0 and passes the `index < 0`
        // test; the check against rect() is what rejects a release above the list.
        const int index = static_cast<int>(event->position().y()) / kRowHeight;
        if (event->button() != Qt::LeftButton || index < 0 || index >= static_cast<int>(_rows.size()) ||
            !rect().contains(event->position().toPoint())) {
            return;
        }
        // The callback and the row are copied first, because the call may lead to setInputs() and
        // so to setRows(), which replaces `_rows` while the call is still running.
        const auto onTap = _onTap;
        const Row row = _rows[static_cast<std::size_t>(index)];
        onTap(row.id, !row.chosen);
    }

    void paintEvent(QPaintEvent *) override {
        const VColors p = VThemeX::v();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, Qt::transparent, p.line, 1);
        for (std::size_t i = 0; i < _rows.size(); ++i) {
            const Row &row = _rows[i];
            const QRectF r = rowRect(static_cast<int>(i));
            if (i > 0) {
                painter.setPen(QPen(p.line, 1));
                // The half-pixel shift keeps the hairline one pixel thick under antialiasing: row
                // 1 starts at y = 40 and its line lies at 40.5. The ends stop one pixel short so
                // as not to run over the frame.
                painter.drawLine(QPointF(1, r.top() + 0.5), QPointF(width() - 1, r.top() + 0.5));
            }
            const QRectF check(12, r.center().y() - 8, 16, 16);
            if (row.chosen) {
                VPaint::box(painter, check, 4, p.accent);
                QPainterPath tick;
                // For row 0 the tick runs from (16, 20) over (19, 23.5) to (24.5, 16.5), inside
                // the box that covers 12 to 28 on both axes.
                tick.moveTo(check.left() + 4, check.center().y());
                tick.lineTo(check.left() + 7, check.bottom() - 4.5);
                tick.lineTo(check.right() - 3.5, check.top() + 4.5);
                painter.setPen(QPen(p.onAccent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            } else {
                VPaint::box(painter, check, 4, Qt::transparent, p.textMuted, 1.3);
            }
            // The amount is measured first and takes the width it needs at the right; the name
            // gets what is left. In a list 300 wide with an amount 60 wide, the amount starts at
            // 228 and the name runs from 38 to 218, 10 pixels clear of its neighbours.
            const double amountWidth = VPaint::textWidth(VText::numS, row.amount);
            const QRectF amountBox(r.right() - 12 - amountWidth, r.top(), amountWidth, r.height());
            VPaint::text(painter, amountBox, VText::numS, row.chosen ? p.text : p.textMuted, row.amount,
                         Qt::AlignRight | Qt::AlignVCenter, false);
            const QRectF nameBox(check.right() + 10, r.top(), amountBox.left() - check.right() - 20, r.height());
            VPaint::text(painter, nameBox, VText::bodyS, p.text, row.name);
        }
    }

private:
    std::function<void(const std::string &, bool)> _onTap;
    std::vector<Row> _rows;
};

// The closing notice of a panel priced from the demo catalogue.
class DemoNotice : public QWidget {
public:
    explicit DemoNotice(const QString &text) {
        setObjectName(QStringLiteral("demoNotice"));
        auto *row = new QHBoxLayout(this);
        // The left margin of 40 makes room for the icon that paintEvent() draws: it starts at 12,
        // is 18 wide and ends at 30, which leaves a gap of 10 before the text.
        row->setContentsMargins(40, 10, 12, 10);
        auto *label = new VLabel(text, VText::bodyS, &VColors::warning);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const VColors p = VThemeX::v();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VPaint::box(painter, QRectF(rect()), 8, p.warningSoft);
        static const VIcon info(
            QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5"/><path d="M12 7.5v.5"/>)"));
        info.paint(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), 18, p.warning);
    }
};

} // namespace config_panel_parts

using config_panel_parts::DemoNotice;
using config_panel_parts::ExtrasList;

namespace {

// Text of one extension size in a select: zero or less reads "None", 50 mm reads "Extension 5 cm",
// followed by the price per metre when the catalogue has an article with a price for that size.
// Centimetres are rounded to whole numbers, so 15 mm reads as 2 cm.
QString extensionLabel(const S &s, const Catalog &catalog, double mm) {
    if (mm <= 0) {
        return s.t(QStringLiteral("Pa shtesë"), QStringLiteral("None"), QStringLiteral("Bez proširenja"));
    }
    const QString cm = QString::number(static_cast<long long>(std::llround(mm / 10.0)));
    QString text = s.t(QStringLiteral("Shtesë "), QStringLiteral("Extension "), QStringLiteral("Proširenje ")) + cm +
                   QStringLiteral(" cm");
    if (const auto article = catalog.extension(mm); article && article->sellPrice != 0) {
        text += QStringLiteral(" · ") + euro(article->sellPrice) + QStringLiteral("/m");
    }
    return text;
}

} // namespace

// Every control of the panel, made once per language and refreshed in place.
struct ConfigPanel::Parts {
    QVBoxLayout *layout = nullptr;

    KindPicker *kinds = nullptr;

    QWidget *materials = nullptr;
    PanelSelect<SystemRef> *system = nullptr;
    PanelSelect<ColorRef> *colorIn = nullptr;
    PanelSelect<ColorRef> *colorOut = nullptr;
    PanelSelect<GlassRef> *glass = nullptr;
    VLabel *extrasHint = nullptr;
    ExtrasList *extras = nullptr;

    QWidget *widthSlot = nullptr;
    QWidget *heightSlot = nullptr;
    MmField *width = nullptr;
    MmField *height = nullptr;
    // The extensions that the limits of the current width field were computed from; refreshSize()
    // compares them with the design to decide between a new field and a new value.
    std::vector<double> widthKey;
    std::vector<double> heightKey;

    QWidget *shutter = nullptr;
    PanelToggle *shutterSwitch = nullptr;
    QWidget *shutterBody = nullptr;
    VLabel *shutterInfo = nullptr;
    PanelSelect<CatalogArticle> *shutterArticle = nullptr;
    VLabel *shutterMissing = nullptr;
    PanelSelect<bool> *raff = nullptr;
    PanelSelect<ShutterMount> *mount = nullptr;
    PanelSelect<ShutterDrive> *drive = nullptr;
    PanelSelect<std::string> *side = nullptr;
    PanelSelect<ColorRef> *shutterColor = nullptr;
    MmField *box = nullptr;

    QWidget *extensions = nullptr;
    std::vector<std::pair<ExtSide, PanelSelect<double> *>> extSelects;
    VLabel *extNote = nullptr;

    // Two toggles with different labels for the one threshold flag of the design; refresh() gives
    // both the same value and picks the visible one by kind.
    PanelToggle *thresholdWindow = nullptr;
    PanelToggle *thresholdDoor = nullptr;

    QWidget *structure = nullptr;
    // Order matters: refreshStructure() addresses the tools by index, in the order build() lists
    // them.
    std::vector<PanelTool *> tools;

    QWidget *field = nullptr;
    VLabel *fieldTitle = nullptr;
    VLabel *selectHint = nullptr;
    QWidget *fieldBody = nullptr;
    QWidget *openingsBox = nullptr;
    VWrapLayout *openingsLayout = nullptr;
    std::vector<OpeningButton *> openings;
    // The kind that `openings` was made for; another kind may offer other openings, so
    // refreshField() then has the buttons made again.
    std::string openingsKind;
    VLabel *openingName = nullptr;
    VSegmented<Fill> *fill = nullptr;
    PanelModelButton *panelModel = nullptr;
    PanelToggle *adapter = nullptr;
    VLabel *passiveLabel = nullptr;
    VSegmented<int> *passive = nullptr;
    QWidget *partRow = nullptr;
    VLabel *partLabel = nullptr;
    QWidget *partSlot = nullptr;
    MmField *partSize = nullptr;
    std::string partKey;

    DemoNotice *demo = nullptr;

    // Number fields whose pending commit no longer applies once they are replaced.
    std::map<MmField *, std::shared_ptr<bool>> live;
};

ConfigPanel::ConfigPanel(Inputs inputs, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _in(std::move(inputs)), _cb(std::move(callbacks)) {
    setObjectName(QStringLiteral("configPanel"));
    build();
    refresh();
}

// Defaulted here, after the definition of Parts, because destroying `_p` needs the complete type.
ConfigPanel::~ConfigPanel() = default;

// Takes over the whole new state without comparing it with the old one; refresh() writes it into
// the controls and replaces a number field when its range or target has moved.
void ConfigPanel::setInputs(Inputs inputs) {
    _in = std::move(inputs);
    refresh();
}

// The standard sizes in mm, plus the current value when it is not among them, so that a select can
// show it: 75 gives 0, 10, 30, 50, 100, 150, 75. The extra value goes to the end and is not sorted
// in.
std::vector<double> ConfigPanel::extensionItems(double current) {
    std::vector<double> items{0, 10, 30, 50, 100, 150};
    if (current > 0 && std::find(items.begin(), items.end(), current) == items.end()) {
        items.push_back(current);
    }
    return items;
}

// The layout gives the answer, margins included. While rebuildLater() swaps the controls there is
// no layout for a moment, between deleting the old one and build(), and the base class answers
// then.
int ConfigPanel::heightForWidth(int width) const {
    return layout() != nullptr ? layout()->totalHeightForWidth(width) : QWidget::heightForWidth(width);
}

// `_p` is checked because there are no controls to replace until build() has run.
void ConfigPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _p) {
        rebuildLater();
    }
}

void ConfigPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Made before it stood under the screen's strings: its labels may be in another language.
    if (_p && static_cast<int>(StringsX::s(this).lang()) != _builtLang) {
        rebuildLater();
    }
}

// Replaces the controls with ones in the current language, but from the event loop and not inside
// the event that asked for it. Requests made before the timer fires collapse into one. The timer
// is bound to `this`, so it does not fire once the panel is destroyed.
void ConfigPanel::rebuildLater() {
    if (_rebuildPending) {
        return;
    }
    _rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        _rebuildPending = false;
        // The language may have changed back before the timer ran; the controls still match then
        // and are kept.
        if (static_cast<int>(StringsX::s(this).lang()) == _builtLang) {
            return;
        }
        // Must happen before build(), which replaces `_p` and with it the list of live fields. The
        // callbacks share these flags, so an old field that commits while waiting for its deletion
        // finds its flag false and changes nothing.
        for (auto &[field, alive] : _p->live) {
            *alive = false;
        }
        // A widget holds one layout at a time, so the old one must go before build() can install
        // another. Deleting a layout leaves the widgets it managed alive; they are dealt with
        // below.
        delete layout();
        // The old controls go later; their names go now, so that nothing finds them meanwhile.
        for (QWidget *old : findChildren<QWidget *>()) {
            old->setObjectName(QString());
        }
        // Direct children are enough here, since deleting a widget deletes its descendants too.
        // They are hidden at once because deleteLater() leaves them in place until control returns
        // to the event loop, and they would overlap the new controls until then.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            child->hide();
            child->deleteLater();
        }
        build();
        refresh();
    });
}

// Common exit of the design edits: a result equal to the current design is dropped, so choosing
// the value already set reports nothing. `_in.design` is not changed here; the panel shows the
// edit once the owner passes it back through setInputs().
void ConfigPanel::design(const Design &next) {
    if (_cb.onDesign && !next.isSameAs(_in.design)) {
        // The copy stays valid for the whole call, even if the owner reacts by destroying this
        // panel.
        const auto onDesign = _cb.onDesign;
        onDesign(next);
    }
}

// Puts a new number field into `slot` and retires `old`, which may be null. The slot must already
// have a layout. Each field gets a shared flag that its callback checks before reporting; clearing
// it cuts off the retired field at once, though the widget itself lives on until the event loop
// deletes it.
MmField *ConfigPanel::replaceField(MmField *old, QWidget *slot, QString name, double value, double min, double max,
                                   int width, QString label, std::function<void(double)> onChanged) {
    if (old != nullptr) {
        if (auto found = _p->live.find(old); found != _p->live.end()) {
            *found->second = false;
            // Erased as well as cleared, since the key is a bare pointer to a widget about to be
            // deleted.
            _p->live.erase(found);
        }
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto alive = std::make_shared<bool>(true);
    // The upper limit is raised to the lower one when needed, so the range cannot turn inside out:
    // if large extensions put `min` at 6100 while `max` is 6000, both limits become 6100.
    auto *field = new MmField({.decimals = 0,
                               .value = value,
                               .onChanged =
                                   [alive, onChanged = std::move(onChanged)](double v) {
                                       if (*alive) {
                                           onChanged(v);
                                       }
                                   },
                               .label = std::move(label),
                               .min = min,
                               .max = std::max(min, max),
                               .suffix = QStringLiteral("mm"),
                               .width = width},
                              slot);
    field->setObjectName(std::move(name));
    slot->layout()->addWidget(field);
    // A child created under a parent that is already visible stays hidden until shown, and a
    // refresh may replace fields on a visible panel.
    field->show();
    _p->live[field] = alive;
    return field;
}

// Makes the sections in display order, with labels in the current language but mostly empty lists
// and placeholder values; refresh() must follow to fill them. The callbacks capture `this` and
// read `_in` when they run, so a control works on the latest inputs and not on those it was built
// with.
void ConfigPanel::build() {
    const S s = StringsX::s(this);
    _builtLang = static_cast<int>(s.lang());
    // Set before any control is made, because replaceField() and the threshold toggles below reach
    // the parts through `_p`.
    _p = std::make_unique<Parts>();
    Parts &p = *_p;
    p.layout = new QVBoxLayout(this);
    p.layout->setSizeConstraint(QLayout::SetNoConstraint);
    p.layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    p.layout->setSpacing(kSectionGap);
    // Picks one of three UTF-8 literals by language. It holds `s` by reference and so must not
    // outlive build(); the callbacks that need strings later capture `s` or finished texts by
    // value.
    const auto tr = [&s](const char *sq, const char *en, const char *sr) {
        return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
    };

    // 1. Product.
    {
        QVBoxLayout *col;
        QWidget *section = column(col);
        col->addWidget(overline(s.product()));
        p.kinds = new KindPicker(QString::fromStdString(_in.kind), [this](const QString &kind) {
            if (_cb.onKind) {
                const auto onKind = _cb.onKind;
                onKind(kind.toStdString());
            }
        });
        col->addWidget(p.kinds);
        p.layout->addWidget(section);
    }

    // 2. System, colours, glass and add-ons.
    {
        QVBoxLayout *col;
        p.materials = column(col, 12);
        // The item list stays empty until refreshMaterials() takes it from the catalogue. Entries
        // count as the same when their ids match, so a system that was merely renamed is still the
        // chosen one.
        p.system = new PanelSelect<SystemRef>({.label = s.system(),
                                               .value = _in.system,
                                               .items = {},
                                               .labelOf = [](const SystemRef &r) { return panelQs(r.name); },
                                               .onChanged =
                                                   [this](const SystemRef &r) {
                                                       if (_cb.onSystem) {
                                                           const auto cb = _cb.onSystem;
                                                           cb(r);
                                                       }
                                                   },
                                               .same = [](const SystemRef &a, const SystemRef &b) { return a.id == b.id; }});
        p.system->setObjectName(QStringLiteral("system"));
        col->addWidget(p.system);
        auto *colours = new QWidget;
        auto *row = new QHBoxLayout(colours);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // Makes either colour select. `slot` points to a member of Callbacks, so one lambda serves
        // both sides and the callback is looked up in `_cb` at the moment of the choice.
        const auto colourSelect = [this](QString label, const ColorRef &value,
                                         std::function<void(const ColorRef &)> ConfigPanel::Callbacks::*slot) {
            return new PanelSelect<ColorRef>(
                {.label = std::move(label),
                 .value = value,
                 .items = {},
                 .labelOf = [](const ColorRef &c) { return panelQs(c.name); },
                 .swatchOf = [this](const ColorRef &c) { return swatchOf(*_in.catalog, c.id); },
                 .onChanged =
                     [this, slot](const ColorRef &c) {
                         if (_cb.*slot) {
                             const auto cb = _cb.*slot;
                             cb(c);
                         }
                     },
                 .same = [](const ColorRef &a, const ColorRef &b) { return a.id == b.id; }});
        };
        p.colorIn = colourSelect(s.colorIn(), _in.colorIn, &Callbacks::onColorIn);
        p.colorIn->setObjectName(QStringLiteral("colorIn"));
        p.colorOut = colourSelect(s.colorOut(), _in.colorOut, &Callbacks::onColorOut);
        p.colorOut->setObjectName(QStringLiteral("colorOut"));
        row->addWidget(p.colorIn, 1);
        row->addWidget(p.colorOut, 1);
        col->addWidget(colours);
        p.glass = new PanelSelect<GlassRef>(
            {.label = s.glass(),
             .value = _in.glass,
             .items = {},
             .labelOf =
                 [](const GlassRef &g) { return (g.isFavorite ? QStringLiteral("★ ") : QString()) + panelQs(g.name); },
             .onChanged =
                 [this](const GlassRef &g) {
                     if (_cb.onGlass) {
                         const auto cb = _cb.onGlass;
                         cb(g);
                     }
                 },
             .multiline = true,
             .same = [](const GlassRef &a, const GlassRef &b) { return a.id == b.id; }});
        p.glass->setObjectName(QStringLiteral("glass"));
        col->addWidget(p.glass);
        col->addSpacing(6);
        col->addWidget(overline(tr("Shtesat", "Extras", "Dodaci")));
        p.extrasHint = muted(tr("Shtoni rrjeta ose pragje te Katalogu → Artikujt.",
                                "Add nets or sills in Catalogue → Articles.",
                                "Dodajte komarnike ili klupice u Katalog → Artikli."));
        col->addWidget(p.extrasHint);
        p.extras = new ExtrasList([this](const std::string &id, bool chosen) {
            if (_cb.onExtra) {
                const auto cb = _cb.onExtra;
                cb(id, chosen);
            }
        });
        col->addWidget(p.extras);
        p.layout->addWidget(p.materials);
    }

    // 3. Overall size.
    {
        QVBoxLayout *col;
        QWidget *section = column(col);
        col->addWidget(overline(s.width() + QStringLiteral(" × ") + s.height()));
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        // Each slot gets a layout right away, because replaceField() adds its field through
        // `slot->layout()`. The fields themselves are first made by refreshSize().
        const auto slot = [] {
            auto *w = new QWidget;
            auto *l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            return w;
        };
        p.widthSlot = slot();
        p.heightSlot = slot();
        rowLayout->addWidget(p.widthSlot);
        auto *times = new VLabel(QStringLiteral("×"), VText::body, &VColors::textMuted);
        rowLayout->addWidget(times, 0, Qt::AlignBottom);
        rowLayout->addWidget(p.heightSlot);
        rowLayout->addStretch(1);
        col->addWidget(row);
        p.layout->addWidget(section);
    }

    // 4. Roller shutter.
    {
        QVBoxLayout *col;
        p.shutter = column(col, 12);
        col->addWidget(overline(tr("Roleta", "Roller shutter", "Roletna")));
        p.shutterSwitch = new PanelToggle(tr("Roletë mbi dritare", "Shutter above the window", "Roletna iznad prozora"),
                                          false, [this](bool on) {
                                              const Catalog &catalog = *_in.catalog;
                                              design(on ? DesignEdits::shutterOn(_in.design, catalog)
                                                        : DesignEdits::shutterOff(_in.design));
                                          });
        p.shutterSwitch->setObjectName(QStringLiteral("shutterSwitch"));
        col->addWidget(p.shutterSwitch);
        QVBoxLayout *body;
        p.shutterBody = column(body, 12);
        p.shutterInfo = muted(QString());
        p.shutterInfo->setObjectName(QStringLiteral("shutterInfo"));
        body->addWidget(p.shutterInfo);
        const QString typeLabel = tr("Lloji i roletës", "Shutter type", "Tip roletne");
        // Value and items are placeholders here; refreshShutter() sets them, or hides the select
        // when the catalogue has no shutters and shows `shutterMissing` in its place.
        p.shutterArticle = new PanelSelect<CatalogArticle>(
            {.label = typeLabel,
             .value = {},
             .items = {},
             .labelOf =
                 [](const CatalogArticle &a) {
                     return panelQs(a.name) + QStringLiteral(" · ") + euro(a.sellPrice) + QStringLiteral("/") +
                            unitText(a.unit);
                 },
             .onChanged = [this](const CatalogArticle &a) { design(DesignEdits::shutterChanged(_in.design, {.articleId = a.id})); },
             .same = [](const CatalogArticle &a, const CatalogArticle &b) { return a.id == b.id; }});
        p.shutterArticle->setObjectName(QStringLiteral("shutterArticle"));
        body->addWidget(p.shutterArticle);
        p.shutterMissing = new VLabel(
            tr("Shtoni një artikull të llojit \"Roletë\" te Katalogu → Artikujt që roleta të ketë çmim.",
               "Add an article of kind \"Shutter\" in Catalogue → Articles so the shutter has a price.",
               "Dodajte artikal tipa \"Roletna\" u Katalog → Artikli da roletna ima cenu."),
            VText::bodyS, &VColors::danger);
        p.shutterMissing->setObjectName(QStringLiteral("shutterMissing"));
        body->addWidget(p.shutterMissing);
        const QString roller = tr("Roletë e zakonshme", "Roller shutter", "Obična roletna");
        p.raff = new PanelSelect<bool>({.label = typeLabel,
                                        .value = false,
                                        .items = {false, true},
                                        .labelOf = [roller](const bool &raff) { return raff ? QStringLiteral("Raff store") : roller; },
                                        .onChanged = [this](const bool &raff) { design(DesignEdits::shutterChanged(_in.design, {.raff = raff})); }});
        p.raff->setObjectName(QStringLiteral("raff"));
        body->addWidget(p.raff);
        p.mount = new PanelSelect<ShutterMount>(
            {.label = tr("Montimi i kutisë", "Box mounting", "Montaža kutije"),
             .value = ShutterMount::top,
             .items = {ShutterMount::top, ShutterMount::facade, ShutterMount::wall},
             .labelOf = [s](const ShutterMount &m) { return shutterMountName(s, m); },
             .onChanged = [this](const ShutterMount &m) { design(DesignEdits::shutterChanged(_in.design, {.mount = m})); }});
        p.mount->setObjectName(QStringLiteral("mount"));
        body->addWidget(p.mount);
        p.drive = new PanelSelect<ShutterDrive>(
            {.label = tr("Komandimi", "Operation", "Upravljanje"),
             .value = ShutterDrive::motor,
             .items = {ShutterDrive::strap, ShutterDrive::motor, ShutterDrive::remote},
             .labelOf =
                 [this, s](const ShutterDrive &d) {
                     QString text = shutterDriveName(s, d);
                     // Adds the price of the drive's article, unless there is no article or its
                     // price is zero. The catalogue is read when a label is asked for, so the text
                     // follows the catalogue then in `_in`.
                     if (const auto article = _in.catalog->shutterDrive(d); article && article->sellPrice != 0) {
                         text += QStringLiteral(" · +") + euro(article->sellPrice);
                     }
                     return text;
                 },
             .onChanged = [this](const ShutterDrive &d) { design(DesignEdits::shutterChanged(_in.design, {.drive = d})); }});
        p.drive->setObjectName(QStringLiteral("drive"));
        body->addWidget(p.drive);
        const QString left = tr("Majtas", "Left", "Levo");
        const QString right = tr("Djathtas", "Right", "Desno");
        p.side = new PanelSelect<std::string>(
            {.label = tr("Ana e motorit / rripit", "Motor / strap side", "Strana motora / kaiša"),
             .value = "right",
             .items = {"left", "right"},
             .labelOf = [left, right](const std::string &side) { return side == "left" ? left : right; },
             .onChanged = [this](const std::string &side) { design(DesignEdits::shutterChanged(_in.design, {.side = side})); }});
        p.side->setObjectName(QStringLiteral("side"));
        body->addWidget(p.side);
        auto *colourRow = new QWidget;
        auto *colourLayout = new QHBoxLayout(colourRow);
        colourLayout->setContentsMargins(0, 0, 0, 0);
        colourLayout->setSpacing(8);
        p.shutterColor = new PanelSelect<ColorRef>(
            {.label = tr("Ngjyra e roletës", "Shutter colour", "Boja roletne"),
             .value = _in.colorOut,
             .items = {},
             .labelOf = [](const ColorRef &c) { return panelQs(c.name); },
             .swatchOf = [this](const ColorRef &c) { return swatchOf(*_in.catalog, c.id); },
             .onChanged = [this](const ColorRef &c) { design(DesignEdits::shutterChanged(_in.design, {.colorId = c.id})); },
             .same = [](const ColorRef &a, const ColorRef &b) { return a.id == b.id; }});
        p.shutterColor->setObjectName(QStringLiteral("shutterColor"));
        colourLayout->addWidget(p.shutterColor, 1);
        auto *boxSlot = new QWidget;
        auto *boxLayout = new QHBoxLayout(boxSlot);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        colourLayout->addWidget(boxSlot, 0, Qt::AlignBottom);
        // Made once per build, unlike the width and height fields, because its limits are
        // constants and do not move with the design; refreshShutter() just sets its value.
        p.box = replaceField(nullptr, boxSlot, QStringLiteral("box"), kShutterBox, DesignEdits::kMinBox,
                             DesignEdits::kMaxBox, 110, tr("Kutia", "Box", "Kutija"),
                             [this](double v) { design(DesignEdits::boxHeight(_in.design, v)); });
        body->addWidget(colourRow);
        col->addWidget(p.shutterBody);
        p.layout->addWidget(p.shutter);
    }

    // 5. Extension profiles.
    {
        QVBoxLayout *col;
        p.extensions = column(col, 12);
        col->addWidget(overline(tr("Profili shtesë", "Extension profile", "Proširni profil")));
        // The order here is the order on screen. The last entry becomes the object name of the
        // select and stays the same in all languages.
        const std::vector<std::tuple<ExtSide, QString, const char *>> sides{
            {ExtSide::bottom, tr("Shtesë poshtë", "Extension below", "Proširenje dole"), "extBottom"},
            {ExtSide::top, tr("Shtesë lart", "Extension above", "Proširenje gore"), "extTop"},
            {ExtSide::left, tr("Shtesë majtas", "Extension left", "Proširenje levo"), "extLeft"},
            {ExtSide::right, tr("Shtesë djathtas", "Extension right", "Proširenje desno"), "extRight"}};
        for (const auto &[side, label, name] : sides) {
            const ExtSide at = side;
            auto *select = new PanelSelect<double>(
                {.label = label,
                 .value = 0,
                 .items = extensionItems(0),
                 .labelOf = [this, s](const double &mm) { return extensionLabel(s, *_in.catalog, mm); },
                 .onChanged = [this, at](const double &mm) { design(DesignEdits::setExtension(_in.design, at, mm)); }});
            select->setObjectName(QString::fromLatin1(name));
            col->addWidget(select);
            p.extSelects.emplace_back(side, select);
        }
        p.extNote = muted(QString());
        p.extNote->setObjectName(QStringLiteral("extNote"));
        col->addWidget(p.extNote);
        p.layout->addWidget(p.extensions);
    }

    // 6. Threshold.
    {
        const auto toggle = [this](QString label, const char *name) {
            auto *t = new PanelToggle(std::move(label), false,
                                      [this](bool on) { design(_in.design.copyWith({.threshold = on})); });
            t->setObjectName(QString::fromLatin1(name));
            _p->layout->addWidget(t);
            return t;
        };
        p.thresholdWindow = toggle(s.thresholdWindow(), "thresholdWindow");
        p.thresholdDoor = toggle(s.threshold(), "threshold");
    }

    // 7. Structure.
    {
        QVBoxLayout *col;
        p.structure = column(col);
        col->addWidget(overline(s.structure()));
        auto *tools = new QWidget;
        auto *wrap = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, tools);
        // `list` and `names` run in parallel and must keep the same length and order;
        // refreshStructure() also relies on the positions when it assigns the actions. Until then
        // the tools have none.
        const std::vector<std::pair<ToolIcon, QString>> list{
            {ToolIcon::cols2, s.splitColumns() + QStringLiteral(" · 2")},
            {ToolIcon::cols3, s.splitColumns() + QStringLiteral(" · 3")},
            {ToolIcon::rows2, s.splitRows() + QStringLiteral(" · 2")},
            {ToolIcon::top, s.addTopLight()},
            {ToolIcon::merge, s.mergeField()}};
        const QStringList names{"cols2", "cols3", "rows2", "top", "merge"};
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto *tool = new PanelTool(list[i].first, list[i].second, {});
            tool->setObjectName(QStringLiteral("tool-") + names[static_cast<int>(i)]);
            wrap->addWidget(tool);
            p.tools.push_back(tool);
        }
        col->addWidget(tools);
        p.layout->addWidget(p.structure);
    }

    // 8. Field.
    {
        QVBoxLayout *col;
        p.field = column(col, 12);
        p.fieldTitle = overline(s.field());
        p.fieldTitle->setObjectName(QStringLiteral("fieldTitle"));
        col->addWidget(p.fieldTitle);
        p.selectHint = muted(s.selectField());
        p.selectHint->setObjectName(QStringLiteral("selectField"));
        col->addWidget(p.selectHint);
        QVBoxLayout *body;
        p.fieldBody = column(body, 12);
        p.openingsBox = new QWidget;
        p.openingsLayout = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, p.openingsBox);
        body->addWidget(p.openingsBox);
        p.openingName = new VLabel(QString(), VText::bodyS, &VColors::textSecondary);
        p.openingName->setObjectName(QStringLiteral("openingName"));
        body->addWidget(p.openingName);
        p.fill = new VSegmented<Fill>({{Fill::glass, s.glass()}, {Fill::panel, s.panel()}}, Fill::glass,
                                      [this](Fill fill) {
                                          if (_in.selected) {
                                              design(DesignOps::setLeaf(_in.design, *_in.selected, [fill](const Leaf &l) {
                                                  return l.copyWith({.fill = fill});
                                              }));
                                          }
                                      });
        p.fill->setObjectName(QStringLiteral("fill"));
        body->addWidget(p.fill);
        p.panelModel = new PanelModelButton(std::nullopt, [this](std::optional<QString> model) {
            if (!_in.selected) {
                return;
            }
            LeafChanges changes;
            if (model) {
                changes.panelModel = model->toStdString();
            } else {
                // Leaving `panelModel` unset would read as no change, as it does in the fill and
                // opening edits, so removing the model needs its own flag.
                changes.clearPanel = true;
            }
            design(DesignOps::setLeaf(_in.design, *_in.selected, [changes](const Leaf &l) { return l.copyWith(changes); }));
        });
        p.panelModel->setObjectName(QStringLiteral("panelModel"));
        body->addWidget(p.panelModel);
        p.adapter = new PanelToggle(tr("Ndarje me adapter (pa shtyllë në mes)", "Adapter division (no fixed mullion)",
                                       "Podela sa adapterom (bez fiksne prečke)"),
                                    false, [this](bool on) {
                                        if (!_in.selected) {
                                            return;
                                        }
                                        // The adapter belongs to the division around the selected
                                        // leaf and not to the leaf, so the parent is looked up
                                        // first. A leaf that is the root has none, and the toggle
                                        // then changes nothing.
                                        if (const auto parent = DesignOps::parentOf(_in.design, *_in.selected)) {
                                            design(DesignOps::setAdapter(_in.design, parent->division->id(), on));
                                        }
                                    });
        p.adapter->setObjectName(QStringLiteral("adapter"));
        body->addWidget(p.adapter);
        p.passiveLabel = new VLabel(tr("Krahu me adapter (pa dorezë)", "Sash with the adapter (no handle)",
                                       "Krilo sa adapterom (bez ručke)"),
                                    VText::bodyS, &VColors::textSecondary);
        body->addWidget(p.passiveLabel);
        p.passive = new VSegmented<int>({{0, tr("Majtas", "Left", "Levo")}, {1, tr("Djathtas", "Right", "Desno")}}, 0,
                                        [this](int passive) {
                                            if (!_in.selected) {
                                                return;
                                            }
                                            if (const auto parent = DesignOps::parentOf(_in.design, *_in.selected)) {
                                                // The index names the part whose sash carries the
                                                // adapter, 0 left and 1 right. The adapter is passed
                                                // as on, which fits because refreshField() shows
                                                // this control only while it is.
                                                design(DesignOps::setAdapter(_in.design, parent->division->id(), true,
                                                                             passive));
                                            }
                                        });
        p.passive->setObjectName(QStringLiteral("passive"));
        body->addWidget(p.passive);
        p.partRow = new QWidget;
        auto *partLayout = new QHBoxLayout(p.partRow);
        partLayout->setContentsMargins(0, 0, 0, 0);
        partLayout->setSpacing(12);
        p.partLabel = new VLabel(QString(), VText::body, &VColors::text);
        partLayout->addWidget(p.partLabel, 1, Qt::AlignVCenter);
        p.partSlot = new QWidget;
        auto *slotLayout = new QHBoxLayout(p.partSlot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        partLayout->addWidget(p.partSlot);
        body->addWidget(p.partRow);
        col->addWidget(p.fieldBody);
        p.layout->addWidget(p.field);
    }

    // 9. Demo notice.
    p.demo = new DemoNotice(s.demoCatalog());
    p.layout->addWidget(p.demo);
    p.layout->addStretch(1);
}

// Writes `_in` into the controls and decides which sections are seen. Does nothing until both the
// controls and a catalogue are there, as the methods called below read the catalogue without
// checking it.
void ConfigPanel::refresh() {
    if (!_p || !_in.catalog) {
        return;
    }
    Parts &p = *_p;
    const Design &d = _in.design;
    // Sections that edit the window itself are hidden for a roller shutter on its own, whatever
    // the kind says (an undo may bring back a shutter-only design under another kind).
    const bool shutterKind = _in.kind == "shutter";
    const bool windowless = shutterKind || d.shutterOnly();
    p.kinds->setKind(QString::fromStdString(_in.kind));

    p.materials->setVisible(!windowless);
    if (!windowless) {
        refreshMaterials();
    }
    refreshSize();
    // Follows the kind alone: a door does not show this section, even when its design holds a
    // shutter.
    p.shutter->setVisible(_in.kind != "door");
    if (_in.kind != "door") {
        refreshShutter();
    }
    p.extensions->setVisible(!windowless);
    if (!windowless) {
        refreshExtensions();
    }
    const bool doorish = _in.kind == "door" || _in.kind == "balcony_door" || _in.kind == "sliding";
    // For windows the toggle appears from a height of 1900 mm: 1899 hides it, 1900 shows it. A
    // threshold that is already set keeps it visible at lower heights, so that it can still be
    // switched off.
    const bool windowThreshold = _in.kind == "window" && (d.threshold() || d.height() >= 1900);
    p.thresholdWindow->setVisible(!d.shutterOnly() && windowThreshold);
    p.thresholdDoor->setVisible(!d.shutterOnly() && doorish);
    p.thresholdWindow->setValue(d.threshold());
    p.thresholdDoor->setValue(d.threshold());
    p.structure->setVisible(!windowless);
    p.field->setVisible(!windowless);
    if (!windowless) {
        refreshStructure();
        refreshField();
    }
    // Tests the kind and not `windowless`, so a shutter-only design under another kind still shows
    // the notice.
    p.demo->setVisible(_in.catalog->isDemo() && !shutterKind);
    // Sections may have appeared or gone, so the height the panel needs can differ and the parent
    // layout has to ask again.
    updateGeometry();
}

void ConfigPanel::refreshMaterials() {
    Parts &p = *_p;
    const Catalog &catalog = *_in.catalog;
    p.system->setItems(catalog.systems());
    p.system->setValue(_in.system);
    p.colorIn->setItems(catalog.colors());
    p.colorIn->setValue(_in.colorIn);
    p.colorOut->setItems(catalog.colors());
    p.colorOut->setValue(_in.colorOut);
    p.glass->setItems(catalog.glasses());
    p.glass->setValue(_in.glass);
    const auto &addOns = catalog.addOns();
    p.extrasHint->setVisible(addOns.empty());
    p.extras->setVisible(!addOns.empty());
    std::vector<ExtrasList::Row> rows;
    for (const CatalogArticle &article : addOns) {
        // The quantity comes from the owner; without that callback it counts as 1. The row shows
        // quantity, unit and total price, so 2.5 at a price of 4 shows 10, whether or not the
        // add-on is chosen.
        const double qty = _in.extraQty ? _in.extraQty(article) : 1.0;
        const bool chosen = std::find(_in.extraIds.begin(), _in.extraIds.end(), article.id) != _in.extraIds.end();
        rows.push_back({article.id, panelQs(article.name),
                        qtyText(qty) + QStringLiteral(" ") + unitText(article.unit) + QStringLiteral(" · ") +
                            euro(qty * article.sellPrice),
                        chosen});
    }
    p.extras->setRows(std::move(rows));
}

void ConfigPanel::refreshSize() {
    Parts &p = *_p;
    const Design &d = _in.design;
    const S s = StringsX::s(this);
    const double eL = d.extLeft();
    const double eR = d.extRight();
    // The fields show the size with extensions, and the edits below take it the same way. A window
    // of 1200 with 50 left and 30 right shows 1280.
    const double ow = d.width() + eL + eR;
    const double oh = d.totalHeight();
    // A field whose range changes with the extensions or the box is made afresh, so that no
    // half-typed value outlives the range it was typed against.
    const std::vector<double> widthKey{eL, eR};
    if (p.width == nullptr || p.widthKey != widthKey) {
        p.widthKey = widthKey;
        // The lower limit leaves room for both extensions and the smallest frame: with 50 and 30
        // it is 80 plus kMinFrame.
        p.width = replaceField(p.width, p.widthSlot, QStringLiteral("width"), ow, eL + eR + DesignEdits::kMinFrame, 6000,
                               120, s.width(), [this](double v) { design(DesignEdits::outerWidth(_in.design, v)); });
    } else {
        p.width->setValue(ow);
    }
    const double box = d.shutter() ? d.shutter()->box() : 0;
    const std::vector<double> heightKey{box, d.extBottom(), d.extTop()};
    if (p.height == nullptr || p.heightKey != heightKey) {
        p.heightKey = heightKey;
        p.height = replaceField(p.height, p.heightSlot, QStringLiteral("height"), oh,
                                d.above() + d.extBottom() + DesignEdits::kMinFrame, 4000, 120, s.height(),
                                [this](double v) { design(DesignEdits::outerHeight(_in.design, v)); });
    } else {
        p.height->setValue(oh);
    }
}

void ConfigPanel::refreshShutter() {
    Parts &p = *_p;
    const Design &d = _in.design;
    const Catalog &catalog = *_in.catalog;
    const S s = StringsX::s(this);
    // For the kind "shutter" the shutter is the product itself, so the switch that would take it
    // away is not offered.
    p.shutterSwitch->setVisible(_in.kind != "shutter");
    p.shutterSwitch->setValue(d.shutter().has_value());
    p.shutterBody->setVisible(d.shutter().has_value());
    if (!d.shutter()) {
        return;
    }
    const Shutter &shutter = *d.shutter();
    const double b = shutter.box();
    const double h = d.height();
    if (d.shutterOnly()) {
        p.shutterInfo->setText(s.t(QStringLiteral("Kutia %1 mm + perdja %2 mm = %3 mm. Çmimi llogaritet për krejt sipërfaqen."),
                                   QStringLiteral("Box %1 mm + curtain %2 mm = %3 mm. The price covers the whole area."),
                                   QStringLiteral("Kutija %1 mm + zastor %2 mm = %3 mm. Cena se računa za celu površinu."))
                                   .arg(panelMm(b), panelMm(h), panelMm(d.totalHeight())));
    } else {
        // Adds up window and box alone and leaves extensions out, so the three figures agree: 180
        // + 1400 = 1580.
        p.shutterInfo->setText(s.t(QStringLiteral("Kutia %1 mm + dritarja %2 mm = %3 mm"),
                                   QStringLiteral("Box %1 mm + window %2 mm = %3 mm"),
                                   QStringLiteral("Kutija %1 mm + prozor %2 mm = %3 mm"))
                                   .arg(panelMm(b), panelMm(h), panelMm(h + b)));
    }
    const auto &shutters = catalog.shutters();
    p.shutterArticle->setVisible(!shutters.empty());
    p.shutterMissing->setVisible(shutters.empty());
    if (!shutters.empty()) {
        p.shutterArticle->setItems(shutters);
        // The first shutter of the catalogue is shown when the design names none, or names one
        // that the catalogue does not have.
        CatalogArticle shown = shutters.front();
        for (const CatalogArticle &a : shutters) {
            if (shutter.articleId() && a.id == *shutter.articleId()) {
                shown = a;
                break;
            }
        }
        p.shutterArticle->setValue(shown);
    }
    p.raff->setValue(shutter.raff());
    p.mount->setValue(shutter.mount());
    p.drive->setItems({ShutterDrive::strap, ShutterDrive::motor, ShutterDrive::remote});
    p.drive->setValue(shutter.drive());
    p.side->setValue(shutter.side());
    if (!catalog.colors().empty()) {
        p.shutterColor->setItems(catalog.colors());
        // A shutter without a colour of its own shows the outside colour of the window.
        p.shutterColor->setValue(catalog.color(shutter.colorId().value_or(_in.colorOut.id)));
    }
    p.box->setValue(b);
}

void ConfigPanel::refreshExtensions() {
    Parts &p = *_p;
    const Design &d = _in.design;
    const S s = StringsX::s(this);
    for (auto &[side, select] : p.extSelects) {
        const double value = DesignEdits::extension(d, side);
        // Items go first, so a value outside the standard sizes is already in the list when it is
        // set.
        select->setItems(extensionItems(value));
        select->setValue(value);
    }
    const double ow = d.width() + d.extLeft() + d.extRight();
    // Shown as soon as one side has an extension. The exact comparison works because adding two
    // zeros leaves the width unchanged. A window of 1200 with 50 on each side is reported as 1200
    // for itself and 1300 for the opening.
    const bool note = ow != d.width() || d.extBottom() > 0 || d.extTop() > 0;
    p.extNote->setVisible(note);
    if (note) {
        p.extNote->setText(s.t(QStringLiteral("Dritarja vetë: %1 × %2 mm. Hapja mbetet %3 × %4 mm."),
                               QStringLiteral("The window itself: %1 × %2 mm. The opening stays %3 × %4 mm."),
                               QStringLiteral("Sam prozor: %1 × %2 mm. Otvor ostaje %3 × %4 mm."))
                               .arg(panelMm(d.width()), panelMm(d.height()), panelMm(ow), panelMm(d.totalHeight())));
    }
}

void ConfigPanel::refreshStructure() {
    Parts &p = *_p;
    // Set only if the selection names a leaf that the current design still has; a stale id or a
    // division gives nullopt, and the tools that need a leaf then get no action.
    const std::optional<std::string> leaf = _in.selected && DesignOps::find(_in.design.root(), *_in.selected) != nullptr &&
                                                    DesignOps::find(_in.design.root(), *_in.selected)->isLeaf()
                                                ? _in.selected
                                                : std::nullopt;
    const bool hasParent = leaf && DesignOps::parentOf(_in.design, *leaf).has_value();
    // Returns the action for a split tool, or an empty function without a leaf. The id is captured
    // by value, while the design is read at the tap.
    const auto split = [this, leaf](SplitAxis axis, int count) -> std::function<void()> {
        if (!leaf) {
            return {};
        }
        return [this, id = *leaf, axis, count] { design(DesignOps::split(_in.design, id, axis, count)); };
    };
    p.tools[0]->setOnTap(split(SplitAxis::vertical, 2));
    p.tools[1]->setOnTap(split(SplitAxis::vertical, 3));
    p.tools[2]->setOnTap(split(SplitAxis::horizontal, 2));
    p.tools[3]->setOnTap([this] { design(DesignEdits::topLight(_in.design)); });
    // Merging needs a division around the leaf; a leaf that is the root of the design has none.
    if (hasParent) {
        p.tools[4]->setOnTap([this, id = *leaf] { design(DesignOps::merge(_in.design, id)); });
    } else {
        p.tools[4]->setOnTap({});
    }
}

// Replaces the opening buttons by those that the current kind offers. The old ones lose their
// names at once, since a new one may carry the same name and a lookup could otherwise find either
// until the old are deleted.
void ConfigPanel::rebuildOpenings() {
    Parts &p = *_p;
    const S s = StringsX::s(this);
    for (OpeningButton *button : p.openings) {
        button->hide();
        button->setObjectName(QString());
        button->deleteLater();
    }
    p.openings.clear();
    p.openingsKind = _in.kind;
    for (const Opening opening : DesignEdits::openingsForKind(_in.kind)) {
        auto *button = new OpeningButton(opening, false, s.openingName(opening), [this, opening] {
            if (_in.selected) {
                design(DesignOps::setLeaf(_in.design, *_in.selected,
                                          [opening](const Leaf &l) { return l.copyWith({.opening = opening}); }));
            }
        });
        button->setObjectName(QStringLiteral("opening-") + QString::fromUtf8(opening.name().data(),
                                                                               static_cast<int>(opening.name().size())));
        p.openingsLayout->addWidget(button);
        p.openings.push_back(button);
    }
}

void ConfigPanel::refreshField() {
    Parts &p = *_p;
    const S s = StringsX::s(this);
    const Design &d = _in.design;
    // Null for no selection and for an id the design no longer has; a division gives a node but no
    // leaf. In these cases the hint replaces the body.
    const FieldPtr node = _in.selected ? DesignOps::find(d.root(), *_in.selected) : nullptr;
    const Leaf *leaf = node != nullptr ? node->asLeaf() : nullptr;
    p.fieldTitle->setText((leaf != nullptr ? s.field() + QStringLiteral(" ") + panelQs(leaf->id()) : s.field()).toUpper());
    p.selectHint->setVisible(leaf == nullptr);
    p.fieldBody->setVisible(leaf != nullptr);
    if (leaf == nullptr) {
        return;
    }
    // The buttons are kept across refreshes; they are made again for another kind, or when there
    // are none yet after build().
    if (p.openingsKind != _in.kind || p.openings.empty()) {
        rebuildOpenings();
    }
    for (OpeningButton *button : p.openings) {
        button->setSelected(button->opening() == leaf->opening());
    }
    p.openingName->setText(s.openingName(leaf->opening()));
    p.fill->setValue(leaf->fill());
    p.panelModel->setVisible(leaf->fill() == Fill::panel);
    std::optional<QString> model;
    if (leaf->panelModel()) {
        model = panelQs(*leaf->panelModel());
    }
    p.panelModel->setModel(model);

    const auto parent = DesignOps::parentOf(d, leaf->id());
    // Points to the division that `parent` holds, and `parent` lives to the end of the method, so
    // the pointer stays valid throughout.
    const Division *division = parent ? parent->division.get() : nullptr;
    // A part counts as opening when it is a leaf with something other than a fixed opening; a
    // nested division does not count.
    const auto opens = [](const Part &part) {
        const Leaf *l = part.field->asLeaf();
        return l != nullptr && l->opening() != Opening::fixed;
    };
    // The adapter takes the place of the mullion between two sashes, so it needs a vertical
    // division into exactly two parts that both open. A fixed pane, a third part or a nested
    // division rules it out. The null test comes first and guards the later terms.
    const bool adapterOffered = division != nullptr && division->axis() == SplitAxis::vertical &&
                                division->parts().size() == 2 && opens(division->parts()[0]) &&
                                opens(division->parts()[1]);
    p.adapter->setVisible(adapterOffered);
    p.passiveLabel->setVisible(adapterOffered && division->adapter());
    p.passive->setVisible(adapterOffered && division->adapter());
    if (adapterOffered) {
        p.adapter->setValue(division->adapter());
        p.passive->setValue(division->passive());
    }
    p.partRow->setVisible(division != nullptr);
    if (division == nullptr) {
        return;
    }
    p.partLabel->setText(division->axis() == SplitAxis::vertical ? s.width() : s.height());
    // Size of the selected part along the axis of its division: a width for a vertical one, a
    // height otherwise.
    const double size = division->parts()[static_cast<std::size_t>(parent->index)].size;
    const std::string key = division->id() + "#" + std::to_string(parent->index);
    // The field writes to the division and index captured below, so another part needs another
    // field, and a value half typed for the first part is dropped with the old one. While the part
    // stays the same, only the shown size is updated.
    if (p.partSize == nullptr || p.partKey != key) {
        p.partKey = key;
        const std::string divisionId = division->id();
        const int index = parent->index;
        p.partSize = replaceField(p.partSize, p.partSlot, QStringLiteral("partSize"), size, DesignEdits::kMinPart, 6000,
                                  120, {}, [this, divisionId, index](double v) {
                                      design(DesignEdits::partSize(_in.design, divisionId, index, v));
                                  });
    } else {
        p.partSize->setValue(size);
    }
}

} // namespace tesmaro
