/*
 * Builds the card for one draft position and writes what the user changes in it back into the
 * shared draft. The constructor reads the draft once and makes the header, name field, drawing and
 * controls from it, so the draft has to be set by then. Apart from the name, changes to the draft
 * go through edit, which applies a function to it, drops the related doubt key and then calls
 * onChanged. Controls whose key is still uncertain are wrapped in a warning frame by marked. On
 * each resize placeDrawing decides whether the drawing stands beside the details or above them.
 */
#include "features/quotes/editor/draft_card.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/catalog/glass_look.h"
#include "engine/construction.h"
#include "features/catalog/catalog_chip.h"
#include "features/configurator/painting/window_painter.h"
#include "features/quotes/editor/item_menu.h"
#include "shared/mm_field.h"
#include "l10n/strings_scope.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_select.h"
#include "shared/v_text_input.h"
#include "shared/v_wrap_layout.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <memory>

namespace tesmaro {

namespace {

// A control the reading doubted: framed on the warning tint while its key is left.
class DraftDoubtFrame : public QWidget {
public:
    // Distance from the widget's edge to the painted box. The layout margins add another 3, so the
    // control sits 6 px inside the widget and 3 px inside the border.
    static constexpr int kInset = 3;
    static constexpr double kRadius = 9;

    // Adding the control to the layout makes this frame its parent, so the control is destroyed
    // with it. The control's size policy is read here once, which means it has to be final before
    // the frame is built; marked sees to that for MmField.
    DraftDoubtFrame(QWidget *control, QWidget *parent) : QWidget(parent) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kInset + 3, kInset + 3, kInset + 3, kInset + 3);
        layout->addWidget(control);
        // A single control keeps its size; a block of controls wraps with the card's width.
        const bool single = control->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        // Fixed in both directions stops a row from stretching the frame away from a single
        // control. A block gets Preferred, so it can take the width it is given.
        QSizePolicy policy(single ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                           single ? QSizePolicy::Fixed : QSizePolicy::Preferred);
        // Must be set before setSizePolicy, which takes a copy. A block that wraps gets taller as
        // it gets narrower, and without this flag the parent layout would not ask the frame for a
        // height that depends on its width.
        policy.setHeightForWidth(!single);
        setSizePolicy(policy);
    }

protected:
    // Colours are fetched at each paint rather than stored, so a repaint picks up the current
    // theme. The frame does not look at the draft again: once built, it keeps its warning look
    // until it is replaced.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset), kRadius, p.warningSoft,
                    p.warning, 1);
    }
};

// The draft's design laid out on the system and drawn as the configurator draws it.
class DraftDrawing : public QWidget {
public:
    // Holds a finished construction and its pane looks, not the draft. Later edits to the draft
    // therefore don't reach this widget; a new one has to be made by DraftCard::drawing to show
    // them.
    DraftDrawing(std::shared_ptr<const Construction> construction, PaneLooks looks, QWidget *parent)
        : QWidget(parent), _construction(std::move(construction)), _looks(std::move(looks)) {
        setFixedSize(DraftCard::kDrawing, DraftCard::kDrawing);
        setObjectName(QStringLiteral("draftDrawing"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter object is made anew for each paint with the current theme colours, while the
        // costlier construction is shared and stays unchanged.
        const WindowPainter wp(VThemeX::v(), _construction, WindowPainterOptions{.paneLooks = _looks});
        wp.paint(painter, QSizeF(size()));
    }

private:
    std::shared_ptr<const Construction> _construction;
    PaneLooks _looks;
};

// True for the two sliding directions only. A fixed pane in a sliding unit gives false, which is
// why applyKind has to treat fixed separately.
[[nodiscard]] bool draftSlides(Opening opening) {
    return opening == Opening::slideLeft || opening == Opening::slideRight;
}

[[nodiscard]] bool draftDoorOpening(Opening opening) { return opening.family() == "door"; }

// Null entries are skipped, which lets options pass controls that exist only in some states
// without building the list conditionally. The row is returned without a parent and belongs to the
// caller until it is put into a layout.
[[nodiscard]] QWidget *draftRow(std::initializer_list<QWidget *> widgets, int spacing = 8) {
    auto *row = new QWidget;
    auto *layout = new VWrapLayout(spacing, spacing, VWrapLayout::Alignment::start, row);
    for (QWidget *w : widgets) {
        if (w != nullptr) layout->addWidget(w);
    }
    return row;
}

// The chip gets its on state as a plain value at creation. The tap handlers in this card flip the
// value in the draft, not the chip's own state.
[[nodiscard]] CatalogChip *draftChip(const QString &name, const QString &label, bool on, std::function<void()> tap) {
    auto *chip = new CatalogChip(label, on, std::move(tap));
    chip->setObjectName(name);
    return chip;
}

} // namespace

// The draft must not be null here, because header, drawing and details dereference it. The null
// checks in the callbacks cover later use only. Without a parent there is no widget to take the
// language from, so the fallback strings are used.
DraftCard::DraftCard(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("draftCard"));
    const S s = parent != nullptr ? StringsX::s(parent) : S::fallback();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    column->addWidget(header(s));

