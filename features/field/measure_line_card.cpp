/*
 * Builds and runs the card on which one measured opening is edited. The card holds the current
 * line in its config, and the inputs report to change(), which replaces the line by a changed
 * copy, calls refresh() to bring the dependent widgets in step, and then tells the owner through
 * onChanged. refresh() does not write to the text fields, so typing is not disturbed. The
 * constructor creates the widgets once; a change of language goes through retext(), which swaps
 * texts in place and leaves the line alone. In read-only mode the inputs are disabled and change()
 * does nothing, but the preview still opens.
 */
#include "features/field/measure_line_card.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/field/measure_kind_icon.h"
#include "features/field/measure_preview.h"
#include "features/field/measure_stepper.h"
#include "features/field/measure_thumb.h"
#include "l10n/s.h"
#include "shared/strings_of.h"
#include "shared/v_abstract_button.h"
#include "shared/v_chip.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_input.h"
#include "shared/v_toggle_switch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

VIcon cardCopyIcon() {
    return VIcon(QStringLiteral(R"(<rect x="9" y="9" width="11" height="11" rx="2"/><path d="M5 15V5a2 2 0 0 1 2-2h10"/>)"));
}

VIcon cardNoteIcon() {
    return VIcon(QStringLiteral(R"(<path d="M5 3.5h10l4 4v13H5z"/><path d="M15 3.5v4h4"/><path d="M8.5 12h7M8.5 16h5"/>)"));
}

// Every text of a line card, in one language: made with the card and again when the language
// changes while the editor is open.
struct CardTexts {
    QString room;
    QString copy;
    QString remove;
    QString width;
    QString height;
    QString pieces;
    QString view;
    QString enterSizes;
    QString shutter;
    QString note;

    // The initialisers must follow the order of the fields above, as C++ demands for named
    // members. The sign before "View" is put in front of the translated word, so it is the same in
    // each language.
    static CardTexts of(const S &s) {
        return {.room = s.t(QStringLiteral("Vendi (p.sh. Kuzhina)"), QStringLiteral("Room (e.g. Kitchen)"), QStringLiteral("Prostorija")),
                .copy = s.t(QStringLiteral("Kopjo"), QStringLiteral("Copy"), QStringLiteral("Kopiraj")),
                .remove = s.t(QStringLiteral("Fshi"), QStringLiteral("Delete"), QStringLiteral("Obriši")),
                .width = s.t(QStringLiteral("Gjerësia"), QStringLiteral("Width"), QStringLiteral("Širina")),
                .height = s.t(QStringLiteral("Lartësia"), QStringLiteral("Height"), QStringLiteral("Visina")),
                .pieces = s.t(QStringLiteral("Copë"), QStringLiteral("Pieces"), QStringLiteral("Komada")),
                .view = QStringLiteral("⌕ ") + s.t(QStringLiteral("Shiko"), QStringLiteral("View"), QStringLiteral("Prikaži")),
                .enterSizes = s.t(QStringLiteral("Shkruani masat"), QStringLiteral("Enter sizes"), QStringLiteral("Unesite mere")),
                .shutter = s.t(QStringLiteral("Me roletë"), QStringLiteral("With shutter"), QStringLiteral("Sa roletnom")),
                .note = s.t(QStringLiteral("Shënim (hapja, shtesa poshtë, ngjyra…)"),
                            QStringLiteral("Note (opening, extension below, colour…)"),
                            QStringLiteral("Napomena (otvaranje, proširenje, boja…)"))};
    }
};

// One kind of the strip: its picture over its short label; the chosen one filled.
class KindTile final : public VAbstractButton {
public:
    // The object name carries the kind, for example "kind-window1", so that a single tile can be
    // found by name.
    KindTile(QString kind, QString label, QWidget *parent) : VAbstractButton(parent), _kind(std::move(kind)), _label(std::move(label)) {
        setFixedSize(MeasureLineCard::kTileWidth, 64);
        setObjectName(QStringLiteral("kind-") + _kind);
    }

