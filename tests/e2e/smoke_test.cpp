// The real program under a display of its own, against the local backend of this process: a
// user signs in, sets up a company, reaches the dashboard, makes a quote and adds a position to it
// in the configurator; a screenshot is saved at each step.
#include "root/tesmaro_app.h"
#include "engine/construction.h"
#include "features/configurator/configurator_canvas.h"
#include "features/configurator/configurator_page.h"
#include "features/configurator/window_painter.h"
#include "data/backend/auth_client.h"
#include "tests/support/company_procedures.h"
#include "tests/support/quote_backend.h"
#include "tests/support/root_procedures.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("drita@example.com");
const QString kPassword = QStringLiteral("dritare-2026");
constexpr int kWidth = 1280;
constexpr int kHeight = 820;

// The build folder holds the program; the grabs folder sits in it.
QString programPath() {
    return QDir(grabDir()).absoluteFilePath(QStringLiteral("../Tesmaro"));
}

bool haveTools() {
    for (const char *tool : {"Xvfb", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    }
    return QFileInfo(programPath()).isExecutable();
}

class SmokeTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        if (!haveTools()) GTEST_SKIP() << "needs Xvfb, xdotool, imagemagick and the program";
        auth.addUser(kEmail, kPassword, {{"full_name", "Drita Gashi"}});
        backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json(false); });
        ASSERT_TRUE(home.isValid());
        shots = QDir(grabDir()).absoluteFilePath(QStringLiteral("e2e"));
        QDir().mkpath(shots);
    }

    void TearDown() override {
        stop(program);
        stop(xvfb);
        SignInTest::TearDown();
    }

    static void stop(std::unique_ptr<QProcess> &process) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
        process.reset();
    }

    [[nodiscard]] bool startDisplay() {
        // A display number of our own: the first whose socket does not exist.
        for (int n = 140 + int(QCoreApplication::applicationPid() % 200); n < 999; ++n) {
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                display = QStringLiteral(":%1").arg(n);
                break;
            }
        }
        xvfb = std::make_unique<QProcess>();
        xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb->start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!xvfb->waitForStarted(5000)) return false;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
        return eventually([&] { return QFileInfo::exists(socket); }, 10s);
    }

    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TESMARO_BACKEND_URL"), backend.url().toString());
        env.insert(QStringLiteral("TESMARO_BACKEND_KEY"), backend.key());
        // A user folder of its own: a fresh local store, no sign-in kept from elsewhere.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return env;
    }

    // Runs a short tool on the display and answers its output; the event loop goes on meanwhile,
    // so that the backend keeps answering the program.
    QString tool(const QString &name, const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(name, arguments);
        if (!process.waitForStarted(5000)) {
            ADD_FAILURE() << "cannot start " << name.toStdString();
            return {};
        }
        if (!eventually([&] { return process.state() == QProcess::NotRunning; }, 30s)) {
            ADD_FAILURE() << name.toStdString() << " did not end";
            process.kill();
            process.waitForFinished(1000);
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    [[nodiscard]] bool findWindow() {
        return eventually(
            [&] {
                window = tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                          QStringLiteral("^Tesmaro$")})
                             .section(QLatin1Char('\n'), 0, 0);
                return !window.isEmpty();
            },
            30s);
    }

    void clickAt(QPoint at) {
        tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                         QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                         QStringLiteral("1")});
        QTest::qWait(150);
    }

    void type(const QString &text) {
        tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        QTest::qWait(100);
    }

    void key(const QString &name) {
        tool(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
        QTest::qWait(100);
    }

    QString screenshot(const QString &name) {
        const QString path = QDir(shots).absoluteFilePath(name + QStringLiteral(".png"));
        QFile::remove(path);
        tool(QStringLiteral("import"), {QStringLiteral("-display"), display, QStringLiteral("-window"),
                                        QStringLiteral("root"), path});
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
        return path;
    }

    // Waits until the backend has seen no request for `quiet`, at most `limit`.
    void settle(std::chrono::milliseconds quiet = 1500ms, std::chrono::milliseconds limit = 40s) {
        std::size_t seen = backend.requests().size();
        QElapsedTimer total;
        total.start();
        QElapsedTimer still;
        still.start();
        while (total.elapsed() < limit.count()) {
            QTest::qWait(100);
            const std::size_t now = backend.requests().size();
            if (now != seen) {
                seen = now;
                still.restart();
            } else if (still.elapsed() >= quiet.count()) {
                return;
            }
        }
    }

    [[nodiscard]] bool requested(const QByteArray &start) const {
        for (const QByteArray &line : backend.requestLines()) {
            if (line.startsWith(start)) return true;
        }
        return false;
    }

    // Where the inputs of a screen sit in a window of the program's size: the same root view,
    // laid out here at that size, tells.
    struct Spots {
        QPoint email, password, companyName, city, phone;
    };

    Spots probe() {
        Spots spots;
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto centre = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 10s);
            QTest::qWait(200);
            return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint();
        };
        spots.email = centre(QStringLiteral("email"));
        spots.password = centre(QStringLiteral("password"));
        auth.addUser(QStringLiteral("probe@example.com"), kPassword);
        awaitTask(root->session().signIn(QStringLiteral("probe@example.com"), kPassword));
        (void)eventually([&] { return root->screen() == TesmaroApp::Screen::setup; });
        spots.companyName = centre(QStringLiteral("companyName"));
        spots.city = centre(QStringLiteral("city"));
        spots.phone = centre(QStringLiteral("phone"));
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
        backend.clearRequests();
        return spots;
    }

    // Where "New quote" of the dashboard and "No customer" of the picker sit for the user who
    // now has a company: the same root view, signed in as that user, tells.
    struct QuoteSpots {
        QPoint newQuote, noCustomer;
    };

    QuoteSpots probeNewQuote() {
        QuoteSpots spots;
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto centre = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 20s);
            QTest::qWait(300);
            return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint();
        };
        awaitTask(root->session().signIn(kEmail, kPassword));
        spots.newQuote = centre(QStringLiteral("dashboard-new-quote"));
        if (QWidget *button = findByName(root.get(), QStringLiteral("dashboard-new-quote"))) click(button);
        spots.noCustomer = centre(QStringLiteral("pickerNoCustomer"));
        pressKey(root.get(), Qt::Key_Escape);
        QTest::qWait(300);
        root.reset();
        probeClient.reset();
        return spots;
    }

    // Where "Add position" of the editor of quote `quoteId`, the configurator's left field, the
    // "Split into 2 columns" row of its menu and "Add to quote" sit: the same root view, signed
    // in as the user and opened on that quote, tells; its configurator is closed unsaved.
    struct ConfiguratorSpots {
        QPoint addPosition, fieldA1, splitColumns, addToQuote;
    };

    ConfiguratorSpots probeConfigurator(const QString &quoteId) {
        ConfiguratorSpots spots;
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto centre = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 20s);
            QTest::qWait(300);
            return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint();
        };
        awaitTask(root->session().signIn(kEmail, kPassword));
        (void)centre(QStringLiteral("dashboard-new-quote"));
        root->editState().moduleIndex = 1;
        root->editState().openQuoteId = quoteId;
        root->rebuild();
        spots.addPosition = centre(QStringLiteral("emptyAddPosition"));
        clickByName(root.get(), QStringLiteral("emptyAddPosition"));
        ConfiguratorPage *page = nullptr;
        (void)eventually(
            [&] {
                page = findByName<ConfiguratorPage>(root.get(), QStringLiteral("configuratorPage"));
                return page != nullptr && page->ready() && page->isVisible();
            },
            10s);
        if (page != nullptr) {
            QTest::qWait(300);
            spots.addToQuote = centre(QStringLiteral("addToQuote"));
            const QRect area = page->canvas()->drawingArea();
            const auto construction = Construction::of(page->design(), SystemGeometry());
            for (int x = area.width() / 8; x < area.width() && spots.fieldA1.isNull(); x += 4) {
                const QPointF at(x, area.height() / 2.0);
                if (WindowPainter::hit(construction, QSizeF(area.size()), at) == std::optional<std::string>("A1")) {
                    spots.fieldA1 = page->canvas()->mapTo(root.get(), area.topLeft() + at.toPoint() + QPoint(40, 0));
                }
            }
            if (!spots.fieldA1.isNull()) {
                click(page->canvas(), page->canvas()->mapFrom(root.get(), spots.fieldA1));
                spots.splitColumns = centre(QStringLiteral("menu-cols"));
                pressKey(root.get(), Qt::Key_Escape);
                QTest::qWait(200);
            }
            clickByName(page, QStringLiteral("close"));
            QTest::qWait(300);
        }
        root.reset();
        probeClient.reset();
        return spots;
    }

    QTemporaryDir home;
    QString shots;
    QString display;
    QString window;
    std::unique_ptr<QProcess> xvfb;
    std::unique_ptr<QProcess> program;
    RootProcedures procedures{backend, auth};
    CompanyProcedures companies{backend, auth};
    QuoteBackend quotes{backend};
};