    auto *name = new VTextInput({.text = _config.name,
                                 .label = s.t(QStringLiteral("Emri në ofertë"), QStringLiteral("Name on the quote"),
                                              QStringLiteral("Naziv u ponudi")),
                                 .onChanged = [this](const QString &text) {
                                     // Writes straight into the draft without edit, so typing a
                                     // name neither calls onChanged nor removes a doubt key.
                                     if (_config.draft != nullptr) _config.draft->name = text;
                                 }});
    name->setObjectName(QStringLiteral("draftName"));
    column->addWidget(name);

    // Starts stacked, with the drawing centred above the details. placeDrawing later flips the
    // direction of this same layout, so the two widgets are kept and not built again. Both
    // _drawing and _details have to be set before it runs.
    _body = new QBoxLayout(QBoxLayout::TopToBottom);
    _body->setSpacing(kGap);
    _drawing = drawing();
    _body->addWidget(_drawing, 0, Qt::AlignHCenter | Qt::AlignTop);
    _details = details(s);
    _body->addWidget(_details, 1);
    column->addLayout(_body);
}

// The index counts from 0 and is shown from 1. The label is added only when it says something new:
// index 0 with label "1" gives "Position 1", while label "W2" gives "Position 1  (W2)".
QString DraftCard::title(const S &s, int index, const QString &label) {
    const QString number = QString::number(index + 1);
    QString text = s.t(QStringLiteral("Pozicioni"), QStringLiteral("Position"), QStringLiteral("Pozicija")) +
                   QLatin1Char(' ') + number;
    if (!label.isEmpty() && label != number) text += QStringLiteral("  (") + label + QLatin1Char(')');
    return text;
}

// Lists the openings offered in a field's select, in display order. "window", "fixed" and any
// unknown kind share the last list. The order matters, because field shows the first entry when a
// column's opening is not in the list.
std::vector<Opening> DraftCard::openingsOf(const QString &kind) {
    if (kind == QLatin1String("sliding")) return {Opening::fixed, Opening::slideLeft, Opening::slideRight};
    if (kind == QLatin1String("door")) {
        return {Opening::doorInLeft, Opening::doorInRight, Opening::doorOutLeft, Opening::doorOutRight, Opening::fixed};
    }
    return {Opening::fixed, Opening::turnLeft, Opening::turnRight, Opening::tiltTurnLeft, Opening::tiltTurnRight,
            Opening::tilt};
}

