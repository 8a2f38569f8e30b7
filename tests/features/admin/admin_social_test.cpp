/*
 * Drives the admin social calendar through its real widgets against an in-process backend, then
 * compares what the screen shows with what the tables hold. A test usually creates a
 * SocialFunction, seeds rows with addPost or seedWeek, calls show() to build the window and wait
 * for the first load, then presses widgets by object name and reads the result from toasts, labels
 * or stored(). The fixture shares one animation driver, one image server, one window and a running
 * list of toasts. Replaced widgets linger until their deferred deletion runs, so counts and
 * lookups need those events delivered first. Rows must be seeded before show(), or be followed by
 * a reload, for the screen to know them.
 */
#include "data/platform/channel_registry.h"
#include "features/admin/admin_page.h"
#include "features/admin/social/admin_social.h"
#include "data/no_row_error.h"
#include "features/admin/social/social_calendar.h"
#include "features/admin/social/social_post_dialog.h"
#include "features/admin/social/social_post_editor.h"
#include "features/admin/social/social_post_row.h"
#include "l10n/strings_scope.h"
#include "server/local/admin_procedures.h"
#include "server/local/http_server.h"
#include "server/local/social_function.h"
#include "shared/loader.h"
#include "shared/navigator.h"
#include "shared/url_launcher.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "shared/v_toast_host.h"
#include "shared/v_toggle_switch.h"
#include "shared/web_image_view.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/backend_test.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace tesmaro::test {
namespace {

// Noon on 15 January 2026, local time. SetUp puts the clock here, so a post seeded with at(0, 10,
// 30) is already an hour and a half overdue while at(0, 18) is still to come on the same day.
const QDateTime kSocialNow(QDate(2026, 1, 15), QTime(12, 0), Qt::LocalTime);

// Builds the moment in local time and converts it to the UTC text that due_at holds. For example
// at(-1, 10) is 14 January at 10:00 local, and the editor test later reads exactly "10:00" back
// from it, whatever the machine's offset is.
QString at(int days, int hour, int minute = 0) {
    return SocialCalendar::utcText(QDateTime(kSocialNow.date().addDays(days), QTime(hour, minute), Qt::LocalTime));
}

// Encodes a plain one-colour PNG in memory, so the thumbnails are decoded from real image bytes
// without any files on disk. The buffer writes straight into bytes, which is why it has to be open
// before the image is saved.
QByteArray photo(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fixture for the calendar tests: signs in an operator, serves the pictures and holds the window
// under test. Tests that mount the whole AdminPage fill navigator and window themselves and leave
// screen null, so they must reach the calendar through the window.
class AdminSocialTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // The server has to be listening before image() is used, because the addresses stored in
        // the seeded posts contain its port.
        ASSERT_TRUE(images.listen());
        images.route("/img/wide", [](const HttpRequest &) { return HttpResponse{200, {{"Content-Type", "image/png"}}, photo({640, 480}, QColor(0x2E86AB))}; });
        images.route("/img/tall", [](const HttpRequest &) { return HttpResponse{200, {{"Content-Type", "image/png"}}, photo({360, 640}, QColor(0xE07A5F))}; });
        // Answers with status 200 but a body that is not a picture, so the request succeeds and
        // the decoding fails. That is what brings a thumbnail to its failed face.
        images.route("/img/broken", [](const HttpRequest &) { return HttpResponse{200, {{"Content-Type", "text/plain"}}, "no image"}; });
        const QString user = signInAs(QStringLiteral("ops@example.com"));
        // The platform_admins row is what makes this account an operator. An account that is only
        // signed in gets empty lists and refused writes, as the last access test shows.
        backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", user.toStdString()}});
        // Must come before the screen is built, since which posts count as today's or late depends
        // on the current time.
        driver.clock().setNow(kSocialNow);
    }
    void TearDown() override {
        // The toasts often carry the reason for a refused action, so they are printed, but only
        // when the test has failed.
        if (HasFailure()) {
            for (const QString &toast : toasts) std::cerr << "toast: " << toast.toStdString() << "\n";
        }
        // The window goes first, while the backend and the toast list it reports into still exist.
        // Left to the destructor, toasts would be destroyed before window, because members go in
        // reverse order of declaration, and a late toast would write into a dead list.
        window.reset();
        processEvents();
        BackendTest::TearDown();
    }

    // Gives the full address of one of the routes registered in SetUp, for example image("tall")
    // for the 360 by 640 picture.
    std::string image(const char *name) const { return QStringLiteral("http://127.0.0.1:%1/img/%2").arg(images.port()).arg(QLatin1String(name)).toStdString(); }

    // Inserts a post built from defaults: a planned photo for both Facebook and Instagram. The
    // given values are copied over the defaults key by key, so a test names only what matters to
    // it, and {"to_fb", false} replaces the default true. The name is turned into a stable id by
    // idFor, which lets open() and stored() find the same row again.
    Json addPost(const char *name, Json values) {
        Json row{{"id", idFor(name)}, {"status", "planned"}, {"kind", "photo"}, {"to_fb", true}, {"to_ig", true}};
        for (const auto &[key, value] : values.items()) row[key] = value;
        return backend.tables().insert(QStringLiteral("social_posts"), row);
    }

