/*
 * Shows a quote's service lines as editable controls and turns each edit into a complete new list
 * for the owner. An edit goes from a control to add(), replace() or remove(), waits in whenIdle(),
 * is applied to a copy of `_services` and leaves through `_onChanged`. The block's own list stays
 * as it was until the owner answers with setServices(), which refreshes one Line per service. A
 * Line compares the new service with the one it showed last, so controls whose values stayed the
 * same survive. Nothing is built before the first showEvent(); until then setServices() only
 * stores its values.
 */
#include "features/quotes/editor/services_block.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "engine/money.h"
#include "features/quotes/editor/commit_text.h"
#include "features/quotes/documents/document_names.h"
#include "l10n/strings_scope.h"
#include "shared/busy_controls.h"
#include "shared/mm_field.h"
#include "shared/overline.h"
#include "shared/v_button.h"
#include "shared/v_field_frame.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_select.h"
#include "shared/v_wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace tesmaro {
namespace {

constexpr int kServicesLinePadding = 12;
constexpr int kServicesGap = 12;
// Every control of a line sits in a slot this high, its box below the caption's room, so that
// boxes with and without a caption line up.
constexpr int kServicesSlotHeight = VFieldFrame::kBoxHeight + VFieldFrame::kLabelRoom;

// The unit as stored in a service, not a translated text. It has to equal the entry in units(),
// because the decimals of the quantity field and the unit of new services depend on comparing with
// it.
const QString kServicesKindCopies = QStringLiteral("copë");

// The kinds that get a button of their own, in order.
const QStringList &servicesOwnKinds() {
    // These are stored kinds, compared with `service.kind` to decide which buttons are still
    // offered. "transport" is also tested by name in newService(), so a change here has to be made
    // there too.
    static const QStringList kinds{QStringLiteral("transport"), QStringLiteral("demontim"), QStringLiteral("montim")};
    return kinds;
}

// Takes a replaced widget off the screen at once; it is deleted once its own events are through
// (a field may be replaced from its own commit).
void servicesDrop(QWidget *widget) {
    // Without a parent the widget is out of its layout and no longer deleted with the tree, so
    // deleteLater() is what frees it.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

// A fixed-width slot of the line's height holding one control; `boxOnly` controls (no caption
// room of their own) sit level with the outlined boxes.
class ServiceSlot final : public QWidget {
public:
    // The fixed size keeps the neighbours in place when a control is replaced. For a `boxOnly`
    // control the caption's room becomes the top margin, which leaves exactly
    // VFieldFrame::kBoxHeight for the control itself.
    ServiceSlot(int width, bool boxOnly) {
        setFixedSize(width, kServicesSlotHeight);
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, boxOnly ? VFieldFrame::kLabelRoom : 0, 0, 0);
        _column->setSpacing(0);
    }
    // Replaces the slot's control, so callers never remove the old one themselves. On the first
    // call the layout is empty, takeAt() gives null and nothing is dropped. A layout item taken
    // out belongs to the caller and does not own its widget, hence the separate delete.
    void hold(QWidget *control, Qt::Alignment align = {}) {
        if (QLayoutItem *old = _column->takeAt(0)) {
            if (QWidget *w = old->widget()) servicesDrop(w);
            delete old;
        }
        _column->addWidget(control, 1, align);
    }

private:
    QVBoxLayout *_column;
};

namespace {

// The bordered panel behind the lines.
class ServicesPanel final : public QWidget {
protected:
    // The colours are fetched at each paint rather than kept, so a repaint is enough to show a
    // changed theme.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        VPaint::box(painter, QRectF(rect()), ServicesBlock::kPanelRadius, p.surface, p.line, 1);
    }
};

// Shortens a kind's name for its button, while the line made from it gets the full name. Empty
// sections are skipped, so leading spaces do not yield an empty label; a name without a space
// comes back whole.
QString servicesFirstWord(const QString &text) { return text.section(u' ', 0, 0, QString::SectionSkipEmpty); }

} // namespace