// Sets the kind and converts openings that don't belong to it, leaving the ones that do. A sliding
// kind needs at least one column, since the first is accessed directly when none slides yet.
void DraftCard::applyKind(DraftPosition &draft, const QString &kind) {
    draft.kind = kind;
    const bool sliding = kind == QLatin1String("sliding");
    // Has to run before the loop, which turns whatever doesn't slide into fixed and would leave a
    // sliding unit with no moving sash. Tilt-turn plus fixed thus becomes slideRight plus fixed;
    // if some column already slides, the first is left to the loop.
    if (sliding && std::none_of(draft.columns.begin(), draft.columns.end(),
                                [](const DraftColumn &c) { return draftSlides(c.opening); })) {
        draft.columns.front().opening = Opening::slideRight;
    }
    for (DraftColumn &column : draft.columns) {
        if (kind == QLatin1String("fixed")) column.opening = Opening::fixed;
        // Becoming a door turns every column outside the door family into doorInLeft, including
        // fixed ones. Leaving the door kind turns door openings into tiltTurnLeft.
        if (kind == QLatin1String("door")) {
            if (!draftDoorOpening(column.opening)) column.opening = Opening::doorInLeft;
        } else if (draftDoorOpening(column.opening)) {
            column.opening = Opening::tiltTurnLeft;
        }
        // Runs after the door step and works on its result. Going from door to sliding, a second
        // column goes from doorInLeft to tiltTurnLeft above and then to fixed here. Going from
        // sliding to window, slideRight becomes tiltTurnLeft and a fixed column stays fixed.
        if (sliding) {
            if (!draftSlides(column.opening)) column.opening = Opening::fixed;
        } else if (draftSlides(column.opening)) {
            column.opening = Opening::tiltTurnLeft;
        }
    }
}

// Sets one field's width and then restores the sum to the position's width. An index outside the
// columns changes nothing.
void DraftCard::setFieldWidth(DraftPosition &draft, int index, double width) {
    if (index < 0 || index >= static_cast<int>(draft.columns.size())) return;
    draft.columns[index].width = width;
    // The last field takes what the others leave, so the typed number gives way to the remainder.
    // With a total of 1800 and the others at 600 and 700, the last becomes 500 whatever was
    // entered. For an earlier field the adjustment is left to fitColumns.
    if (index + 1 == static_cast<int>(draft.columns.size())) {
        double others = 0;
        for (int i = 0; i < index; ++i) others += draft.columns[i].width;
        draft.columns.back().width = draft.width - others;
    } else {
        draft.fitColumns();
    }
}

// The new field comes last and opens tilt-turn right. All widths are reset to 0 before fitColumns,
// so widths entered earlier for the existing fields are given up and not kept beside the new one.
void DraftCard::addField(DraftPosition &draft) {
    draft.columns.push_back(DraftColumn{.width = 0, .opening = Opening::tiltTurnRight});
    for (DraftColumn &column : draft.columns) column.width = 0;
    draft.fitColumns();
}

// The common path for changes made through the controls. The change is applied first, then the
// doubt is dropped, as the user has now settled that value; an empty key leaves the doubts alone.
// onChanged comes last so that the listener sees the finished draft. This method repaints the card
// but doesn't rebuild its controls.
void DraftCard::edit(const QString &doubtKey, const std::function<void(DraftPosition &)> &change) {
    if (_config.draft == nullptr) return;
    change(*_config.draft);
    if (!doubtKey.isEmpty()) _config.draft->uncertain.removeAll(doubtKey);
    update();
    if (_config.onChanged) _config.onChanged();
}

// Returns the control itself or a frame around it, so callers must place the returned widget and
// not the one they passed in. The frame's object name is built from the key, for example
// "doubt-width".
QWidget *DraftCard::marked(QWidget *control, const QString &doubtKey) {
    // Must come before the frame is built: DraftDoubtFrame tells a single control from a block by
    // the Fixed horizontal policy.
    if (qobject_cast<MmField *>(control) != nullptr) control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!_config.draft->isUncertain(doubtKey)) return control;
    auto *frame = new DraftDoubtFrame(control, nullptr);
    frame->setObjectName(QStringLiteral("doubt-") + doubtKey);
    return frame;
}

