/*
 * Builds the PDF block for one position of a quote, either as a bordered card or as a table row
 * with or without a drawing. _position first lets factsOf look up the catalogue entries and work
 * out the printed values; specLines and drawingBox then only turn those facts into blocks. factsOf
 * throws on a catalogue without profile systems, so the layout code can use the system and the
 * construction without checking them. Other entries that are not found leave their fact empty, and
 * the line for it is left out.
 */
#include "features/quotes/documents/quote_pdf.h"

#include "data/catalog/catalog.h"
#include "data/catalog/glass_look.h"
#include "engine/thermal.h"
#include "features/configurator/page/position_names.h"
#include "features/quotes/documents/document_names.h"
#include "features/quotes/documents/quote_pdf_look.h"
#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_rule.h"
#include "shared/pdf/pdf_stack.h"
#include "shared/pdf/pdf_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tesmaro {
namespace {

using quote_pdf::kGrey;
using quote_pdf::kHairline;
using quote_pdf::kInk;
using quote_pdf::kMuted;
using quote_pdf::t;

// The six wordings stand in the same order in every call: Albanian, English, a South Slavic
// language, German, Italian, French. They are told apart by position alone, so a new text has to
// keep that order.
QString roleName(PieceRole role, const S &s) {
    switch (role) {
    case PieceRole::frame:
        return s.t(QStringLiteral("Rama"), QStringLiteral("Frame"), QStringLiteral("Ram"), QStringLiteral("Rahmen"),
                   QStringLiteral("Telaio"), QStringLiteral("Dormant"));
    case PieceRole::threshold:
        return s.t(QStringLiteral("Prag"), QStringLiteral("Threshold"), QStringLiteral("Prag"), QStringLiteral("Schwelle"),
                   QStringLiteral("Soglia"), QStringLiteral("Seuil"));
    case PieceRole::mullion:
        return s.t(QStringLiteral("Mbajtëse"), QStringLiteral("Mullion"), QStringLiteral("Prečka"),
                   QStringLiteral("Kämpfer"), QStringLiteral("Montante"), QStringLiteral("Meneau"));
    case PieceRole::transom:
        return s.t(QStringLiteral("Mbajtëse horiz."), QStringLiteral("Transom"), QStringLiteral("Horiz. prečka"),
                   QStringLiteral("Kämpfer horiz."), QStringLiteral("Traverso"), QStringLiteral("Traverse"));
    case PieceRole::sash:
        return s.t(QStringLiteral("Krahu"), QStringLiteral("Sash"), QStringLiteral("Krilo"), QStringLiteral("Flügel"),
                   QStringLiteral("Anta"), QStringLiteral("Vantail"));
    case PieceRole::bead:
        return s.t(QStringLiteral("Llajsne"), QStringLiteral("Bead"), QStringLiteral("Lajsna"), QStringLiteral("Leiste"),
                   QStringLiteral("Fermavetro"), QStringLiteral("Parclose"));
    case PieceRole::adapter:
        return s.t(QStringLiteral("Adapter"), QStringLiteral("Adapter"), QStringLiteral("Adapter"),
                   QStringLiteral("Stulp"), QStringLiteral("Montante mobile"), QStringLiteral("Battement (semi-fixe)"));
    // Reinforcement has no printed name and gives an empty string. As the switch has no default,
    // compiler warnings can point out a role added later.
    case PieceRole::reinforcement:
        break;
    }
    return {};
}

// The labels of the detail lines.
struct PositionTexts {
    QString profiles, panel, insulation, weight, shutter, drive, extension, extra, notes, adapter;