// One service line: its controls in a run that wraps when space is short. It shows a stored
// service; each control is made anew only when its own stored value changed.
class ServicesBlock::Line final : public QWidget {
public:
    // Builds only the frame: the slots in reading order and the amount label. The editable
    // controls need a service and follow with the first show(). The index stays the same for the
    // life of the line, whatever service is shown in it.
    Line(ServicesBlock *block, std::size_t index) : _block(block), _index(index) {
        setObjectName(QStringLiteral("serviceLine-%1").arg(index));
        auto *wrap = new VWrapLayout(kServicesGap, 8, VWrapLayout::Alignment::start, this);
        wrap->setContentsMargins(kServicesLinePadding, kServicesLinePadding, kServicesLinePadding, kServicesLinePadding);
        _description = new ServiceSlot(kDescriptionWidth, false);
        _quantity = new ServiceSlot(kQuantityWidth, false);
        _unit = new ServiceSlot(kUnitWidth, true);
        _price = new ServiceSlot(kPriceWidth, false);
        _amountSlot = new ServiceSlot(kAmountWidth, true);
        _deleteSlot = new ServiceSlot(VIconButton::kSize, true);
        for (QWidget *slot : {static_cast<QWidget *>(_description), static_cast<QWidget *>(_quantity),
                              static_cast<QWidget *>(_unit), static_cast<QWidget *>(_price),
                              static_cast<QWidget *>(_amountSlot), static_cast<QWidget *>(_deleteSlot)}) {
            wrap->addWidget(slot);
        }
        // The amount is never edited, so this one label serves for the life of the line and show()
        // merely sets its text.
        _amount = new VLabel({}, VText::num, &VColors::text);
        _amount->setObjectName(QStringLiteral("serviceAmount"));
        _amount->setAlignment(Qt::AlignRight);
        _amountSlot->hold(_amount, Qt::AlignVCenter);
    }

    void setFirst(bool first) {
        _first = first;
        update();
    }

    // Shows the stored `service`; the first call makes every control.
    void show(const QuoteService &service, bool readOnly, bool remake) {
        const S s = StringsX::s(this);
        // While `_shown` is empty this is true, and it stands first in the conditions below, so
        // that none of them reads `_shown` before a service was shown.
        const bool first = !_shown.has_value() || remake;
        const bool copies = service.unit == kServicesKindCopies.toStdString();
        if (first || readOnly != _readOnly || _shown->name != service.name) {
            makeDescription(s, service, readOnly);
        }
        // The number of decimals is fixed when the field is made, so the field is replaced only
        // when the unit changes to or from pieces. From "m" to "m2" it stays; from "m" to "copë" a
        // new one without decimals takes its place.
        if (first || readOnly != _readOnly || isCopies(_shown->unit) != copies) {
            makeQuantity(s, service, readOnly);
        } else if (_shown->qty != service.qty) {
            _quantityField->setValue(service.qty);
        }
        // The list is made again for any other unit, since a unit outside units() is offered only
        // while it is the stored one.
        if (first || readOnly != _readOnly || _shown->unit != service.unit) makeUnit(s, service, readOnly);
        if (first || readOnly != _readOnly) {
            makePrice(s, service, readOnly);
        } else if (_shown->price != service.price) {
            _priceField->setValue(service.price);
        }
        // Worked out from the stored values, not from what is being typed: 3 at 12.50 shows 37.50.
        // It is set on every call because either factor may have changed.
        _amount->setText(euro(roundCents(service.qty * service.price)));
        if (first || readOnly != _readOnly) makeDelete(s, readOnly);
        // Comes last, as the comparisons above need the previous service and the previous
        // `_readOnly`.
        _shown = service;
        _readOnly = readOnly;
    }

    // Asks for no more width than the description slot and the padding on both sides, so that the
    // other slots can wrap below it in a narrow window.
    [[nodiscard]] QSize minimumSizeHint() const override { return {kDescriptionWidth + 2 * kServicesLinePadding, 0}; }

protected:
    void paintEvent(QPaintEvent *) override {
        // The separator is the top pixel row of a line. The first line draws none, as the panel's
        // border is already above it.
        if (_first) return;
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 1), VThemeX::v().line);
    }