QWidget *DraftCard::header(const S &s) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *titleLabel = new VLabel(title(s, _config.index, _config.draft->label), VText::headingS, &VColors::text);
    titleLabel->setObjectName(QStringLiteral("draftTitle"));
    titleLabel->setMaxLines(1);
    layout->addWidget(titleLabel, 1);
    auto *price = new VLabel(euro(_config.price), VText::num, &VColors::text);
    price->setObjectName(QStringLiteral("draftPrice"));
    layout->addWidget(price);
    // Splitting needs a boundary between two fields, so the button is left out for a single field.
    const int fieldCount = static_cast<int>(_config.draft->columns.size());
    if (fieldCount >= 2) {
        QPointer<DraftCard> self(this);
        auto *split = new VIconButton(
            VIcon(QStringLiteral(R"(<path d="M12 3v18"/><path d="M7 8l-4 4 4 4"/><path d="M17 8l4 4-4 4"/>)")), {},
            s.t(QStringLiteral("Ndaje në dy pozicione"), QStringLiteral("Split into two positions"),
                QStringLiteral("Podeli na dve pozicije")));
        split->setObjectName(QStringLiteral("draftSplit"));
        std::vector<ItemMenuEntry> entries;
        // One entry for each boundary between fields. Three fields give the entries 1 and 2, and
        // the entry's id is the number of fields before the cut.
        for (int i = 1; i < fieldCount; ++i) {
            entries.push_back({QString::number(i),
                               s.t(QStringLiteral("Ndaje pas fushës "), QStringLiteral("Split after field "),
                                   QStringLiteral("Podeli posle polja ")) +
                                   QString::number(i)});
        }
        QPointer<VIconButton> anchor(split);
        // The click handler keeps its own list and copies it for each call, so the menu can be
        // opened again. The anchor is checked because the button may be gone by then.
        split->setOnClick([self, anchor, entries]() -> void {
            if (!anchor) return;
            // The coroutine lambda captures nothing and takes its data as parameters by value.
            // Parameters are kept in the coroutine's frame, whereas captures would live in the
            // temporary lambda, which is gone once the coroutine suspends.
            [](QPointer<DraftCard> card, QPointer<VIconButton> at, std::vector<ItemMenuEntry> list) -> QCoro::Task<> {
                const std::optional<QString> chosen = co_await showItemMenu(at, std::move(list));
                // The menu may stay open for a while, so the card can have been destroyed in the
                // meantime; the QPointer is null then. An empty result means nothing was chosen.
                if (!card || !chosen.has_value() || card->_config.draft == nullptr) co_return;
                if (card->_config.onSplit) card->_config.onSplit(chosen->toInt());
            }(self, anchor, entries);
        });
        layout->addWidget(split);
    }
    auto *remove = new VIconButton(VIcons::trash(),
                                   [this] {
                                       if (_config.draft != nullptr && _config.onRemove) _config.onRemove();
                                   },
                                   s.t(QStringLiteral("Hiqe pozicionin"), QStringLiteral("Remove position"),
                                       QStringLiteral("Ukloni poziciju")));
    remove->setObjectName(QStringLiteral("draftRemove"));
    layout->addWidget(remove);
    return row;
}

// Computes the construction from the draft as it is now and gives each column its glass look. The
// result is a snapshot for the drawing widget.
QWidget *DraftCard::drawing() {
    const DraftPosition &draft = *_config.draft;
    auto construction = std::make_shared<const Construction>(Construction::of(draft.design(), _config.geometry));
    PaneLooks looks;
    const std::optional<std::uint32_t> frosted = glassLook(std::string_view("matt"));
    for (std::size_t i = 0; i < draft.columns.size(); ++i) {
        // Pane ids count from 1, so the first column is "A1" and the second "A2". The looks are
        // keyed by these ids and must match the ids in the construction.
        const std::string id = "A" + std::to_string(i + 1);
        const DraftColumn &column = draft.columns[i];
        // Frosted glass takes precedence over the card's general pane look. If no frosted look is
        // found, the column falls through to the general one. A panel that isn't frosted gets no
        // entry, since it has no glass to colour.
        if (column.frosted && frosted.has_value()) {
            looks.insert_or_assign(id, *frosted);
        } else if (_config.paneLook.has_value() && !column.panel) {
            looks.insert_or_assign(id, *_config.paneLook);
        }
    }
    return new DraftDrawing(std::move(construction), std::move(looks), nullptr);
}

QWidget *DraftCard::details(const S &s) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sizes(s));
    column->addWidget(kinds(s));
    column->addWidget(fields(s));
    column->addWidget(options(s));
    // A note made only of spaces counts as empty and takes no space in the card.
    if (!_config.draft->note.trimmed().isEmpty()) {
        auto *note = new VLabel(_config.draft->note, VText::bodyS, &VColors::textMuted);
        note->setObjectName(QStringLiteral("draftNote"));
        column->addWidget(note);
    }
    // Takes up spare height so that the controls stay together at the top when the box is taller
    // than they need.
    column->addStretch(1);
    return box;
}