    // The labels are fixed for one language when the object is built, and _position builds one for
    // each position it lays out. The wordings follow the same language order as in roleName.
    explicit PositionTexts(const S &s)
        : profiles(s.t(QStringLiteral("Profilet"), QStringLiteral("Profiles"), QStringLiteral("Profili"),
                       QStringLiteral("Profile"), QStringLiteral("Profili"), QStringLiteral("Profilés"))),
          panel(s.t(QStringLiteral("Paneli"), QStringLiteral("Panel"), QStringLiteral("Panel"), QStringLiteral("Füllung"),
                    QStringLiteral("Pannello"), QStringLiteral("Panneau"))),
          insulation(s.t(QStringLiteral("Izolimi"), QStringLiteral("Insulation"), QStringLiteral("Izolacija"),
                         QStringLiteral("Wärmeschutz"), QStringLiteral("Isolamento termico"),
                         QStringLiteral("Isolation thermique"))),
          weight(s.t(QStringLiteral("Pesha"), QStringLiteral("Weight"), QStringLiteral("Težina"),
                     QStringLiteral("Gewicht"), QStringLiteral("Peso"), QStringLiteral("Poids"))),
          shutter(s.t(QStringLiteral("Roleta"), QStringLiteral("Shutter"), QStringLiteral("Roletna"),
                      QStringLiteral("Rollladen"), QStringLiteral("Tapparella"), QStringLiteral("Volet roulant"))),
          drive(s.t(QStringLiteral("Komandimi"), QStringLiteral("Operation"), QStringLiteral("Upravljanje"),
                    QStringLiteral("Antrieb"), QStringLiteral("Azionamento"), QStringLiteral("Manœuvre"))),
          extension(s.t(QStringLiteral("Profili shtesë"), QStringLiteral("Extension profile"),
                        QStringLiteral("Proširni profil"), QStringLiteral("Verbreiterung"),
                        QStringLiteral("Profilo di allargamento"), QStringLiteral("Profilé d'élargissement"))),
          extra(s.t(QStringLiteral("Shtesë"), QStringLiteral("Extra"), QStringLiteral("Dodatak"), QStringLiteral("Zubehör"),
                    QStringLiteral("Accessorio"), QStringLiteral("Accessoire"))),
          notes(s.t(QStringLiteral("Shënime"), QStringLiteral("Notes"), QStringLiteral("Beleške"),
                    QStringLiteral("Anmerkungen"), QStringLiteral("Note"), QStringLiteral("Remarques"))),
          adapter(s.t(QStringLiteral("me adapter (krahu pasiv pa dorezë)"),
                      QStringLiteral("with adapter (passive sash, no handle)"),
                      QStringLiteral("sa adapterom (pasivno krilo bez ručke)"),
                      QStringLiteral("mit Stulp (Standflügel ohne Griff)"),
                      QStringLiteral("con montante mobile (anta semifissa senza maniglia)"),
                      QStringLiteral("avec battement (vantail semi-fixe sans poignée)"))) {}

