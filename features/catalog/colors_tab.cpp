/*
 * Lists the active profile colours and edits one of them. build makes a loader that fetches the
 * rows, and colorTable turns them into swatches and text cells. A tapped row goes to edit, whose
 * form is tested by check and converted by colorValues. The resulting insert or update runs
 * through the page's editRow, and after a successful save the page gives the loader a new key,
 * which loads the list again.
 */
#include "features/catalog/colors_tab.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/catalog/catalog_page.h"
#include "features/catalog/catalog_rows.h"
#include "features/catalog/form_json.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/show_form.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_table.h"

#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace tesmaro {
namespace {

// A missing key, a null or a value of another type gives an empty string, so an incomplete row
// still gets its line in the table.
QString colorText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// A number stored as text counts as 0.0 as well, because only a JSON number is accepted.
double colorNumber(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

// A 22 × 22 square with 3-unit corners and a hairline in the strong line colour.
class ColorSwatch final : public QWidget {
public:
    explicit ColorSwatch(QColor color) : _color(color) { setFixedSize(22, 22); }
    [[nodiscard]] QColor color() const { return _color; }
    [[nodiscard]] QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VPaint::box(painter, QRectF(rect()), 3, _color, VThemeX::v().lineStrong, 1);
    }

private:
    QColor _color;
};

QWidget *colorTable(CatalogPage *page, const std::vector<Json> &rows) {
    const S s = StringsX::s(page);
    // The surcharge is part of the selling price: the roles without prices see the colours alone.
    const bool prices = page->seesPrices();
    std::vector<VCol> columns{
        {.label = QString(), .width = 40.0},
        {.label = s.name(), .flex = 3},
        {.label = s.t(QStringLiteral("Kodi"), QStringLiteral("Code"), QStringLiteral("Šifra")), .width = 110.0},
    };
    // The same flag decides the surcharge column here and its cell in the loop below; each line
    // must have as many cells as there are columns.
    if (prices) {
        columns.push_back({.label = s.t(QStringLiteral("Shtesa"), QStringLiteral("Surcharge"), QStringLiteral("Doplata")),
                           .width = 100.0, .numeric = true});
    }
    std::vector<VTable::Row> cells;
    int index = 0;
    for (const Json &row : rows) {
        auto *swatch = new ColorSwatch(ColorsTab::swatch(colorText(row, "hex")));
        swatch->setObjectName(QStringLiteral("swatch-%1").arg(index++));
        VTable::Row line{swatch, CatalogRows::cell(colorText(row, "name"), VText::weight(VText::body, 500), &VColors::text),
                         CatalogRows::cell(colorText(row, "code"), VText::numS, &VColors::textSecondary)};
        if (prices) {
            line.push_back(CatalogRows::cell(ColorsTab::surchargeText(colorNumber(row, "surcharge_pct")), VText::num,
                                             &VColors::text, true));
        }
        cells.push_back(std::move(line));
    }
    // The table gets its own copy of rows for the tap handler, which finds the item by row index.
    // The cells must therefore stay in the order of rows, with none skipped.
    auto *table = CatalogRows::table(
        page, std::move(columns), std::move(cells), rows,
        [](QPointer<CatalogPage> at, const Json &row) { ColorsTab::edit(std::move(at), row); }, QStringLiteral("colorsTable"));
    return table;
}

} // namespace

QColor ColorsTab::swatch(const QString &hex) {
    QString digits = hex;
    // With the "#" removed, "#3B4045" and "3B4045" give the same colour. A short form such as
    // "#FFF" has only three digits and falls back to white.
    digits.remove(QLatin1Char('#'));
    static const QRegularExpression six(QStringLiteral("^[0-9a-fA-F]{6}$"));
    if (!six.match(digits).hasMatch()) return QColor(0xFF, 0xFF, 0xFF);
    // For "3B4045" this is 0xFF000000 | 0x3B4045 = 0xFF3B4045. The pattern above guarantees six
    // hexadecimal digits, so toUInt needs no error flag.
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | digits.toUInt(nullptr, 16)));
}

QString ColorsTab::surchargeText(double percent) {
    // The sign is chosen after rounding: 2.5 becomes "+3%", -2.5 becomes 3 behind a minus sign,
    // and -0.4 rounds to 0 and shows as "+0%".
    const long long whole = std::llround(percent);
    // A negative surcharge (a discount) keeps its own sign instead of "+-".
    if (whole < 0) return QString(QChar(0x2212)) + QString::number(-whole) + QLatin1Char('%');
    return QLatin1Char('+') + QString::number(whole) + QLatin1Char('%');
}

std::optional<QString> ColorsTab::check(const S &s, const QVariantMap &form) {
    // Stricter than swatch, which also draws a value without "#": here "3B4045" is refused. Both
    // letter cases pass, since colorValues converts them to capitals.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (pattern.match(FormJson::text(form, QStringLiteral("hex"))).hasMatch()) return std::nullopt;
    return s.t(QStringLiteral("Ngjyra duhet të jetë si #3B4045"), QStringLiteral("Colour must look like #3B4045"),
               QStringLiteral("Boja mora biti kao #3B4045"));
}