    // A week of the calendar in every state.
    void seedWeek() {
        // Eight posts between two days back and three days ahead. The counts and button lists in
        // the tests below are tied to these rows, so a post added or changed here changes the chip
        // totals, such as 3 for today: published at 08:00, late at 10:30 and manual at 18:00.
        addPost("published", {{"due_at", at(0, 8).toStdString()}, {"status", "published"}, {"kind", "carousel"}, {"title", "Dritaret e reja PVC"},
                              {"theme", "Java e dritareve"}, {"pillar", "Produkte"}, {"media", Json::array({image("wide"), image("tall"), image("wide")})},
                              {"thumb", image("wide")}, {"caption_ig", "Dritare të reja për shtëpinë tuaj. #pvc"}, {"caption_fb", "Dritare të reja."},
                              {"fb_state", "done"}, {"ig_state", "done"}, {"fb_url", "https://facebook.com/p/1"}, {"ig_url", "https://instagram.com/p/1"}});
        // Still planned although its time passed at 10:30, an hour and a half before the fixed
        // noon. It also has a LinkedIn caption, which the LinkedIn test marks as done.
        addPost("late", {{"due_at", at(0, 10, 30).toStdString()}, {"title", "Si matet një dritare"}, {"thumb", image("tall")}, {"pillar", "Këshilla"},
                         {"caption_ig", "Tre hapa."}, {"caption_li", "Si matet një dritare, hap pas hapi."}});
        // A story posted by hand: its dialog offers "done" where other planned posts offer
        // "publish". Its stickers line up with its three photos by position.
        addPost("manual", {{"due_at", at(0, 18).toStdString()}, {"kind", "story"}, {"manual", true}, {"title", "Sondazh: cila ngjyrë?"},
                           {"media", Json::array({image("tall"), image("tall"), image("tall")})}, {"thumb", image("tall")},
                           {"stickers", Json::array({"", "Sondazh: antracit apo e bardhë?", ""})}, {"note", "Shtoni linkun te faqja e ofertës."}});
        addPost("reel", {{"due_at", at(1, 9).toStdString()}, {"kind", "reel"}, {"title", "Montimi në 30 sekonda"}, {"theme", "Montimi"},
                         {"media", Json::array({"https://cdn.example.com/reel.mp4"})}, {"cover", image("tall")}});
        // Facebook failed with a message and Instagram failed without one, so the dialog has to
        // cover both a specific reason and the general wording.
        addPost("failed", {{"due_at", at(-1, 10).toStdString()}, {"status", "failed"}, {"title", "Oferta e janarit"}, {"thumb", image("broken")},
                           {"fb_state", "failed"}, {"fb_error", "Tokeni ka skaduar"}, {"ig_state", "failed"}, {"caption_fb", "Oferta e janarit."}});
        // Has no thumbnail address at all, unlike the failed post whose address answers with
        // something unreadable. The two must end in different faces.
        addPost("skipped", {{"due_at", at(2, 11).toStdString()}, {"status", "skipped"}, {"title", "Dita e hapur"}, {"caption_li", "Dita e hapur"}});
        addPost("publishing", {{"due_at", at(3, 9).toStdString()}, {"status", "publishing"}, {"kind", "reel"}, {"title", "Video e fabrikës"}});
        // Published and manual together means a person posted it, and that is the combination that
        // may be put back into the plan.
        addPost("manualDone", {{"due_at", at(-2, 9).toStdString()}, {"status", "published"}, {"manual", true}, {"kind", "story"}, {"title", "Story e djeshme"}});
    }