    [[nodiscard]] const QString &label() const { return _label; }
    // The label is painted by the tile itself and not by a child widget, so a new text shows only
    // after a repaint.
    void setLabel(const QString &label) {
        _label = label;
        update();
    }

protected:
    // Within the height of 64 the picture takes 8 to 36 and the label 40 to 58. The picture's box
    // is as wide as the tile, and the icon centres itself in it.
    void paintEvent(QPaintEvent *) override {
        const VColors v = VThemeX::v();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = state().checked;
        painter.setPen(QPen(chosen ? v.primary : v.line, 1));
        painter.setBrush(chosen ? v.primary : (state().hovered ? v.sunken : v.surface));
        // Moved in by half a pixel, so that the border of width 1 falls on whole pixels and is not
        // cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor ink = chosen ? v.onPrimary : v.textSecondary;
        MeasureKindIcon::paint(painter, QRectF(0, 8, width(), 28), _kind, ink);
        painter.setPen(ink);
        painter.setFont(VText::label.font());
        painter.drawText(QRectF(2, 40, width() - 4, 18), Qt::AlignCenter, _label);
    }

private:
    QString _kind;
    QString _label;
};

// The preview tile: the drawing with "View", or "Enter sizes" while the line is not usable.
class PreviewTile final : public VAbstractButton {
public:
    using VAbstractButton::VAbstractButton;

protected:
    // Paints only the frame and its hover shade. The drawing and the two labels are child widgets
    // laid over it.
    void paintEvent(QPaintEvent *) override {
        const VColors v = VThemeX::v();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(v.line, 1));
        painter.setBrush(state().hovered && state().enabled ? v.sunken : v.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// An unset size shows as an empty field, not as "0", which matches the input side, where an empty
// field is read as 0. Other sizes are rounded for display only: 1234.6 shows "1235" and the line
// keeps its value.
QString cardDigitsText(double mm) {
    return mm == 0 ? QString() : QString::number(std::llround(mm));
}

} // namespace

// The config is moved into the member first, so everything below must read _config and not the
// emptied parameter.
MeasureLineCard::MeasureLineCard(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    const S s = stringsOf(parent);
    const CardTexts texts = CardTexts::of(s);
    const bool editable = !_config.readOnly;
    setObjectName(QStringLiteral("measureLineCard%1").arg(_config.index));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);

    // Header: place, room, Copy and Delete.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // The index counts from 0 and the place shown from 1, so index 0 is "P1".
    header->addWidget(new VChip(QStringLiteral("P%1").arg(_config.index + 1), &VColors::accentInk, &VColors::accentSoft));
    // The room is typed in place, like a title: no box, and a sentence starts with a capital.
    _room = new VTextInput({.text = _config.line.room(),
                            .hint = texts.room,
                            .onChanged = [this](const QString &text) { change({.room = text}); },
                            .borderless = true,
                            .capitalizeSentences = true});
    _room->setObjectName(QStringLiteral("measureRoom"));
    _room->setEnabled(editable);
    header->addWidget(_room, 1);
    if (editable) {
        auto *copy = new VIconButton(cardCopyIcon(), [this] { if (_config.onCopy) _config.onCopy(); }, texts.copy);
        copy->setObjectName(QStringLiteral("measureCopy"));
        header->addWidget(copy);
        _copy = copy;
        // Whether Delete exists is settled here: without onRemove there is no button and _remove
        // stays null. That is why its press handler calls the function unchecked, while Copy is
        // there on each editable card and checks at the press.
        if (_config.onRemove) {
            auto *remove = new VIconButton(VIcons::trash(), [this] { _config.onRemove(); }, texts.remove);
            remove->setObjectName(QStringLiteral("measureDelete"));
            header->addWidget(remove);
            _remove = remove;
        }
    }
    // The header's widgets were made without a parent. Joining the header to the card's own layout
    // makes them children of the card, which then deletes them.
    column->addLayout(header);

    // The kind strip.
    auto *strip = new QWidget;
    auto *tiles = new QHBoxLayout(strip);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(6);
    for (const QString &kind : MeasureLine::pickerKinds()) {
        auto *tile = new KindTile(kind, MeasureLine::kindShort(s, kind), strip);
        // The kind is captured by value, so each tile reports its own. A stored "balcony" gets no
        // tile, since the picker does not offer it, and the strip then shows none as chosen.
        if (editable) tile->setOnClick([this, kind] { change({.kind = kind}); });
        else tile->setClickable(false);
        tiles->addWidget(tile);
        _tiles.emplace_back(kind, tile);
    }
    tiles->addStretch(1);
    auto *stripScroll = new VScrollArea;
    stripScroll->setContent(strip);
    // The tiles are 64 high and fit into 68, so the strip needs to scroll only sideways and the
    // vertical bar is turned off.
    stripScroll->setFixedHeight(68);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(stripScroll);

