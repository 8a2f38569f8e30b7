// The catalogue of documents: the active catalogue and the company's switched-off entries.
#include "data/catalog/catalog_repo.h"
#include "data/catalog/document_catalog.h"
#include "tests/data/support/catalog_backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"

namespace tesmaro::test {
namespace {

// Fixture for loading the document catalogue of company "c-1". Each test fills the tables itself,
// loads the active catalogue through CatalogRepo and hands it to DocumentCatalog::load, which adds
// to it.
class DocumentCatalogTest : public CatalogBackendTest {
protected:
    void fillDocumentCatalogue() {
        auto &t = backend.tables();
        // Rows that leave out is_active count as active, so only the rows below that say false are
        // switched off.
        t.setDefault("systems", "is_active", true);
        t.setDefault("glass_types", "is_active", true);
        t.setDefault("colors", "is_active", true);
        t.setDefault("articles", "is_active", true);
        // "s-old" has the lowest sort of the company's systems (0 against 1), so ordering by sort
        // alone would put it before "s-pvc". "s-other" belongs to "c-2" and must not turn up in
        // either catalogue.
        t.insert("systems", Json::array({
            {{"id", "s-pvc"}, {"company_id", "c-1"}, {"name", "PVC 70"}, {"material", "pvc"}, {"sort", 1}},
            {{"id", "s-old"}, {"company_id", "c-1"}, {"name", "Old 58"}, {"material", "pvc"}, {"sort", 0}, {"is_active", false}},
            {{"id", "s-other"}, {"company_id", "c-2"}, {"name", "Theirs"}, {"material", "pvc"}, {"sort", 0}},
        }));
        t.insert("glass_types", Json::array({
            {{"id", "g-1"}, {"company_id", "c-1"}, {"name", "Float"}, {"price_m2", 27}, {"sort", 0}},
            {{"id", "g-old"}, {"company_id", "c-1"}, {"name", "Old float"}, {"price_m2", 20}, {"sort", 1}, {"is_active", false}},
        }));
        t.insert("colors", Json::array({
            {{"id", "c-white"}, {"company_id", "c-1"}, {"name", "E bardhë"}, {"hex", "#FFFFFF"}, {"sort", 0}},
            {{"id", "c-old"}, {"company_id", "c-1"}, {"name", "Old oak"}, {"hex", "#806040"}, {"sort", 1}, {"is_active", false}},
        }));
    }

    FakePreferences documentPrefs;
};

TEST_F(DocumentCatalogTest, AddsTheSwitchedOffEntriesOfTheCompanyAfterTheActiveOnes) {
    fillDocumentCatalogue();
    const auto active = std::make_shared<const Catalog>(runTask(CatalogRepo("c-1").load(false, false)));
    // One system here shows that the active load leaves out both "s-old" and "s-other"; otherwise
    // the count after the second load would prove nothing.
    ASSERT_EQ(active->systemsRaw().size(), 1u);
    const std::shared_ptr<const Catalog> documents = runTask(DocumentCatalog::load(QStringLiteral("c-1"), active));
    // Two, not three: the other company's system stays out. The size is asserted because the lines
    // below index into the list.
    ASSERT_EQ(documents->systemsRaw().size(), 2u);
    EXPECT_EQ(documents->systemsRaw()[0].id, "s-pvc");
    EXPECT_EQ(documents->systemsRaw()[1].id, "s-old");
    ASSERT_EQ(documents->glasses().size(), 2u);
    EXPECT_EQ(documents->glasses()[1].name, "Old float");
    ASSERT_EQ(documents->colors().size(), 2u);
    EXPECT_EQ(documents->colors()[1].name, "Old oak");
}

TEST_F(DocumentCatalogTest, WithoutTheBackendTheActiveCatalogueAloneIsUsed) {
    fillDocumentCatalogue();
    const auto active = std::make_shared<const Catalog>(runTask(CatalogRepo("c-1").load(false, false)));
    // Refused only now, because loading the active catalogue above still needs the backend.
    backend.refuse();
    const std::shared_ptr<const Catalog> documents = runTask(DocumentCatalog::load(QStringLiteral("c-1"), active));
    // This compares the shared pointers, so the very object passed in must come back, not an equal
    // copy.
    EXPECT_EQ(documents, active);
}

} // namespace
} // namespace tesmaro::test