    // Builds navigator, page and screen anew and waits for the first load to end. It can be called
    // several times in a test: the backend rows stay, but screen and navigator then point into the
    // new window, so pointers from an earlier call must not be kept. The toast list is not cleared
    // either, so earlier toasts stay in it.
    AdminSocial *show(QSize size = {980, 1500}) {
        navigator = new Navigator;
        auto *page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        // Paints the page in the current theme's background. The colour is read here, so a
        // PaletteScope has to be in place before show() is called.
        palette.setColor(QPalette::Window, VThemeX::v().bg);
        page->setPalette(palette);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(32, 24, 32, 24);
        screen = new AdminSocial(std::make_shared<SupabaseSocial>(), page);
        column->addWidget(screen);
        column->addStretch(1);
        navigator->setPage(page);
        // Collects the toasts as they appear. The connection is made before the window is shown,
        // so a toast raised during the first load is caught too.
        QObject::connect(navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
        window = std::make_unique<StringsScope>(S(Lang::sq), navigator);
        window->resize(size);
        showAndWait(window.get());
        // A failed load ends the wait as well as a successful one. Tests of a failing backend
        // would otherwise sit here for the full ten seconds and then fail.
        EXPECT_TRUE(waitUntil([&] { return screen->desk().posts().has_value() || screen->desk().loadError().has_value(); }, 10000));
        processEvents();
        return screen;
    }

    // Waits until no image view in the window is still loading. A failed or placeholder face
    // counts as finished, so the broken picture does not hold it up.
    void waitImages() {
        EXPECT_TRUE(waitUntil(
            [&] {
                for (WebImageView *view : window->findChildren<WebImageView *>()) {
                    if (view->face() == WebImageView::Face::loading) return false;
                }
                return true;
            },
            10000));
        processEvents();
    }

    // Waits for the loads and writes that a press started.
    void settle(int requests) {
        EXPECT_TRUE(waitUntil([&] { return int(backend.requestLines().size()) >= requests; }, 10000));
        QTest::qWait(30);
        processEvents();
    }

    // The visible button of that name: a rebuild's replaced ones are hidden until they go.
    VButton *button(const char *name) {
        for (VButton *found : window->findChildren<VButton *>(QString::fromLatin1(name))) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }

    // Lets the layers that closed fade out, deletes what rebuilds replaced and lays out the rest.
    void flush() {
        driver.advance(400);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }

    // Clicks the visible widget of that name.
    void tap(const QString &name) {
        flush();
        QWidget *found = nullptr;
        for (QWidget *widget : window->findChildren<QWidget *>(name)) {
            if (widget->isVisible()) found = widget;
        }
        ASSERT_NE(found, nullptr) << name.toStdString();
        click(found);
        processEvents();
    }

    void press(const char *name) { tap(QString::fromLatin1(name)); }

    // Waits for the toast: one shows at a time, so the clock moves the earlier ones out.
    [[nodiscard]] bool toasted(const QString &text) {
        return waitUntil(
            [&] {
                driver.advance(1000);
                return !toasts.isEmpty() && toasts.last() == text;
            },
            5000);
    }

    // Taps the post's row and returns the dialog, or null if none appeared. The row has to be
    // listed under the current filter, which is why many tests select the "all" filter first.
    SocialPostDialog *open(const char *post) {
        tap(QStringLiteral("social-") + qidFor(post));
        return findByName<SocialPostDialog>(window.get(), QStringLiteral("socialDialog"));
    }

    // Reads the row from the backend's table and not from the screen, so it proves that a write
    // arrived. An unknown name gives a null Json, and comparing its fields with a text is then
    // simply false, which suits polling.
    Json stored(const char *name) {
        for (const Json &row : backend.tables().rows(QStringLiteral("social_posts"))) {
            if (row["id"] == idFor(name)) return row;
        }
        return nullptr;
    }

    ManualAnimationDriver driver;
    HttpServer images;
    std::unique_ptr<StringsScope> window;
    // Borrowed pointers into the current window. They dangle after window.reset() until the next
    // show() sets them again.
    Navigator *navigator = nullptr;
    AdminSocial *screen = nullptr;
    QStringList toasts;
};

TEST_F(AdminSocialTest, ListsThePostsOfEachViewByDay) {
    SocialFunction social(backend);
    seedWeek();
    // Each pass builds a new window inside its own palette scope and drops it at the end of the
    // body, before the scope closes, so no widget lives on under the other theme.
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        show();
        const QStringList chips{"Në vijim · 7", "Sot · 3", "Me dorë · 3", "Duan vëmendje · 2", "Të postuara · 2", "Të gjitha · 8"};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("socialChip%1").arg(i))->accessibleName(), chips[i]);
        }
        // Pairs of chip index and expected row count, the same numbers the chip labels announce:
        // chip 1 says "Sot · 3" and must list three rows. The index also selects the entry of
        // kSocialFilters, so the chips and that array have to keep the same order.
        const std::vector<std::pair<int, int>> rowsPerFilter{{0, 7}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 8}};
        for (const auto &[chip, rows] : rowsPerFilter) {
            tap(QStringLiteral("socialChip%1").arg(chip));
            // findChildren also returns rows that were replaced but not yet deleted. Without this
            // step the rows of the previous filter could be counted along with the new ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            processEvents();
            EXPECT_EQ(screen->desk().filter(), kSocialFilters[chip]);
            EXPECT_EQ(int(window->findChildren<SocialPostRow *>().size()), rows) << chip;
            waitImages();
            saveGrab(window.get(), QStringLiteral("social/calendar_%1_%2").arg(chip).arg(dark ? "dark" : "light"));
        }
        // The failed post's thumbnail could not be read: a plain box; the one without an address shows its kind.
        auto *failed = requireByName<SocialPostRow>(window.get(), QStringLiteral("social-") + qidFor("failed"));
        EXPECT_EQ(failed->thumbnail()->face(), WebImageView::Face::failed);
        auto *skipped = requireByName<SocialPostRow>(window.get(), QStringLiteral("social-") + qidFor("skipped"));
        EXPECT_EQ(skipped->thumbnail()->face(), WebImageView::Face::placeholder);
        // Built from the default kind "photo" and the LinkedIn caption. The published post below
        // gives "Carousel · 3 · Produkte": its kind, its three media entries and its pillar.
        EXPECT_EQ(skipped->kindLine(), QStringLiteral("Foto · + LinkedIn me dorë"));
        EXPECT_EQ(requireByName<SocialPostRow>(window.get(), QStringLiteral("social-") + qidFor("published"))->kindLine(),
                  QStringLiteral("Carousel · 3 · Produkte"));
        // Tapping the selected chip keeps it.
        tap(QStringLiteral("socialChip5"));
        EXPECT_EQ(screen->desk().filter(), SocialFilter::all);
        window.reset();
    }
}

TEST_F(AdminSocialTest, EmptyCalendarAndFailedFirstLoad) {
    SocialFunction social(backend);
    show({980, 500});
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialEmpty"))->text(), QStringLiteral("Kalendari është bosh."));
    window.reset();
    // Set only after the first window is gone, so it hits the load of the second one. The message
    // in the answer's body, "db down", must come out inside the brackets of the error text.
    backend.fault("GET", "/rest/v1/social_posts", Fault::respond(500, {{"message", "db down"}}));
    show({980, 500});
    EXPECT_FALSE(screen->desk().posts().has_value());
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialLoadError"))->text(), QStringLiteral("Kalendari nuk u ngarkua (db down)"));
    // With nothing loaded there is no account to describe, so the connection panel stays hidden
    // and no stale or default state is shown.
    EXPECT_FALSE(requireByName<QWidget>(window.get(), QStringLiteral("socialConnection"))->isVisibleTo(window.get()));
    saveGrab(window.get(), QStringLiteral("social/load_failed"));
}

