// An existing deployment upgrades by applying the newer migration files in order of their names.
// A database made by the files of before (up to the write rules), holding rows the new rules
// refuse, takes the newer files: the rows are mended as the file that bounds the values says,
// every new check holds (one that rows nothing could mend still break stays unvalidated, and still
// holds for every new write), each newer file is recorded, and applying one again fails before it
// changes anything.
#include "tests/server/support/db_test.h"

#include <QDir>
#include <QFile>

namespace tesmaro::test {
namespace {

// The first file a deployment of before lacks, and the one that bounds the values.
const QString kFirstNew = QStringLiteral("0015_quote_amounts.sql");
const QString kBounds = QStringLiteral("0016_value_bounds.sql");

class MigrationUpgrade : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(db().exec("drop database if exists upgrade_check").ok());
        ASSERT_TRUE(db().exec("create database upgrade_check").ok());
        std::string conninfo = PostgresCluster::instance().conninfo();
        conninfo.replace(conninfo.find("dbname=postgres"), 15, "dbname=upgrade_check");
        _old = std::make_unique<PgConnection>(conninfo);
        ASSERT_TRUE(_old->connected()) << _old->error();
    }
    void TearDown() override {
        _old.reset();
        if (available()) db().exec("drop database if exists upgrade_check");
    }

    // Applies the migration files whose names sort before (or from) `kFirstNew`, as a deployment's
    // runner applies each file: in one transaction.
    void apply(bool newer) {
        const QString folder = PostgresCluster::instance().sqlFolder();
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            if ((name < kFirstNew) == newer) continue;
            QFile file(folder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const PgResult applied = old().exec(file.readAll().toStdString());
            ASSERT_TRUE(applied.ok()) << name.toStdString() << ": " << applied.message;
        }
    }

    PgConnection &old() { return *_old; }
    std::string value(const std::string &sql) {
        const PgResult result = old().exec(sql);
        EXPECT_TRUE(result.ok()) << sql << ": " << result.message;
        return result.value();
    }

private:
    std::unique_ptr<PgConnection> _old;
};

// Rows that the earlier files let in and the new rules refuse, one of each kind, written as the
// deployment's owner (no row security, no checks but the old ones).
const char *const kOldRows = R"sql(
insert into auth.users (id, email) values ('00000000-0000-4000-8000-000000000001', 'ana@old.example');
update public.profiles set email = 'owner@old.example' where id = '00000000-0000-4000-8000-000000000001';
insert into public.companies (id, name, locale, quote_valid_days) values ('00000000-0000-4000-8000-0000000000c1', 'Old', 'es', -5);
insert into public.articles (id, company_id, code, name, kind, unit)
    values ('00000000-0000-4000-8000-0000000000a1', '00000000-0000-4000-8000-0000000000c1', 'P', 'Profil', 'profile', 'copë');
insert into public.quotes (id, company_id, number, status, language, template, vat_rate, services, signature_data)
    values ('00000000-0000-4000-8000-0000000000e1', '00000000-0000-4000-8000-0000000000c1', 'Q-0001', 'archived', 'es', 'fancy', 0,
            '[{"name": "Transport", "price": 1e300}, {"name": "Montim", "qty": 2, "price": 50}]', repeat('A', 1398108));
insert into public.quote_items (id, quote_id, company_id, position, kind, qty, unit_price, extras)
    values ('00000000-0000-4000-8000-0000000000f1', '00000000-0000-4000-8000-0000000000e1', '00000000-0000-4000-8000-0000000000c1',
            'P1', repeat('k', 60), 1, 200, '[{"kind": "shutter", "price": 1e300}, {"kind": "motor", "price": 85, "cost": 40}]'),
           ('00000000-0000-4000-8000-0000000000f4', '00000000-0000-4000-8000-0000000000e1', '00000000-0000-4000-8000-0000000000c1',
            'P4', 'window', 1, 0, '[]');
insert into public.quote_item_costs (item_id, company_id, unit_cost, bom)
    values ('00000000-0000-4000-8000-0000000000f1', '00000000-0000-4000-8000-0000000000c1', -3, '[{"qty": 1e400}, {"qty": 2}]'),
           ('00000000-0000-4000-8000-0000000000f4', '00000000-0000-4000-8000-0000000000c1', 0, '[]');
insert into public.systems (company_id, name, material, geometry)
    values ('00000000-0000-4000-8000-0000000000c1', 'PVC', 'steel', '{"frame_face": -5, "sash_face": 76, "welded": true}');