private:
    [[nodiscard]] static bool isCopies(const std::string &unit) { return unit == kServicesKindCopies.toStdString(); }

    void makeDescription(const S &s, const QuoteService &service, bool readOnly) {
        // Has to be read before hold() takes the old field off the screen. The focus is then given
        // to the new field, so a description replaced while the user is in it does not lose the
        // keyboard.
        const bool hadFocus = _descriptionField != nullptr && _descriptionField->editor()->hasFocus();
        ServicesBlock *block = _block;
        const std::size_t index = _index;
        // The commit starts from the service now at this index and changes only its name, so
        // quantity, unit and price are kept as last stored. The QPointer and the range check cover
        // a commit that arrives after the block went away or the list became shorter.
        auto *field = new CommitText({.text = QString::fromStdString(service.name),
                                      .label = s.description(),
                                      .enabled = !readOnly,
                                      .allowEmpty = false,
                                      .lines = 1,
                                      .onCommit = [block = QPointer<ServicesBlock>(block), index](const QString &text) {
                                          if (!block || index >= block->_services.size()) return;
                                          block->replace(index, block->_services[index].copyWith({.name = text.toStdString()}));
                                      }});
        field->setObjectName(QStringLiteral("serviceDescription"));
        _description->hold(field);
        _descriptionField = field;
        if (hadFocus) field->editor()->setFocus(Qt::OtherFocusReason);
    }

    void makeQuantity(const S &s, const QuoteService &service, bool readOnly) {
        QPointer<ServicesBlock> block(_block);
        const std::size_t index = _index;
        // Pieces are counted whole, other units take two decimals. The callback checks `_readOnly`
        // and the index when it runs, since both may have changed after the field was made.
        auto *field = new MmField({.decimals = isCopies(service.unit) ? 0 : 2,
                                   .value = service.qty,
                                   .onChanged = [block, index](double qty) {
                                       if (!block || block->_readOnly || index >= block->_services.size()) return;
                                       block->replace(index, block->_services[index].copyWith({.qty = qty}));
                                   },
                                   .label = s.quantity(),
                                   .min = 0,
                                   .max = 9999,
                                   .suffix = {},
                                   .width = kQuantityWidth});
        field->setObjectName(QStringLiteral("serviceQuantity"));
        field->setEnabled(!readOnly);
        _quantity->hold(field);
        _quantityField = field;
    }

    void makeUnit(const S &s, const QuoteService &service, bool readOnly) {
        std::vector<VSelect::Option> options;
        int selected = -1;
        const QString stored = QString::fromStdString(service.unit);
        // Each option pairs the stored unit with its text in the current language; only the stored
        // part is ever written back.
        for (const QString &unit : units()) {
            if (unit == stored) selected = static_cast<int>(options.size());
            options.emplace_back(unit, serviceUnit(unit, s));
        }
        // For example, a stored "kg" matches none of the four units and becomes the fifth option,
        // index 4, selected and labelled "kg".
        if (selected < 0) {
            // A unit written elsewhere stays offered, as stored, so that the line shows it.
            selected = static_cast<int>(options.size());
            options.emplace_back(stored, stored);
        }
        QPointer<ServicesBlock> block(_block);
        const std::size_t index = _index;
        auto *select = new VSelect({.options = options,
                                    .selected = selected,
                                    .onPicked = [block, index, options](int picked) {
                                        if (!block || block->_readOnly || index >= block->_services.size()) return;
                                        const std::string unit = options[static_cast<std::size_t>(picked)].first.toStdString();
                                        if (unit == block->_services[index].unit) return;
                                        block->replace(index, block->_services[index].copyWith({.unit = unit}));
                                    }});
        select->setObjectName(QStringLiteral("serviceUnit"));
        select->setEnabled(!readOnly);
        _unit->hold(select);
    }

    void makePrice(const S &s, const QuoteService &service, bool readOnly) {
        QPointer<ServicesBlock> block(_block);
        const std::size_t index = _index;
        // The price has two decimals whatever the unit is, so unlike the quantity this field
        // survives a change of unit and only gets a new value.
        auto *field = new MmField({.decimals = 2,
                                   .value = service.price,
                                   .onChanged = [block, index](double price) {
                                       if (!block || block->_readOnly || index >= block->_services.size()) return;
                                       block->replace(index, block->_services[index].copyWith({.price = price}));
                                   },
                                   .label = s.unitPrice(),
                                   .min = 0,
                                   .max = 999999,
                                   .suffix = QStringLiteral("€"),
                                   .width = kPriceWidth});
        field->setObjectName(QStringLiteral("servicePrice"));
        field->setEnabled(!readOnly);
        _price->hold(field);
        _priceField = field;
    }

    void makeDelete(const S &s, bool readOnly) {
        // In a read-only block the slot is hidden together with any button it holds. When editing
        // returns, hold() drops that button and puts in a new one.
        _deleteSlot->setVisible(!readOnly);
        if (readOnly) return;
        QPointer<ServicesBlock> block(_block);
        const std::size_t index = _index;
        auto *button = new VIconButton(VIcons::close(), {}, s.deleteLabel());
        button->setObjectName(QStringLiteral("serviceDelete"));
        _block->_controls->bind(button, [block, index] {
            if (block && !block->_readOnly) block->remove(index);
        });
        _deleteSlot->hold(button, Qt::AlignVCenter);
    }

    // A plain pointer is enough while the line sits inside the block. The callbacks take a
    // QPointer instead, because a dropped control lives on until its deferred deletion.
    ServicesBlock *_block;
    // A position in the list, not the identity of a service: after a removal the same line may
    // show the next service.
    std::size_t _index;
    bool _first = true;
    bool _readOnly = false;
    // The service shown last, empty before the first show(); it decides which controls are
    // replaced.
    std::optional<QuoteService> _shown;
    ServiceSlot *_description;
    ServiceSlot *_quantity;
    ServiceSlot *_unit;
    ServiceSlot *_price;
    ServiceSlot *_amountSlot;
    ServiceSlot *_deleteSlot;
    VLabel *_amount;
    QPointer<CommitText> _descriptionField;
    QPointer<MmField> _quantityField;
    QPointer<MmField> _priceField;
};