QWidget *DraftCard::sizes(const S &s) {
    const DraftPosition &draft = *_config.draft;
    auto *width = new MmField({.value = draft.width,
                               .onChanged = [this](double v) {
                                   // The new total is stored before fitColumns runs, so the fields
                                   // are fitted to the new width and not the old one.
                                   edit(QStringLiteral("width"), [v](DraftPosition &d) {
                                       d.width = v;
                                       d.fitColumns();
                                   });
                               },
                               .label = s.t(QStringLiteral("Gjerësia"), QStringLiteral("Width"), QStringLiteral("Širina")),
                               .min = 200,
                               .max = 6000,
                               .suffix = QStringLiteral("mm"),
                               .width = 120});
    width->setObjectName(QStringLiteral("draftWidth"));
    auto *height = new MmField(
        {.value = draft.height,
         .onChanged = [this](double v) { edit(QStringLiteral("height"), [v](DraftPosition &d) { d.height = v; }); },
         .label = s.t(QStringLiteral("Lartësia"), QStringLiteral("Height"), QStringLiteral("Visina")),
         .min = 200,
         .max = 6000,
         .suffix = QStringLiteral("mm"),
         .width = 120});
    height->setObjectName(QStringLiteral("draftHeight"));
    auto *qty = new MmField({.value = static_cast<double>(draft.qty),
                             .onChanged = [this](double v) {
                                 edit(QStringLiteral("qty"),
                                      [v](DraftPosition &d) { d.qty = static_cast<int>(std::lround(v)); });
                             },
                             .label = s.t(QStringLiteral("Sasia"), QStringLiteral("Qty"), QStringLiteral("Količina")),
                             .min = 1,
                             .max = 99,
                             .suffix = QStringLiteral("copë"),
                             .width = 100});
    qty->setObjectName(QStringLiteral("draftQty"));
    return draftRow({marked(width, QStringLiteral("width")), marked(height, QStringLiteral("height")),
                     marked(qty, QStringLiteral("qty"))});
}

QWidget *DraftCard::kinds(const S &s) {
    const std::pair<QString, QString> kinds[] = {{QStringLiteral("window"), s.window()},
                                                 {QStringLiteral("sliding"), s.sliding()},
                                                 {QStringLiteral("door"), s.door()},
                                                 {QStringLiteral("fixed"), s.fixedWindow()}};
    auto *row = new QWidget;
    auto *layout = new VWrapLayout(6, 6, VWrapLayout::Alignment::start, row);
    for (const auto &entry : kinds) {
        const QString kind = entry.first;
        // The handler keeps its own copy of the kind, because the array it comes from ends with
        // this method.
        layout->addWidget(draftChip(QStringLiteral("kind-") + kind, entry.second, _config.draft->kind == kind, [this, kind] {
            edit(QStringLiteral("kind"), [kind](DraftPosition &d) { applyKind(d, kind); });
        }));
    }
    // The four chips answer one question, so they share a single frame around the row instead of
    // one each.
    return marked(row, QStringLiteral("kind"));
}

QWidget *DraftCard::fields(const S &s) {
    const DraftPosition &draft = *_config.draft;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // One row per column, in draft order; the position in this loop is the index each row's
    // handlers use.
    for (int i = 0; i < static_cast<int>(draft.columns.size()); ++i) column->addWidget(field(s, i));
    if (draft.canAdapter()) {
        column->addWidget(draftChip(QStringLiteral("draftAdapter"),
                                    s.t(QStringLiteral("Adapter (pa shtyllë, krahu me adapter pa dorezë)"),
                                        QStringLiteral("Adapter (no mullion, the adapter sash has no handle)"),
                                        QStringLiteral("Adapter (bez prečke, krilo sa adapterom bez ručke)")),
                                    draft.adapter, [this] {
                                        // Counts as an edit to the openings, so it settles that
                                        // doubt and not the one about the columns.
                                        edit(QStringLiteral("openings"), [](DraftPosition &d) { d.adapter = !d.adapter; });
                                    }),
                          0, Qt::AlignLeft);
    }
    auto *add = new VButton({.label = s.t(QStringLiteral("Shto fushë"), QStringLiteral("Add field"),
                                          QStringLiteral("Dodaj polje")),
                             .onPressed = [this] { edit(QStringLiteral("columns"), addField); },
                             .kind = VButtonKind::secondary,
                             .icon = VIcons::plus(),
                             .height = 32});
    add->setObjectName(QStringLiteral("draftAddField"));
    column->addWidget(add, 0, Qt::AlignLeft);
    // The block can carry one frame, though two keys concern it. "columns" wins when both are
    // doubted. Changing widths or adding and removing fields clears "columns"; choosing an
    // opening, panel, frosted glass or the adapter clears "openings".
    return marked(box, draft.isUncertain(QStringLiteral("columns")) ? QStringLiteral("columns") : QStringLiteral("openings"));
}

