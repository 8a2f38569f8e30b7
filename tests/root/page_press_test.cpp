// A press that opens a page is the last press of its double press that reaches anything: the
// second one, which Qt hands to whatever lies under the pointer by then, reaches nothing of the
// page or layer that took the place of the pressed one. Real double presses at the same place,
// in the real program against the local backend: a measurement's Create quote and Open quote, a
// quote of the list, New quote, a customer's quote, an order of the list, the dashboard's recent
// quote and its measurements banner, a notification of the bell, an entry of the command palette;
// and the quote editor's controls that the issue saw pressed (a position, Save as standard, a
// position's name) under the second press of a double press begun on the list.
#include "engine/design.h"
#include "features/configurator/page/configurator_page.h"
#include "features/field/measure_card.h"
#include "features/field/measures_page.h"
#include "features/palette/palette_entry_row.h"
#include "features/quotes/editor/quote_editor_page.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "root/tesmaro_app.h"
#include "app/pin_lock.h"
#include "server/local/quote_procedures.h"
#include "server/local/root_procedures.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_button.h"
#include "shared/v_table.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/support/double_press.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;
using Screen = TesmaroApp::Screen;

const QString kPagePassword = QStringLiteral("dritare-2026");

// The presses and releases that reach a widget of the program's window once armed. Installed on
// the application before the window exists, it is asked after the program's own filters: it sees
// what the program lets through.
class PressSpy : public QObject {
public:
    explicit PressSpy(std::function<const QWidget *()> window) : _window(std::move(window)) { qApp->installEventFilter(this); }
    ~PressSpy() override { qApp->removeEventFilter(this); }

    bool armed = false;
    QStringList reached;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (!armed || !event->spontaneous() ||
            (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)) {
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget != nullptr && widget->window() == _window()) {
            reached << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
        }
        return false;
    }

private:
    std::function<const QWidget *()> _window;
};