// Prepares the empty frame and keeps the services without showing them. Texts are left to
// showEvent(), so the constructor needs no language.
ServicesBlock::ServicesBlock(std::vector<QuoteService> services, int positionCount, bool readOnly, OnChanged onChanged,
                             QWidget *parent)
    : QWidget(parent), _positionCount(positionCount), _readOnly(readOnly), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("servicesBlock"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(10);
    _controls = new BusyControls(this);
    _panel = new ServicesPanel;
    _panel->setObjectName(QStringLiteral("servicesPanel"));
    _panelColumn = new QVBoxLayout(_panel);
    // One pixel on each side keeps the lines from covering the border that ServicesPanel paints.
    _panelColumn->setContentsMargins(1, 1, 1, 1);
    _panelColumn->setSpacing(0);
    _column->addWidget(_panel);
    _services = std::move(services);
}

void ServicesBlock::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Built once it is on its screen, in the screen's language.
    if (_built) return;
    // Set once and never cleared, so hiding and showing the block again keeps its controls.
    _built = true;
    rebuildHeader();
    showLines();
}

const std::vector<QString> &ServicesBlock::units() {
    // The order is the order in the unit list. The values are those stored in a service;
    // serviceUnit() gives their texts.
    static const std::vector<QString> all{QStringLiteral("paushall"), QStringLiteral("copë"), QStringLiteral("m"),
                                          QStringLiteral("m2")};
    return all;
}

QuoteService ServicesBlock::newService(const S &s, const QString &kind, int positionCount) {
    const bool transport = kind == QLatin1String("transport");
    QuoteService service;
    service.kind = kind.toStdString();
    service.name = serviceKindName(s, kind).toStdString();
    // Transport is one lump sum; other kinds start with one piece per position. With 4 positions,
    // "montim" starts at 4 "copë" and "transport" at 1 "paushall"; with no positions both start at
    // 1. The price of 0 is left for the user to fill in.
    service.qty = transport ? 1 : (positionCount > 0 ? positionCount : 1);
    service.unit = transport ? "paushall" : kServicesKindCopies.toStdString();
    service.price = 0;
    return service;
}

void ServicesBlock::setServices(std::vector<QuoteService> services, int positionCount, bool readOnly) {
    // Compared before `_services` and `_readOnly` are overwritten. The header depends only on
    // these two, so a changed price or name leaves its buttons in place. The kinds are compared in
    // order, so a mere reordering rebuilds it as well.
    const bool headerChanged = readOnly != _readOnly || services.size() != _services.size() ||
                               !std::equal(services.begin(), services.end(), _services.begin(), _services.end(),
                                           [](const QuoteService &a, const QuoteService &b) { return a.kind == b.kind; });
    _services = std::move(services);
    _positionCount = positionCount;
    _readOnly = readOnly;
    if (!_built) return;
    if (headerChanged) rebuildHeader();
    showLines();
}