TEST_F(AdminSocialTest, ConnectionPanelStates) {
    SocialFunction social(backend);
    addPost("ahead", {{"due_at", at(1, 9).toStdString()}, {"title", "Nesër"}});
    // One state of the account row and what the panel must show for it. The four flags stand for
    // four separate parts of the panel, and token is compared only when facts is true.
    struct PanelCase {
        const char *name;
        Json account;
        bool facts;
        bool notChecked;
        bool error;
        bool hint;
        const char *token;
    };
    // checked_at decides between "not checked" and the facts, while an error shows in either case.
    // The first two rows leave auto_publish out, and the update changes only the columns it names,
    // so they depend on the switch being off already. The last case sets it to false, which is
    // what lets the second pass start from the same state.
    const PanelCase cases[] = {
        {"not checked", Json{{"checked_at", nullptr}, {"error", nullptr}}, false, true, false, false, ""},
        {"not checked, with an error", Json{{"checked_at", nullptr}, {"error", "Tokeni mungon"}}, false, true, true, false, ""},
        {"checked, working", Json{{"checked_at", "2026-01-15T08:00:00Z"}, {"error", nullptr}, {"page_name", "Tesmaro"}, {"ig_username", "tesmaro.app"},
                                  {"token_expires_at", "2026-03-05T10:00:00Z"}, {"auto_publish", true}},
         true, false, false, true, "deri më 05.03.2026"},
        {"checked, failing", Json{{"checked_at", "2026-01-15T08:00:00Z"}, {"error", "Invalid OAuth access token"}, {"page_name", nullptr},
                                  {"ig_username", nullptr}, {"token_expires_at", nullptr}, {"auto_publish", false}},
         true, false, true, false, "pa afat"},
    };
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        show({980, 700});
        int index = 0;
        for (const PanelCase &c : cases) {
            // The account table has a single row, whose id is the boolean true. The screen learns
            // of the change only through the load that follows.
            backend.tables().update(QStringLiteral("social_account"), QStringLiteral("id"), Json(true), c.account);
            awaitTask(screen->desk().load());
            processEvents();
            EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("socialFacts"))->isVisibleTo(window.get()), c.facts) << c.name;
            EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("socialNotChecked"))->isVisibleTo(window.get()), c.notChecked) << c.name;
            EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("socialAccountError"))->isVisibleTo(window.get()), c.error) << c.name;
            EXPECT_EQ(requireByName<QWidget>(window.get(), QStringLiteral("socialHint"))->isVisibleTo(window.get()), c.hint) << c.name;
            if (c.facts) EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialFactToken"))->text(), QString::fromUtf8(c.token)) << c.name;
            EXPECT_EQ(requireByName<VToggleSwitch>(window.get(), QStringLiteral("social-auto"))->isOn(), SocialCalendar::autoOn(c.account)) << c.name;
            driver.advance(400); // the switch's knob moves
            saveGrab(requireByName<QWidget>(window.get(), QStringLiteral("socialConnection")),
                     QStringLiteral("social/panel_%1_%2").arg(index++).arg(dark ? "dark" : "light"));
        }
        window.reset();
    }
}

TEST_F(AdminSocialTest, CheckRunsOnceAndSaysTheLocalBackendCannotPublish) {
    SocialFunction social(backend);
    show({980, 600});
    backend.clearRequests();
    // Holds the answer back for 200 ms so that the check is still running when the button is
    // pressed again. The second press must start nothing, and the count of one POST below proves
    // it.
    backend.fault("POST", "/functions/v1/social", Fault::delay(200));
    press("socialCheck");
    EXPECT_TRUE(screen->desk().checking());
    EXPECT_TRUE(button("socialCheck")->busy());
    press("socialCheck");
    EXPECT_TRUE(waitUntil([&] { return !screen->desk().checking(); }, 5000));
    int calls = 0;
    for (const QByteArray &line : backend.requestLines()) calls += line.startsWith("POST /functions/v1/social") ? 1 : 0;
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(toasts.isEmpty());
    // The local function refuses to do the work, and its own wording must reach the operator
    // inside the brackets.
    EXPECT_EQ(toasts.last(), QStringLiteral("Nuk u kontrollua (") + SocialFunction::notAvailableText() + QLatin1Char(')'));
    EXPECT_FALSE(button("socialCheck")->busy());
}

TEST_F(AdminSocialTest, PostDialogOffersTheActionsOfItsState) {
    SocialFunction social(backend);
    seedWeek();
    // A seeded post and the exact buttons its dialog must offer, in order. A surplus button fails
    // the comparison just as a missing one does.
    struct DialogCase {
        const char *post;
        QStringList buttons;
    };
    // The choice follows status and manual together. A planned post gets "publish", or "done" when
    // it is posted by hand; a failed one gets "retry"; a published one can go back to the plan
    // only if it was manual. While publishing, closing is all that is left.
    const DialogCase cases[] = {
        {"late", {"socialPublish", "socialEdit", "socialSkip", "socialClose"}},
        {"manual", {"socialDone", "socialEdit", "socialSkip", "socialClose"}},
        {"reel", {"socialPublish", "socialEdit", "socialSkip", "socialClose"}},
        {"failed", {"socialRetry", "socialEdit", "socialSkip", "socialClose"}},
        {"skipped", {"socialBack", "socialClose"}},
        {"published", {"socialClose"}},
        {"manualDone", {"socialBack", "socialClose"}},
        {"publishing", {"socialClose"}},
    };
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        show({1100, 1400});
        // Gives all eight seeded posts a row to tap. Other filters leave some out: the upcoming
        // one, for instance, lists seven.
        screen->desk().setFilter(SocialFilter::all);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
        for (const DialogCase &c : cases) {
            SocialPostDialog *dialog = open(c.post);
            ASSERT_NE(dialog, nullptr) << c.post;
            QStringList shown;
            // Only direct children of the action row are read, so the list holds the dialog's own
            // actions in the order they were added.
            for (QWidget *action : dialog->actions()->findChildren<VButton *>(QString(), Qt::FindDirectChildrenOnly)) shown << action->objectName();
            EXPECT_EQ(shown, c.buttons) << c.post;
            waitImages();
            flush(); // the dim fades in
            saveGrab(window.get(), QStringLiteral("social/dialog_%1_%2").arg(QLatin1String(c.post)).arg(dark ? "dark" : "light"));
            press("socialClose");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            processEvents();
        }
        window.reset();
    }
}

TEST_F(AdminSocialTest, DialogContents) {
    SocialFunction social(backend);
    seedWeek();
    show({1100, 1000});
    screen->desk().setFilter(SocialFilter::all);
    processEvents();
    open("manual");
    EXPECT_EQ(findByName<VLabel>(window.get(), QStringLiteral("socialSticker1")), nullptr);
    // Stickers are numbered by their photo, counting from one. The text sits at index 1 of the
    // list, so it becomes socialSticker2 and reads "Foto 2:", while the first photo gets no label.
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialSticker2"))->text(), QStringLiteral("Foto 2: Sondazh: antracit apo e bardhë?"));
    EXPECT_EQ(findByName<QWidget>(window.get(), QStringLiteral("socialResult-fb")), nullptr);
    press("socialClose");
    open("failed");
    // Facebook's stored fb_error is shown as it is. Instagram has the state "failed" but no error
    // text, so the general "Dështoi" stands in.
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialOutcome-fb"))->text(), QStringLiteral("Tokeni ka skaduar"));
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialOutcome-ig"))->text(), QStringLiteral("Dështoi"));
    press("socialClose");
    open("reel");
    // The reel's only medium is an mp4 address, so the dialog offers to open the video.
    EXPECT_NE(button("socialOpenVideo"), nullptr);
    press("socialClose");
    open("skipped");
    // An empty LinkedIn caption still shows its block and button.
    EXPECT_NE(button("socialLinkedIn"), nullptr);
    press("socialClose");
}