    // Sizes and pieces beside the preview tile.
    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(8);
    auto *sizes = new QHBoxLayout;
    sizes->setSpacing(8);
    // Makes either size field; the flag decides which side of the line a typed figure changes. The
    // outer lambda may capture by reference because it runs only inside the constructor, but
    // onChanged runs later and so holds copies of this and the flag.
    const auto sizeInput = [&](double value, const QString &label, bool isWidth) {
        auto *input = new VTextInput({.text = cardDigitsText(value),
                                      .label = label,
                                      .suffix = QStringLiteral("mm"),
                                      .style = VText::numM,
                                      .accepts = [](QChar c) { return c.isDigit(); },
                                      .maxLength = kSizeDigits,
                                      .inputHints = Qt::ImhDigitsOnly,
                                      .onChanged = [this, isWidth](const QString &text) {
                                          // A cleared field sets the size to 0, which makes the
                                          // line unusable, so the tile asks for sizes again.
                                          const double mm = text.isEmpty() ? 0 : text.toDouble();
                                          if (isWidth) change({.width = mm});
                                          else change({.height = mm});
                                      }});
        input->setEnabled(editable);
        return input;
    };
    _width = sizeInput(_config.line.width(), texts.width, true);
    _width->setObjectName(QStringLiteral("measureWidth"));
    _height = sizeInput(_config.line.height(), texts.height, false);
    _height->setObjectName(QStringLiteral("measureHeight"));
    sizes->addWidget(_width, 1);
    sizes->addWidget(new VLabel(QStringLiteral("×"), VText::numM, &VColors::textMuted), 0, Qt::AlignVCenter);
    sizes->addWidget(_height, 1);
    fields->addLayout(sizes);
    auto *pieces = new QHBoxLayout;
    _piecesLabel = new VLabel(texts.pieces, VText::body, &VColors::textSecondary);
    pieces->addWidget(_piecesLabel, 0, Qt::AlignVCenter);
    pieces->addStretch(1);
    _stepper = new MeasureStepper(_config.line.qty(), editable, [this](int qty) { change({.qty = qty}); });
    pieces->addWidget(_stepper);
    fields->addLayout(pieces);
    body->addLayout(fields, 1);

    _preview = new PreviewTile(this);
    _preview->setObjectName(QStringLiteral("measurePreviewTile"));
    _preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    auto *tile = new QVBoxLayout(_preview);
    tile->setContentsMargins(6, 6, 6, 6);
    tile->setSpacing(2);
    _thumb = new MeasureThumb(_config.line, kThumb, _preview);
    // The drawing covers much of the tile. Letting the mouse through makes a press on it count as
    // a press on the tile below; both labels do the same.
    _thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->addWidget(_thumb, 0, Qt::AlignHCenter);
    _viewRow = new VLabel(texts.view, VText::label, &VColors::accentInk, _preview);
    _viewRow->setAlignment(Qt::AlignCenter);
    _viewRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->addWidget(_viewRow);
    _enterSizes = new VLabel(texts.enterSizes, VText::label, &VColors::textMuted, _preview);
    _enterSizes->setAlignment(Qt::AlignCenter);
    _enterSizes->setObjectName(QStringLiteral("measureEnterSizes"));
    _enterSizes->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->addWidget(_enterSizes, 1);
    QPointer<MeasureLineCard> self(this);
    _preview->setOnClick([self] {
        // The line is read at the time of the press, so the preview shows the latest sizes and not
        // those the card was built with. The guarded pointer covers a card that is already gone.
        if (!self || !self->_config.line.usable()) return;
        (void)MeasurePreview::show(self, self->_config.index, self->_config.line);
    });
    body->addWidget(_preview, 0, Qt::AlignTop);
    column->addLayout(body);

    // The shutter wish.
    _shutterRow = new QWidget;
    auto *shutterLine = new QHBoxLayout(_shutterRow);
    shutterLine->setContentsMargins(0, 0, 0, 0);
    _shutterLabel = new VLabel(texts.shutter, VText::body, &VColors::text);
    shutterLine->addWidget(_shutterLabel, 0, Qt::AlignVCenter);
    shutterLine->addStretch(1);
    _shutter = new VToggleSwitch(_config.line.shutter(), [this](bool on) { change({.shutter = on}); });
    _shutter->setObjectName(QStringLiteral("measureShutter"));
    // The switch is only made unclickable in read-only mode, so it still shows the stored wish.
    _shutter->setClickable(editable);
    shutterLine->addWidget(_shutter);
    column->addWidget(_shutterRow);