// The keys are the column names of the colors table. "#3b4045" is stored as "#3B4045", and a
// surcharge that yields no number is stored as 0. The id is left out, as only an insert needs it.
Json ColorsTab::colorValues(const QVariantMap &form) {
    return Json{{"code", FormJson::text(form, QStringLiteral("code")).toStdString()},
                {"name", FormJson::text(form, QStringLiteral("name")).toStdString()},
                {"hex", FormJson::text(form, QStringLiteral("hex")).toUpper().toStdString()},
                {"surcharge_pct", FormJson::number(form, QStringLiteral("surcharge_pct")).value_or(0)}};
}

QWidget *ColorsTab::build(CatalogPage *page, QString key) {
    const Repo repo = page->repo();
    QPointer<CatalogPage> self(page);
    // The fetch captures its own Repo and does not touch the page, so it can finish after the page
    // is gone. The builder does need the page, so it tests the pointer and returns an empty widget
    // when there is none.
    auto *loader = new Loader<std::vector<Json>>(
        [repo]() {
            // Leaves out the rows that the editor's delete has marked inactive.
            return repo.rows(QStringLiteral("colors"), Repo::RowsOptions{.eq = {{QStringLiteral("is_active"), Json(true)}},
                                                                         .order = QStringLiteral("sort"),
                                                                         .ascending = true});
        },
        [self](QWidget *, const std::vector<Json> &rows, std::function<void()>) -> QWidget * {
            return self ? colorTable(self, rows) : new QWidget;
        },
        key);
    loader->setObjectName(QStringLiteral("colorsTab"));
    return loader;
}

// Without a row the form creates a colour; with one it edits that colour. The page is needed for
// the texts, the repo and the form, so nothing happens when it is already gone.
QCoro::Task<> ColorsTab::edit(QPointer<CatalogPage> page, std::optional<Json> row) {
    if (!page) co_return;
    const S s = StringsX::s(page);
    const bool isNew = !row.has_value();
    std::vector<F> fields{
        {.key = QStringLiteral("code"), .label = s.t(QStringLiteral("Kodi (RAL)"), QStringLiteral("Code (RAL)"), QStringLiteral("Šifra (RAL)")),
         .required = true, .half = true},
        {.key = QStringLiteral("hex"),
         .label = s.t(QStringLiteral("Ngjyra në ekran"), QStringLiteral("Screen colour"), QStringLiteral("Boja na ekranu")),
         .required = true, .hint = QStringLiteral("#3B4045"), .half = true},
        {.key = QStringLiteral("name"), .label = s.name(), .required = true},
        {.key = QStringLiteral("surcharge_pct"),
         .label = s.t(QStringLiteral("Shtesa në çmimin e profileve"), QStringLiteral("Surcharge on profile prices"),
                      QStringLiteral("Doplata na cenu profila")),
         .kind = FKind::number, .suffix = QStringLiteral("%")},
    };
    // Defaults of a new colour. For an existing row they remain only where the row gives no valid
    // value, and the loop below overwrites the others.
    QVariantMap initial{{QStringLiteral("hex"), QStringLiteral("#FFFFFF")}, {QStringLiteral("surcharge_pct"), 0.0}};
    QString id;
    if (row) {
        id = colorText(*row, "id");
        for (const char *key : {"code", "name", "hex", "surcharge_pct"}) {
            const QVariant value = FormJson::initial(*row, key);
            if (value.isValid()) initial[QString::fromUtf8(key)] = value;
        }
    }
    const QString title =
        isNew ? s.t(QStringLiteral("Ngjyrë e re"), QStringLiteral("New colour"), QStringLiteral("Nova boja")) : colorText(*row, "name");
    FormOptions options = catalogFormOptions(initial, !isNew,
                           [s](const QVariantMap &values) { return check(s, values); });
    const Repo repo = page->repo();
    // The actions returned here run after this function has ended, so they capture the repo, the
    // id and the values by copy rather than by reference.
    CatalogPage::Change change = [repo, id](const QVariantMap &form, const std::string &newId) -> CatalogPage::Action {
        // Tested before the values are read: a delete ignores whatever else was typed and changes
        // only is_active. The row itself stays in the table, so whatever refers to its id still
        // finds it.
        if (form.value(QStringLiteral("_delete")).toBool()) {
            return [repo, id]() -> QCoro::Task<> {
                co_await repo.update(QStringLiteral("colors"), id, FormJson::one("is_active", false));
            };
        }
        Json values = colorValues(form);
        // editRow passes an id only for a new row, so an empty one means an update of the row that
        // was opened. The insert carries the id in its values; the update names the row by id and
        // leaves the stored id alone.
        if (!newId.empty()) {
            values["id"] = newId;
            return [repo, values]() -> QCoro::Task<> { (void)co_await repo.insert(QStringLiteral("colors"), values); };
        }
        return [repo, id, values]() -> QCoro::Task<> { co_await repo.update(QStringLiteral("colors"), id, values); };
    };
    co_await page->editRow(std::move(fields), title, std::move(options), isNew, std::move(change));
}

} // namespace tesmaro
