/*
 * Lists the glass types in a table and edits them. GlassTab::build queries the active rows and
 * glassTable turns them into cells, where a star click saves the favourite mark and the row
 * handler opens GlassTab::edit. The editor hands the page a change function that maps the finished
 * form to an action: deactivate, insert or update, followed by the cost if there is one to write.
 * Glass data lives in glass_types and costs in glass_costs, so costs are read from the page's
 * catalogue and saved in a second step.
 */
#include "features/catalog/glass_tab.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/catalog/catalog_page.h"
#include "features/catalog/catalog_rows.h"
#include "features/catalog/form_json.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/show_form.h"
#include "shared/v_abstract_button.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_table.h"

#include <QPainter>
#include <QPainterPath>

namespace tesmaro {
namespace {

// Used twice, as the starting value of a new glass in edit and as the fallback for a blank field
// in glassValues, so both agree.
constexpr double kGlassDefaultMinArea = 0.3;

QString glassText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// A missing, null or non-numeric column reads as 0, so a glass without a price shows as a zero
// amount and not as a dash.
double glassNumber(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

bool glassFavourite(const Json &row) {
    const auto found = row.find("is_favorite");
    return found != row.end() && found->is_boolean() && found->get<bool>();
}

// Searches the catalogue by id, as the rows of glass_types are not used for costs. No match gives
// nullopt, which callers must keep apart from a cost of 0.
std::optional<double> glassCatalogCost(const Catalog &catalog, const QString &id) {
    for (const GlassRef &glass : catalog.glasses()) {
        if (QString::fromStdString(glass.id) == id) return glass.costM2;
    }
    return std::nullopt;
}

// The favourite mark of a row: a filled accent star or an outlined muted one; disabled for
// those who may not change the catalogue.
class GlassStar final : public VAbstractButton {
public:
    // The state is fixed at construction. A click runs onTap and does not flip _on, so a changed
    // mark appears with a newly built star.
    GlassStar(bool on, std::function<void()> onTap) : _on(on) {
        setOnClick(std::move(onTap));
        setFixedSize(28, 28);
    }

    [[nodiscard]] bool on() const { return _on; }
    [[nodiscard]] QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        if (state().hovered && state().enabled) VPaint::box(painter, QRectF(rect()), 6, p.sunken);
        QPainterPath star;
        // The centre sits half a pixel low, at (14, 14.5) in the 28 pixel square, because the star
        // reaches 8 up but only about 6.5 down.
        const QPointF centre(width() / 2.0, height() / 2.0 + 0.5);
        // Ten corners, 36 degrees apart, alternate between the outer radius 8 and the inner 3.6.
        // The start at -90 degrees points up, since y grows downwards: corner 0 is 8 above the
        // centre, corner 1 about 2.1 to the right and 2.9 above.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 8.0 : 3.6;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            if (i == 0) star.moveTo(point);
            else star.lineTo(point);
        }
        // Joins the last inner corner to the tip; without it the outlined star would have a gap
        // there.
        star.closeSubpath();
        if (_on) {
            painter.fillPath(star, p.accent);
        } else {
            painter.setPen(QPen(p.textMuted, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(star);
        }
    }

private:
    bool _on;
};

// Columns and cells are built separately under the same prices and costs flags and in the same
// order. A column added to one must be added to the other at the same place, or values land under
// the wrong heading.
QWidget *glassTable(CatalogPage *page, const std::vector<Json> &rows) {
    const S s = StringsX::s(page);
    const bool costs = page->canSeeCosts();
    const bool prices = page->seesPrices();
    const bool manage = page->canManage();
    std::vector<VCol> columns{
        {.label = QStringLiteral("★"), .width = 48.0},
        {.label = s.t(QStringLiteral("Përbërja"), QStringLiteral("Composition"), QStringLiteral("Sastav")), .width = 150.0},
        {.label = s.name(), .flex = 3},
    };
    if (prices) {
        columns.push_back({.label = s.t(QStringLiteral("Çmimi / m²"), QStringLiteral("Price / m²"), QStringLiteral("Cena / m²")),
                           .width = 120.0, .numeric = true});
    }
    if (costs) {
        columns.push_back({.label = s.t(QStringLiteral("Kosto / m²"), QStringLiteral("Cost / m²"), QStringLiteral("Trošak / m²")),
                           .width = 120.0, .numeric = true});
    }
    QPointer<CatalogPage> self(page);
    std::vector<VTable::Row> cells;
    int index = 0;
    for (const Json &row : rows) {
        const QString id = glassText(row, "id");
        const bool favourite = glassFavourite(row);
        // Stays empty for those who may not manage, so their star has nothing to run.
        std::function<void()> toggle;
        if (manage) {
            // Captures copies of the id and the mark because the row reference does not outlive
            // this call. The write is the opposite of the mark at build time, so two clicks on the
            // same star send the same value and do not cancel out.
            toggle = [self, id, favourite] {
                if (!self) return;
                const Repo repo = self->repo();
                self->save([repo, id, favourite]() -> QCoro::Task<> {
                    co_await repo.update(QStringLiteral("glass_types"), id, FormJson::one("is_favorite", !favourite));
                });
            };
        }
        auto *star = new GlassStar(favourite, std::move(toggle));
        star->setObjectName(QStringLiteral("star-%1").arg(index++));
        star->setToolTip(s.t(QStringLiteral("Favorit: del i pari kur zgjidhet xhami"),
                             QStringLiteral("Favourite: listed first when picking glass"), QStringLiteral("Omiljeno: prvo na listi")));
        VTable::Row line{star, CatalogRows::cell(glassText(row, "code"), VText::numS, &VColors::textSecondary),
                         CatalogRows::cell(glassText(row, "name"), VText::weight(VText::body, 500), &VColors::text)};
        if (prices) line.push_back(CatalogRows::cell(euro(glassNumber(row, "price_m2")), VText::num, &VColors::text, true));
        if (costs) {
            // An unknown cost is shown as a muted dash, since a zero amount would read as free
            // glass. The catalogue is dereferenced here, so the page must hold one when costs are
            // visible.
            const std::optional<double> cost = glassCatalogCost(*page->catalog(), id);
            line.push_back(CatalogRows::cell(cost ? euro(*cost) : QStringLiteral("–"), VText::num,
                                             cost ? VColorRef(&VColors::text) : VColorRef(&VColors::textMuted), true));
        }
        cells.push_back(std::move(line));
    }
    // cells and rows have the same length and order, one line for each row, so a position in the
    // table leads to the JSON that edit receives.
    auto *table = CatalogRows::table(
        page, std::move(columns), std::move(cells), rows,
        [](QPointer<CatalogPage> at, const Json &row) { GlassTab::edit(std::move(at), row); }, QStringLiteral("glassTable"));
    return table;
}

} // namespace

QWidget *GlassTab::build(CatalogPage *page, QString key) {
    const Repo repo = page->repo();
    QPointer<CatalogPage> self(page);
    auto *loader = new Loader<std::vector<Json>>(
        [repo]() {
            // The filter on is_active is what makes a deleted glass disappear, because deleting in
            // edit only clears that flag. Favourites come first, then the sort column ascending.
            return repo.rows(QStringLiteral("glass_types"),
                             Repo::RowsOptions{.eq = {{QStringLiteral("is_active"), Json(true)}},
                                               .order = QStringLiteral("sort"),
                                               .ascending = true,
                                               .orderFirst = QStringLiteral("is_favorite")});
        },
        [self](QWidget *, const std::vector<Json> &rows, std::function<void()>) -> QWidget * {
            return self ? glassTable(self, rows) : new QWidget;
        },
        key);
    loader->setObjectName(QStringLiteral("glassTab"));
    return loader;
}

// Blanks become price 0, the default minimum area and a null ug. A ug of 0 or less is also stored
// as null, while a typed minimum area of 0 is kept. is_favorite, is_active and the cost are absent
// because the star, the delete and the cost step write those.
Json GlassTab::glassValues(const QVariantMap &form) {
    const auto ug = FormJson::number(form, QStringLiteral("ug"));
    return Json{{"code", FormJson::text(form, QStringLiteral("code")).toStdString()},
                {"name", FormJson::text(form, QStringLiteral("name")).toStdString()},
                {"price_m2", FormJson::number(form, QStringLiteral("price_m2")).value_or(0)},
                {"min_area_m2", FormJson::number(form, QStringLiteral("min_area_m2")).value_or(kGlassDefaultMinArea)},
                {"ug", ug && *ug > 0 ? Json(*ug) : Json(nullptr)}};
}

// Without a row the form creates a glass; with one it edits that glass and offers deletion.
QCoro::Task<> GlassTab::edit(QPointer<CatalogPage> page, std::optional<Json> row) {
    if (!page) co_return;
    const S s = StringsX::s(page);
    const bool costs = page->canSeeCosts();
    const bool isNew = !row.has_value();
    std::vector<F> fields{
        {.key = QStringLiteral("code"),
         .label = s.t(QStringLiteral("Përbërja / kodi"), QStringLiteral("Composition / code"), QStringLiteral("Sastav / šifra")),
         .required = true, .hint = QStringLiteral("4-16-4")},
        {.key = QStringLiteral("name"), .label = s.name(), .required = true},
        {.key = QStringLiteral("price_m2"),
         .label = s.t(QStringLiteral("Çmimi për m²"), QStringLiteral("Price per m²"), QStringLiteral("Cena po m²")),
         .kind = FKind::number, .required = true, .suffix = QStringLiteral("€"), .half = true},
    };
    // The field exists only for those who see costs. The change function below captures the same
    // flag, so it can tell a hidden field from an emptied one.
    if (costs) {
        fields.push_back({.key = QStringLiteral("cost_m2"),
                          .label = s.t(QStringLiteral("Kosto për m²"), QStringLiteral("Cost per m²"), QStringLiteral("Trošak po m²")),
                          .kind = FKind::number, .suffix = QStringLiteral("€"), .half = true});
    }
    fields.push_back({.key = QStringLiteral("min_area_m2"),
                      .label = s.t(QStringLiteral("Sipërfaqja minimale që faturohet"), QStringLiteral("Minimum billed area"),
                                   QStringLiteral("Minimalna površina")),
                      .kind = FKind::number, .suffix = QStringLiteral("m²"), .half = true});
    fields.push_back({.key = QStringLiteral("ug"),
                      .label = s.t(QStringLiteral("Ug (izolimi i xhamit)"), QStringLiteral("Ug (glass insulation)"),
                                   QStringLiteral("Ug (izolacija stakla)")),
                      .kind = FKind::number, .suffix = QStringLiteral("W/m²K"), .hint = QStringLiteral("0.5"), .half = true});
    QVariantMap initial{{QStringLiteral("min_area_m2"), kGlassDefaultMinArea}};
    QString id;
    if (row) {
        id = glassText(*row, "id");
        for (const char *key : {"code", "name", "price_m2", "ug", "min_area_m2"}) {
            const QVariant value = FormJson::initial(*row, key);
            // Only valid values overwrite the defaults, so a row whose min_area_m2 is null still
            // opens with 0.3.
            if (value.isValid()) initial[QString::fromUtf8(key)] = value;
        }
        // The cost is not in the loop above because it comes from the catalogue and not from the
        // row.
        if (const auto cost = glassCatalogCost(*page->catalog(), id)) initial[QStringLiteral("cost_m2")] = *cost;
    }
    const QString title =
        isNew ? s.t(QStringLiteral("Xham i ri"), QStringLiteral("New glass"), QStringLiteral("Novo staklo")) : glassText(*row, "name");
    const Repo repo = page->repo();
    // Turns the form into an action without sending anything itself. It captures copies, so
    // neither it nor its actions refer to the coroutine's locals.
    CatalogPage::Change change = [repo, id, costs](const QVariantMap &form, const std::string &newId) -> CatalogPage::Action {
        // Tested first, because a deletion ignores the other fields. The row is kept with
        // is_active false, so its id stays valid for whatever refers to it.
        if (form.value(QStringLiteral("_delete")).toBool()) {
            return [repo, id]() -> QCoro::Task<> {
                co_await repo.update(QStringLiteral("glass_types"), id, FormJson::one("is_active", false));
            };
        }
        Json values = glassValues(form);
        if (!newId.empty()) values["id"] = newId;
        // An emptied cost is cleared, as a glass without a cost row has none: keeping the old one
        // would show a margin that no longer holds, and 0 would count the glass as free. A new
        // glass without a cost needs no row.
        std::optional<Json> cost;
        // Without this test a user who cannot see costs would erase them: their form has no
        // cost_m2, which number reports just like an emptied field.
        if (costs) {
            if (const std::optional<double> typed = FormJson::number(form, QStringLiteral("cost_m2"))) {
                cost = *typed;
            } else if (!id.isEmpty()) {
                // This sets the optional to a JSON null and does not empty it, so the test before
                // the upsert passes and the clearing is sent. An unset optional means that no cost
                // is written.
                cost = nullptr;
            }
        }
        // The glass is stored before its cost, because the cost row needs the glass id and a new
        // glass has it only from the insert's answer. If the first step throws, the cost is not
        // sent.
        return [repo, id, values, cost]() -> QCoro::Task<> {
            QString glassId = id;
            if (glassId.isEmpty()) {
                const Json stored = co_await repo.insert(QStringLiteral("glass_types"), values);
                glassId = QString::fromStdString(stored.at("id").get<std::string>());
            } else {
                co_await repo.update(QStringLiteral("glass_types"), glassId, values);
            }
            if (cost) {
                // Keyed on glass_id, so a first cost creates the row and a later one, or a null,
                // replaces the value in it.
                co_await repo.upsert(QStringLiteral("glass_costs"), FormJson::two("glass_id", glassId.toStdString(), "cost_m2", *cost),
                                     QStringLiteral("glass_id"));
            }
        };
    };
    co_await page->editRow(std::move(fields), title, catalogFormOptions(initial, !isNew), isNew, std::move(change));
}

} // namespace tesmaro