// Builds the controls of one column. The handlers keep the index and not a reference, since the
// columns' storage can move when fields are added or removed. The index holds only while the
// columns keep their number and order, so the rows must be rebuilt after such a change.
QWidget *DraftCard::field(const S &s, int index) {
    const DraftPosition &draft = *_config.draft;
    const DraftColumn &col = draft.columns[index];
    const bool several = draft.columns.size() >= 2;
    const QString n = QString::number(index + 1);
    // Two fixed lines rather than a wrapping row: inside a doubt frame a wrapping row would
    // be laid out one line high.
    auto *row = new QWidget;
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    auto *layout = new QHBoxLayout;
    layout->setSpacing(8);
    lines->addLayout(layout);
    auto *label = new VLabel(s.t(QStringLiteral("Fusha"), QStringLiteral("Field"), QStringLiteral("Polje")) +
                                 QLatin1Char(' ') + n,
                             VText::label, &VColors::textSecondary);
    label->setFixedWidth(52);
    auto *labelBox = new QWidget;
    labelBox->setFixedSize(52, MmField::kBoxHeight);
    auto *labelColumn = new QVBoxLayout(labelBox);
    labelColumn->setContentsMargins(0, 0, 0, 0);
    labelColumn->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(labelBox);
    // A lone field is as wide as the whole position, so a width of its own and a remove button
    // make sense only from two fields on.
    if (several) {
        auto *width = new MmField({.value = col.width,
                                   .onChanged = [this, index](double v) {
                                       edit(QStringLiteral("columns"),
                                            [index, v](DraftPosition &d) { setFieldWidth(d, index, v); });
                                   },
                                   .min = 150,
                                   .max = std::max(150.0, draft.width),
                                   .suffix = QStringLiteral("mm"),
                                   .width = 100});
        width->setObjectName(QStringLiteral("fieldWidth-") + n);
        layout->addWidget(width);
    }
    const std::vector<Opening> offered = openingsOf(draft.kind);
    std::vector<VSelect::Option> options;
    // Stays at the first entry when the column's opening isn't offered for this kind. The draft is
    // not changed by that; it keeps its own value until the user picks one.
    int selected = 0;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        options.emplace_back(QString::number(offered[i].index()), s.openingName(offered[i]));
        if (offered[i] == col.opening) selected = static_cast<int>(i);
    }
    auto *opening = new VSelect({.options = std::move(options),
                                 .selected = selected,
                                 .onPicked = [this, index, offered](int picked) {
                                     if (picked < 0 || picked >= static_cast<int>(offered.size())) return;
                                     const Opening chosen = offered[picked];
                                     edit(QStringLiteral("openings"),
                                          [index, chosen](DraftPosition &d) { d.columns[index].opening = chosen; });
                                 }});
    opening->setObjectName(QStringLiteral("fieldOpening-") + n);
    // Narrows with the card so that the field's line never overflows beside the drawing.
    opening->setMinimumWidth(110);
    opening->setMaximumWidth(170);
    layout->addWidget(opening, 1);
    layout->addStretch(1);
    auto *tools = new QWidget;
    auto *toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(8);
    auto *second = new QHBoxLayout;
    // The left margin of 60 is the label's width of 52 plus the spacing of 8, so the second line
    // starts exactly under the first control above it.
    second->setContentsMargins(60, 0, 0, 0);
    second->addWidget(tools);
    second->addStretch(1);
    lines->addLayout(second);
    toolRow->addWidget(draftChip(QStringLiteral("fieldPanel-") + n,
                                s.t(QStringLiteral("Panel"), QStringLiteral("Panel"), QStringLiteral("Panel")),
                                col.panel, [this, index] {
                                    edit(QStringLiteral("openings"), [index](DraftPosition &d) {
                                        DraftColumn &c = d.columns[index];
                                        c.panel = !c.panel;
                                        // A column is either a panel or frosted glass. Turning one
                                        // on turns the other off, while turning one off doesn't
                                        // bring the other back. The frosted chip below keeps the
                                        // same rule from its side.
                                        if (c.panel) c.frosted = false;
                                    });
                                }));
    toolRow->addWidget(draftChip(QStringLiteral("fieldFrosted-") + n,
                                s.t(QStringLiteral("Xham mat"), QStringLiteral("Frosted"), QStringLiteral("Mat staklo")),
                                col.frosted, [this, index] {
                                    edit(QStringLiteral("openings"), [index](DraftPosition &d) {
                                        DraftColumn &c = d.columns[index];
                                        c.frosted = !c.frosted;
                                        if (c.frosted) c.panel = false;
                                    });
                                }));
    if (several) {
        auto *remove = new VIconButton(VIcons::close(),
                                       [this, index] {
                                           edit(QStringLiteral("columns"), [index](DraftPosition &d) {
                                               // Checked against the draft at the moment of the
                                               // click, so that a position never loses its last
                                               // column through this button. The remaining columns
                                               // are then fitted to the full width again.
                                               if (d.columns.size() < 2) return;
                                               d.columns.erase(d.columns.begin() + index);
                                               d.fitColumns();
                                           });
                                       },
                                       s.t(QStringLiteral("Hiqe fushën"), QStringLiteral("Remove field"),
                                           QStringLiteral("Ukloni polje")));
        remove->setObjectName(QStringLiteral("fieldRemove-") + n);
        toolRow->addWidget(remove);
    }
    return row;
}