    // Picks the label by the stored kind; a kind not named here gets the general word for an
    // extra. The result refers to a member, so it must not outlive this object.
    [[nodiscard]] const QString &ofExtra(const std::string &kind) const {
        if (kind == "shutter") return shutter;
        if (kind == "shutter_drive") return drive;
        if (kind == "extension") return extension;
        return extra;
    }
};

// One detail line: the label in 54 points, the value in the rest.
PdfBlockPtr specLine(const QString &label, const QString &value) {
    // The small gap above is part of the line, so callers can stack the lines directly without
    // adding space between them.
    return PdfColumn::make({PdfGap::vertical(1.5),
                            PdfRow::make({PdfRow::fixed(54, PdfText::make(label, t(7, kMuted))),
                                          PdfRow::flex(PdfText::make(value, t(7.5, kGrey)))})},
                           PdfCross::Stretch);
}

// Takes out the marker wherever it occurs, in exactly this spelling and with its leading space,
// and leaves the rest of the name as it is.
QString withoutDemo(const std::string &name) {
    return QString::fromStdString(name).remove(QStringLiteral(" (demo)"));
}

// Everything one position prints, looked up and worked out once.
struct PositionFacts {
    // Points to an entry of the catalogue's list instead of copying it, so the facts must not be
    // kept longer than that list. factsOf sets it before it returns.
    const SystemRef *system = nullptr;
    // Empty when the position's id is not in the catalogue, as for the two colours below.
    std::optional<GlassRef> glass;
    std::optional<ColorRef> colorIn;
    std::optional<ColorRef> colorOut;
    // Optional only because the struct starts out empty; factsOf fills it before it returns, and
    // the layout code dereferences it unchecked.
    std::optional<Construction> construction;
    QString size;
    QString opening;
    QString profiles;
    QStringList panels;
    std::optional<Thermal> thermal;
    // In square metres.
    double area = 0;
};

PositionFacts factsOf(const QuoteItem &item, const S &s, const Catalog &catalog, const PositionTexts &texts) {
    PositionFacts f;
    const auto &systems = catalog.systems();
    // The fallback below takes the first system, and front() on an empty list is undefined, so the
    // missing list has to be caught here.
    if (systems.empty()) {
        throw std::runtime_error("the catalogue has no profile system");
    }
    const auto system = std::find_if(systems.begin(), systems.end(), [&](const SystemRef &r) { return r.id == item.meta.system; });
    // An unknown system id falls back to the first system, because the construction cannot be
    // worked out without a geometry. An unknown glass or colour just stays empty.
    f.system = system == systems.end() ? &systems.front() : &*system;
    const auto &glasses = catalog.glasses();
    const auto glass = std::find_if(glasses.begin(), glasses.end(), [&](const GlassRef &g) { return g.id == item.meta.glass; });
    if (glass != glasses.end()) {
        f.glass = *glass;
    }
    const auto colorOf = [&catalog](const std::string &id) -> std::optional<ColorRef> {
        const auto &colors = catalog.colors();
        const auto found = std::find_if(colors.begin(), colors.end(), [&id](const ColorRef &c) { return c.id == id; });
        return found == colors.end() ? std::nullopt : std::optional<ColorRef>(*found);
    };
    f.colorIn = colorOf(item.meta.colorIn);
    f.colorOut = colorOf(item.meta.colorOut);
    const Design &d = item.design;
    // Needs the geometry of the system found above. The piece list and the thermal values below
    // are in turn taken from this construction.
    f.construction = Construction::of(d, f.system->geometry);
    // The printed size is the outer one, with the extensions and whatever stands above the frame.
    // A frame of 1200 by 1400 with 30 mm added on the left and 200 mm above prints as "1230 × 1600
    // mm".
    const double overallWidth = d.width() + d.extLeft() + d.extRight();
    const double overallHeight = d.height() + d.above() + d.extBottom();
    f.size = QString::number(std::llround(overallWidth)) + QStringLiteral(" × ") +
             QString::number(std::llround(overallHeight)) + QStringLiteral(" mm");
    QStringList openings;
    for (const LeafPtr &leaf : d.leaves()) {
        const QString name = s.openingName(leaf->opening().index());
        // Several leaves with the same opening name print it once, in the order in which the
        // leaves first show it. Panel models below are gathered in the same way.
        if (!openings.contains(name)) {
            openings.append(name);
        }
        if (leaf->panelModel()) {
            const QString model = QString::fromStdString(*leaf->panelModel());
            if (!f.panels.contains(model)) {
                f.panels.append(model);
            }
        }
    }
    f.opening = openings.join(QStringLiteral(", "));
    // The note on the passive sash is added once, however many adapters the design has.
    if (!d.adapters().empty()) {
        f.opening += QStringLiteral(" · ") + texts.adapter;
    }
    // The system lists codes for roles whether or not this design uses them, so a profile is
    // printed only if the construction has a piece of that role and the system has a code for it.
    const auto has = [&](PieceRole role) {
        const auto &pieces = f.construction->pieces();
        return std::any_of(pieces.begin(), pieces.end(), [role](const Piece &p) { return p.role == role; });
    };
    const auto codeOf = [&](PieceRole role) -> QString {
        const auto found = f.system->profiles.find(role);
        return found == f.system->profiles.end() ? QString() : QString::fromStdString(found->second.code).trimmed();
    };
    QStringList profiles;
    // This list sets the printed order. Reinforcement is not in it and so never appears among the
    // profiles.
    for (const PieceRole role : {PieceRole::frame, PieceRole::sash, PieceRole::mullion, PieceRole::transom,
                                 PieceRole::adapter, PieceRole::bead, PieceRole::threshold}) {
        const QString code = codeOf(role);
        if (!has(role) || code.isEmpty()) {
            continue;
        }
        // When one profile serves as both mullion and transom, it is named once, as the mullion. A
        // design with transoms but no mullion still names it as the transom.
        if (role == PieceRole::transom && code == codeOf(PieceRole::mullion) && has(PieceRole::mullion)) {
            continue;
        }
        profiles.append(roleName(role, s) + QLatin1Char(' ') + code);
    }
    f.profiles = profiles.join(QStringLiteral(" · "));
    // The calculation gets all glasses by id in addition to the position's own glass, which may be
    // empty.
    GlassById byId;
    for (const GlassRef &g : glasses) {
        byId.emplace(g.id, g);
    }
    f.thermal = thermalOf(*f.construction, *f.system, f.glass, byId, catalog.panel());
    // Windows and doors count the bare frame: 1200 by 1400 mm gives 1.68 m². A shutter sold alone
    // counts its overall height, so the same size with 200 mm above gives 1.92 m². Side extensions
    // are left out in both cases. The divisor turns square millimetres into square metres.
    f.area = d.width() * (d.shutterOnly() ? overallHeight : d.height()) / 1'000'000;
    return f;
}

// Returns the detail lines in printed order. Cards and table rows with drawings share it, so a
// change here shows in both.
std::vector<PdfBlockPtr> specLines(const QuoteItem &item, const S &s, const PositionFacts &f, const PositionTexts &texts) {
    std::vector<PdfBlockPtr> lines;
    // System, profiles, glass, colours, opening and thermal values say nothing about a shutter
    // sold alone. Extras, area and notes follow outside this block and are printed for it too.
    if (!item.design.shutterOnly()) {
        lines.push_back(specLine(s.system(), withoutDemo(f.system->name)));
        if (!f.profiles.isEmpty()) {
            lines.push_back(specLine(texts.profiles, f.profiles));
        }
        if (f.glass) {
            lines.push_back(specLine(s.glass(), QString::fromStdString(f.glass->name)));
        }
        if (!f.panels.isEmpty()) {
            lines.push_back(specLine(texts.panel, f.panels.join(QStringLiteral(", "))));
        }
        if (f.colorIn) {
            lines.push_back(specLine(s.colorIn(), QString::fromStdString(f.colorIn->name)));
        }
        // The outer colour gets a line of its own only if it differs from the inner one, or if the
        // inner one was not found.
        if (f.colorOut && (!f.colorIn || f.colorIn->id != f.colorOut->id)) {
            lines.push_back(specLine(s.colorOut(), QString::fromStdString(f.colorOut->name)));
        }
        lines.push_back(specLine(s.opening(), f.opening));
        // The value for the whole window decides whether there is a line at all. The values for
        // frame, glass and panel are added only where they exist.
        if (f.thermal && f.thermal->uw) {
            QString values = QStringLiteral("Uw ") + _u(*f.thermal->uw) + QStringLiteral(" W/m²K");
            if (f.thermal->uf) {
                values += QStringLiteral(" · Uf ") + _u(*f.thermal->uf);
            }
            if (f.thermal->ug) {
                values += QStringLiteral(" · Ug ") + _u(*f.thermal->ug);
            }
            if (f.thermal->up) {
                values += QStringLiteral(" · Up ") + _u(*f.thermal->up);
            }
            lines.push_back(specLine(texts.insulation, values));
        }
        // A weight of zero means there is nothing to show. Otherwise it is rounded to whole
        // kilograms: 42.6 prints as "≈ 43 kg".
        if (f.thermal && f.thermal->weightKg > 0) {
            lines.push_back(specLine(texts.weight, QStringLiteral("≈ %1 kg").arg(std::llround(f.thermal->weightKg))));
        }
    }
    for (const ItemExtra &extra : item.extras) {
        lines.push_back(specLine(texts.ofExtra(extra.kind), QuotePdf::extraLabel(item, extra, s)));
    }
    lines.push_back(specLine(QStringLiteral("m²"), QString::number(f.area, 'f', 2)));
    // Notes made only of spaces become empty after trimming and print no line, just like missing
    // ones.
    const QString notes = QString::fromStdString(item.notes.value_or(std::string())).trimmed();
    if (!notes.isEmpty()) {
        lines.push_back(specLine(texts.notes, notes));
    }
    return lines;
}

// Stacks the background, the drawing and, on cards, the caption into one block of the style's
// drawing size.
PdfBlockPtr drawingBox(const QuoteItem &item, const PositionFacts &f, const S &s, const QuoteStyle &style,
                       const Catalog &catalog, const std::map<std::string, QImage, std::less<>> &panelImages) {
    DrawingOptions options;
    // Only the pictures of this position's own panel models go into the options. A model without a
    // picture is skipped, and its leaf is then drawn with a plain pane. Copying a QImage shares
    // its pixels, so this is cheap.
    for (const std::string &model : QuotePdf::panelModels({item})) {
        const auto picture = panelImages.find(model);
        if (picture != panelImages.end()) {
            options.panelImages.emplace(model, picture->second);
        }
    }
    const double w = style.drawWidth;
    const double h = style.drawHeight;
    // The inset keeps room around the element for the dimension lines and figures, the lowest of
    // which starts 22 points below the outline. A box 150 points wide uses 34 on each side and
    // leaves 82 for the element; boxes under 140 use 28.
    const PdfBlockPtr drawing = QuotePdf::_drawing(
        *f.construction, t(style.cards ? 7 : 5.5, style.accentText, true), style.accent,
        paneLooks(*f.construction, catalog, item.meta.glass), w, h, w >= 140 ? 34 : 28, options);
    // The background has to be the first layer, as it fills the whole box and would cover whatever
    // lies beneath it.
    std::vector<PdfPlaced> layers = {{QRectF(0, 0, w, h), PdfBox::make(nullptr, PdfBoxStyle{.width = w, .height = h,
                                                                                      .fill = style.drawBackground})},
                                     {QRectF(0, 0, w, h), drawing}};
    if (style.cards) {
        layers.push_back({QRectF(3, 2, w - 3, h - 2), PdfText::line(s.viewFromInside().toUpper(), t(5.5, kMuted, true))});
    }
    return PdfStack::make(QSizeF(w, h), std::move(layers));
}

// The width has to match the fixed cell that holds the block, or the figures would not end at the
// column's right edge.
PdfBlockPtr rightFigure(double width, const QString &text, const PdfTextStyle &style) {
    return PdfBox::make(PdfText::line(text, style, Qt::AlignRight), PdfBoxStyle{.width = width, .align = Qt::AlignRight | Qt::AlignTop});
}

} // namespace