TEST_F(SmokeTest, SignInSetUpACompanyAndReachTheDashboard) {
    const Spots spots = probe();
    ASSERT_FALSE(spots.email.isNull());
    ASSERT_FALSE(spots.companyName.isNull());

    ASSERT_TRUE(startDisplay());
    program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment());
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(programPath(), {});
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(findWindow()) << "no window";
    QTest::qWait(1500);
    screenshot(QStringLiteral("01_sign_in"));

    clickAt(spots.email);
    type(kEmail);
    clickAt(spots.password);
    type(kPassword);
    screenshot(QStringLiteral("02_sign_in_filled"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return requested("GET /rest/v1/memberships"); }, 20s)) << "not signed in";
    settle();
    screenshot(QStringLiteral("03_company_setup"));

    clickAt(spots.companyName);
    type(QStringLiteral("Dritare Gashi"));
    clickAt(spots.city);
    type(QStringLiteral("Prishtina"));
    clickAt(spots.phone);
    type(QStringLiteral("044123456"));
    screenshot(QStringLiteral("04_company_setup_filled"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return companies.calls().size() == 1; }, 20s)) << "no company created";
    EXPECT_EQ(companies.calls()[0].value("p_name", Json()), Json("Dritare Gashi"));
    EXPECT_EQ(companies.calls()[0].value("p_city", Json()), Json("Prishtina"));

    // The catalogue of the new company is seeded, then the dashboard loads its figures.
    ASSERT_TRUE(eventually([&] { return !procedures.opens().empty(); }, 20s)) << "the open was not reported";
    settle();
    ASSERT_TRUE(eventually([&] { return requested("GET /rest/v1/quotes"); }, 30s)) << "no dashboard";
    settle();
    const QString dashboard = screenshot(QStringLiteral("05_dashboard"));

    ASSERT_EQ(procedures.opens().size(), 1u);
    EXPECT_EQ(procedures.opens()[0].params.value("p_platform", Json()), Json("Linux"));
    EXPECT_EQ(procedures.opens()[0].params.value("p_version", Json()), Json("20261203184723"));
    EXPECT_EQ(program->state(), QProcess::Running);
    QImage shot(dashboard);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(kWidth, kHeight));

    // From the dashboard to a new quote without customer, open in its editor.
    const QuoteSpots quoteSpots = probeNewQuote();
    ASSERT_FALSE(quoteSpots.newQuote.isNull());
    ASSERT_FALSE(quoteSpots.noCustomer.isNull());
    EXPECT_TRUE(quotes.creations().isEmpty()) << "the probe made a quote";
    clickAt(quoteSpots.newQuote);
    settle(800ms, 10s);
    screenshot(QStringLiteral("06_customer_picker"));
    clickAt(quoteSpots.noCustomer);
    ASSERT_TRUE(eventually([&] { return quotes.creations().size() == 1; }, 20s)) << "no quote created";
    ASSERT_TRUE(eventually([&] { return requested("GET /rest/v1/quote_items"); }, 20s)) << "no quote editor";
    settle();
    const QString editor = screenshot(QStringLiteral("07_quote_editor"));
    EXPECT_FALSE(QImage(editor).isNull());
    EXPECT_EQ(program->state(), QProcess::Running);

    // A first position: "Add position" opens the configurator, the left field is split into two
    // columns, "Add to quote" saves it and the editor shows it priced.
    const ConfiguratorSpots configurator = probeConfigurator(quotes.creations()[0]);
    ASSERT_FALSE(configurator.addPosition.isNull());
    ASSERT_FALSE(configurator.fieldA1.isNull());
    ASSERT_FALSE(configurator.splitColumns.isNull());
    ASSERT_FALSE(configurator.addToQuote.isNull());
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("quote_items")).empty()) << "the probe saved a position";
    clickAt(configurator.addPosition);
    QTest::qWait(2500);
    screenshot(QStringLiteral("08_position_configurator"));
    clickAt(configurator.fieldA1);
    QTest::qWait(400);
    clickAt(configurator.splitColumns);
    QTest::qWait(1800);
    screenshot(QStringLiteral("09_position_split"));
    clickAt(configurator.addToQuote);
    ASSERT_TRUE(eventually([&] { return backend.tables().rows(QStringLiteral("quote_items")).size() == 1; }, 20s))
        << "no position saved";
    const Json position = backend.tables().rows(QStringLiteral("quote_items")).front();
    EXPECT_EQ(position.value("position", Json()), Json("P1"));
    EXPECT_EQ(Design::fromJson(position["design"]).leaves().size(), 3u);
    EXPECT_GT(position.value("unit_price", 0.0), 0.0);
    settle();
    QTest::qWait(1000); // the total counts up to its value
    const QString priced = screenshot(QStringLiteral("10_quote_editor_priced"));
    EXPECT_NE(QImage(priced), QImage(editor));
    EXPECT_EQ(program->state(), QProcess::Running);
}

