/*
 * Shows the catalogue's profile systems as a table with a photo panel below it, and lets a system
 * be added, changed or retired through a form. build() reads the page's catalogue once and turns
 * each system into a table row whose handler calls edit() with a copy of that system. edit() fills
 * the form from the stored geometry, lets check() judge the entries, and hands the page a function
 * that turns the saved form into one repository action. geometryOf() and systemValues() do that
 * conversion, so their keys must match the form's field keys.
 */
#include "features/catalog/systems_tab.h"

#include "core/v_text.h"
#include "features/catalog/catalog_hint.h"
#include "features/catalog/catalog_rows.h"
#include "features/catalog/catalog_page.h"
#include "features/catalog/form_json.h"
#include "features/catalog/system_photos.h"
#include "l10n/strings_scope.h"
#include "shared/show_form.h"
#include "shared/v_label.h"
#include "shared/v_table.h"

#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

constexpr int kSysHintToTable = 12;

QString sysText(const std::string &text) { return QString::fromStdString(text); }

// Rounds the three faces to whole millimetres for display, halves away from zero: 63.5, 76 and 84
// give "64 / 76 / 84 mm". The stored geometry keeps its fractions.
QString sysFaces(const SystemGeometry &g) {
    const auto whole = [](double value) { return QString::number(static_cast<long long>(std::round(value))); };
    return whole(g.frameFace) + QStringLiteral(" / ") + whole(g.sashFace) + QStringLiteral(" / ") + whole(g.mullionFace) +
           QStringLiteral(" mm");
}

} // namespace

// The tab is made without a parent, so whoever calls this must put it into a widget or layout that
// takes ownership. It shows the catalogue as it is at the time of the call; later changes need a
// new tab.
QWidget *SystemsTab::build(CatalogPage *page) {
    const S s = StringsX::s(page);
    // The shared pointer is held for the whole method, because the loops below work on references
    // into this catalogue.
    const std::shared_ptr<const Catalog> catalog = page->catalog();
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("systemsTab"));
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CatalogHint(s.t(
        QStringLiteral("Këto masa i përdor programi për listën e prerjes dhe masat e xhamit. Merrini nga katalogu teknik i furnitorit tuaj."),
        QStringLiteral("The program uses these sizes for the cutting list and glass sizes. Take them from your supplier's technical catalogue."),
        QStringLiteral("Program koristi ove mere za listu sečenja i mere stakla. Uzmite ih iz tehničkog kataloga dobavljača."))));
    column->addSpacing(kSysHintToTable);

    // The order of these columns is the order in which the cells of a row are pushed below; a
    // column added or moved here needs the same change there.
    std::vector<VCol> columns{
        {.label = s.name(), .flex = 3},
        {.label = s.t(QStringLiteral("Materiali"), QStringLiteral("Material"), QStringLiteral("Materijal")), .flex = 1},
        {.label = s.t(QStringLiteral("Ramë / krah / mbajtëse"), QStringLiteral("Frame / sash / mullion"),
                      QStringLiteral("Ram / krilo / prečka")),
         .flex = 2, .numeric = true},
        {.label = s.t(QStringLiteral("Profile"), QStringLiteral("Profiles"), QStringLiteral("Profili")), .width = 80.0,
         .numeric = true},
    };
    std::vector<VTable::Row> rows;
    for (const CatalogSystem &system : catalog->systemsRaw()) {
        int profiles = 0;
        // Counts by going through all articles for each system. An article with no system id
        // counts for none of them, so the column can add up to less than the number of articles.
        for (const CatalogArticle &article : catalog->articles()) {
            if (article.systemId && *article.systemId == system.id) ++profiles;
        }
        rows.push_back({CatalogRows::cell(sysText(system.name), VText::weight(VText::body, 500), &VColors::text),
                        CatalogRows::cell(sysText(system.material).toUpper(), VText::numS, &VColors::textSecondary),
                        CatalogRows::cell(sysFaces(system.geometry), VText::num, &VColors::text, true),
                        CatalogRows::cell(QString::number(profiles), VText::num, &VColors::textSecondary, true)});
    }
    // The rows were built by walking systemsRaw(), and the same list goes in beside them, so row
    // and system agree by position. Sorting or filtering one of the two alone would open the wrong
    // system. The handler passes the system on by value, since edit() is a coroutine and goes on
    // after the handler has returned.
    auto *table = CatalogRows::table(
        page, std::move(columns), std::move(rows), catalog->systemsRaw(),
        [](QPointer<CatalogPage> at, const CatalogSystem &system) { edit(std::move(at), system); },
        QStringLiteral("systemsTable"));
    column->addWidget(table);
    column->addSpacing(24);
    column->addWidget(new SystemPhotos(page->repo(), catalog->systemsRaw(), page->canManage()));
    return tab;
}