insert into public.glass_types (company_id, code, name, panes) values ('00000000-0000-4000-8000-0000000000c1', 'G', 'Xham', 0);
insert into public.colors (company_id, code, name, hex) values ('00000000-0000-4000-8000-0000000000c1', 'W', 'E bardhë', '#FFFFFF' || repeat(' x', 20));
insert into public.norms (company_id, article_id, qty_formula, opening)
    values ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000a1', 'N', 'tiltTurnLeft');
insert into public.expenses (company_id, category, amount, recurring) values ('00000000-0000-4000-8000-0000000000c1', 'fuel', 10, 'weekly');
insert into public.suppliers (id, company_id, name) values ('00000000-0000-4000-8000-0000000000b1', '00000000-0000-4000-8000-0000000000c1', 'S');
insert into public.purchase_orders (id, company_id, number, status, supplier_id)
    values ('00000000-0000-4000-8000-0000000000d1', '00000000-0000-4000-8000-0000000000c1', 'PO-0001', 'lost', '00000000-0000-4000-8000-0000000000b1');
insert into public.purchase_order_lines (company_id, po_id, article_id, qty, unit)
    values ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000d1', '00000000-0000-4000-8000-0000000000a1', 3, 'meters');
insert into public.stock_moves (company_id, article_id, kind, qty)
    values ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000a1', 'in', 4),
           ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000a1', 'adjust', 0);
insert into public.sketch_reads (company_id, quote_id, status)
    values ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000e1', 'closed');
insert into public.visits (company_id, kind, status, contact_name, sent_at, assignees)
    values ('00000000-0000-4000-8000-0000000000c1', 'repair', 'paused', 'Besa', now(),
            '["Arta", "00000000-0000-4000-8000-000000000001"]');
insert into public.invoices (company_id, number, lines)
    values ('00000000-0000-4000-8000-0000000000c1', 'F-0001', '[{"description": "Montim", "qty": 1e300, "unit_price": 1}]');
insert into public.quote_items (id, quote_id, company_id, position, kind, qty, design, created_at)
    values ('00000000-0000-4000-8000-0000000000f2', '00000000-0000-4000-8000-0000000000e1', '00000000-0000-4000-8000-0000000000c1',
            'P2', 'door', 1, '{"width": 1e300, "height": 1400, "root": {"parts": [{"size": -5}]}}', '-infinity'),
           ('00000000-0000-4000-8000-0000000000f3', '00000000-0000-4000-8000-0000000000e1', '00000000-0000-4000-8000-0000000000c1',
            'P3', 'zzz', 1, (repeat('[', 600) || '1' || repeat(']', 600))::jsonb, '3000-01-01');
insert into public.customers (company_id, kind, name) values ('00000000-0000-4000-8000-0000000000c1', 'zzz', 'Arta');
insert into public.company_assets (company_id, kind, mime)
    values ('00000000-0000-4000-8000-0000000000c1', repeat('z', 2000), 'image/png'),
           ('00000000-0000-4000-8000-0000000000c1', 'sys:00000000-0000-4000-8000-0000000000a9:1', 'image/png');
insert into public.colors (company_id, code, name, hex) values ('00000000-0000-4000-8000-0000000000c1', 'X', 'Antracit', '3b4045');
insert into public.stock_moves (company_id, article_id, kind, qty)
    values ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000a1', 'adjust', 1e-30),
           ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000a1', 'adjust', 2.0004);
insert into public.purchase_order_lines (company_id, po_id, article_id, qty, received_qty)
    values ('00000000-0000-4000-8000-0000000000c1', '00000000-0000-4000-8000-0000000000d1', '00000000-0000-4000-8000-0000000000a1',
            0.0001, 1.00049);
)sql";

