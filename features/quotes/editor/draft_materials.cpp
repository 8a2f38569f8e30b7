/*
 * Builds the chooser panel in one go, in the constructor: a wrapping row of selects filled from
 * the catalogue, then a line each for the customer and the notes when there is text. A picked
 * index is turned back into a catalogue entry through the same list that filled the select,
 * written into a copy of the choices and handed to onChanged. The panel does not keep the new
 * choice: later picks still start from the choices it was built with, so the owner has to build a
 * new panel after each change.
 */
#include "features/quotes/editor/draft_materials.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_select.h"
#include "shared/v_wrap_layout.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {

namespace {

// The options of a list of catalogue entries by id and name, and the index of `chosenId`.
template <typename Ref, typename LabelOf>
std::pair<std::vector<VSelect::Option>, int> materialOptions(const std::vector<Ref> &refs, const std::string &chosenId,
                                                             LabelOf labelOf) {
    std::vector<VSelect::Option> options;
    // Stays -1 when no entry has the chosen id, so the select then starts with nothing picked.
    int selected = -1;
    for (const Ref &ref : refs) {
        // The size is read before the entry is added, so it is the index the entry is about to
        // get: with ids a, b, c and b chosen, it is 1. When ids repeat, the first one wins.
        if (selected < 0 && ref.id == chosenId) selected = static_cast<int>(options.size());
        // No entry is skipped, so option i is entry i of the list. The pick handlers index the
        // list with the picked number and rely on this.
        options.emplace_back(QString::fromStdString(ref.id), labelOf(ref));
    }
    return {std::move(options), selected};
}

QString materialName(const auto &ref) { return QString::fromStdString(ref.name); }

} // namespace

DraftMaterials::DraftMaterials(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("draftMaterials"));
    // Without a parent there is no widget to take the language from, so the fallback strings are
    // used.
    const S s = parent != nullptr ? StringsX::s(parent) : S::fallback();
    // The catalogue must be set: it is dereferenced here without a check.
    const Catalog &catalog = *_config.catalog;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    column->addWidget(new VLabel(s.t(QStringLiteral("Për të gjitha pozicionet"), QStringLiteral("For all positions"),
                                     QStringLiteral("Za sve pozicije")),
                                 VText::headingS, &VColors::text));

    auto *row = new QWidget;
    auto *wrap = new VWrapLayout(12, 12, VWrapLayout::Alignment::start, row);
    // The helper captures by reference and is used only inside this constructor. The pick callback
    // outlives it and therefore holds its own copies of the choices, onChanged and apply.
    const auto addSelect = [&](const QString &name, const QString &label,
                               std::pair<std::vector<VSelect::Option>, int> options,
                               std::function<void(DraftChoices &, int)> apply) {
        auto *select = new VSelect({.label = label,
                                    .options = std::move(options.first),
                                    .selected = options.second,
                                    .onPicked = [choices = _config.choices, onChanged = _config.onChanged,
                                                 apply = std::move(apply)](int picked) {
                                        // A negative index means no entry; passed on, it would
                                        // make at() throw in the apply functions below.
                                        if (picked < 0 || !onChanged) return;
                                        DraftChoices next = choices;
                                        apply(next, picked);
                                        onChanged(std::move(next));
                                    }});
        select->setObjectName(name);
        select->setFixedWidth(kSelectWidth);
        wrap->addWidget(select);
    };
    // Each list is fetched once and then copied into its apply function, so the options and the
    // later lookup share one order.
    const auto systems = catalog.systems();
    const auto glasses = catalog.glasses();
    const auto colors = catalog.colors();
    addSelect(QStringLiteral("materialSystem"), s.t(QStringLiteral("Sistemi"), QStringLiteral("System"), QStringLiteral("Sistem")),
              materialOptions(systems, _config.choices.system.id, [](const SystemRef &r) { return materialName(r); }),
              [systems](DraftChoices &c, int i) { c.system = systems.at(i); });
    addSelect(QStringLiteral("materialGlass"), s.t(QStringLiteral("Xhami"), QStringLiteral("Glass"), QStringLiteral("Staklo")),
              materialOptions(glasses, _config.choices.glass.id,
                              [](const GlassRef &r) {
                                  // Favourites are marked in the label only; the order stays that
                                  // of the catalogue.
                                  return (r.isFavorite ? QStringLiteral("★ ") : QString()) + materialName(r);
                              }),
              [glasses](DraftChoices &c, int i) { c.glass = glasses.at(i); });
    addSelect(QStringLiteral("materialColorIn"),
              s.t(QStringLiteral("Ngjyra brenda"), QStringLiteral("Colour inside"), QStringLiteral("Boja unutra")),
              materialOptions(colors, _config.choices.colorIn.id, [](const ColorRef &r) { return materialName(r); }),
              [colors](DraftChoices &c, int i) { c.colorIn = colors.at(i); });
    // Both colour selects offer the same list, but each writes only its own side.
    addSelect(QStringLiteral("materialColorOut"),
              s.t(QStringLiteral("Ngjyra jashtë"), QStringLiteral("Colour outside"), QStringLiteral("Boja spolja")),
              materialOptions(colors, _config.choices.colorOut.id, [](const ColorRef &r) { return materialName(r); }),
              [colors](DraftChoices &c, int i) { c.colorOut = colors.at(i); });
    column->addWidget(row);

    // Text made of blanks alone gets no line; other text is shown as it came, untrimmed.
    if (!_config.customer.trimmed().isEmpty()) {
        auto *customer = new VLabel(s.t(QStringLiteral("Klienti në skicë"), QStringLiteral("Customer on the sketch"),
                                        QStringLiteral("Kupac na skici")) +
                                        QStringLiteral(": ") + _config.customer,
                                    VText::body, &VColors::text);
        customer->setObjectName(QStringLiteral("materialCustomer"));
        column->addWidget(customer);
    }
    if (!_config.notes.trimmed().isEmpty()) {
        auto *notes = new VLabel(s.t(QStringLiteral("Shënime në skicë"), QStringLiteral("Notes on the sketch"),
                                     QStringLiteral("Napomene na skici")) +
                                     QStringLiteral(": ") + _config.notes,
                                 VText::bodyS, &VColors::textMuted);
        notes->setObjectName(QStringLiteral("materialNotes"));
        column->addWidget(notes);
    }
}

void DraftMaterials::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colours are fetched at each paint, so a repaint after a theme change picks up the new
    // ones.
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);
}

} // namespace tesmaro