TEST_F(AdminSocialTest, OnlyWebAddressesAreOpened) {
    SocialFunction social(backend);
    QStringList opened;
    // Takes the place of the system launcher for this test, so no browser opens and each address
    // that gets through is recorded. It is declared after opened, so it is removed before the list
    // it writes to.
    ScopedChannelHandler launcher(UrlLauncher::channel, [&opened](QString, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        opened << arguments.value(QString(UrlLauncher::argUrl)).toString();
        co_return QJsonValue(true);
    });
    show({980, 500});
    for (const char *address : {"javascript:alert(1)", "file:///etc/passwd", "/relative/video.mp4", "ftp://example.com/a", "https://cdn.example.com/reel.mp4",
                                "http://example.com/p/1"}) {
        SocialDesk::open(QString::fromLatin1(address));
    }
    EXPECT_TRUE(waitUntil([&] { return opened.size() >= 2; }, 3000));
    processEvents();
    // Of the six addresses only the http and https ones may arrive, in the order they were asked
    // for. Comparing the whole list also shows that none of the other four slipped in between.
    EXPECT_EQ(opened, (QStringList{"https://cdn.example.com/reel.mp4", "http://example.com/p/1"}));
}

TEST_F(AdminSocialTest, ActionsWriteOnlyOverTheStateTheDialogShowed) {
    SocialFunction social(backend);
    seedWeek();
    show({1100, 1000});
    screen->desk().setFilter(SocialFilter::all);
    processEvents();
    SocialPostDialog *dialog = open("skipped");
    ASSERT_NE(dialog, nullptr);
    // Meanwhile the backend published it by itself.
    backend.tables().update(QStringLiteral("social_posts"), QStringLiteral("id"), Json(idFor("skipped")), Json{{"status", "published"}});
    press("socialBack");
    // The refused write has to finish before anything is checked. Otherwise the status would read
    // "published" merely because the write had not arrived yet.
    EXPECT_TRUE(waitUntil([&] { return !dialog->acting(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    EXPECT_EQ(stored("skipped")["status"], "published");
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last(), QStringLiteral("Postimi ndryshoi ndërkohë, ndaj nuk u ruajt. Shihni gjendjen e tij të re."));
    // The dialog shows the post as it is now: published by the backend, nothing to put back.
    EXPECT_EQ(button("socialBack"), nullptr);
    EXPECT_NE(button("socialClose"), nullptr);
    press("socialClose");

    // Unchanged, the same action writes.
    open("manualDone");
    press("socialBack");
    EXPECT_TRUE(waitUntil([&] { return stored("manualDone")["status"] == "planned"; }, 5000));
    EXPECT_TRUE(toasted(QStringLiteral("U kthye në plan.")));
    EXPECT_TRUE(stored("manualDone")["published_at"].is_null());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    // A manual post is by hand again.
    EXPECT_NE(button("socialDone"), nullptr);
    press("socialClose");
}

TEST_F(AdminSocialTest, BackToPlanNeverRearmsAPostTheBackendPublished) {
    SocialFunction social(backend);
    seedWeek();
    show({1100, 1000});
    screen->desk().setFilter(SocialFilter::all);
    processEvents();
    open("manualDone");
    // It was published by the backend after all, not by hand.
    backend.tables().update(QStringLiteral("social_posts"), QStringLiteral("id"), Json(idFor("manualDone")), Json{{"manual", false}});
    // The status reads "published" both in the dialog and in the table; only manual has changed. A
    // write guarded by the status alone would go through and plan a post that is already out, so
    // the guard has to cover manual too.
    press("socialBack");
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, 5000));
    EXPECT_EQ(stored("manualDone")["status"], "published");
    press("socialClose");
}

TEST_F(AdminSocialTest, SkipWritesAtOnceAndMarksLinkedIn) {
    SocialFunction social(backend);
    seedWeek();
    show({1100, 1000});
    // Opened without changing the filter, since the late post is listed in the view the screen
    // starts with.
    open("late");
    press("socialLinkedIn");
    // The mark is stored as a time in li_done_at. It does not touch the post's status, so the skip
    // below still starts from a planned post.
    EXPECT_TRUE(waitUntil([&] { return stored("late")["li_done_at"].is_string(); }, 5000));
    EXPECT_TRUE(toasted(QStringLiteral("LinkedIn u shënua.")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    EXPECT_NE(findByName<QWidget>(window.get(), QStringLiteral("socialLinkedInDone")), nullptr);
    // Skipping opens no confirmation: one press has to be enough for the row to change.
    press("socialSkip");
    EXPECT_TRUE(waitUntil([&] { return stored("late")["status"] == "skipped"; }, 5000));
    EXPECT_TRUE(toasted(QStringLiteral("U kapërcye.")));
    press("socialClose");
}

TEST_F(AdminSocialTest, EditorChecksAndSaves) {
    SocialFunction social(backend);
    seedWeek();
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        show({1100, 1100});
        screen->desk().setFilter(SocialFilter::all);
        processEvents();
        open("failed");
        press("socialEdit");
        auto *editor = findByName<SocialPostEditor>(window.get(), QStringLiteral("socialEditor"));
        ASSERT_NE(editor, nullptr);
        auto *time = requireByName<VTextInput>(window.get(), QStringLiteral("socialEditorTime"));
        EXPECT_EQ(time->text(), QStringLiteral("10:00"));
        // The minutes need two digits, so "9:5" is refused while "9:05" and, further down, " 9.05
        // " are accepted. Both channels are still on at this point, so the time is the only thing
        // wrong.
        time->setText(QStringLiteral("9:5"));
        press("socialEditorSave");
        EXPECT_EQ(editor->error(), QStringLiteral("Ora shkruhet si 07:30."));
        saveGrab(window.get(), QStringLiteral("social/editor_time_error_%1").arg(dark ? "dark" : "light"));
        time->setText(QStringLiteral("9:05"));
        // Both channels start switched on through addPost's defaults, so one tap each leaves none
        // selected. The time was corrected first, so the error that follows can only be about the
        // channels.
        tap(QStringLiteral("socialEditorFacebook"));
        tap(QStringLiteral("socialEditorInstagram"));
        processEvents();
        press("socialEditorSave");
        EXPECT_EQ(editor->error(), QStringLiteral("Zgjidhni të paktën një kanal."));
        saveGrab(window.get(), QStringLiteral("social/editor_channel_error_%1").arg(dark ? "dark" : "light"));
        // Cancelling must write nothing. The second pass relies on it when it expects to find
        // "10:00" in the time field again.
        press("socialEditorCancel");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
        press("socialClose");
        window.reset();
    }
    // A saved edit keeps a failed post failed, with its retry.
    show({1100, 1100});
    screen->desk().setFilter(SocialFilter::all);
    processEvents();
    SocialPostDialog *dialog = open("failed");
    press("socialEdit");
    // Surrounding spaces and a dot as separator are accepted, and the caption is trimmed as well:
    // "  Oferta e re.  " is stored as "Oferta e re.".
    requireByName<VTextInput>(window.get(), QStringLiteral("socialEditorTime"))->setText(QStringLiteral(" 9.05 "));
    requireByName<VTextInput>(window.get(), QStringLiteral("socialEditorFacebookText"))->setText(QStringLiteral("  Oferta e re.  "));
    press("socialEditorSave");
    EXPECT_TRUE(waitUntil([&] { return stored("failed")["caption_fb"] == "Oferta e re."; }, 5000));
    // The row changes before the dialog has finished its own reload, so both waits are needed
    // before the buttons are looked at.
    EXPECT_TRUE(waitUntil([&] { return !dialog->acting(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    EXPECT_EQ(stored("failed")["status"], "failed");
    EXPECT_EQ(SocialCalendar::due(stored("failed")).time(), QTime(9, 5));
    EXPECT_TRUE(toasted(QStringLiteral("U ruajt.")));
    EXPECT_NE(button("socialRetry"), nullptr);
    press("socialClose");
}

TEST_F(AdminSocialTest, PublishingIsBusyOncePerPostAndReports) {
    SocialFunction social(backend);
    seedWeek();
    std::vector<Json> bodies;
    // Answers in place of the local function, which would report that publishing is not available,
    // and keeps each request body for the checks below. It does not touch the table, so the
    // success toast has to come from the answer.
    backend.onFunction(QStringLiteral("social"), [&](const Json &body, const HttpRequest &) {
        bodies.push_back(body);
        return HttpResponse::json(200, {{"ok", true}, {"posts", Json::array({Json{{"status", "published"}}})}});
    });
    // Keeps the call open for 300 ms, long enough to see the busy state and to press the button a
    // second time.
    backend.fault("POST", "/functions/v1/social", Fault::delay(300));
    show({1100, 1000});
    SocialPostDialog *dialog = open("late");
    press("socialPublish");
    // Names the channels that are switched on, here both by default, and the title, so the
    // operator confirms the right post.
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialConfirmBody"))->text(),
              QStringLiteral("Del menjëherë në Facebook dhe Instagram, pa pritur orën e planit.\n\nSi matet një dritare"));
    press("socialConfirmYes");
    // The busy state has to show in three places at once: the desk's set of ids, the dialog's
    // button and the row behind the dialog.
    EXPECT_TRUE(screen->desk().busy().contains(qidFor("late")));
    EXPECT_TRUE(button("socialPublish")->busy());
    EXPECT_TRUE(requireByName<SocialPostRow>(window.get(), QStringLiteral("social-") + qidFor("late"))->busy());
    saveGrab(window.get(), QStringLiteral("social/publishing_busy"));
    press("socialPublish");
    EXPECT_TRUE(waitUntil([&] { return !dialog->acting(); }, 5000));
    // The second press during the call must not have sent anything, or the post could go out
    // twice.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], (Json{{"action", "publish"}, {"id", idFor("late")}, {"force", false}}));
    EXPECT_TRUE(toasted(QStringLiteral("U postua.")));
    EXPECT_TRUE(screen->desk().busy().isEmpty());
    press("socialClose");
}

TEST_F(AdminSocialTest, PublishingWithNoChannelIsRefused) {
    SocialFunction social(backend);
    addPost("none", {{"due_at", at(1, 9).toStdString()}, {"title", "Pa kanal"}, {"to_fb", false}, {"to_ig", false}});
    show({1100, 800});
    open("none");
    // Cleared after the dialog has opened, so whatever is logged from here on was caused by the
    // press.
    backend.clearRequests();
    press("socialPublish");
    processEvents();
    // The refusal comes before the question: there is no confirmation to answer, only the toast,
    // and nothing is sent to the function.
    EXPECT_EQ(findByName<QWidget>(window.get(), QStringLiteral("socialConfirmBody")), nullptr);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last(), QStringLiteral("Zgjidhni të paktën një kanal."));
    for (const QByteArray &line : backend.requestLines()) EXPECT_FALSE(line.startsWith("POST /functions")) << line.toStdString();
    press("socialClose");
}

TEST_F(AdminSocialTest, AutomaticPostingAsksFirstAndAWriteThatReachesNoRowFails) {
    // No account row: the switch's write reaches nothing.
    addPost("ahead", {{"due_at", at(1, 9).toStdString()}, {"title", "Nesër"}});
    show({980, 700});
    tap(QStringLiteral("social-auto"));
    processEvents();
    // The question begins with the number of posts that would go out by themselves, which is one
    // here: the single planned post for tomorrow.
    EXPECT_EQ(requireByName<VLabel>(window.get(), QStringLiteral("socialConfirmBody"))->text().left(2), QStringLiteral("1 "));
    saveGrab(window.get(), QStringLiteral("social/auto_confirm"));
    press("socialConfirmYes");
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }, 5000));
    // An update that matches no row must not pass for a success. The error names the table, and
    // the switch goes back to off, in line with what is stored.
    EXPECT_EQ(toasts.last(), QStringLiteral("Nuk u ruajt (update of social_account changed no row)"));
    EXPECT_FALSE(requireByName<VToggleSwitch>(window.get(), QStringLiteral("social-auto"))->isOn());
    window.reset();

    // From here on the account row exists, so the same switch can be written. The window is built
    // again to load it.
    SocialFunction social(backend);
    show({980, 700});
    // Dismissed: nothing written.
    tap(QStringLiteral("social-auto"));
    processEvents();
    press("socialConfirmCancel");
    processEvents();
    // Read from the table, because a switch that merely looks off would not prove that nothing was
    // written.
    EXPECT_FALSE(SocialCalendar::autoOn(backend.tables().rows(QStringLiteral("social_account")).front()));
    tap(QStringLiteral("social-auto"));
    processEvents();
    press("socialConfirmYes");
    EXPECT_TRUE(toasted(QStringLiteral("Postimi automatik u ndez.")));
    EXPECT_TRUE(requireByName<VToggleSwitch>(window.get(), QStringLiteral("social-auto"))->isOn());
    // Switching off asks nothing.
    tap(QStringLiteral("social-auto"));
    EXPECT_TRUE(toasted(QStringLiteral("Postimi automatik u ndal.")));
}

TEST_F(AdminSocialTest, TheTimerReloadsOnlyWhileAPostIsStoredAsPublishing) {
    SocialFunction social(backend);
    addPost("ahead", {{"due_at", at(1, 9).toStdString()}, {"title", "Nesër"}});
    show({980, 600});
    EXPECT_TRUE(screen->desk().timer().isActive());
    EXPECT_EQ(screen->desk().timer().interval(), 20000);
    // A stored status and the least number of requests one tick must cause. Zero means that the
    // tick must not load at all.
    struct TickCase {
        const char *name;
        const char *status;
        int requests;
    };
    const TickCase cases[] = {{"planned", "planned", 0}, {"failed", "failed", 0}, {"publishing", "publishing", 2}};
    for (const TickCase &c : cases) {
        backend.tables().update(QStringLiteral("social_posts"), QStringLiteral("id"), Json(idFor("ahead")), Json{{"status", c.status}});
        // The tick decides by the posts the desk has loaded, so the changed status has to be read
        // first. The requests of this load are then cleared, so they are not taken for the tick's
        // own.
        awaitTask(screen->desk().load());
        backend.clearRequests();
        const quint64 before = screen->desk().loadsStarted();
        // Called directly, so the test does not have to wait out the interval of twenty seconds.
        screen->desk().tick();
        // loadsStarted() counts at once, before any request reaches the backend, so it also shows
        // the cases where nothing must happen without waiting for silence.
        EXPECT_EQ(screen->desk().loadsStarted() - before, c.requests > 0 ? 1u : 0u) << c.name;
        if (c.requests > 0) EXPECT_TRUE(waitUntil([&] { return int(backend.requestLines().size()) >= c.requests; }, 5000)) << c.name;
        if (c.requests == 0) EXPECT_TRUE(backend.requestLines().isEmpty()) << c.name;
    }
}

TEST_F(AdminSocialTest, AnOlderLoadNeverOverwritesANewerOne) {
    SocialFunction social(backend);
    addPost("ahead", {{"due_at", at(1, 9).toStdString()}, {"title", "Nesër"}, {"status", "publishing"}});
    show({980, 600});
    // A timer's load that answers late, then the reload after a write.
    backend.fault("GET", "/rest/v1/social_posts", Fault::delay(400, 1));
    backend.clearRequests();
    screen->desk().tick();
    backend.tables().update(QStringLiteral("social_posts"), QStringLiteral("id"), Json(idFor("ahead")), Json{{"status", "published"}});
    // The delayed read is answered with the row as it is when its delay ends.
    EXPECT_TRUE(waitUntil([&] { return backend.requestLines().size() >= 2; }, 5000));
    awaitTask(screen->desk().load());
    EXPECT_EQ(SocialCalendar::text(screen->desk().posts()->front(), "status"), QStringLiteral("published"));
    // Set back so that the two loads carry different answers: the newer one has read "published",
    // and the delayed one will bring "publishing". If the older load could still overwrite the
    // screen, the last check would see "publishing".
    backend.tables().update(QStringLiteral("social_posts"), QStringLiteral("id"), Json(idFor("ahead")), Json{{"status", "publishing"}});
    EXPECT_TRUE(waitUntil([&] {
        int answered = 0;
        for (const LoggedRequest &logged : backend.requests()) answered += logged.state == LoggedRequest::State::Answered ? 1 : 0;
        // Two loads with two requests each make four answers, counted from clearRequests(). The
        // short wait that follows gives the screen time to receive the last one.
        return answered >= 4;
    }, 5000));
    QTest::qWait(50);
    processEvents();
    EXPECT_EQ(SocialCalendar::text(screen->desk().posts()->front(), "status"), QStringLiteral("published"));
}

TEST_F(AdminSocialTest, TheConsolesSocialSectionShowsTheCalendar) {
    SocialFunction social(backend);
    AdminProcedures procedures(backend, auth);
    addPost("ahead", {{"due_at", at(1, 9).toStdString()}, {"title", "Nesër"}});
    // Mounts the whole console where show() would mount the calendar alone, to prove that the
    // section is wired in. AdminProcedures answers the console's own loading, which has to end
    // before a section can be chosen.
    auto *page = new AdminPage({.onSignOut = []() -> QCoro::Task<> { co_return; }, .email = QStringLiteral("ops@example.com")});
    navigator = new Navigator;
    navigator->setPage(page);
    window = std::make_unique<StringsScope>(S(Lang::sq), navigator);
    window->resize(1280, 900);
    showAndWait(window.get());
    ASSERT_TRUE(waitUntil([&] { return page->loader()->face() == LoaderBase::Face::view; }, 10000));
    page->setSection(8);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *calendar = findByName<AdminSocial>(window.get(), QStringLiteral("adminSocial"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(waitUntil([&] { return calendar->desk().posts().has_value(); }, 10000));
    processEvents();
    EXPECT_NE(findByName<QWidget>(window.get(), QStringLiteral("social-") + qidFor("ahead")), nullptr);
    saveGrab(window.get(), QStringLiteral("social/console_section"));
}

TEST_F(AdminSocialTest, TheCalendarsTablesAreTheOperatorsOnly) {
    SocialFunction social(backend);
    addPost("ahead", {{"due_at", at(1, 9).toStdString()}, {"title", "Nesër"}});
    // The operator sees one row in each table first. Without that, the empty lists below could
    // simply mean that there was no data.
    const std::vector<Json> seen = awaitTask(client().from(QStringLiteral("social_posts")).list());
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(awaitTask(client().from(QStringLiteral("social_account")).list()).size(), 1u);
    // This second account gets no platform_admins row. Its reads come back empty without an error,
    // and its writes end in NoRowError, so the caller cannot take them for done.
    signInAs(QStringLiteral("owner@example.com"));
    EXPECT_TRUE(awaitTask(client().from(QStringLiteral("social_posts")).list()).empty());
    EXPECT_TRUE(awaitTask(client().from(QStringLiteral("social_account")).list()).empty());
    EXPECT_THROW(awaitTask(SupabaseSocial().updatePost(qidFor("ahead"), Json{{"status", "skipped"}}, Json{{"status", "planned"}})), NoRowError);
    EXPECT_THROW(awaitTask(SupabaseSocial().setAuto(true)), NoRowError);
    EXPECT_EQ(stored("ahead")["status"], "planned");
}


// The post's dialog stays true while the console behind it is resized across 900 px and
// reloaded (as a send finishing meanwhile does): it still shows the failed post as failed,
// with its retry, and "Kapërce" still writes.
TEST_F(AdminSocialTest, ThePostDialogStaysTrueThroughResizesAndReloadsOfTheConsole) {
    SocialFunction social(backend);
    AdminProcedures procedures(backend, auth);
    seedWeek();
    auto *page = new AdminPage({.onSignOut = []() -> QCoro::Task<> { co_return; }, .email = QStringLiteral("ops@example.com")});
    navigator = new Navigator;
    navigator->setPage(page);
    QObject::connect(navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
    window = std::make_unique<StringsScope>(S(Lang::sq), navigator);
    window->resize(1280, 900);
    showAndWait(window.get());
    ASSERT_TRUE(waitUntil([&] { return page->loader()->face() == LoaderBase::Face::view; }, 10000));
    page->setSection(8);
    flush();
    auto *calendar = findByName<AdminSocial>(window.get(), QStringLiteral("adminSocial"));
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return calendar->desk().posts().has_value(); }, 10000));
    // Chip 5 lists all posts, so the failed one has a row to open. The chip is tapped because
    // screen is not set in this test.
    tap(QStringLiteral("socialChip5"));
    SocialPostDialog *dialog = open("failed");
    ASSERT_NE(dialog, nullptr);

    // One step below the 900 px limit and back again, with a flush after each so that the rebuilt
    // console is really in place before the next change.
    window->resize(899, 900);
    flush();
    window->resize(1280, 900);
    flush();
    page->reload();
    ASSERT_TRUE(waitUntil([&] { return !page->reloading(); }, 10000));
    flush();

    EXPECT_EQ(requireByName<VChip>(window.get(), QStringLiteral("socialDialogChip"))->label(), QStringLiteral("Dështoi"));
    EXPECT_NE(button("socialRetry"), nullptr);
    // A dialog that had lost its post's state might offer "publish", so its absence is checked
    // along with the presence of the retry.
    EXPECT_EQ(button("socialPublish"), nullptr);
    saveGrab(window.get(), QStringLiteral("social/dialog_after_console_refresh"));
    press("socialSkip");
    EXPECT_TRUE(waitUntil([&] { return stored("failed")["status"] == "skipped"; }, 5000));
    EXPECT_TRUE(toasted(QStringLiteral("U kapërcye.")));
    press("socialClose");
}

// Captions are shown as the backend holds them: markup in them is text, and "Kopjo" copies what
// is shown.
TEST_F(AdminSocialTest, CaptionsAreShownAsWritten) {
    SocialFunction social(backend);
    const QString caption = QStringLiteral("<b>Dritare</b> të reja <a href=\"https://example.com\">këtu</a> & më shumë");
    addPost("marked", {{"due_at", at(1, 9).toStdString()}, {"title", "Me shenja"}, {"caption_ig", caption.toStdString()}});
    show({1100, 900});
    open("marked");
    auto *shown = requireByName<QLabel>(window.get(), QStringLiteral("socialCaption-Instagram"));
    // Selects the whole label. If the caption were rendered as rich text, the tags would be
    // missing from the selection and the comparison with the original would fail.
    shown->setSelection(0, int(caption.size()));
    EXPECT_EQ(shown->selectedText(), caption);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    saveGrab(window.get(), QStringLiteral("social/caption_as_written"));
    press("socialCopy-Instagram");
    // The clipboard must hold the same characters, tags and ampersand included, so what is pasted
    // elsewhere matches what the backend stores.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), caption);
    press("socialClose");
}

} // namespace
} // namespace tesmaro::test