// Where the guest configurator's controls sit in a window of the program's size.
struct GuestSpots {
    QPoint tryConfigurator, width, fieldA1, splitColumns;
};

TEST_F(SmokeTest, TheGuestConfiguratorChangesTheDesignWithMouseAndKeys) {
    GuestSpots spots;
    auto client = std::make_unique<AuthClient>();
    auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *client);
    root->resize(kWidth, kHeight);
    showAndWait(root.get());
    auto centre = [&](const QString &name) {
        QWidget *found = nullptr;
        (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 10s);
        QTest::qWait(200);
        return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint();
    };
    spots.tryConfigurator = centre(QStringLiteral("tryConfigurator"));
    clickByName(root.get(), QStringLiteral("tryConfigurator"));
    spots.width = centre(QStringLiteral("width"));
    auto *page = findByName<ConfiguratorPage>(root.get(), QStringLiteral("configuratorPage"));
    if (page != nullptr) {
        const QRect area = page->canvas()->drawingArea();
        const auto construction = Construction::of(page->design(), SystemGeometry());
        for (int x = area.width() / 8; x < area.width() && spots.fieldA1.isNull(); x += 4) {
            const QPointF at(x, area.height() / 2.0);
            if (WindowPainter::hit(construction, QSizeF(area.size()), at) == std::optional<std::string>("A1")) {
                spots.fieldA1 = page->canvas()->mapTo(root.get(), area.topLeft() + at.toPoint() + QPoint(40, 0));
            }
        }
        // The field menu opens at the tap: the same tap here tells where its rows stand.
        if (!spots.fieldA1.isNull()) {
            click(page->canvas(), page->canvas()->mapFrom(root.get(), spots.fieldA1));
            spots.splitColumns = centre(QStringLiteral("menu-cols"));
            pressKey(root.get(), Qt::Key_Escape);
        }
    }
    root.reset();
    client.reset();
    ASSERT_FALSE(spots.tryConfigurator.isNull());
    ASSERT_FALSE(spots.splitColumns.isNull());
    ASSERT_FALSE(spots.width.isNull());
    ASSERT_FALSE(spots.fieldA1.isNull());
    backend.clearRequests();

    ASSERT_TRUE(startDisplay());
    program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment());
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(programPath(), {});
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(findWindow()) << "no window";
    QTest::qWait(1500);
    clickAt(spots.tryConfigurator);
    QTest::qWait(2500);
    const QString opened = screenshot(QStringLiteral("11_configurator"));

    // The window becomes 1800 mm wide, its left field is split into two columns.
    clickAt(spots.width);
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("1800"));
    key(QStringLiteral("Return"));
    clickAt(spots.fieldA1);
    QTest::qWait(400);
    screenshot(QStringLiteral("12_configurator_field_menu"));
    clickAt(spots.splitColumns);
    // A tap on the left field opens its menu again; Escape closes it. Undo takes the split back,
    // redo brings it again.
    clickAt(spots.fieldA1);
    key(QStringLiteral("Escape"));
    key(QStringLiteral("ctrl+z"));
    QTest::qWait(300);
    const QString undone = screenshot(QStringLiteral("13_configurator_undone"));
    key(QStringLiteral("ctrl+shift+z"));
    QTest::qWait(1800);
    const QString changed = screenshot(QStringLiteral("14_configurator_changed"));

    EXPECT_EQ(program->state(), QProcess::Running);
    const QImage first(opened);
    const QImage back(undone);
    const QImage last(changed);
    ASSERT_FALSE(first.isNull() || back.isNull() || last.isNull());
    EXPECT_EQ(last.size(), QSize(kWidth, kHeight));
    EXPECT_NE(first, last);
    EXPECT_NE(back, last);
}

} // namespace
} // namespace tesmaro::test