void ServicesBlock::rebuildHeader() {
    const S s = StringsX::s(this);
    auto *buttons = new QWidget;
    auto *wrap = new VWrapLayout(8, 8, VWrapLayout::Alignment::end, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (!_readOnly) {
        QPointer<ServicesBlock> self(this);
        for (const QString &kind : servicesOwnKinds()) {
            // A kind with a button of its own is offered only while no line has it; removing that
            // line brings the button back through setServices(). The "other" button stays, as such
            // lines may repeat.
            const bool present = std::any_of(_services.begin(), _services.end(),
                                             [&kind](const QuoteService &service) { return service.kind == kind.toStdString(); });
            if (present) continue;
            auto *button = new VButton({.label = servicesFirstWord(serviceKindName(s, kind)),
                                        .kind = VButtonKind::secondary,
                                        .icon = VIcons::plus()});
            button->setObjectName(QStringLiteral("serviceAdd-") + kind);
            _controls->bind(button, [self, kind] { if (self) self->add(kind); });
            wrap->addWidget(button);
        }
        auto *other = new VButton({.label = s.t(QStringLiteral("Tjetër"), QStringLiteral("Other"), QStringLiteral("Drugo")),
                                   .kind = VButtonKind::ghost,
                                   .icon = VIcons::plus()});
        other->setObjectName(QStringLiteral("serviceAdd-other"));
        _controls->bind(other, [self] { if (self) self->add(QStringLiteral("other")); });
        wrap->addWidget(other);
    }
    auto *header = new Overline(s.t(QStringLiteral("Shërbimet"), QStringLiteral("Services"), QStringLiteral("Usluge")),
                                buttons);
    header->setObjectName(QStringLiteral("servicesHeader"));
    // The old header goes first, so that index 0 puts the new one above the help text and the
    // panel.
    if (_header != nullptr) servicesDrop(_header);
    _header = header;
    _column->insertWidget(0, header);

    // The help label is made once and kept; only its text is set again, which also covers a change
    // of language.
    if (_help == nullptr) {
        _help = new VLabel(QString(), VText::bodyS, &VColors::textMuted);
        _help->setObjectName(QStringLiteral("servicesHelp"));
        _column->insertWidget(1, _help);
    }
    _help->setText(s.t(QStringLiteral("Shtoni transportin, demontimin ose montimin nëse i ofroni. Dalin në ofertë si "
                                      "rreshta të veçantë."),
                       QStringLiteral("Add transport, removal or installation if you offer them. They appear on the "
                                      "quote as separate lines."),
                       QStringLiteral("Dodajte transport, demontažu ili montažu ako ih nudite. Na ponudi su posebne "
                                      "stavke.")));
}

void ServicesBlock::showLines() {
    // Lines are added and dropped at the end only, which keeps each line's index equal to its
    // place. With A, B, C and B removed, the third line is dropped and the second changes from B
    // to C. Afterwards there are as many lines as services, and changeEvent() relies on that when
    // it indexes both.
    while (_lines.size() > _services.size()) {
        Line *last = _lines.back();
        _lines.pop_back();
        servicesDrop(last);
    }
    while (_lines.size() < _services.size()) {
        auto *line = new Line(this, _lines.size());
        _lines.push_back(line);
        _panelColumn->addWidget(line);
    }
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        _lines[i]->setFirst(i == 0);
        _lines[i]->show(_services[i], _readOnly, false);
    }
    _help->setVisible(_services.empty());
    _panel->setVisible(!_services.empty());
}

void ServicesBlock::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !_built) return;
    rebuildHeader();
    // Captions and unit names are fixed when a control is made, so `remake` forces new controls
    // although no stored value changed.
    for (std::size_t i = 0; i < _lines.size(); ++i) _lines[i]->show(_services[i], _readOnly, true);
}

void ServicesBlock::setBusy(bool busy) {
    // The same BusyControls also binds the add and delete buttons and receives the changes from
    // whenIdle(), so one call covers them all.
    _controls->setBusy(busy);
}

void ServicesBlock::whenIdle(std::function<void()> change) {
    QPointer<ServicesBlock> self(this);
    // The change may run later, when the block is already gone. This check is why add(), replace()
    // and remove() can capture a plain `this`; a change passed to `_controls` directly would lack
    // it.
    _controls->runWhenIdle([self, change = std::move(change)] {
        if (self) change();
    });
}

void ServicesBlock::add(const QString &kind) {
    if (_readOnly) return;
    whenIdle([this, kind] {
        // Copied when the change runs, not at the click, so the new line joins the list that is
        // current then, and the position count is current too.
        std::vector<QuoteService> next = _services;
        next.push_back(newService(StringsX::s(this), kind, _positionCount));
        hand(std::move(next));
    });
}

void ServicesBlock::replace(std::size_t index, const QuoteService &service) {
    if (_readOnly) return;
    whenIdle([this, index, service] {
        // Checked again here because the list may have become shorter while the change was
        // waiting; a change to a line that no longer exists is dropped.
        if (index >= _services.size()) return;
        std::vector<QuoteService> next = _services;
        next[index] = service;
        hand(std::move(next));
    });
}

void ServicesBlock::remove(std::size_t index) {
    if (_readOnly) return;
    whenIdle([this, index] {
        if (index >= _services.size()) return;
        std::vector<QuoteService> next = _services;
        next.erase(next.begin() + static_cast<std::ptrdiff_t>(index));
        hand(std::move(next));
    });
}

void ServicesBlock::hand(std::vector<QuoteService> services) {
    // Without a callback an edit has no effect, since the block does not apply it itself.
    if (!_onChanged) return;
    // A copy: the owner may replace this block from the callback.
    const OnChanged onChanged = _onChanged;
    onChanged(std::move(services));
}

} // namespace tesmaro