TEST_F(MigrationUpgrade, AnOldDatabaseWithRowsTheNewRulesRefuseTakesTheNewFiles) {
    apply(false);
    const PgResult stored = old().exec(kOldRows);
    ASSERT_TRUE(stored.ok()) << stored.message;
    apply(true);
    // Mended: a list keeps what fits, a picture beyond its limit goes, a name is cut, a value
    // outside its few becomes the column's default or what keeps its meaning.
    EXPECT_EQ(value("select email from public.profiles"), "ana@old.example");
    EXPECT_EQ(value("select locale || ' ' || coalesce(quote_valid_days::text, 'none') from public.companies"), "sq none");
    EXPECT_EQ(value("select kind || ' ' || unit from public.articles"), "other pcs");
    EXPECT_EQ(value("select status || ' ' || language || ' ' || template || ' ' || coalesce(signature_data, 'none') || ' '"
                    " || services::text || ' ' || subtotal from public.quotes"),
              R"(draft sq plan none [{"qty": 2, "name": "Montim", "price": 50}] 300.00)");
    // A position of another kind is a window; a design's numbers beyond a length are held at the
    // nearest, one nested too deep goes; a creation time that is no time or to come is now.
    EXPECT_EQ(value("select string_agg(kind || ' ' || coalesce(extras::text, 'none') || ' ' || coalesce(design::text, 'none'), ','"
                    " order by position) from public.quote_items"),
              R"(window [{"kind": "motor", "price": 85}] none,door [] {"root": {"parts": [{"size": 0}]}, "width": 100000, "height": 1400},)"
              R"(window [] none,window [] none)");
    EXPECT_EQ(value("select bool_and(isfinite(created_at) and created_at <= now())::text from public.quote_items"), "true");
    EXPECT_EQ(value("select kind from public.customers"), "person");
    EXPECT_EQ(value("select string_agg(kind, ',') from public.company_assets"), "sys:00000000-0000-4000-8000-0000000000a9:1");
    // An add-on line keeps no cost (every role with quotes reads it), and a cost of 0, which stood
    // for an unknown one, is unknown.
    EXPECT_EQ(value("select string_agg(coalesce(unit_cost::text, 'none') || ' ' || bom::text, ',' order by item_id)"
                    " from public.quote_item_costs"),
              R"(none [{"qty": 2}],none [])");
    EXPECT_EQ(value("select material || ' ' || geometry::text from public.systems"), R"(pvc {"welded": true, "sash_face": 76})");
    EXPECT_EQ(value("select coalesce(panes::text, 'none') from public.glass_types"), "none");
    EXPECT_EQ(value("select string_agg(hex, ',' order by code) from public.colors"), "#FFFFFF,3b4045");
    EXPECT_EQ(value("select coalesce(opening, 'none') || ' ' || is_active from public.norms"), "none false");
    EXPECT_EQ(value("select coalesce(recurring, 'none') from public.expenses"), "none");
    EXPECT_EQ(value("select status from public.purchase_orders"), "cancelled");
    EXPECT_EQ(value("select string_agg(coalesce(unit, 'none') || ' ' || coalesce(qty::text, 'none') || ' ' || coalesce(received_qty::text, 'none'),"
                    " ',' order by qty nulls last) from public.purchase_order_lines"),
              "none 3 none,none none 1.000");
    // Stock to the thousandth: a move of less goes, the levels follow.
    EXPECT_EQ(value("select string_agg(kind || ' ' || qty, ',' order by qty) from public.stock_moves"), "adjust 2.000,adjust 4");
    EXPECT_EQ(value("select on_hand::float8 from public.stock_levels"), "6");
    EXPECT_EQ(value("select status from public.sketch_reads"), "dropped");
    EXPECT_EQ(value("select kind || ' ' || status || ' ' || assignees::text from public.visits"),
              R"(service planned ["00000000-0000-4000-8000-000000000001"])");
    // Every new check holds but the one an invoice's lines break, which no mend may change: it
    // still refuses a new invoice of such lines.
    EXPECT_EQ(value("select string_agg(conname, ',' order by conname) from pg_constraint where contype = 'c' and not convalidated"),
              "invoices_lines_check");
    const PgResult newInvoice = old().exec("insert into public.invoices (company_id, number, lines)"
                                           " values ('00000000-0000-4000-8000-0000000000c1', 'F-0002', '[{\"qty\": 1e300}]')");
    EXPECT_EQ(newInvoice.code, "23514") << newInvoice.message;
    // Each newer file recorded, and none applied twice.
    QStringList newer;
    for (const QString &name : QDir(PostgresCluster::instance().sqlFolder()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        if (name >= kFirstNew) newer << name.chopped(4);
    }
    EXPECT_EQ(value("select string_agg(name, ',' order by name) from private.schema_migrations"), newer.join(u',').toStdString());
    QFile again(PostgresCluster::instance().sqlFolder() + u'/' + kBounds);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(old().exec(again.readAll().toStdString()).code, "23505");
    EXPECT_EQ(value("select count(*) from pg_trigger where tgname = 'keep_email'"), "1");
}

} // namespace
} // namespace tesmaro::test