class PagePressTest : public SignInTest {
public:
    void SetUp() override {
        SignInTest::SetUp();
        PinLock::instance().reset();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        backend.tables().setDefault("norms", "is_active", true);
        backend.tables().insert("companies", {{"id", idFor("c-alfa")}, {"name", "Alfa PVC"}, {"status", "active"}});
        backend.tables().insert("systems", {{"id", idFor("s-alfa")}, {"company_id", idFor("c-alfa")}, {"name", "PVC 70"},
                                            {"material", "pvc"}, {"sort", 0}, {"is_active", true}});
        // What a quote made from a measurement is priced with.
        backend.tables().insert("glass_types", {{"id", idFor("g-1")}, {"company_id", idFor("c-alfa")}, {"code", "4-16-4"},
                                                {"name", "Float"}, {"price_m2", 30}, {"sort", 0}, {"is_active", true}});
        backend.tables().insert("colors", {{"id", idFor("col-1")}, {"company_id", idFor("c-alfa")}, {"code", "9016"},
                                           {"name", "White"}, {"hex", "#FFFFFF"}, {"sort", 0}, {"is_active", true}});
        backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json(false); }, QStringList{});
        user = auth.addUser(QStringLiteral("ana@example.com"), kPagePassword);
        backend.tables().insert("memberships", {{"user_id", user.toStdString()}, {"company_id", idFor("c-alfa")},
                                                {"role", "owner"}, {"is_active", true}});
    }

    void TearDown() override {
        app.reset();
        processEvents();
        client.reset();
        PinLock::instance().reset();
        SignInTest::TearDown();
    }

    // A customer, a quote of theirs with one position, an order, a measurement sent to the office
    // and one quoted, and a notification of the accepted quote.
    void storeCompanyRows() {
        backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", idFor("c-alfa")}, {"name", "Ana Krasniqi"}});
        backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-alfa")}, {"number", "Q-0001"},
                                           {"status", "draft"}, {"customer_id", idFor("k-1")}, {"subtotal", 600}, {"vat", 108},
                                           {"total", 708}});
        backend.tables().insert("quote_items", {{"id", idFor("q-1-p1")}, {"quote_id", idFor("q-1")}, {"company_id", idFor("c-alfa")},
                                                {"position", "P1"}, {"name", "Kitchen"}, {"qty", 2}, {"unit_price", 300},
                                                {"line_total", 600},
                                                {"design", Design::columns({Opening::tiltTurnLeft}, 900, 1200).toJson()}});
        backend.tables().insert("orders", {{"id", idFor("o-1")}, {"company_id", idFor("c-alfa")}, {"number", "P-0001"},
                                           {"customer_id", idFor("k-1")}});
        const Json lines = Json::array({{{"kind", "window2"}, {"width", 1200}, {"height", 1400}, {"qty", 1}}});
        backend.tables().insert("visits", {{"id", idFor("v-sent")}, {"company_id", idFor("c-alfa")}, {"kind", "measurement"},
                                           {"status", "done"}, {"contact_name", "Besa"}, {"measurements", lines},
                                           {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
        backend.tables().insert("visits", {{"id", idFor("v-quoted")}, {"company_id", idFor("c-alfa")}, {"kind", "measurement"},
                                           {"status", "done"}, {"contact_name", "Drita"}, {"measurements", lines},
                                           {"sent_at", "2026-03-04T10:00:00.000+00:00"}, {"quote_id", idFor("q-1")}});
        backend.tables().insert("notifications", {{"id", idFor("n-1")}, {"user_id", user.toStdString()},
                                                  {"company_id", idFor("c-alfa")}, {"kind", "quote_accepted"},
                                                  {"title", "Quote accepted"}, {"body", "Q-0001"},
                                                  {"data", {{"quote_id", idFor("q-1")}, {"number", "Q-0001"}}}});
    }

    void openSignedIn() {
        app = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{{QStringLiteral("lang"), QStringLiteral("en")}}, *client,
                                           TesmaroApp::Services::real());
        app->resize(1280, 820);
        showAndWait(app.get());
        awaitTask(app->session().signIn(QStringLiteral("ana@example.com"), kPagePassword));
        ASSERT_TRUE(eventually([&] { return app->screen() == Screen::shell; }));
    }

    void go(int module, int fieldTab = 0) {
        app->editState().moduleIndex = module;
        app->editState().fieldTab = fieldTab;
        app->editState().openQuoteId.reset();
        app->rebuild();
    }

    [[nodiscard]] QuoteEditorPage *loadedEditor() const {
        auto *editor = app->screenWidget()->findChild<QuoteEditorPage *>();
        return editor != nullptr && editor->state()->quote().has_value() && !editor->state()->busy() && editor->isVisible()
                   ? editor
                   : nullptr;
    }

    // The centre of `widget` in the window, once it is shown there (scrolled into sight).
    [[nodiscard]] std::optional<QPoint> centreOf(QWidget *widget) const {
        return pointIn(widget, widget != nullptr ? widget->rect().center() : QPoint());
    }

    [[nodiscard]] std::optional<QPoint> pointIn(QWidget *widget, QPoint local) const {
        if (widget == nullptr || !widget->isVisible()) return std::nullopt;
        for (QWidget *up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureVisible(widget->mapTo(scroll->widget(), local).x(), widget->mapTo(scroll->widget(), local).y(), 0, 60);
                break;
            }
        }
        const QPoint at = widget->mapTo(app.get(), local);
        QWidget *under = app->childAt(at);
        if (under != widget && !widget->isAncestorOf(under)) return std::nullopt;
        return at;
    }

    [[nodiscard]] std::optional<QPoint> named(const char *name) const {
        return centreOf(findByName<QWidget>(app->screenWidget(), QString::fromUtf8(name)));
    }

    [[nodiscard]] std::optional<QPoint> firstRowOf(const char *table) const {
        auto *found = findByName<VTable>(app->screenWidget(), QString::fromUtf8(table));
        if (found == nullptr || found->rowCount() == 0) return std::nullopt;
        return pointIn(found, found->rowRect(0).center());
    }

    [[nodiscard]] int quotes() { return static_cast<int>(backend.tables().rows(QStringLiteral("quotes")).size()); }

    QString user;
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    RootProcedures procedures{backend, auth};
    QuoteProcedures quoteProcedures{backend};
    PressSpy spy{[this] { return static_cast<const QWidget *>(app.get()); }};
    std::unique_ptr<TesmaroApp> app;
};

// One press that opens a page or a layer: the page it is on, how to find the pressed control, and
// what is on screen once it did.
struct PageOpenCase {
    const char *name;
    std::function<void(PagePressTest &)> before; // brings its page up (and opens the bell or the palette)
    std::function<std::optional<QPoint>(PagePressTest &)> opener;
    std::function<bool(PagePressTest &)> opened;
    int layers = 0;  // open layers afterwards
    int quotes = 1;  // quotes stored afterwards
};

void PrintTo(const PageOpenCase &c, std::ostream *out) {
    *out << c.name;
}