// Builds the row of extras. Related controls share a key, so settling one settles the group:
// changing the insect screen also clears the doubt on the sill.
QWidget *DraftCard::options(const S &s) {
    const DraftPosition &draft = *_config.draft;
    const QString shutterKey = QStringLiteral("shutter");
    auto *shutter = draftChip(QStringLiteral("draftShutter"),
                              s.t(QStringLiteral("Roletë"), QStringLiteral("Shutter"), QStringLiteral("Roletna")),
                              draft.shutter, [this, shutterKey] {
                                  edit(shutterKey, [](DraftPosition &d) { d.shutter = !d.shutter; });
                              });
    // These stay null while there is no shutter, and draftRow then skips them. Switching the
    // shutter off changes only its flag, so the box height, raff and drive in the draft are still
    // there when it is switched on again.
    QWidget *box = nullptr;
    QWidget *raff = nullptr;
    QWidget *drive = nullptr;
    if (draft.shutter) {
        auto *boxField = new MmField(
            {.value = draft.box > 0 ? draft.box : 220,
             .onChanged = [this, shutterKey](double v) { edit(shutterKey, [v](DraftPosition &d) { d.box = v; }); },
             .label = s.t(QStringLiteral("Kutia"), QStringLiteral("Box"), QStringLiteral("Kutija")),
             .min = 100,
             .max = 400,
             .suffix = QStringLiteral("mm"),
             .width = 100});
        boxField->setObjectName(QStringLiteral("draftBox"));
        box = marked(boxField, shutterKey);
        raff = draftChip(QStringLiteral("draftRaff"), QStringLiteral("Raff store"), draft.raff, [this, shutterKey] {
            edit(shutterKey, [](DraftPosition &d) { d.raff = !d.raff; });
        });
        const std::vector<VSelect::Option> drives{
            {QStringLiteral("none"), s.t(QStringLiteral("Me rrip"), QStringLiteral("Strap"), QStringLiteral("Kaiš"))},
            {QStringLiteral("left"),
             s.t(QStringLiteral("Motor majtas"), QStringLiteral("Motor left"), QStringLiteral("Motor levo"))},
            {QStringLiteral("right"),
             s.t(QStringLiteral("Motor djathtas"), QStringLiteral("Motor right"), QStringLiteral("Motor desno"))}};
        // With -1 no drive is shown as selected when the draft's side matches none of the three.
        // Unlike in field, an unknown value is not presented as the first choice.
        int selected = -1;
        for (std::size_t i = 0; i < drives.size(); ++i) {
            if (drives[i].first == draft.motorSide) selected = static_cast<int>(i);
        }
        auto *select = new VSelect({.options = drives,
                                    .selected = selected,
                                    .onPicked = [this, shutterKey, drives](int picked) {
                                        if (picked < 0 || picked >= static_cast<int>(drives.size())) return;
                                        const QString side = drives[picked].first;
                                        edit(shutterKey, [side](DraftPosition &d) { d.motorSide = side; });
                                    }});
        select->setObjectName(QStringLiteral("draftDrive"));
        select->setFixedWidth(170);
        drive = marked(select, shutterKey);
    }
    const QString extKey = QStringLiteral("extension");
    auto *extension = draftChip(QStringLiteral("draftExtension"),
                                s.t(QStringLiteral("Shtesë poshtë"), QStringLiteral("Extension below"),
                                    QStringLiteral("Proširenje dole")),
                                draft.extBottom > 0, [this, extKey] {
                                    // There is no separate flag: a height above 0 means the
                                    // extension is on. The chip switches between 0 and a starting
                                    // height of 30 mm, so a height entered earlier is lost when it
                                    // is switched off.
                                    edit(extKey, [](DraftPosition &d) { d.extBottom = d.extBottom > 0 ? 0 : 30; });
                                });
    QWidget *extensionMm = nullptr;
    if (draft.extBottom > 0) {
        auto *field = new MmField(
            {.value = draft.extBottom,
             .onChanged = [this, extKey](double v) { edit(extKey, [v](DraftPosition &d) { d.extBottom = v; }); },
             .min = 10,
             .max = 150,
             .suffix = QStringLiteral("mm"),
             .width = 90});
        field->setObjectName(QStringLiteral("draftExtensionMm"));
        extensionMm = marked(field, extKey);
    }
    const QString extrasKey = QStringLiteral("extras");
    auto *insect = draftChip(QStringLiteral("draftInsect"),
                             s.t(QStringLiteral("Mizore"), QStringLiteral("Insect screen"), QStringLiteral("Komarnik")),
                             draft.insectNet, [this, extrasKey] {
                                 edit(extrasKey, [](DraftPosition &d) { d.insectNet = !d.insectNet; });
                             });
    auto *sill = draftChip(QStringLiteral("draftSill"),
                           s.t(QStringLiteral("Prag alumini"), QStringLiteral("Aluminium sill"),
                               QStringLiteral("Alu okapnica")),
                           draft.outerSill, [this, extrasKey] {
                               edit(extrasKey, [](DraftPosition &d) { d.outerSill = !d.outerSill; });
                           });
    return draftRow({marked(shutter, shutterKey), box, raff, drive, marked(extension, extKey), extensionMm,
                     marked(insect, extrasKey), marked(sill, extrasKey)});
}

void DraftCard::placeDrawing() {
    // Beside the drawing only when the details also fit there (a long chip may not).
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const bool wide =
        width() >= kWide && width() - margins - kDrawing - kGap >= _details->minimumSizeHint().width();
    // Nothing to do when both the remembered state and the actual direction already fit. Comparing
    // both also covers the first call, whatever _wide holds by then. Without this return, each
    // resize would invalidate the layout again.
    if (wide == _wide && _body->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) return;
    _wide = wide;
    _body->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The alignment has to follow the direction: centred over the details when stacked, at the
    // left edge when beside them.
    _body->setAlignment(_drawing, wide ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignHCenter | Qt::AlignTop));
}

// The card's width is known only now, so the arrangement is chosen here and not in the
// constructor.
void DraftCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeDrawing();
}

void DraftCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    // doubtful() is asked at each paint, so the update() in edit is enough to bring the border in
    // line with the doubts that are left.
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, doubtful() ? p.warning : p.line, 1);
}

} // namespace tesmaro