// Starts from the stored geometry and overwrites just what the form covers. An entry that gives no
// number falls back to the fixed default written here, not to the stored value: a system stored
// with a frame face of 70 whose field comes back empty is saved with 64.
SystemGeometry SystemsTab::geometryOf(const QVariantMap &form, const SystemGeometry &stored) {
    const auto entry = [&form](const char *key) { return FormJson::number(form, QString::fromUtf8(key)); };
    SystemGeometry g = stored;
    g.frameFace = entry("frame_face").value_or(64);
    g.sashFace = entry("sash_face").value_or(76);
    g.mullionFace = entry("mullion_face").value_or(84);
    g.sashOverlap = entry("sash_overlap").value_or(8);
    g.weldAllowance = entry("weld_allowance").value_or(0);
    // Welding has no field of its own and follows from the allowance: 3 mm makes the system
    // welded, while 0 or an empty field makes it not welded.
    g.welded = g.weldAllowance > 0;
    // The form shows one glass gap; a fixed-glass gap stored apart from it is not the form's.
    const double gap = entry("glass_gap").value_or(12);
    // Compares the two stored gaps, not the new ones. Stored 12 and 12 with 10 entered gives 10
    // for both; stored 5 for fixed glass and 12 for the sash with 10 entered keeps the 5 and sets
    // the sash gap to 10.
    if (stored.glassGapFixed == stored.glassGapSash) g.glassGapFixed = gap;
    g.glassGapSash = gap;
    g.reinforcementDeduction = entry("reinforcement_deduction").value_or(0);
    return g;
}

Json SystemsTab::systemValues(const QVariantMap &form, const SystemGeometry &stored) {
    // The value is optional: an empty field, zero or a negative number is written as null, so
    // clearing the field in the form also clears a value stored earlier.
    const auto uf = FormJson::number(form, QStringLiteral("uf"));
    return Json{{"name", FormJson::text(form, QStringLiteral("name")).toStdString()},
                {"brand", FormJson::text(form, QStringLiteral("brand")).toStdString()},
                {"material", FormJson::text(form, QStringLiteral("material")).toStdString()},
                {"geometry", geometryOf(form, stored).toJson()},
                {"uf", uf && *uf > 0 ? Json(*uf) : Json(nullptr)}};
}

// Returns the message of the first rule that is broken, or nothing when the form may be saved.
// Fields that hold no number are passed over here; the faces and the overlap are marked as
// required in the form's own field list.
std::optional<QString> SystemsTab::check(const S &s, const QVariantMap &form) {
    for (const char *key : {"frame_face", "sash_face", "mullion_face"}) {
        const auto value = FormJson::number(form, QString::fromUtf8(key));
        if (value && *value <= 0) {
            return s.t(QStringLiteral("Gjerësitë e profileve duhet të jenë mbi 0 mm."),
                       QStringLiteral("Profile widths must be more than 0 mm."),
                       QStringLiteral("Širine profila moraju biti veće od 0 mm."),
                       QStringLiteral("Profilbreiten müssen über 0 mm liegen."),
                       QStringLiteral("Le larghezze dei profili devono superare 0 mm."),
                       QStringLiteral("Les largeurs de profil doivent dépasser 0 mm."));
        }
    }
    // Unlike the faces, these may be zero: 0 passes here, while -1 is turned down. A weld
    // allowance of 0 is how a system without welding is entered.
    for (const char *key : {"sash_overlap", "weld_allowance", "glass_gap", "reinforcement_deduction"}) {
        const auto value = FormJson::number(form, QString::fromUtf8(key));
        if (value && *value < 0) {
            return s.t(QStringLiteral("Mbivendosja, shtesat, hapësira dhe zbritja nuk mund të jenë negative."),
                       QStringLiteral("Overlap, allowances, gap and deduction cannot be negative."),
                       QStringLiteral("Preklop, dodaci, zazor i odbitak ne mogu biti negativni."),
                       QStringLiteral("Überlappung, Zugaben, Luft und Abzug dürfen nicht negativ sein."),
                       QStringLiteral("Sovrapposizione, aggiunte, gioco e detrazione non possono essere negativi."),
                       QStringLiteral("Recouvrement, surlongueurs, jeu et déduction ne peuvent pas être négatifs."));
        }
    }
    return std::nullopt;
}