class PageOpens : public PagePressTest, public ::testing::WithParamInterface<PageOpenCase> {
public:
    // The open layer's widget of that name, shown.
    static std::optional<QPoint> inLayer(PagePressTest &t, const char *name) {
        Navigator *navigator = t.app->navigator();
        if (navigator->topLayer() == nullptr) return std::nullopt;
        auto *found = findByName<QWidget>(navigator->topLayer(), QString::fromUtf8(name));
        return t.centreOf(found);
    }
    static bool editorShown(PagePressTest &t) { return t.loadedEditor() != nullptr && t.app->navigator()->layerCount() == 0; }
};

TEST_P(PageOpens, TheSecondPressReachesNothingOfWhatTookThePressedControlsPlace) {
    const PageOpenCase &c = GetParam();
    storeCompanyRows();
    openSignedIn();
    c.before(*this);
    QPoint at;
    // Where the control stays once its page has settled (loaded, laid out, scrolled).
    ASSERT_TRUE(eventually([&] {
        processEvents();
        const std::optional<QPoint> found = c.opener(*this);
        QTest::qWait(20);
        const std::optional<QPoint> again = c.opener(*this);
        if (found) at = *found;
        return found.has_value() && found == again;
    }));
    QString landed;
    doublePress(app.get(), at, [&] {
        // What the first press opened is on screen before the second press comes.
        ASSERT_TRUE(eventually([&] { return c.opened(*this); }));
        processEvents();
        QWidget *under = app->childAt(at);
        landed = under != nullptr ? QString::fromLatin1(under->metaObject()->className()) + QLatin1Char('#') + under->objectName()
                                  : QStringLiteral("nothing");
        spy.armed = true;
    });
    processEvents();
    QTest::qWait(300);
    spy.armed = false;
    EXPECT_TRUE(spy.reached.isEmpty()) << "under the pointer: " << landed.toStdString() << "; reached "
                                       << spy.reached.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(c.opened(*this));
    EXPECT_EQ(app->navigator()->layerCount(), c.layers);
    EXPECT_EQ(app->findChild<ConfiguratorPage *>(), nullptr);
    EXPECT_EQ(quotes(), c.quotes);
    saveGrab(app.get(), QStringLiteral("root/page_press_") + QString::fromUtf8(c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Presses, PageOpens,
    ::testing::Values(
        PageOpenCase{"create_quote", [](PagePressTest &t) { t.go(5, 1); },
                     [](PagePressTest &t) -> std::optional<QPoint> {
                         auto *list = t.app->screenWidget()->findChild<MeasuresPage *>();
                         if (list == nullptr || list->cards().empty()) return std::nullopt;
                         for (MeasureCard *card : list->cards()) {
                             if (card->action() != nullptr && card->action()->objectName() == QLatin1String("measureCreateQuote")) {
                                 return t.centreOf(card->action());
                             }
                         }
                         return std::nullopt;
                     },
                     PageOpens::editorShown, 0, 2},
        PageOpenCase{"open_quote", [](PagePressTest &t) { t.go(5, 1); },
                     [](PagePressTest &t) { return t.named("measureOpenQuote"); }, PageOpens::editorShown},
        PageOpenCase{"quotes_row", [](PagePressTest &t) { t.go(1); },
                     [](PagePressTest &t) { return t.firstRowOf("quotesTable"); }, PageOpens::editorShown},
        PageOpenCase{"new_quote", [](PagePressTest &t) { t.go(1); }, [](PagePressTest &t) { return t.named("quotesNew"); },
                     [](PagePressTest &t) { return PageOpens::inLayer(t, "pickerSearch").has_value(); }, 1},
        PageOpenCase{"customer_quote", [](PagePressTest &t) { t.go(2); },
                     [](PagePressTest &t) { return t.named("customerNewQuote"); }, PageOpens::editorShown, 0, 2},
        PageOpenCase{"orders_row", [](PagePressTest &t) { t.go(3); },
                     [](PagePressTest &t) { return t.firstRowOf("ordersTable"); },
                     [](PagePressTest &t) { return t.named("orderHeader").has_value(); }},
        PageOpenCase{"dashboard_recent", [](PagePressTest &t) { t.go(0); },
                     [](PagePressTest &t) { return t.firstRowOf("dashboard-recent"); }, PageOpens::editorShown},
        PageOpenCase{"dashboard_measurements", [](PagePressTest &t) { t.go(0); },
                     [](PagePressTest &t) { return t.named("dashboard-measurements"); },
                     [](PagePressTest &t) {
                         auto *list = t.app->screenWidget()->findChild<MeasuresPage *>();
                         return list != nullptr && list->isVisible() && list->face() == MeasuresPage::Face::list;
                     }},
        PageOpenCase{"notification",
                     [](PagePressTest &t) {
                         t.go(0);
                         ASSERT_TRUE(waitUntil([&] { return t.named("notification-bell-button").has_value(); }));
                         clickByName(t.app->screenWidget(), QStringLiteral("notification-bell-button"));
                     },
                     [](PagePressTest &t) { return PageOpens::inLayer(t, ("notification-row-" + idFor("n-1")).c_str()); },
                     PageOpens::editorShown},
        PageOpenCase{"palette_quote",
                     [](PagePressTest &t) {
                         t.go(2);
                         QTest::keyClick(t.app->screenWidget(), Qt::Key_K, Qt::ControlModifier);
                         // The quotes are listed for a search.
                         QLineEdit *search = nullptr;
                         ASSERT_TRUE(waitUntil([&] {
                             OverlayLayer *layer = t.app->navigator()->topLayer();
                             search = layer != nullptr ? layer->findChild<QLineEdit *>() : nullptr;
                             return search != nullptr && search->isVisible();
                         }));
                         QTest::keyClicks(search, QStringLiteral("Q-0001"));
                     },
                     [](PagePressTest &t) -> std::optional<QPoint> {
                         Navigator *navigator = t.app->navigator();
                         if (navigator->topLayer() == nullptr) return std::nullopt;
                         // The entry of the quote, once the palette has read the quotes.
                         for (PaletteEntryRow *row : navigator->topLayer()->findChildren<PaletteEntryRow *>()) {
                             if (std::holds_alternative<QuoteRow>(row->entry().answer)) return t.centreOf(row);
                         }
                         return std::nullopt;
                     },
                     PageOpens::editorShown}),
    [](const ::testing::TestParamInfo<PageOpenCase> &info) { return std::string(info.param.name); });

// The quote editor's controls that a second press was seen to reach, when the editor took the
// place of the page the double press began on: a position (its configurator), Save as standard
// (the company's texts overwritten) and a position's name (its dialog). The editor is opened once
// to learn where the control stands, then the double press begins on the quotes list there and
// the quote opens between its two presses.
class EditorUnderThePointer : public PagePressTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(EditorUnderThePointer, TakesNoPressOfADoublePressBegunOnTheList) {
    storeCompanyRows();
    openSignedIn();
    // Tall enough that every control of the quote shows without scrolling.
    app->resize(1280, 1400);
    const auto openQuote = [&] {
        app->editState().moduleIndex = 1;
        app->editState().openQuoteId = qidFor("q-1");
        app->rebuild();
    };
    const QString name = QString::fromUtf8(GetParam());
    const auto target = [&]() -> std::optional<QPoint> {
        QuoteEditorPage *editor = loadedEditor();
        if (editor == nullptr) return std::nullopt;
        // A position's drawing is painted by its row, which takes its presses.
        if (name == QLatin1String("itemRow")) {
            auto *row = findByName<QWidget>(editor, name);
            auto *thumb = row != nullptr ? findByName<QWidget>(row, QStringLiteral("itemThumb")) : nullptr;
            return thumb != nullptr ? pointIn(row, thumb->mapTo(row, thumb->rect().center())) : std::nullopt;
        }
        return centreOf(findByName<QWidget>(editor, name));
    };
    openQuote();
    QPoint at;
    ASSERT_TRUE(eventually([&] {
        processEvents();
        const std::optional<QPoint> found = target();
        if (found) at = *found;
        return found.has_value();
    }));
    go(1);
    ASSERT_TRUE(eventually([&] { return firstRowOf("quotesTable").has_value(); }));
    const Json companyBefore = backend.tables().rows(QStringLiteral("companies")).front();
    doublePress(app.get(), at, [&] {
        openQuote();
        ASSERT_TRUE(eventually([&] { return target() == at; }));
        spy.armed = true;
    });
    processEvents();
    QTest::qWait(300);
    spy.armed = false;
    EXPECT_TRUE(spy.reached.isEmpty()) << spy.reached.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(app->navigator()->layerCount(), 0);
    EXPECT_EQ(app->findChild<ConfiguratorPage *>(), nullptr);
    VToast *toast = app->navigator()->messages()->current();
    EXPECT_EQ(toast, nullptr) << (toast != nullptr ? toast->text().toStdString() : std::string());
    // The company's standard texts are as they were.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("companies")).front(), companyBefore);
    EXPECT_NE(loadedEditor(), nullptr);
    saveGrab(app.get(), QStringLiteral("root/page_press_editor_") + name);
}

INSTANTIATE_TEST_SUITE_P(Controls, EditorUnderThePointer, ::testing::Values("itemRow", "saveStandard", "itemName", "addPosition"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
} // namespace tesmaro::test
