// The command palette over a navigator, against the local backend: what it lists as the user
// types, what a tap answers, dismissal, and loads that fail.
#include "features/palette/command_palette.h"

#include "shared/v_label.h"
#include "shared/v_search_field.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;

class CommandPaletteTest : public CompanyBackendTest {
protected:
    void open(Lang lang = Lang::en, QSize size = {900, 640}) {
        screen = std::make_unique<DialogScreen>(lang, size);
        answer.emplace(showCommandPalette(screen->navigator, repo));
        processEvents();
    }

    [[nodiscard]] CommandPalette *palette() const {
        return findByName<CommandPalette>(screen->top(), QStringLiteral("commandPalette"));
    }
    bool loaded(std::size_t customers, std::size_t quotes) const {
        return QTest::qWaitFor(
            [&] { return palette()->customers().size() == customers && palette()->quotes().size() == quotes; }, 5000);
    }
    void type(const QString &text) const { QTest::keyClicks(palette()->searchField()->lineEdit(), text); }

    [[nodiscard]] QStringList headers() const {
        QStringList texts;
        for (auto *label : palette()->findChildren<VLabel *>(QStringLiteral("paletteHeader"))) {
            if (label->isVisible()) texts << label->text();
        }
        return texts;
    }
    [[nodiscard]] std::vector<QWidget *> entries() const {
        std::vector<QWidget *> found;
        for (auto *row : palette()->findChildren<QWidget *>(QStringLiteral("paletteEntry"))) {
            if (row->isVisible()) found.push_back(row);
        }
        return found;
    }
    [[nodiscard]] QStringList entryTexts() const {
        QStringList texts;
        for (QWidget *row : entries()) texts << row->accessibleName();
        return texts;
    }
    [[nodiscard]] QWidget *entry(const QString &text) const {
        for (QWidget *row : entries()) {
            if (row->accessibleName() == text) return row;
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
    PaletteAnswer result() { return waitForTask(std::move(*answer), 3s); }

    void TearDown() override {
        screen.reset();
        CompanyBackendTest::TearDown();
    }

    std::unique_ptr<DialogScreen> screen;
    std::optional<QCoro::Task<PaletteAnswer>> answer;
};

TEST_F(CommandPaletteTest, AnEmptyQueryShowsNewQuoteAndTheEightModulesUnderUpperCaseHeaders) {
    const Json ana = addCustomer("Ana Berisha");
    addQuote("Q-0001", "sent", ana["id"]);
    open();
    ASSERT_TRUE(loaded(1, 1));
    processEvents();
    EXPECT_EQ(headers(), (QStringList{"ACTIONS", "GO TO"}));
    EXPECT_EQ(entryTexts(), (QStringList{"New quote", "Dashboard", "Quotes", "Customers", "Production",
                                         "Stock & purchasing", "Field", "Finance", "Catalogue"}));
    QLineEdit *line = palette()->searchField()->lineEdit();
    EXPECT_EQ(QApplication::focusWidget(), line);
    EXPECT_EQ(line->placeholderText(), QStringLiteral("Search or jump to…"));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_empty_query"));
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, EveryKeystrokeFiltersAgain) {
    struct Typed {
        const char *key;
        const char *query; // what the field holds after the key
        QStringList headers;
        QStringList entries;
    };
    addCustomer("Studio Finestra");
    open();
    ASSERT_TRUE(loaded(1, 0));
    const Typed steps[] = {
        {"n", "n", {"ACTIONS", "GO TO", "CUSTOMERS"},
         {"New quote", "Production", "Stock & purchasing", "Finance", "Studio Finestra"}},
        {"e", "ne", {"ACTIONS", "CUSTOMERS"}, {"New quote", "Studio Finestra"}},
        {"w", "new", {"ACTIONS"}, {"New quote"}},
        {"x", "newx", {}, {}},
    };
    for (const Typed &step : steps) {
        SCOPED_TRACE(step.query);
        type(QString::fromUtf8(step.key));
        EXPECT_EQ(palette()->query(), QString::fromUtf8(step.query));
        EXPECT_EQ(headers(), step.headers);
        EXPECT_EQ(entryTexts(), step.entries);
    }
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, AlbanianHeadersAreUpperCase) {
    open(Lang::sq);
    ASSERT_TRUE(loaded(0, 0));
    EXPECT_EQ(headers(), (QStringList{"VEPRIME", "SHKO TE"}));
    EXPECT_EQ(entryTexts().front(), QStringLiteral("Ofertë e re"));
    screen->tapOutside();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, AQueryHittingCustomersAndQuotesListsBoth) {
    const Json drita = addCustomer("Drita Hoxha", {{"phone", "049 555 010"}});
    const Json dritare = addCustomer("Dritare Center", {{"phone", "+383 44 000 111"}, {"city", "Prishtinë"}});
    addQuote("Q-0007", "draft");
    addQuote("Q-0008", "accepted", drita["id"]);
    addQuote("Q-0009", "sent", dritare["id"]);
    open();
    ASSERT_TRUE(loaded(2, 3));
    type(QStringLiteral("drit"));
    EXPECT_EQ(headers(), (QStringList{"CUSTOMERS", "QUOTES"}));
    EXPECT_EQ(entryTexts(), (QStringList{"Dritare Center", "Drita Hoxha", "Q-0009 · Dritare Center", "Q-0008 · Drita Hoxha"}));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_customers_and_quotes"));
    click(entry(QStringLiteral("Q-0008 · Drita Hoxha")));
    const PaletteAnswer chosen = result();
    ASSERT_TRUE(std::holds_alternative<QuoteRow>(chosen));
    EXPECT_EQ(std::get<QuoteRow>(chosen).number, "Q-0008");
    EXPECT_EQ(screen->layers(), 0);
}

TEST_F(CommandPaletteTest, DarkGrabOfAQueryHittingEverySection) {
    PaletteScope dark(VColors::darkPalette());
    const Json fiona = addCustomer("Fiona Finca", {{"phone", "044 100 200"}});
    addQuote("F-0001", "converted", fiona["id"]);
    addQuote("FI-0002", "expired");
    open();
    ASSERT_TRUE(loaded(1, 2));
    type(QStringLiteral("fi"));
    EXPECT_EQ(headers(), (QStringList{"GO TO", "CUSTOMERS", "QUOTES"}));
    EXPECT_EQ(entryTexts(), (QStringList{"Field", "Finance", "Fiona Finca", "FI-0002 · No customer", "F-0001 · Fiona Finca"}));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_dark_every_section"));
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, LongTextsAreCutInANarrowWindow) {
    const Json company = addCustomer("Ndërmarrja e Dyerve dhe Dritareve të Kosovës Lindore Sh.p.k.");
    addQuote("Q-2026-000123", "rejected", company["id"]);
    open(Lang::sq, QSize(420, 560));
    ASSERT_TRUE(loaded(1, 1));
    EXPECT_EQ(palette()->geometry().width(), 388);
    type(QStringLiteral("dritare"));
    EXPECT_EQ(headers(), (QStringList{"KLIENTËT", "OFERTA"}));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_narrow_long_texts"));
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, ACustomerFoundByPartOfThePhoneAnswersThatCustomer) {
    addCustomer("Arben Krasniqi", {{"phone", "+383 44 123 456"}});
    const Json besa = addCustomer("Besa Gashi", {{"phone", "049 555 010"}});
    open();
    ASSERT_TRUE(loaded(2, 0));
    type(QStringLiteral("555 0"));
    EXPECT_EQ(entryTexts(), QStringList{"Besa Gashi"});
    click(entry(QStringLiteral("Besa Gashi")));
    const PaletteAnswer chosen = result();
    ASSERT_TRUE(std::holds_alternative<Customer>(chosen));
    EXPECT_EQ(std::get<Customer>(chosen).id, besa["id"].get<std::string>());
}

TEST_F(CommandPaletteTest, AQuoteWithoutCustomerIsFoundByItsNumberOnly) {
    addQuote("Q-0042", "draft");
    open();
    ASSERT_TRUE(loaded(0, 1));
    type(QStringLiteral("no customer"));
    EXPECT_TRUE(entryTexts().isEmpty());
    palette()->searchField()->lineEdit()->clear();
    type(QStringLiteral("0042"));
    EXPECT_EQ(entryTexts(), QStringList{"Q-0042 · No customer"});
    click(entry(QStringLiteral("Q-0042 · No customer")));
    EXPECT_EQ(std::get<QuoteRow>(result()).number, "Q-0042");
}

TEST_F(CommandPaletteTest, ModulesAndNewQuoteAnswerTheirIndexAndTheAction) {
    struct Pick {
        const char *query;
        const char *entry;
        PaletteAnswer answer;
    };
    const Pick picks[] = {{"fin", "Finance", 6}, {"new", "New quote", QStringLiteral("new_quote")}, {"", "Dashboard", 0}};
    for (const Pick &pick : picks) {
        SCOPED_TRACE(pick.entry);
        open();
        type(QString::fromUtf8(pick.query));
        click(entry(QString::fromUtf8(pick.entry)));
        const PaletteAnswer chosen = result();
        ASSERT_EQ(chosen.index(), pick.answer.index());
        if (const int *index = std::get_if<int>(&pick.answer)) {
            EXPECT_EQ(std::get<int>(chosen), *index);
        }
        if (const QString *text = std::get_if<QString>(&pick.answer)) {
            EXPECT_EQ(std::get<QString>(chosen), *text);
        }
        screen.reset();
    }
}

TEST_F(CommandPaletteTest, AFailedLoadLeavesOnlyItsSectionEmpty) {
    addCustomer("Teuta Lala");
    const Json teuta = addCustomer("Teuta Morina");
    addQuote("Q-0100", "sent", teuta["id"]);
    struct Failing {
        const char *route;
        QStringList entries;
    };
    const Failing cases[] = {
        {"/rest/v1/customers", {"Q-0100 · Teuta Morina"}},
        {"/rest/v1/quotes", {"Teuta Morina", "Teuta Lala"}},
    };
    for (const Failing &c : cases) {
        SCOPED_TRACE(c.route);
        backend.server().clearFaults();
        backend.fault("GET", c.route, Fault::respond(500, {{"message", "boom"}}));
        open();
        type(QStringLiteral("teuta"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return entryTexts() == c.entries; }, 5000)) << entryTexts().join(" | ").toStdString();
        QTest::qWait(50);
        EXPECT_EQ(entryTexts(), c.entries);
        QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
        screen.reset();
    }
}

TEST_F(CommandPaletteTest, TheQuotesDoNotWaitForTheCustomers) {
    const Json ana = addCustomer("Ana Berisha");
    addQuote("Q-0200", "viewed", ana["id"]);
    backend.fault("GET", "/rest/v1/customers", Fault::hang());
    open();
    type(QStringLiteral("ana"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entryTexts().isEmpty(); }, 3000));
    EXPECT_EQ(entryTexts(), QStringList{"Q-0200 · Ana Berisha"});
    EXPECT_TRUE(palette()->customers().empty());
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, ItSitsHalfwayBetweenTheCentreAndTheTopWithinItsLimits) {
    struct Place {
        QRect area;
        QRect palette;
    };
    const Place places[] = {
        {{0, 0, 900, 640}, {170, 38, 560, 520}},
        {{0, 0, 400, 300}, {16, 16, 368, 268}},
        {{0, 0, 1200, 1000}, {320, 128, 560, 520}},
    };
    for (const Place &p : places) {
        EXPECT_EQ(CommandPalette::placeIn(p.area), p.palette);
    }
}

} // namespace
} // namespace tesmaro::test