    _notes = new VTextInput({.text = _config.line.notes(),
                             .hint = texts.note,
                             .onChanged = [this](const QString &text) { change({.notes = text}); },
                             .icon = cardNoteIcon()});
    _notes->setObjectName(QStringLiteral("measureNote"));
    _notes->setEnabled(editable);
    column->addWidget(_notes);
    // This must stay last, because refresh() uses the tiles, stepper, thumbnail, labels and
    // shutter row without checking that they exist. Called directly, it sets up the first view
    // without reporting a change to the owner.
    refresh();
}

// Keeps the widgets and what was typed, and sets only hints, labels and tooltips. Each text set
// from CardTexts in the constructor needs its counterpart here, or it stays in the old language.
void MeasureLineCard::retext(const S &s) {
    const CardTexts texts = CardTexts::of(s);
    _room->setHint(texts.room);
    for (const auto &[button, text] : {std::pair{_copy.data(), texts.copy}, std::pair{_remove.data(), texts.remove}}) {
        // A read-only card has neither button, and an editable one may lack Delete.
        if (button == nullptr) continue;
        button->setToolTip(text);
        button->setAccessibleName(text);
    }
    // The cast holds because the constructor is what fills _tiles, and it puts in nothing but
    // KindTile objects.
    for (const auto &[kind, button] : _tiles) static_cast<KindTile *>(button)->setLabel(MeasureLine::kindShort(s, kind));
    _width->setLabel(texts.width);
    _height->setLabel(texts.height);
    _piecesLabel->setText(texts.pieces);
    _viewRow->setText(texts.view);
    _enterSizes->setText(texts.enterSizes);
    _shutterLabel->setText(texts.shutter);
    _notes->setHint(texts.note);
}

// Empty for a kind without a tile, such as "balcony".
QString MeasureLineCard::kindLabel(const QString &kind) const {
    for (const auto &[k, button] : _tiles) {
        if (k == kind) return static_cast<KindTile *>(button)->label();
    }
    return {};
}

// Null for a kind without a tile, so the caller has to check.
VAbstractButton *MeasureLineCard::tile(const QString &kind) const {
    for (const auto &[k, button] : _tiles) {
        if (k == kind) return button;
    }
    return nullptr;
}

// The one way in which the card's line changes. The new line passes the limits of MeasureLine
// again through copyWith, and the owner is told last, when the card already shows the result. For
// example, typing 250 as the width stores 250, switches the tile to "Enter sizes", as 250 is below
// 300, and then reports the line.
void MeasureLineCard::change(const MeasureLineChanges &changes) {
    if (_config.readOnly) return;
    _config.line = _config.line.copyWith(changes);
    refresh();
    if (_config.onChanged) _config.onChanged(_config.line);
}

// Derives the state of the widgets from the line and may be called repeatedly. The view row and
// "Enter sizes" share the tile, and exactly one of them is set visible, depending on usable().
void MeasureLineCard::refresh() {
    const MeasureLine &line = _config.line;
    for (const auto &[kind, button] : _tiles) button->setChecked(kind == line.kind());
    _stepper->setValue(line.qty());
    const bool usable = line.usable();
    _thumb->setLine(line);
    _thumb->setVisible(usable);
    _viewRow->setVisible(usable);
    _enterSizes->setVisible(!usable);
    _preview->setClickable(usable);
    // The same two kinds for which design() ignores the shutter flag. Only the row is hidden and
    // the flag stays in the line, so going from a window to a door and back finds the wish as it
    // was.
    _shutterRow->setVisible(line.kind() != QLatin1String("shutter") && line.kind() != QLatin1String("door"));
    // The card's own border depends on whether the line is usable, so it has to be painted again
    // too.
    update();
}

// The border is drawn in lineStrong while the line is not usable, which marks the card as still to
// be filled in.
void MeasureLineCard::paintEvent(QPaintEvent *) {
    const VColors v = VThemeX::v();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_config.line.usable() ? v.line : v.lineStrong, 1));
    painter.setBrush(v.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace tesmaro