// Gives the text printed for an extra. Drive and mount are read from the design's shutter, and
// extensions are reworded for German; whatever fits none of these cases keeps its stored label.
QString QuotePdf::extraLabel(const QuoteItem &item, const ItemExtra &extra, const S &s) {
    const QString stored = QString::fromStdString(extra.label());
    const auto &shutter = item.design.shutter();
    // Without a shutter in the design there is no drive or mount to name, so both kinds then fall
    // through to the stored label.
    if (extra.kind == "shutter_drive" && shutter) {
        return shutterDriveName(s, shutter->drive());
    }
    if (extra.kind == "shutter" && shutter) {
        return stored + QStringLiteral(" · ") + shutterMountName(s, shutter->mount());
    }
    // In German the text is put together anew from the stored name: a fixed word, the width if one
    // is found, the side and the length. Other languages use the stored label.
    if (extra.kind == "extension" && s.lang() == Lang::de) {
        const QString name = QString::fromStdString(extra.name).trimmed();
        for (const char *side : {"bottom", "top", "left", "right"}) {
            bool found = false;
            // The name may have been stored in another language than the one now printed, so its
            // ending is compared with the side word of every language. The first side that matches
            // wins.
            for (const Lang lang : Lang::values()) {
                const QString word = extensionSide(S(lang), QString::fromLatin1(side));
                // endsWith is true for an empty string, so without the first check a missing word
                // would match any name.
                if (!word.isEmpty() && name.endsWith(word)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                continue;
            }
            QString text = QStringLiteral("Verbreiterung");
            // Takes the first number that stands before "mm", with a dot or a comma as decimal
            // sign. A name holding "30 mm" with a quantity of 1.2 gives "Verbreiterung 30 mm",
            // then the side, then "1,20 m". Without such a number the width is left out.
            const QRegularExpressionMatch width = QRegularExpression(QStringLiteral("(\\d+(?:[.,]\\d+)?)\\s*mm")).match(name);
            if (width.hasMatch()) {
                text += QLatin1Char(' ') + width.captured(1) + QStringLiteral(" mm");
            }
            return text + QStringLiteral(" · ") + extensionSide(s, QString::fromLatin1(side)) + QStringLiteral(" · ") +
                   quote_pdf::wholeOrTwo(extra.qty) + QStringLiteral(" m");
        }
    }
    // Also reached by a German extension whose name ends in none of the known side words.
    return stored;
}

// Lays out one position. The style's cards flag decides first; without it, the drawings flag
// chooses between a row with the drawing and full details and a compact row with a one-line
// summary.
PdfBlockPtr QuotePdf::_position(const QuoteItem &item, const S &s, const QuoteStyle &style, const Catalog &catalog,
                                const std::map<std::string, QImage, std::less<>> &panelImages) {
    const PositionTexts texts(s);
    // Worked out once and shared by the drawing and the texts, so both describe the same
    // construction.
    const PositionFacts f = factsOf(item, s, catalog, texts);
    const QString label = QString::fromStdString(item.position);
    const QString name = itemName(item, s);
    const QString qty = QString::number(item.qty);

    if (style.cards) {
        std::vector<PdfBlockPtr> column;
        // Number and name have different text sizes, so the row lines them up at its lower edge.
        // The cell without content is only a gap of 8 points.
        column.push_back(PdfRow::make({PdfText::line(label, t(10, style.accentText, true)), PdfRow::fixed(8, nullptr),
                                       PdfRow::flex(PdfText::make(name, t(12)))},
                                      PdfCross::End));
        column.push_back(PdfText::make(f.size, t(9, kGrey, true)));
        column.push_back(PdfGap::vertical(6));
        // The loop keeps the returned list alive until it ends, and the blocks can be moved out of
        // it because nobody else holds that list.
        for (PdfBlockPtr &line : specLines(item, s, f, texts)) {
            column.push_back(std::move(line));
        }
        column.push_back(PdfGap::vertical(10));
        column.push_back(PdfRule::make(0.5, kHairline));
        column.push_back(PdfGap::vertical(6));
        // The flexible cell with quantity and unit price takes up the free width and so pushes the
        // line total to the right edge.
        column.push_back(PdfRow::make({PdfRow::flex(PdfText::make(qty + QStringLiteral(" × ") + _money(item.unitPrice),
                                                                  t(8.5, kGrey, true))),
                                       PdfText::line(_money(item.lineTotal), t(12, kInk, true))},
                                      PdfCross::End));
        const PdfBlockPtr card = PdfBox::make(
            PdfRow::make({drawingBox(item, f, s, style, catalog, panelImages), PdfRow::fixed(14, nullptr),
                          PdfRow::flex(PdfColumn::make(std::move(column), PdfCross::Stretch))}),
            PdfBoxStyle{.padding = QMarginsF(10, 10, 10, 10), .expand = true, .borderColor = kHairline, .borderWidth = 1});
        // The gap stands outside the bordered box, so cards placed one after another stay apart.
        return PdfColumn::make({card, PdfGap::vertical(10)}, PdfCross::Stretch);
    }

    std::vector<PdfBlockPtr> middle;
    if (style.drawings) {
        middle.push_back(PdfText::make(name, t(9.5)));
        middle.push_back(PdfText::make(f.size, t(8.5, kGrey, true)));
        middle.push_back(PdfGap::vertical(4));
        for (PdfBlockPtr &line : specLines(item, s, f, texts)) {
            middle.push_back(std::move(line));
        }
    } else {
        // The compact row has no detail lines. Its summary leaves out profiles, panels, the outer
        // colour, thermal values, weight, area and notes.
        middle.push_back(PdfText::make(name + QStringLiteral(" · ") + f.size, t(9)));
        QStringList summary = {withoutDemo(f.system->name)};
        if (f.glass) summary.append(QString::fromStdString(f.glass->name));
        if (f.colorIn) summary.append(QString::fromStdString(f.colorIn->name));
        summary.append(f.opening);
        for (const ItemExtra &extra : item.extras) {
            summary.append(extraLabel(item, extra, s));
        }
        middle.push_back(PdfText::make(summary.join(QStringLiteral(" · ")), t(7, kMuted)));
    }
    std::vector<PdfCell> cells;
    // Number, quantity and prices have fixed widths, so these columns line up from one position to
    // the next, and the middle column takes what is left. The fixed parts come to 30 + 30 + 70 +
    // 74 = 204 points; a drawing adds its own width and a gap of 8.
    cells.push_back(PdfRow::fixed(30, PdfText::make(label, t(9, kInk, true))));
    if (style.drawings) {
        cells.push_back(PdfRow::fixed(style.drawWidth, drawingBox(item, f, s, style, catalog, panelImages)));
        cells.push_back(PdfRow::fixed(8, nullptr));
    }
    // The middle list is moved away here, so it has to be complete before this point.
    cells.push_back(PdfRow::flex(PdfColumn::make(std::move(middle), PdfCross::Stretch)));
    cells.push_back(PdfRow::fixed(30, rightFigure(30, qty, t(9, kInk, true))));
    cells.push_back(PdfRow::fixed(70, rightFigure(70, _money(item.unitPrice), t(9, kInk, true))));
    cells.push_back(PdfRow::fixed(74, rightFigure(74, _money(item.lineTotal), t(9, kInk, true))));
    // Rows are indented at both sides only when the table has a head; otherwise they reach the
    // full width.
    const double side = style.tableHead ? 6 : 0;
    const double vertical = style.drawings ? 10 : 6;
    // Only the lower edge has a border, which gives a single thin rule between one row and the
    // next.
    return PdfBox::make(PdfRow::make(std::move(cells)),
                        PdfBoxStyle{.padding = QMarginsF(side, vertical, side, vertical), .expand = true,
                                    .borderColor = kHairline, .borderWidth = 0.5, .borders = Qt::BottomEdge});
}

} // namespace tesmaro