// Takes the page as a guarded pointer and the system by value, because the coroutine waits for the
// form while the table, the catalogue or the page may change. Called without a system it creates a
// new one.
QCoro::Task<> SystemsTab::edit(QPointer<CatalogPage> page, std::optional<CatalogSystem> system) {
    if (!page) co_return;
    const S s = StringsX::s(page);
    const std::shared_ptr<const Catalog> catalog = page->catalog();
    const bool isNew = !system.has_value();
    // A new system starts from the geometry type's own default values, which then appear in the
    // form just as stored ones would. The same object later serves as the base for the values the
    // form does not show.
    const SystemGeometry stored = system ? system->geometry : SystemGeometry();
    const QString mm = QStringLiteral("mm");
    // The first text of each pair is what gets stored, the second is what the user reads. Changing
    // a first text would leave systems saved earlier with a material that is no longer in the
    // list.
    std::vector<std::pair<QString, QString>> materials;
    materials.emplace_back(QStringLiteral("pvc"), s.t(QStringLiteral("PVC"), QStringLiteral("PVC"), QStringLiteral("PVC")));
    materials.emplace_back(QStringLiteral("aluminium"),
                           s.t(QStringLiteral("Alumin"), QStringLiteral("Aluminium"), QStringLiteral("Aluminijum")));
    materials.emplace_back(QStringLiteral("wood"), s.t(QStringLiteral("Dru"), QStringLiteral("Wood"), QStringLiteral("Drvo")));
    materials.emplace_back(QStringLiteral("wood_alu"),
                           s.t(QStringLiteral("Dru-alumin"), QStringLiteral("Wood-aluminium"), QStringLiteral("Drvo-aluminijum")));
    // Each key is read again by name in check(), geometryOf() or systemValues() and is set in the
    // initial values below, so renaming one means changing it in those places too.
    std::vector<F> fields{
        {.key = QStringLiteral("name"), .label = s.name(), .required = true},
        {.key = QStringLiteral("uf"),
         .label = s.t(QStringLiteral("Uf (izolimi i profilit) · del në ofertë bashkë me Uw"),
                      QStringLiteral("Uf (profile insulation) · printed on quotes with Uw"),
                      QStringLiteral("Uf (izolacija profila) · na ponudi uz Uw")),
         .kind = FKind::number, .suffix = QStringLiteral("W/m²K"), .hint = QStringLiteral("0.98")},
        {.key = QStringLiteral("brand"),
         .label = s.t(QStringLiteral("Marka e profilit"), QStringLiteral("Profile brand"), QStringLiteral("Brend profila")),
         .half = true},
        {.key = QStringLiteral("material"),
         .label = s.t(QStringLiteral("Materiali"), QStringLiteral("Material"), QStringLiteral("Materijal")),
         .kind = FKind::select,
         .options = materials,
         .half = true},
        {.key = QStringLiteral("frame_face"),
         .label = s.t(QStringLiteral("Gjerësia e ramës"), QStringLiteral("Frame width"), QStringLiteral("Širina rama")),
         .kind = FKind::number, .required = true, .suffix = mm, .half = true},
        {.key = QStringLiteral("sash_face"),
         .label = s.t(QStringLiteral("Gjerësia e krahut"), QStringLiteral("Sash width"), QStringLiteral("Širina krila")),
         .kind = FKind::number, .required = true, .suffix = mm, .half = true},
        {.key = QStringLiteral("mullion_face"),
         .label = s.t(QStringLiteral("Gjerësia e mbajtëses"), QStringLiteral("Mullion width"), QStringLiteral("Širina prečke")),
         .kind = FKind::number, .required = true, .suffix = mm, .half = true},
        {.key = QStringLiteral("sash_overlap"),
         .label = s.t(QStringLiteral("Mbivendosja e krahut"), QStringLiteral("Sash overlap"), QStringLiteral("Preklop krila")),
         .kind = FKind::number, .required = true, .suffix = mm, .half = true},
        {.key = QStringLiteral("weld_allowance"),
         .label = s.t(QStringLiteral("Shtesa e saldimit (për skaj)"), QStringLiteral("Weld allowance (per end)"),
                      QStringLiteral("Dodatak za varenje")),
         .kind = FKind::number, .suffix = mm, .half = true},
        {.key = QStringLiteral("glass_gap"),
         .label = s.t(QStringLiteral("Hapësira e xhamit (për anë)"), QStringLiteral("Glass gap (per side)"),
                      QStringLiteral("Zazor stakla")),
         .kind = FKind::number, .suffix = mm, .half = true},
        {.key = QStringLiteral("reinforcement_deduction"),
         .label = s.t(QStringLiteral("Zbritja e armaturës (për skaj)"), QStringLiteral("Reinforcement deduction (per end)"),
                      QStringLiteral("Odbitak armature")),
         .kind = FKind::number, .suffix = mm},
    };
    // The single glass gap shown is the sash gap. A fixed-glass gap that differs from it has no
    // field here and is carried through by geometryOf().
    QVariantMap initial{{QStringLiteral("frame_face"), stored.frameFace},
                        {QStringLiteral("sash_face"), stored.sashFace},
                        {QStringLiteral("mullion_face"), stored.mullionFace},
                        {QStringLiteral("sash_overlap"), stored.sashOverlap},
                        {QStringLiteral("weld_allowance"), stored.weldAllowance},
                        {QStringLiteral("glass_gap"), stored.glassGapSash},
                        {QStringLiteral("reinforcement_deduction"), stored.reinforcementDeduction},
                        {QStringLiteral("material"), QStringLiteral("pvc")}};
    // A system stored without a material keeps the "pvc" set above, and one without a Uf leaves
    // that field unset instead of showing 0.
    if (system) {
        initial[QStringLiteral("name")] = sysText(system->name);
        initial[QStringLiteral("brand")] = sysText(system->brand);
        if (!system->material.empty()) initial[QStringLiteral("material")] = sysText(system->material);
        if (system->uf) initial[QStringLiteral("uf")] = *system->uf;
    }
    const QString title =
        isNew ? s.t(QStringLiteral("Sistem i ri"), QStringLiteral("New system"), QStringLiteral("Novi sistem")) : sysText(system->name);
    // The flag is true for a stored system while the catalogue lists at least two, and false for a
    // new system or the last one left. The check captures its own copy of the strings, as it runs
    // later, when the form is used.
    FormOptions options = catalogFormOptions(initial, !isNew && catalog->systemsRaw().size() >= 2,
                           [s](const QVariantMap &values) { return check(s, values); });
    const Repo repo = page->repo();
    const QString id = system ? sysText(system->id) : QString();
    // Places a new system after the existing ones: with three systems, counted from 0, it gets
    // sort 3.
    const int sort = static_cast<int>(catalog->systemsRaw().size());
    // Turns a saved form into an action without running it. Everything it needs is captured by
    // value, so it does not touch the page. The delete mark is tested first, so the other entries
    // of a form that is being deleted are not read.
    CatalogPage::Change change = [repo, id, stored, sort](const QVariantMap &form, const std::string &newId) -> CatalogPage::Action {
        if (form.value(QStringLiteral("_delete")).toBool()) {
            // The captures live in the lambda object and not in the coroutine's frame, so the
            // returned action has to stay alive until its task has finished. The same goes for the
            // two actions below.
            return [repo, id]() -> QCoro::Task<> {
                // Deleting only switches the row to inactive; it stays in the table with its id.
                co_await repo.update(QStringLiteral("systems"), id, FormJson::one("is_active", false));
            };
        }
        Json values = systemValues(form, stored);
        // A non-empty new id is what marks an insert. For a new system the captured id is empty,
        // so the update further down relies on the caller passing a new id in that case. The sort
        // value is written on insert alone, so editing a system does not move it.
        if (!newId.empty()) {
            values["sort"] = sort;
            values["id"] = newId;
            return [repo, values]() -> QCoro::Task<> { (void)co_await repo.insert(QStringLiteral("systems"), values); };
        }
        return [repo, id, values]() -> QCoro::Task<> { co_await repo.update(QStringLiteral("systems"), id, values); };
    };
    co_await page->editRow(std::move(fields), title, std::move(options), isNew, std::move(change));
}

} // namespace tesmaro
