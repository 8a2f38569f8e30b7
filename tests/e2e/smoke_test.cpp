// The real program under a display of its own, run the way ./run.sh runs it: against the local
// backend program (tesmaro-local-backend) with a data file of its own. A new user signs up with
// the code the backend prints, sets up a company and reaches the dashboard; the program and the
// backend are stopped and started again, and the user is still signed in with the company's data
// and makes a new quote, which opens in its editor, and sends it by e-mail, which the backend
// prints with the customer link. The program ends; a new launch opens that link, where the
// customer accepts the quote with a drawn signature; the next launch shows the acceptance in the
// quote's editor. A screenshot is saved at each step.
// Another run sends a sent quote to production from its editor, and its order page moves every
// unit of the order one stage on. In another, the office plans a measurement at a customer's for
// a field worker, who measures a window in the measurement editor and sends it to the office,
// where the owner opens it from the bell and makes its quote. In another, people of one company
// use the program one after the other: a reseller makes a measurement's quote, an accountant's
// floating message goes with the sign-out, and production starts on its dashboard. An operator
// named on the backend program's command line signs in and reaches the operator console, whose
// logins list the program's own open.
#include "root/tesmaro_app.h"
#include "engine/construction.h"
#include "features/configurator/painting/configurator_canvas.h"
#include "features/configurator/page/configurator_page.h"
#include "features/configurator/painting/window_painter.h"
#include "data/backend/auth_client.h"
#include "features/portal/accept_dialog.h"
#include "features/portal/portal_page.h"
#include "features/field/measure_card.h"
#include "app/push.h"
#include "shared/navigator.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "shared/v_button.h"
#include "server/local/admin_procedures.h"
#include "server/local/company_procedures.h"
#include "tests/support/portal_payload.h"
#include "tests/support/fake_portal.h"
#include "tests/support/quote_backend.h"
#include "server/local/root_procedures.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

// GCC names an AddressSanitizer build by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TESMARO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESMARO_ADDRESS_SANITIZER 1
#endif
#endif

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;

const QString kName = QStringLiteral("Drita Gashi");
const QString kEmail = QStringLiteral("drita@example.com");
const QString kPassword = QStringLiteral("dritare-2026");
const QString kCompanyName = QStringLiteral("Dritare Gashi");
constexpr int kWidth = 1280;
constexpr int kHeight = 820;

// The programs are built beside the test binaries, in the build folder.
QString builtProgram(const char *name) {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(name));
}

// The resident memory of a process in KiB, as the kernel counts it; 0 when unknown.
qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

bool haveTools() {
    for (const char *tool : {"Xvfb", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    }
    return true;
}

// The program tesmaro-local-backend as ./run.sh starts it, with every line it prints kept.
class BackendProgram {
public:
    BackendProgram(QString dataFile, QString urlFile) : _dataFile(std::move(dataFile)), _urlFile(std::move(urlFile)) {}
    ~BackendProgram() { stop(); }

    // Options given after the usual ones at the next start (`--operator` and its address).
    void setOptions(QStringList options) { _options = std::move(options); }

    [[nodiscard]] bool start() {
        QFile::remove(_urlFile);
        _process = std::make_unique<QProcess>();
        QObject::connect(_process.get(), &QProcess::readyReadStandardOutput, [this] {
            _output += QString::fromUtf8(_process->readAllStandardOutput());
        });
        _process->setProcessChannelMode(QProcess::SeparateChannels);
        _process->start(builtProgram("tesmaro-local-backend"),
                        QStringList{QStringLiteral("--data"), _dataFile, QStringLiteral("--url-file"), _urlFile, QStringLiteral("--verbose")} +
                            _options);
        if (!_process->waitForStarted(10000)) return false;
        if (!waitUntil([&] { return QFileInfo(_urlFile).size() > 0; }, 10000)) return false;
        QFile file(_urlFile);
        if (!file.open(QIODevice::ReadOnly)) return false;
        _url = QString::fromUtf8(file.readAll()).trimmed();
        return !_url.isEmpty();
    }

    // Stopped as ./run.sh stops it, it ends by itself and normally (in the sanitizer build after
    // its leak check, which fails the end when the backend lost memory).
    void stop() {
        if (_process && _process->state() != QProcess::NotRunning) {
            _process->terminate();
            if (_process->waitForFinished(scaledWait(5000))) {
                EXPECT_EQ(_process->exitStatus(), QProcess::NormalExit) << "the local backend crashed when stopped";
                EXPECT_EQ(_process->exitCode(), 0) << "the local backend failed when stopped";
            } else {
                ADD_FAILURE() << "the local backend did not end when stopped";
                _process->kill();
                _process->waitForFinished(3000);
            }
        }
        _process.reset();
    }

    [[nodiscard]] const QString &url() const { return _url; }
    [[nodiscard]] const QString &output() const { return _output; }
    [[nodiscard]] QStringList lines() const { return _output.split(u'\n', Qt::SkipEmptyParts); }
    // The printed request lines ("GET /rest/v1/quotes 200") since the line `from`.
    [[nodiscard]] bool answered(const QString &start, qsizetype from = 0, int status = 200) const {
        const QStringList all = lines();
        for (qsizetype i = from; i < all.size(); ++i) {
            if (all[i].startsWith(start) && all[i].endsWith(QLatin1Char(' ') + QString::number(status))) return true;
        }
        return false;
    }
    // The sign-up code printed for the address, once it is there.
    [[nodiscard]] QString signUpCode(const QString &email) const {
        const QRegularExpression code(QStringLiteral("Sign-up code for %1: (\\d{6})").arg(QRegularExpression::escape(email)));
        const QRegularExpressionMatch match = code.match(_output);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // The first line of the e-mail printed to the address, and the customer link it carries.
    [[nodiscard]] QString mailSubject(const QString &to) const {
        const QRegularExpression line(QStringLiteral("^E-mail to %1: (.+)$").arg(QRegularExpression::escape(to)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(_output);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    [[nodiscard]] QString customerLink() const {
        static const QRegularExpression line(QStringLiteral("(\\S+/\\?oferta=\\S+)"));
        const QRegularExpressionMatch match = line.match(_output);
        return match.hasMatch() ? match.captured(1) : QString();
    }

private:
    QString _dataFile;
    QString _urlFile;
    QString _url;
    QString _output;
    QStringList _options;
    std::unique_ptr<QProcess> _process;
};

class LocalRunTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        if (!haveTools()) GTEST_SKIP() << "needs Xvfb, xdotool and imagemagick";
        // The programs are built with the tests: without them the run is broken, not skipped.
        ASSERT_TRUE(QFileInfo(builtProgram("Tesmaro")).isExecutable());
        ASSERT_TRUE(QFileInfo(builtProgram("tesmaro-local-backend")).isExecutable());
        backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json(false); }, QStringList{});
        ASSERT_TRUE(home.isValid());
        shots = QDir(grabDir()).absoluteFilePath(QStringLiteral("e2e"));
        QDir().mkpath(shots);
        local = std::make_unique<BackendProgram>(home.filePath(QStringLiteral("data/backend.sqlite")),
                                                 home.filePath(QStringLiteral("backend.url")));
        catalogBefore = Catalog::current();
    }

    void TearDown() override {
        // A probe of the portal made the payload's catalogue current; the next test starts as a
        // program does.
        Catalog::setCurrent(catalogBefore);
        stopProgram(program);
        if (local) local->stop();
        stop(xvfb);
        SignInTest::TearDown();
    }

    // The program, asked to stop as a session's end asks it, ends normally (in the sanitizer
    // build after its leak check, which fails the end when the program lost memory).
    static void stopProgram(std::unique_ptr<QProcess> &program) {
        if (program && program->state() != QProcess::NotRunning) {
            program->terminate();
            if (program->waitForFinished(scaledWait(5000))) {
                EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << "Tesmaro crashed when stopped";
                EXPECT_EQ(program->exitCode(), 0) << "Tesmaro failed when stopped";
            } else {
                ADD_FAILURE() << "Tesmaro did not end when stopped";
            }
        }
        stop(program);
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
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              // The program quits and starts again: a display that
                                              // reset itself when its last client left refuses
                                              // the new one meanwhile.
                                              QStringLiteral("-noreset")});
        if (!xvfb->waitForStarted(5000)) return false;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
        return eventually([&] { return QFileInfo::exists(socket); }, 10s);
    }

    // The environment ./run.sh gives the program: the local backend's address and key, and here a
    // user folder of its own (a fresh local store, no sign-in kept from elsewhere).
    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TESMARO_BACKEND_URL"), backendUrl.isEmpty() ? local->url() : backendUrl);
        env.insert(QStringLiteral("TESMARO_BACKEND_KEY"), QString::fromLatin1(BackendServer::kKey));
        // A second user of the same machine has a home of their own inside the first one.
        const QDir userHome(profile.isEmpty() ? home.path() : home.filePath(profile));
        env.insert(QStringLiteral("HOME"), userHome.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), userHome.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), userHome.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), userHome.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), userHome.path());
        return env;
    }

    [[nodiscard]] bool startProgram(const QString &link = {}) {
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment());
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(builtProgram("Tesmaro"), link.isEmpty() ? QStringList() : QStringList{link});
        return program->waitForStarted(10000) && findWindow();
    }

    // Runs a short tool on the display and answers its output; the event loop goes on meanwhile.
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

    // The visible windows of that process with the program's title: exactly its main window (the
    // hidden window Qt keeps for the whole program carries the same name, but no process and no map).
    [[nodiscard]] QStringList windowsOf(qint64 pid) {
        return tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                                QStringLiteral("^Tesmaro$")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    [[nodiscard]] bool findWindow() {
        return eventually(
            [&] {
                const QStringList found = windowsOf(program->processId());
                window = found.size() == 1 ? found.front() : QString();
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

    // A signature drawn across the pad, pressed all the way.
    void drawSignature(const QRect &pad) {
        tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                         QString::number(pad.left() + pad.width() / 6), QString::number(pad.center().y()),
                                         QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= 12; ++i) {
            const int x = pad.left() + pad.width() / 6 + i * pad.width() / 20;
            const int y = pad.center().y() + ((i % 2) == 0 ? -pad.height() / 6 : pad.height() / 6);
            tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                                             QString::number(y)});
        }
        tool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
        QTest::qWait(200);
    }

    QString screenshot(const QString &name) {
        const QString path = QDir(shots).absoluteFilePath(name + QStringLiteral(".png"));
        QFile::remove(path);
        tool(QStringLiteral("import"), {QStringLiteral("-display"), display, QStringLiteral("-window"),
                                        QStringLiteral("root"), path});
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
        return path;
    }

    // Waits until the local backend has printed no request for `quiet`, at most `limit`.
    void settle(std::chrono::milliseconds quiet = 1500ms, std::chrono::milliseconds limit = 40s) {
        qsizetype seen = local->output().size();
        QElapsedTimer total;
        total.start();
        QElapsedTimer still;
        still.start();
        while (total.elapsed() < limit.count()) {
            QTest::qWait(100);
            const qsizetype now = local->output().size();
            if (now != seen) {
                seen = now;
                still.restart();
            } else if (still.elapsed() >= quiet.count()) {
                return;
            }
        }
    }

    // Where the inputs of each screen sit in a window of the program's size: the same root view,
    // laid out here at that size against the in-process backend, tells.
    struct Spots {
        QPoint switchToSignUp, name, email, password, code, confirm, companyName, city, phone;
    };

    Spots probe() {
        Spots spots;
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto find = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 10s);
            QTest::qWait(200);
            return found;
        };
        auto centre = [&](const QString &name) {
            QWidget *found = find(name);
            return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint();
        };
        // The form's inputs take keys through the line inside them (their focus proxy).
        auto editor = [&](const QString &name) {
            QWidget *found = find(name);
            return found != nullptr && found->focusProxy() != nullptr ? found->focusProxy() : found;
        };
        spots.switchToSignUp = centre(QStringLiteral("switchMode"));
        click(find(QStringLiteral("switchMode")));
        spots.name = centre(QStringLiteral("fullName"));
        spots.email = centre(QStringLiteral("email"));
        spots.password = centre(QStringLiteral("password"));
        QTest::keyClicks(editor(QStringLiteral("fullName")), kName);
        QTest::keyClicks(editor(QStringLiteral("email")), QStringLiteral("probe@example.com"));
        QTest::keyClicks(editor(QStringLiteral("password")), kPassword);
        QTest::keyClick(editor(QStringLiteral("password")), Qt::Key_Return);
        if (!eventually([&] { return !auth.lastCode(QStringLiteral("probe@example.com"), QStringLiteral("signup")).isEmpty(); })) {
            return spots;
        }
        spots.code = centre(QStringLiteral("code"));
        spots.confirm = centre(QStringLiteral("primary"));
        QTest::keyClicks(editor(QStringLiteral("code")), auth.lastCode(QStringLiteral("probe@example.com"), QStringLiteral("signup")));
        click(find(QStringLiteral("primary")));
        if (!eventually([&] { return root->screen() == TesmaroApp::Screen::setup; })) return spots;
        spots.companyName = centre(QStringLiteral("companyName"));
        spots.city = centre(QStringLiteral("city"));
        spots.phone = centre(QStringLiteral("phone"));
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
        return spots;
    }

    // Where "New quote" of the dashboard and "No customer" of the picker sit for a user with a
    // company: the same root view, signed in here as the probe's user with a company of its own
    // at the in-process backend, tells.
    struct QuoteSpots {
        QPoint newQuote, noCustomer;
    };

    QuoteSpots probeNewQuote() {
        const QString user = auth.userIdOf(QStringLiteral("probe@example.com")).value_or(QString());
        const QString company = qidFor("e2e-probe-company");
        backend.tables().insert(QStringLiteral("companies"), Json{{"id", company.toStdString()}, {"name", kCompanyName.toStdString()}});
        backend.tables().insert(QStringLiteral("memberships"), Json{{"company_id", company.toStdString()},
                                                                    {"user_id", user.toStdString()},
                                                                    {"role", "owner"},
                                                                    {"is_active", true}});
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
        awaitTask(root->session().signIn(QStringLiteral("probe@example.com"), kPassword));
        spots.newQuote = centre(QStringLiteral("dashboard-new-quote"));
        if (QWidget *button = findByName(root.get(), QStringLiteral("dashboard-new-quote"))) click(button);
        spots.noCustomer = centre(QStringLiteral("pickerNoCustomer"));
        pressKey(root.get(), Qt::Key_Escape);
        QTest::qWait(300);
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
        return spots;
    }

    // Where the editor's "Send by e-mail" and, in its form, the address and "Send" sit for a new
    // quote without customer: the same root view, signed in as the probe's user at the in-process
    // backend (with the company probeNewQuote gave it), tells.
    struct EmailSpots {
        QPoint email, to, send;
    };

    EmailSpots probeEmail() {
        EmailSpots spots;
        const std::string company = idFor("e2e-probe-company");
        backend.tables().insert(QStringLiteral("quotes"), Json{{"id", idFor("e2e-probe-quote")}, {"company_id", company}, {"status", "draft"}});
        backend.tables().insert(QStringLiteral("quote_items"), Json{{"quote_id", idFor("e2e-probe-quote")}, {"company_id", company},
                                                                    {"position", "P1"}, {"qty", 1}, {"unit_price", 480},
                                                                    {"design", Design::single(1200, 1400).toJson()}});
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto shown = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 20s);
            QTest::qWait(300);
            return found;
        };
        auto centre = [&](QWidget *found) { return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint(); };
        awaitTask(root->session().signIn(QStringLiteral("probe@example.com"), kPassword));
        (void)shown(QStringLiteral("dashboard-new-quote"));
        root->editState().moduleIndex = 1;
        root->editState().openQuoteId = qidFor("e2e-probe-quote");
        root->rebuild();
        QWidget *email = shown(QStringLiteral("email"));
        spots.email = centre(email);
        // The editor's actions wait while the quote loads.
        auto *button = qobject_cast<VButton *>(email);
        (void)eventually([&] { return button != nullptr && button->enabled(); }, 20s);
        QTest::qWait(500);
        if (email != nullptr) click(email);
        spots.to = centre(shown(QStringLiteral("field-to")));
        spots.send = centre(shown(QStringLiteral("save")));
        if (spots.to.isNull()) saveGrab(root.get(), QStringLiteral("e2e/probe_email"));
        pressKey(root.get(), Qt::Key_Escape);
        QTest::qWait(300);
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
        return spots;
    }

    // A call to the local backend program with the key and a bearer (the key alone for the
    // anonymous role); answers the JSON it answered.
    Json callLocal(const QByteArray &method, const QString &path, const QByteArray &bearer, const QByteArray &body) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(local->url() + path));
        request.setRawHeader("apikey", BackendServer::kKey);
        request.setRawHeader("Authorization", "Bearer " + bearer);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        (void)eventually([&] { return reply->isFinished(); }, 10s);
        const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        return answer;
    }

    // The access token of the user, signed in with the password at the local backend program.
    QByteArray tokenOf(const QString &email) {
        const Json session = callLocal("POST", QStringLiteral("/auth/v1/token?grant_type=password"), BackendServer::kKey,
                                       QByteArray::fromStdString(Json({{"email", email.toStdString()}, {"password", kPassword.toStdString()}}).dump()));
        return session.is_object() && session.value("access_token", Json()).is_string()
                   ? QByteArray::fromStdString(session["access_token"].get<std::string>())
                   : QByteArray();
    }

    // The user's only quote as the user reads it.
    Json onlyQuoteOf(const QString &email) {
        const Json rows = callLocal("GET", QStringLiteral("/rest/v1/quotes?select=*"), tokenOf(email), {});
        return rows.is_array() && rows.size() == 1 ? rows[0] : Json();
    }

    // The company names the user's memberships show, read from the local backend as that user
    // signs in with the password.
    QStringList companiesOf(const QString &email) {
        QNetworkAccessManager network;
        const auto call = [&](const QByteArray &method, const QString &path, const QByteArray &bearer, const QByteArray &body) {
            QNetworkRequest request(QUrl(local->url() + path));
            request.setRawHeader("apikey", BackendServer::kKey);
            request.setRawHeader("Authorization", "Bearer " + bearer);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            QNetworkReply *reply = network.sendCustomRequest(request, method, body);
            (void)eventually([&] { return reply->isFinished(); }, 10s);
            const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
            reply->deleteLater();
            return answer;
        };
        const Json session = call("POST", QStringLiteral("/auth/v1/token?grant_type=password"), BackendServer::kKey,
                                  QByteArray::fromStdString(Json({{"email", email.toStdString()}, {"password", kPassword.toStdString()}}).dump()));
        if (!session.is_object() || !session.contains("access_token")) return {};
        const Json rows = call("GET", QStringLiteral("/rest/v1/memberships?select=companies%28name%29"),
                               QByteArray::fromStdString(session["access_token"].get<std::string>()), {});
        QStringList names;
        for (const Json &row : rows) names << QString::fromStdString(row["companies"]["name"].get<std::string>());
        return names;
    }

    QTemporaryDir home;
    QString shots;
    QString display;
    QString window;
    std::unique_ptr<QProcess> xvfb;
    std::unique_ptr<QProcess> program;
    std::unique_ptr<BackendProgram> local;
    RootProcedures procedures{backend, auth};
    CompanyProcedures companies{backend, auth};
    QuoteBackend quotes{backend};
    FakePortal portal{backend};
    // Set for a run against the in-process test backend instead of the backend program.
    QString backendUrl;
    // The folder, inside home, of the user the program runs for; empty for home itself.
    QString profile;
    std::shared_ptr<const Catalog> catalogBefore;
};

// Where the portal's accept button, and in its dialog the pad and the confirm button, sit in a
// window of the program's size, found by laying out the same root view here.
struct PortalSpots {
    QPoint accept, pad, submit, name;
    QRect padRect;
};

PortalSpots probePortal(const QString &token = QString::fromLatin1(PortalPayload::kToken)) {
    PortalSpots spots;
    auto probeClient = std::make_unique<AuthClient>();
    auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{{QStringLiteral("oferta"), token}}, *probeClient);
    root->resize(kWidth, kHeight);
    showAndWait(root.get());
    auto at = [&](const QString &name) -> QWidget * {
        QWidget *found = nullptr;
        (void)waitUntil([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 10000);
        QTest::qWait(300);
        found = findByName(root.get(), name);
        return found;
    };
    QWidget *accept = at(QStringLiteral("portalAccept"));
    if (accept == nullptr) return spots;
    spots.accept = accept->mapTo(root.get(), accept->rect().center());
    if (auto *page = findByName<PortalPage>(root.get(), QStringLiteral("portalPage"))) page->accept();
    QWidget *pad = at(QStringLiteral("acceptPad"));
    QWidget *submit = at(QStringLiteral("acceptSubmit"));
    if (QWidget *name = at(QStringLiteral("acceptName"))) spots.name = name->mapTo(root.get(), name->rect().center());
    if (pad != nullptr && submit != nullptr) {
        spots.padRect = QRect(pad->mapTo(root.get(), QPoint(0, 0)), pad->size());
        spots.pad = spots.padRect.center();
        spots.submit = submit->mapTo(root.get(), submit->rect().center());
    }
    root.reset();
    probeClient.reset();
    return spots;
}

TEST_F(LocalRunTest, SignUpSetUpACompanyQuitStartAgainAndTheCustomerAcceptsTheEmailedQuote) {
    const Spots spots = probe();
    ASSERT_FALSE(spots.code.isNull());
    ASSERT_FALSE(spots.companyName.isNull());

    ASSERT_TRUE(local->start()) << local->output().toStdString();
    ASSERT_TRUE(startDisplay());
    ASSERT_TRUE(startProgram()) << "no window";
    QTest::qWait(1500);
    screenshot(QStringLiteral("01_sign_in"));

    // Sign up; the code comes from what the local backend prints.
    clickAt(spots.switchToSignUp);
    QTest::qWait(300);
    clickAt(spots.name);
    type(kName);
    clickAt(spots.email);
    type(kEmail);
    clickAt(spots.password);
    type(kPassword);
    screenshot(QStringLiteral("02_sign_up_filled"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return !local->signUpCode(kEmail).isEmpty(); }, 20s)) << local->output().toStdString();
    QTest::qWait(500);
    screenshot(QStringLiteral("03_sign_up_code"));
    clickAt(spots.code);
    type(local->signUpCode(kEmail));
    clickAt(spots.confirm);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/memberships")); }, 20s))
        << local->output().toStdString();
    settle();
    screenshot(QStringLiteral("04_company_setup"));

    clickAt(spots.companyName);
    type(kCompanyName);
    clickAt(spots.city);
    type(QStringLiteral("Prishtina"));
    clickAt(spots.phone);
    type(QStringLiteral("044123456"));
    screenshot(QStringLiteral("05_company_setup_filled"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/create_company")); }, 20s))
        << local->output().toStdString();
    // The catalogue of the new company is seeded, then the dashboard loads its figures.
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quotes")); }, 60s))
        << local->output().toStdString();
    settle();
    const QImage dashboard(screenshot(QStringLiteral("06_dashboard")));
    ASSERT_FALSE(dashboard.isNull());
    EXPECT_EQ(dashboard.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(companiesOf(kEmail), QStringList{kCompanyName});

    // Idle on the dashboard, the program stays within its memory budget.
    QTest::qWait(1000);
    const qint64 resident = residentKiB(program->processId());
    RecordProperty("dashboard_resident_kib", static_cast<int>(resident));
    std::printf("resident memory on the dashboard: %.1f MB\n", static_cast<double>(resident) / 1024);
    // AddressSanitizer's shadow memory and quarantine are no part of the budget.
#if !defined(TESMARO_ADDRESS_SANITIZER)
    EXPECT_GT(resident, 0);
    EXPECT_LT(resident, 120 * 1024);
#endif

    // Quit, and start both again as the next ./run.sh does.
    stopProgram(program);
    local->stop();
    ASSERT_TRUE(local->start()) << local->output().toStdString();
    const qsizetype restarted = local->lines().size();
    ASSERT_TRUE(startProgram()) << "no window after the restart";
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quotes"), restarted); }, 60s))
        << local->output().toStdString();
    settle();
    screenshot(QStringLiteral("07_dashboard_after_restart"));
    // Still signed in: no sign-in or sign-up since the restart, the company's data read as before.
    for (const QString &line : local->lines().mid(restarted)) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("POST /auth/v1/signup")) || line.contains(QStringLiteral("/auth/v1/verify")) ||
                     line.contains(QStringLiteral("/auth/v1/token?grant_type=password")))
            << line.toStdString();
    }
    EXPECT_TRUE(local->answered(QStringLiteral("GET /rest/v1/memberships"), restarted));
    EXPECT_TRUE(local->answered(QStringLiteral("GET /rest/v1/systems"), restarted));  // the seeded catalogue
    EXPECT_EQ(companiesOf(kEmail), QStringList{kCompanyName});
    EXPECT_EQ(program->state(), QProcess::Running);

    // From the dashboard to a new quote without customer, open in its editor.
    const QuoteSpots quoteSpots = probeNewQuote();
    ASSERT_FALSE(quoteSpots.newQuote.isNull());
    ASSERT_FALSE(quoteSpots.noCustomer.isNull());
    EXPECT_TRUE(quotes.creations().isEmpty()) << "the probe made a quote";
    const qsizetype beforeQuote = local->lines().size();
    clickAt(quoteSpots.newQuote);
    settle(800ms, 10s);
    screenshot(QStringLiteral("08_customer_picker"));
    clickAt(quoteSpots.noCustomer);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/create_quote_with_id"), beforeQuote); }, 20s))
        << "no quote created";
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quote_items"), beforeQuote); }, 20s))
        << "no quote editor";
    settle();
    const QString editor = screenshot(QStringLiteral("09_quote_editor"));
    EXPECT_FALSE(QImage(editor).isNull());
    EXPECT_EQ(program->state(), QProcess::Running);

    // A position is saved into it as the owner (the way the configurator saves one), and the next
    // launch opens the quote from the command palette.
    const Json made = onlyQuoteOf(kEmail);
    ASSERT_TRUE(made.is_object()) << made.dump();
    const QString number = QString::fromStdString(made["number"].get<std::string>());
    const std::string itemId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const Json saved = callLocal(
        "POST", QStringLiteral("/rest/v1/rpc/save_quote_item"), tokenOf(kEmail),
        QByteArray::fromStdString(Json({{"p_quote", made["id"]},
                                        {"p_item", {{"id", itemId}, {"quote_id", made["id"]}, {"company_id", made["company_id"]},
                                                    {"kind", "window"}, {"name", "Dritare"}, {"qty", 1}, {"width_mm", 1200},
                                                    {"height_mm", 1400}, {"design", Design::single(1200, 1400).toJson()},
                                                    {"unit_price", 480}, {"position", "P1"}, {"sort", 0}}},
                                        {"p_cost", {{"item_id", itemId}, {"company_id", made["company_id"]}, {"unit_cost", 300},
                                                    {"bom", Json::array()}}}})
                                      .dump()));
    EXPECT_TRUE(saved.is_discarded() || saved.is_null()) << saved.dump();  // nothing answered
    stop(program);
    const qsizetype beforeReopen = local->lines().size();
    ASSERT_TRUE(startProgram()) << "no window";
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quotes"), beforeReopen); }, 60s))
        << local->output().toStdString();
    settle();
    key(QStringLiteral("ctrl+k"));
    QTest::qWait(800);
    type(number);
    QTest::qWait(800);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quote_items"), beforeReopen); }, 20s))
        << "the quote did not open";
    settle();
    QTest::qWait(1500);
    screenshot(QStringLiteral("10_quote_with_a_position"));

    // The quote goes to the customer by e-mail, which the backend prints with the customer link.
    const EmailSpots emailSpots = probeEmail();
    ASSERT_FALSE(emailSpots.email.isNull());
    ASSERT_FALSE(emailSpots.to.isNull());
    ASSERT_FALSE(emailSpots.send.isNull());
    const QString customer = QStringLiteral("arta@example.com");
    clickAt(emailSpots.email);
    QTest::qWait(800);
    clickAt(emailSpots.to);
    type(customer);
    screenshot(QStringLiteral("11_email_form"));
    clickAt(emailSpots.send);
    ASSERT_TRUE(eventually([&] { return !local->customerLink().isEmpty(); }, 60s)) << local->output().toStdString();
    settle();
    screenshot(QStringLiteral("12_quote_sent"));
    // In the quote's language (Albanian, the default), as the customer reads it.
    EXPECT_EQ(local->mailSubject(customer), QStringLiteral("Oferta %1 nga %2").arg(number, kCompanyName));
    const QString link = local->customerLink();
    const QString token = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("oferta"));
    ASSERT_FALSE(token.isEmpty()) << link.toStdString();

    // The program ends; the customer's link opens in a new launch, and the customer accepts.
    stop(program);
    const Json payload = callLocal("POST", QStringLiteral("/rest/v1/rpc/portal_quote"), BackendServer::kKey,
                                   QByteArray::fromStdString(Json({{"p_token", token.toStdString()}}).dump()));
    ASSERT_TRUE(payload.is_object()) << payload.dump();
    portal.add(payload);
    const PortalSpots portalSpots = probePortal(token);
    ASSERT_FALSE(portalSpots.accept.isNull());
    ASSERT_FALSE(portalSpots.name.isNull());
    ASSERT_FALSE(portalSpots.pad.isNull());
    const qsizetype beforePortal = local->lines().size();
    ASSERT_TRUE(startProgram(link)) << "no window for the customer link";
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/portal_quote"), beforePortal); }, 30s))
        << local->output().toStdString();
    settle();
    QTest::qWait(1500);
    screenshot(QStringLiteral("13_portal"));
    clickAt(portalSpots.accept);
    QTest::qWait(600);
    clickAt(portalSpots.name);
    type(QStringLiteral("Arta Berisha"));
    drawSignature(portalSpots.padRect);
    screenshot(QStringLiteral("14_portal_signed"));
    clickAt(portalSpots.submit);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/portal_accept"), beforePortal); }, 20s))
        << local->output().toStdString();
    settle();
    QTest::qWait(1000);
    screenshot(QStringLiteral("15_portal_accepted"));
    const Json accepted = onlyQuoteOf(kEmail);
    EXPECT_EQ(accepted.value("status", Json()), Json("accepted")) << accepted.dump();
    EXPECT_EQ(accepted.value("accepted_name", Json()), Json("Arta Berisha"));
    EXPECT_TRUE(accepted.value("signature_data", Json()).is_string());

    // The next launch: the quote, opened from the command palette, shows the acceptance.
    stop(program);
    const qsizetype beforeEditor = local->lines().size();
    ASSERT_TRUE(startProgram()) << "no window after the acceptance";
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quotes"), beforeEditor); }, 60s))
        << local->output().toStdString();
    settle();
    key(QStringLiteral("ctrl+k"));
    QTest::qWait(800);
    type(number);
    QTest::qWait(800);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quote_items"), beforeEditor); }, 20s))
        << "the quote did not open";
    settle();
    QTest::qWait(800);
    const QImage shown(screenshot(QStringLiteral("16_editor_accepted")));
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(program->state(), QProcess::Running);
}

// Where "Send to production" of a sent quote's editor, and on the order page it opens the button
// that moves the order one stage on, sit in a window of the program's size; and where the sign-in
// screen's address and password sit. The same root view, laid out here against the in-process
// backend with a quote of two units, tells.
struct OrderSpots {
    QPoint email, password, toProduction, moveTo;
};

TEST_F(LocalRunTest, ASecondCompanysFirstQuoteSentToProductionOpensItsOrderPageAndMovesEveryUnitToMaterials) {
    OrderSpots spots;
    {
        const QString probeEmail = QStringLiteral("order-probe@example.com");
        const QString user = auth.addUser(probeEmail, kPassword);
        const std::string company = idFor("e2e-order-company");
        backend.tables().insert(QStringLiteral("companies"), Json{{"id", company}, {"name", kCompanyName.toStdString()}});
        backend.tables().insert(QStringLiteral("memberships"), Json{{"company_id", company},
                                                                    {"user_id", user.toStdString()},
                                                                    {"role", "owner"},
                                                                    {"is_active", true}});
        backend.tables().insert(QStringLiteral("quotes"), Json{{"id", idFor("e2e-order-quote")}, {"company_id", company}, {"status", "sent"}});
        backend.tables().insert(QStringLiteral("quote_items"), Json{{"quote_id", idFor("e2e-order-quote")}, {"company_id", company},
                                                                    {"kind", "window"}, {"name", "Dritare"}, {"position", "P1"},
                                                                    {"qty", 2}, {"unit_price", 480}, {"sort", 0},
                                                                    {"design", Design::single(1200, 1400).toJson()}});
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto shown = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 20s);
            QTest::qWait(300);
            return found;
        };
        auto centre = [&](QWidget *found) { return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint(); };
        auto enabled = [&](QWidget *found) {
            auto *button = qobject_cast<VButton *>(found);
            (void)eventually([&] { return button != nullptr && button->enabled(); }, 20s);
            QTest::qWait(300);
        };
        spots.email = centre(shown(QStringLiteral("email")));
        spots.password = centre(shown(QStringLiteral("password")));
        awaitTask(root->session().signIn(probeEmail, kPassword));
        (void)shown(QStringLiteral("dashboard-new-quote"));
        root->editState().moduleIndex = 1;
        root->editState().openQuoteId = qidFor("e2e-order-quote");
        root->rebuild();
        QWidget *toProduction = shown(QStringLiteral("toProduction"));
        enabled(toProduction);
        spots.toProduction = centre(toProduction);
        if (toProduction != nullptr) click(toProduction);
        QWidget *moveTo = shown(QStringLiteral("moveTo"));
        enabled(moveTo);
        spots.moveTo = centre(moveTo);
        if (spots.moveTo.isNull()) saveGrab(root.get(), QStringLiteral("e2e/probe_order"));
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
    }
    ASSERT_FALSE(spots.email.isNull());
    ASSERT_FALSE(spots.password.isNull());
    ASSERT_FALSE(spots.toProduction.isNull());
    ASSERT_FALSE(spots.moveTo.isNull());
    backend.clearRequests();

    // Another company has sent its first quote to production already: its order is P-0001 too.
    // Then the owner, the company and a sent quote of one position of two windows, made at the
    // local backend program the way the program makes them.
    ASSERT_TRUE(local->start()) << local->output().toStdString();
    struct Made {
        QByteArray token;
        std::string company;
        std::string quote;
    };
    const auto companyWithASentQuote = [&](const QString &email, const QString &companyName) -> Made {
        (void)callLocal("POST", QStringLiteral("/auth/v1/signup"), BackendServer::kKey,
                        QByteArray::fromStdString(Json({{"email", email.toStdString()}, {"password", kPassword.toStdString()},
                                                        {"data", {{"full_name", kName.toStdString()}}}})
                                                      .dump()));
        if (!eventually([&] { return !local->signUpCode(email).isEmpty(); }, 10s)) return {};
        const Json verified = callLocal("POST", QStringLiteral("/auth/v1/verify"), BackendServer::kKey,
                                        QByteArray::fromStdString(Json({{"email", email.toStdString()},
                                                                        {"token", local->signUpCode(email).toStdString()},
                                                                        {"type", "signup"}})
                                                                      .dump()));
        EXPECT_TRUE(verified.is_object() && verified.contains("access_token")) << verified.dump();
        Made made{tokenOf(email), QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                  QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()};
        const Json company = callLocal("POST", QStringLiteral("/rest/v1/rpc/create_company"), made.token,
                                       QByteArray::fromStdString(Json({{"p_id", made.company}, {"p_name", companyName.toStdString()},
                                                                       {"p_city", "Prishtina"}, {"p_phone", "044123456"}})
                                                                     .dump()));
        EXPECT_EQ(company, Json(made.company)) << company.dump();
        (void)callLocal("POST", QStringLiteral("/rest/v1/rpc/create_quote_with_id"), made.token,
                        QByteArray::fromStdString(
                            Json({{"p_id", made.quote}, {"p_company", made.company}, {"p_customer", nullptr}, {"p_title", nullptr}}).dump()));
        const std::string itemId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        (void)callLocal("POST", QStringLiteral("/rest/v1/rpc/save_quote_item"), made.token,
                        QByteArray::fromStdString(Json({{"p_quote", made.quote},
                                                        {"p_item", {{"id", itemId}, {"quote_id", made.quote}, {"company_id", made.company},
                                                                    {"kind", "window"}, {"name", "Dritare"}, {"qty", 2}, {"width_mm", 1200},
                                                                    {"height_mm", 1400}, {"design", Design::single(1200, 1400).toJson()},
                                                                    {"unit_price", 480}, {"position", "P1"}, {"sort", 0}}},
                                                        {"p_cost", {{"item_id", itemId}, {"company_id", made.company}, {"unit_cost", 300},
                                                                    {"bom", Json::array()}}}})
                                                      .dump()));
        (void)callLocal("PATCH", QStringLiteral("/rest/v1/quotes?id=eq.") + QString::fromStdString(made.quote), made.token,
                        QByteArray::fromStdString(Json({{"status", "sent"}}).dump()));
        return made;
    };
    const Made first = companyWithASentQuote(QStringLiteral("first-company@example.com"), QStringLiteral("Dyer Besa"));
    ASSERT_FALSE(first.token.isEmpty());
    const Json firstOrder = callLocal("POST", QStringLiteral("/rest/v1/rpc/quote_to_order"), first.token,
                                      QByteArray::fromStdString(Json({{"p_quote", first.quote},
                                                                      {"p_order", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}})
                                                                    .dump()));
    ASSERT_TRUE(firstOrder.is_string()) << firstOrder.dump();
    const Made mine = companyWithASentQuote(kEmail, kCompanyName);
    ASSERT_FALSE(mine.token.isEmpty());
    const QByteArray token = mine.token;
    const Json quote = onlyQuoteOf(kEmail);
    ASSERT_EQ(quote.value("status", Json()), Json("sent")) << quote.dump();
    const QString number = QString::fromStdString(quote["number"].get<std::string>());

    // The owner signs in and opens the quote from the command palette.
    ASSERT_TRUE(startDisplay());
    ASSERT_TRUE(startProgram()) << "no window";
    QTest::qWait(1500);
    clickAt(spots.email);
    type(kEmail);
    clickAt(spots.password);
    type(kPassword);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quotes")); }, 60s))
        << local->output().toStdString();
    settle();
    const qsizetype beforeEditor = local->lines().size();
    key(QStringLiteral("ctrl+k"));
    QTest::qWait(800);
    type(number);
    QTest::qWait(800);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quote_items"), beforeEditor); }, 20s))
        << "the quote did not open";
    settle();
    QTest::qWait(500);
    screenshot(QStringLiteral("order_01_sent_quote"));

    // "Send to production" makes the order and opens its page.
    clickAt(spots.toProduction);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/quote_to_order"), beforeEditor); }, 20s))
        << local->output().toStdString();
    settle();
    screenshot(QStringLiteral("order_02_order_page"));
    const Json units = callLocal("GET", QStringLiteral("/rest/v1/units?select=*"), token, {});
    ASSERT_TRUE(units.is_array()) << units.dump();
    ASSERT_EQ(units.size(), 2u) << units.dump();
    for (const Json &unit : units) EXPECT_NE(unit.value("status", Json()), Json("materials")) << unit.dump();
    // Both companies' first orders are P-0001; the company's prefix keeps their unit codes apart.
    const Json theirUnits = callLocal("GET", QStringLiteral("/rest/v1/units?select=code"), first.token, {});
    ASSERT_TRUE(theirUnits.is_array() && theirUnits.size() == 2u) << theirUnits.dump();
    for (const Json &unit : units) {
        EXPECT_TRUE(QString::fromStdString(unit.value("code", "")).startsWith(QStringLiteral("C2-P-0001-P1-"))) << unit.dump();
        for (const Json &theirs : theirUnits) EXPECT_NE(unit.value("code", ""), theirs.value("code", ""));
    }

    // "Move to: Materials" moves every unit of the order, and the order follows.
    const qsizetype beforeMove = local->lines().size();
    clickAt(spots.moveTo);
    const auto moved = [&] {
        const Json rows = callLocal("GET", QStringLiteral("/rest/v1/units?select=*"), token, {});
        return rows.is_array() && rows.size() == 2 &&
               std::all_of(rows.begin(), rows.end(), [](const Json &unit) { return unit.value("status", Json()) == Json("materials"); });
    };
    ASSERT_TRUE(eventually(moved, 20s)) << callLocal("GET", QStringLiteral("/rest/v1/units?select=*"), token, {}).dump();
    settle();
    QTest::qWait(500);
    const QImage shown(screenshot(QStringLiteral("order_03_moved_to_materials")));
    EXPECT_FALSE(shown.isNull());
    qsizetype scans = 0;
    for (const QString &line : local->lines().mid(beforeMove)) {
        if (line.startsWith(QStringLiteral("POST /rest/v1/rpc/scan_unit"))) ++scans;
    }
    EXPECT_EQ(scans, 2) << "one move per unit, once";
    const Json orders = callLocal("GET", QStringLiteral("/rest/v1/orders?select=*"), token, {});
    ASSERT_TRUE(orders.is_array() && orders.size() == 1) << orders.dump();
    EXPECT_EQ(orders[0].value("number", Json()), Json("P-0001"));
    EXPECT_EQ(orders[0].value("status", Json()), Json("materials"));
    EXPECT_EQ(program->state(), QProcess::Running);
}

// Where the guest configurator's controls sit in a window of the program's size.
struct GuestSpots {
    QPoint tryConfigurator, width, fieldA1, splitColumns;
};

TEST_F(LocalRunTest, TheGuestConfiguratorChangesTheDesignWithMouseAndKeys) {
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

    ASSERT_TRUE(local->start()) << local->output().toStdString();
    ASSERT_TRUE(startDisplay());
    ASSERT_TRUE(startProgram()) << "no window";
    QTest::qWait(3000);
    clickAt(spots.tryConfigurator);
    QTest::qWait(3000);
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

TEST_F(LocalRunTest, APortalLinkOpensTheQuoteAndTheCustomerAcceptsWithADrawnSignature) {
    portal.add(PortalPayload::sample("sent", "de"));
    const PortalSpots spots = probePortal();
    ASSERT_FALSE(spots.accept.isNull());
    ASSERT_FALSE(spots.pad.isNull());
    // The probe's reads turned the quote "viewed"; the program starts from a sent one again.
    portal.add(PortalPayload::sample("sent", "de"));
    backend.clearRequests();
    const std::size_t probeCalls = portal.calls().size();

    backendUrl = backend.url().toString();
    ASSERT_TRUE(startDisplay());
    program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment());
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(builtProgram("Tesmaro"), {QStringLiteral("tesmaro://open?oferta=") + QString::fromLatin1(PortalPayload::kToken)});
    ASSERT_TRUE(program->waitForStarted(10000));
    ASSERT_TRUE(findWindow()) << "no window";
    ASSERT_TRUE(eventually([&] { return portal.calls().size() > probeCalls; }, 20s)) << "the portal did not load";
    settle();
    QTest::qWait(2500);  // the drawings' draw-in
    screenshot(QStringLiteral("portal_01_quote_de"));

    clickAt(spots.accept);
    QTest::qWait(600);
    screenshot(QStringLiteral("portal_02_accept_dialog"));
    drawSignature(spots.padRect);
    screenshot(QStringLiteral("portal_03_signed"));
    clickAt(spots.submit);
    ASSERT_TRUE(eventually([&] { return !portal.callsOf("portal_accept").empty(); }, 20s)) << "no acceptance sent";
    ASSERT_TRUE(eventually([&] { return portal.callsOf("portal_quote").size() >= probeCalls + 2; }, 20s)) << "no reload";
    settle();
    QTest::qWait(1000);
    screenshot(QStringLiteral("portal_04_accepted"));

    const FakePortal::Call accepted = portal.callsOf("portal_accept").back();
    EXPECT_EQ(accepted.params.value("p_name", Json()), Json("Arben Krasniqi"));
    EXPECT_EQ(accepted.bearer, QByteArray(BackendServer::kKey));
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(accepted.params.value("p_signature", Json("")).get<std::string>()));
    EXPECT_FALSE(QImage::fromData(png).isNull());
    EXPECT_EQ(portal.payload(PortalPayload::kToken)["quote"]["status"], Json("accepted"));
    // Nobody signed in: the portal made no other call than its own.
    for (const QByteArray &line : backend.requestLines()) {
        EXPECT_TRUE(line.startsWith("POST /rest/v1/rpc/portal_") || line.startsWith("GET /auth/v1/") ||
                    line.startsWith("POST /auth/v1/"))
            << line.toStdString();
    }
    EXPECT_EQ(program->state(), QProcess::Running);
}

// A later launch with another quote's link while the program runs: it hands the link over and
// ends, and the first window shows that quote's portal.
TEST_F(LocalRunTest, ALaterLaunchsPortalLinkOpensInTheFirstWindow) {
    portal.add(PortalPayload::sample("sent", "de"));
    Json other = PortalPayload::sample("sent", "en");
    const std::string otherToken = "tok-portal-later-2";
    other["quote"]["public_token"] = otherToken;
    other["quote"]["number"] = "Q-2026-015";
    other["quote"]["title"] = "Office in Prishtina";
    other["customer"]["name"] = "Drita Berisha";
    portal.add(other);
    const auto asked = [&](const std::string &token) {
        const std::vector<FakePortal::Call> calls = portal.callsOf("portal_quote");
        return std::any_of(calls.begin(), calls.end(), [&](const FakePortal::Call &call) {
            return call.params.value("p_token", Json()) == Json(token);
        });
    };

    backendUrl = backend.url().toString();
    ASSERT_TRUE(startDisplay());
    ASSERT_TRUE(startProgram(QStringLiteral("tesmaro://open?oferta=") + QString::fromLatin1(PortalPayload::kToken)));
    const QString firstWindow = window;
    ASSERT_TRUE(eventually([&] { return asked(PortalPayload::kToken); }, 20s)) << "the portal did not load";
    QTest::qWait(3000);  // the drawings' draw-in
    const QImage first(screenshot(QStringLiteral("link_01_first_portal")));
    const auto windows = [&] { return windowsOf(program->processId()).join(QLatin1Char(' ')); };
    // On a busy machine the window may be between a redraw and its next map for a moment.
    QString windowsBefore;
    ASSERT_TRUE(eventually([&] {
        windowsBefore = windows();
        return windowsBefore == firstWindow;
    }, 10s)) << windowsBefore.toStdString() << " is not " << firstWindow.toStdString();

    QProcess later;
    later.setProcessEnvironment(environment());
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer handOver;
    handOver.start();
    later.start(builtProgram("Tesmaro"), {QStringLiteral("tesmaro://open?oferta=") + QString::fromStdString(otherToken)});
    ASSERT_TRUE(later.waitForStarted(10000));
    // The later launch shows no window of its own while it runs.
    QStringList laterWindows;
    const auto laterShowsNone = [&] {
        if (later.state() == QProcess::Running) laterWindows += windowsOf(later.processId());
        return laterWindows.isEmpty();
    };
    ASSERT_TRUE(eventually([&] { return laterShowsNone() && asked(otherToken); }, 20s)) << "the first window did not open the other portal";
    std::printf("hand-over: the first window asked for the other quote %lld ms after the later launch started\n",
                static_cast<long long>(handOver.elapsed()));
    ASSERT_TRUE(eventually([&] { return !laterShowsNone() || later.state() == QProcess::NotRunning; }, 20s));
    EXPECT_TRUE(laterWindows.isEmpty()) << laterWindows.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    QTest::qWait(3000);
    const QImage second(screenshot(QStringLiteral("link_02_later_link_in_first_window")));
    // The same window as before (asked again for a moment, as the window may be between a redraw
    // and its next map).
    QString windowsAfter;
    EXPECT_TRUE(eventually([&] {
        windowsAfter = windows();
        return windowsAfter == windowsBefore;
    }, 10s)) << windowsAfter.toStdString() << " is not " << windowsBefore.toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_NE(first, second);
}

// Where the sign-in form's address and password sit; for an owner told of a measurement sent
// from the field, the bell, the notification's row in its list and the site measurements'
// "Create quote"; and for a field worker given a visit the office planned, the visit's card on
// the home and, in the measurement editor, the customer's name, the first opening's room, width
// and height and "Send to office": the same root view, laid out here against the in-process
// backend, tells.
struct FieldSpots {
    QPoint email, password, bell, bellRow, createQuote;
    QPoint plannedCard, name, room, width, height, send;
};

TEST_F(LocalRunTest, AVisitTheOfficePlannedIsMeasuredInTheFieldAndQuotedFromTheBell) {
    FieldSpots spots;
    {
        const QString probeEmail = QStringLiteral("office-probe@example.com");
        const QString user = auth.addUser(probeEmail, kPassword, Json{{"full_name", kName.toStdString()}});
        const std::string company = idFor("e2e-field-company");
        backend.tables().insert(QStringLiteral("companies"), Json{{"id", company},
                                                                  {"name", kCompanyName.toStdString()},
                                                                  {"onboarding", {{"hidden", true}}}});
        backend.tables().insert(QStringLiteral("memberships"), Json{{"company_id", company},
                                                                    {"user_id", user.toStdString()},
                                                                    {"role", "owner"},
                                                                    {"is_active", true}});
        backend.tables().insert(QStringLiteral("visits"),
                                Json{{"id", idFor("e2e-field-visit")}, {"company_id", company}, {"kind", "measurement"},
                                     {"status", "done"}, {"contact_name", "Arta Berisha"}, {"address", "Rr. Nëna Terezë 4"},
                                     {"measurements", Json::array({{{"room", "Kuzhina"}, {"kind", "window2"}, {"width", 1200},
                                                                    {"height", 1400}, {"qty", 1}, {"shutter", false}, {"notes", ""}}})},
                                     {"created_by", user.toStdString()}, {"sent_at", "2026-12-14T09:00:00Z"},
                                     {"completed_at", "2026-12-14T09:00:00Z"}});
        backend.tables().insert(QStringLiteral("notifications"),
                                Json{{"user_id", user.toStdString()}, {"company_id", company}, {"kind", "measurement_sent"},
                                     {"title", "Measurement sent"}, {"body", "The measurement of Arta Berisha was sent to the office."},
                                     {"data", {{"visit_id", idFor("e2e-field-visit")}}}});
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto shown = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 20s);
            QTest::qWait(500);
            found = findByName(root.get(), name);
            return found;
        };
        auto centre = [&](QWidget *found) { return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint(); };
        spots.email = centre(shown(QStringLiteral("email")));
        spots.password = centre(shown(QStringLiteral("password")));
        awaitTask(root->session().signIn(probeEmail, kPassword));
        (void)shown(QStringLiteral("dashboard-new-quote"));
        // The bell, once it counts the notification, and the notification's row in its list.
        QWidget *bell = shown(QStringLiteral("notification-bell-button"));
        (void)eventually([&] { return findByName(root.get(), QStringLiteral("notification-bell-badge")) != nullptr &&
                                      findByName(root.get(), QStringLiteral("notification-bell-badge"))->isVisible(); }, 20s);
        spots.bell = centre(bell);
        if (bell != nullptr) click(bell);
        QWidget *row = nullptr;
        (void)eventually([&] {
            for (QWidget *each : root->findChildren<QWidget *>()) {
                if (each->objectName().startsWith(QStringLiteral("notification-row-")) && each->isVisible()) row = each;
            }
            return row != nullptr;
        }, 20s);
        QTest::qWait(500);
        spots.bellRow = centre(row);
        if (row != nullptr) click(row);
        spots.createQuote = centre(shown(QStringLiteral("measureCreateQuote")));
        if (spots.createQuote.isNull()) saveGrab(root.get(), QStringLiteral("e2e/probe_field_hub"));
        awaitTask(root->session().signOut());

        // A field worker of the same company, given a visit the office planned: its card on the
        // home opens the editor.
        const QString worker = auth.addUser(QStringLiteral("field-probe@example.com"), kPassword,
                                            Json{{"full_name", "Besnik Hoxha"}});
        backend.tables().insert(QStringLiteral("memberships"), Json{{"company_id", company},
                                                                    {"user_id", worker.toStdString()},
                                                                    {"role", "field"},
                                                                    {"is_active", true}});
        backend.tables().insert(QStringLiteral("visits"),
                                Json{{"id", idFor("e2e-field-planned")}, {"company_id", company}, {"kind", "measurement"},
                                     {"status", "planned"}, {"address", "Rr. Nena Tereze 4"}, {"created_by", user.toStdString()},
                                     {"assignees", Json::array({worker.toStdString()})}});
        awaitTask(root->session().signIn(QStringLiteral("field-probe@example.com"), kPassword));
        (void)shown(QStringLiteral("measuresNew"));
        QWidget *card = nullptr;
        (void)eventually([&] {
            card = root->findChild<MeasureCard *>();
            return card != nullptr && card->isVisible();
        }, 20s);
        QTest::qWait(300);
        spots.plannedCard = centre(card);
        if (card != nullptr) click(card);
        spots.name = centre(shown(QStringLiteral("measure-contact_name")));
        // The editor is laid out as a whole: the rest stands where it is now.
        const auto at = [&](const QString &name) { return centre(findByName(root.get(), name)); };
        spots.room = at(QStringLiteral("measureRoom"));
        spots.width = at(QStringLiteral("measureWidth"));
        spots.height = at(QStringLiteral("measureHeight"));
        spots.send = at(QStringLiteral("measureSend"));
        if (spots.send.isNull()) saveGrab(root.get(), QStringLiteral("e2e/probe_measure_editor"));
        clickByName(root.get(), QStringLiteral("measureBack"));
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
    }
    for (const QPoint &spot : {spots.email, spots.password, spots.bell, spots.bellRow, spots.createQuote, spots.plannedCard, spots.name,
                               spots.room, spots.width, spots.height, spots.send}) {
        ASSERT_FALSE(spot.isNull());
        // On the screen as the program shows it, not below the editor's fold.
        ASSERT_TRUE(QRect(0, 0, kWidth, kHeight).contains(spot)) << spot.x() << "," << spot.y();
    }

    ASSERT_TRUE(local->start()) << local->output().toStdString();
    // The owner and the field worker sign up at the backend program with the codes it prints;
    // the owner makes the company and takes the worker in with the role "field".
    const auto signUp = [&](const QString &email, const QString &name) {
        (void)callLocal("POST", QStringLiteral("/auth/v1/signup"), BackendServer::kKey,
                        QByteArray::fromStdString(Json({{"email", email.toStdString()}, {"password", kPassword.toStdString()},
                                                        {"data", {{"full_name", name.toStdString()}}}})
                                                      .dump()));
        if (!eventually([&] { return !local->signUpCode(email).isEmpty(); }, 10s)) return Json();
        (void)callLocal("POST", QStringLiteral("/auth/v1/verify"), BackendServer::kKey,
                        QByteArray::fromStdString(
                            Json({{"type", "signup"}, {"email", email.toStdString()}, {"token", local->signUpCode(email).toStdString()}})
                                .dump()));
        return callLocal("POST", QStringLiteral("/auth/v1/token?grant_type=password"), BackendServer::kKey,
                         QByteArray::fromStdString(Json({{"email", email.toStdString()}, {"password", kPassword.toStdString()}}).dump()));
    };
    const QString fieldEmail = QStringLiteral("besnik@example.com");
    const Json ownerSession = signUp(kEmail, kName);
    const Json fieldSession = signUp(fieldEmail, QStringLiteral("Besnik Hoxha"));
    ASSERT_TRUE(ownerSession.contains("access_token")) << ownerSession.dump();
    ASSERT_TRUE(fieldSession.contains("access_token")) << fieldSession.dump();
    QByteArray ownerToken = QByteArray::fromStdString(ownerSession["access_token"].get<std::string>());
    const std::string fieldUser = fieldSession["user"]["id"].get<std::string>();
    const std::string company = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    (void)callLocal("POST", QStringLiteral("/rest/v1/rpc/create_company"), ownerToken,
                    QByteArray::fromStdString(
                        Json({{"p_id", company}, {"p_name", kCompanyName.toStdString()}, {"p_city", "Prishtina"}, {"p_phone", "044123456"}})
                            .dump()));
    ASSERT_EQ(companiesOf(kEmail), QStringList{kCompanyName}) << local->output().toStdString();
    // Members join through no call a client may make: the worker's membership is written into
    // the backend's data file while it is stopped, beside the owner's.
    local->stop();
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(home.filePath(QStringLiteral("data/backend.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *read = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM row_store WHERE tbl = 'memberships'", -1, &read, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
        Json member = Json::parse(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)));
        sqlite3_finalize(read);
        const std::string memberId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        member["id"] = memberId;
        member["user_id"] = fieldUser;
        member["role"] = "field";
        sqlite3_stmt *write = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO row_store(tbl, pk, data) VALUES('memberships', ?1, ?2)", -1, &write, nullptr),
                  SQLITE_OK);
        const std::string data = member.dump();
        sqlite3_bind_text(write, 1, memberId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(write, 2, data.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
        sqlite3_finalize(write);
        sqlite3_close(db);
    }
    ASSERT_TRUE(local->start()) << local->output().toStdString();
    ownerToken = tokenOf(kEmail);
    const QByteArray fieldToken = tokenOf(fieldEmail);
    // The worker reads the company's members, the owner's row with their own.
    ASSERT_TRUE(companiesOf(fieldEmail).contains(kCompanyName)) << local->output().toStdString();

    // The office plans a measurement at a customer's for tomorrow and gives it to the field
    // worker, as its agenda writes it.
    const Json customerId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    (void)callLocal("POST", QStringLiteral("/rest/v1/customers"), ownerToken,
                    QByteArray::fromStdString(Json({{"id", customerId}, {"company_id", company}, {"name", "Arta Berisha"},
                                                    {"phone", "044 555 123"}, {"address", "Rr. Nena Tereze 4"}})
                                                  .dump()));
    ASSERT_EQ(callLocal("GET", QStringLiteral("/rest/v1/customers?select=id"), ownerToken, {}).size(), 1U);
    const std::string ownerUser = ownerSession["user"]["id"].get<std::string>();
    const std::string visitId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string tomorrow = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate).toStdString();
    (void)callLocal("POST", QStringLiteral("/rest/v1/visits"), ownerToken,
                    QByteArray::fromStdString(Json({{"id", visitId}, {"company_id", company}, {"kind", "measurement"},
                                                    {"customer_id", customerId}, {"starts_at", tomorrow}, {"ends_at", tomorrow},
                                                    {"address", "Rr. Nena Tereze 4"}, {"assignees", Json::array({fieldUser})},
                                                    {"notes", nullptr}, {"created_by", ownerUser}})
                                                  .dump()));
    const auto visitsOf = [&](const QByteArray &token) { return callLocal("GET", QStringLiteral("/rest/v1/visits?select=*"), token, {}); };
    ASSERT_EQ(visitsOf(fieldToken).size(), 1U) << visitsOf(fieldToken).dump();

    // The field worker signs in and finds the visit on the home.
    ASSERT_TRUE(startDisplay());
    profile = QStringLiteral("field-worker");
    QDir().mkpath(home.filePath(profile));
    ASSERT_TRUE(startProgram()) << "no window";
    QTest::qWait(1500);
    const qsizetype beforeField = local->lines().size();
    clickAt(spots.email);
    type(fieldEmail);
    clickAt(spots.password);
    type(kPassword);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/visits"), beforeField); }, 30s))
        << local->output().toStdString();
    settle();
    const QImage fieldHome(screenshot(QStringLiteral("field_01_worker_home")));
    EXPECT_FALSE(fieldHome.isNull());
    // The worker measures one window at the customer's in the visit's editor and sends it to the
    // office; the address is the one the office planned.
    clickAt(spots.plannedCard);
    QTest::qWait(500);
    clickAt(spots.name);
    type(QStringLiteral("Arta Berisha"));
    clickAt(spots.room);
    type(QStringLiteral("Kuzhina"));
    clickAt(spots.width);
    type(QStringLiteral("1200"));
    clickAt(spots.height);
    type(QStringLiteral("1400"));
    QTest::qWait(300);
    screenshot(QStringLiteral("field_02_measurement_editor"));
    const qsizetype beforeSend = local->lines().size();
    clickAt(spots.send);
    ASSERT_TRUE(eventually([&] {
        const Json rows = visitsOf(fieldToken);
        return rows.is_array() && rows.size() == 1 && rows[0].value("sent_at", Json()).is_string();
    }, 20s)) << visitsOf(fieldToken).dump() << local->lines().mid(beforeSend).join(u'\n').toStdString();
    const Json sent = visitsOf(fieldToken)[0];
    EXPECT_EQ(sent.value("id", Json()), Json(visitId));
    EXPECT_EQ(sent.value("kind", Json()), Json("measurement"));
    EXPECT_EQ(sent.value("status", Json()), Json("done"));
    EXPECT_EQ(sent.value("customer_id", Json()), customerId);
    EXPECT_EQ(sent.value("created_by", Json()), Json(ownerUser));
    EXPECT_EQ(sent.value("assignees", Json()), Json::array({fieldUser}));
    EXPECT_EQ(sent.value("contact_name", Json()), Json("Arta Berisha"));
    EXPECT_EQ(sent.value("address", Json()), Json("Rr. Nena Tereze 4"));
    ASSERT_TRUE(sent.value("measurements", Json()).is_array() && sent["measurements"].size() == 1) << sent.dump();
    const Json line = sent["measurements"][0];
    EXPECT_EQ(line.value("room", Json()), Json("Kuzhina"));
    EXPECT_EQ(line.value("kind", Json()), Json("window2"));
    EXPECT_EQ(line.value("width", Json()).get<double>(), 1200.0) << line.dump();
    EXPECT_EQ(line.value("height", Json()).get<double>(), 1400.0) << line.dump();
    EXPECT_EQ(line.value("qty", Json()), Json(1));
    // The editor closed and the home lists the measurement as sent.
    settle(800ms);
    const QImage fieldSent(screenshot(QStringLiteral("field_03_worker_sent")));
    EXPECT_NE(fieldHome, fieldSent);
    stopProgram(program);

    // The owner has put the first steps' card away, as in the probe.
    (void)callLocal("PATCH", QStringLiteral("/rest/v1/companies?id=eq.") + QString::fromStdString(company), ownerToken,
                    QByteArray::fromStdString(Json({{"onboarding", {{"hidden", true}}}}).dump()));
    // The owner signs in on a home of their own; the bell tells of the measurement, whose row
    // opens the site measurements, where the owner makes its quote.
    profile = QStringLiteral("office");
    QDir().mkpath(home.filePath(profile));
    ASSERT_TRUE(startProgram()) << "no window for the office";
    QTest::qWait(1500);
    const qsizetype beforeOffice = local->lines().size();
    clickAt(spots.email);
    type(kEmail);
    clickAt(spots.password);
    type(kPassword);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] {
        return local->answered(QStringLiteral("GET /rest/v1/quotes"), beforeOffice) &&
               local->answered(QStringLiteral("GET /rest/v1/notifications"), beforeOffice);
    }, 60s)) << local->output().toStdString();
    settle();
    const QImage officeHome(screenshot(QStringLiteral("field_04_office_home")));
    EXPECT_FALSE(officeHome.isNull());
    EXPECT_NE(fieldHome, officeHome);
    clickAt(spots.bell);
    QTest::qWait(800);
    screenshot(QStringLiteral("field_05_bell"));
    clickAt(spots.bellRow);
    settle(1000ms, 20s);
    screenshot(QStringLiteral("field_06_site_measurements"));
    const qsizetype beforeQuote = local->lines().size();
    clickAt(spots.createQuote);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/link_measurement_quote"), beforeQuote, 204); }, 30s))
        << local->output().toStdString();
    settle();
    screenshot(QStringLiteral("field_07_quote_made"));

    // The backend holds the quote, for the customer the visit was planned for, and the
    // measurement links it.
    const Json quote = onlyQuoteOf(kEmail);
    ASSERT_TRUE(quote.is_object()) << quote.dump();
    EXPECT_EQ(quote.value("customer_id", Json()), customerId);
    const Json linked = visitsOf(ownerToken);
    ASSERT_TRUE(linked.is_array() && linked.size() == 1) << linked.dump();
    EXPECT_EQ(linked[0].value("quote_id", Json()), quote["id"]) << linked.dump();
    // The measured window is the quote's one position.
    const Json items = callLocal("GET", QStringLiteral("/rest/v1/quote_items?select=*"), ownerToken, {});
    ASSERT_TRUE(items.is_array() && items.size() == 1) << items.dump();
    EXPECT_EQ(items[0].value("quote_id", Json()), quote["id"]);
    EXPECT_EQ(items[0].value("name", Json()), Json("Kuzhina · Dritare 2 krahë")) << items[0].dump();
    EXPECT_EQ(program->state(), QProcess::Running);
}

// Where the sign-in inputs, the rail's entries of the partner's field work and the accountant's
// finance, the hub's site measurements, their "Create quote", the profile and its "Sign out" sit.
struct RoleSpots {
    QPoint email, password, partnerField, measurementsTab, createQuote, profile, signOut, accountantFinance;
};

// Several people of one company use the program one after the other on the same computer. A
// reseller (partner), who makes quotes but writes no visits, turns a sent site measurement into
// its quote: one quote, linked to the measurement, with its position. An accountant opens the
// finances, where a floating message tells that another company took them in; after the sign-out
// nothing of it is on the sign-in screen, and production, who has no finances, starts on the
// dashboard.
TEST_F(LocalRunTest, AResellerQuotesAMeasurementAndEachNextUserStartsOnTheirOwnScreen) {
    RoleSpots spots;
    {
        const std::string company = idFor("e2e-roles-company");
        backend.tables().insert(QStringLiteral("companies"), Json{{"id", company},
                                                                  {"name", kCompanyName.toStdString()},
                                                                  {"onboarding", {{"hidden", true}}}});
        const auto member = [&](const QString &email, const char *role) {
            const QString user = auth.addUser(email, kPassword);
            backend.tables().insert(QStringLiteral("memberships"),
                                    Json{{"company_id", company}, {"user_id", user.toStdString()}, {"role", role}, {"is_active", true}});
            return user;
        };
        const QString partner = member(QStringLiteral("partner-probe@example.com"), "partner");
        (void)member(QStringLiteral("accountant-probe@example.com"), "accountant");
        backend.tables().insert(QStringLiteral("visits"),
                                Json{{"id", idFor("e2e-roles-visit")}, {"company_id", company}, {"kind", "measurement"},
                                     {"status", "done"}, {"contact_name", "Arta Berisha"},
                                     {"measurements", Json::array({{{"room", "Kuzhina"}, {"kind", "window2"}, {"width", 1200},
                                                                    {"height", 1400}, {"qty", 1}, {"shutter", false}, {"notes", ""}}})},
                                     {"created_by", partner.toStdString()}, {"sent_at", "2026-12-14T09:00:00Z"}});
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto shown = [&](QWidget *within, const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(within, name)) != nullptr && found->isVisible(); }, 20s);
            QTest::qWait(400);
            return findByName(within, name);
        };
        auto centre = [&](QWidget *found) { return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint(); };
        spots.email = centre(shown(root.get(), QStringLiteral("email")));
        spots.password = centre(shown(root.get(), QStringLiteral("password")));
        awaitTask(root->session().signIn(QStringLiteral("partner-probe@example.com"), kPassword));
        QWidget *field = shown(root.get(), QStringLiteral("shell-nav-5"));
        spots.partnerField = centre(field);
        if (field != nullptr) click(field);
        QWidget *tabs = shown(root.get(), QStringLiteral("fieldHubTabs"));
        QWidget *measurements = tabs != nullptr ? shown(tabs, QStringLiteral("segment-1")) : nullptr;
        spots.measurementsTab = centre(measurements);
        if (measurements != nullptr) click(measurements);
        spots.createQuote = centre(shown(root.get(), QStringLiteral("measureCreateQuote")));
        if (spots.createQuote.isNull()) saveGrab(root.get(), QStringLiteral("e2e/probe_roles_hub"));
        // A floating message on screen, as the accountant will have one: the profile's "Sign out"
        // must stay clear of it.
        Q_EMIT Push::instance().incoming(AppNotification::fromJson(
            Json{{"id", idFor("e2e-roles-note")}, {"kind", "added_to_company"}, {"title", "Added"}, {"body", "You were added."},
                 {"data", {{"company", "Beta"}}}, {"created_at", "2026-12-14T09:00:00Z"}}));
        QWidget *profile = shown(root.get(), QStringLiteral("shell-profile"));
        spots.profile = centre(profile);
        if (profile != nullptr) click(profile);
        QWidget *signOut = shown(root.get(), QStringLiteral("signOut"));
        spots.signOut = centre(signOut);
        if (VToast *toast = root->navigator()->messages()->current(); toast != nullptr && signOut != nullptr) {
            const QRect box = toast->box().translated(toast->mapTo(root.get(), QPoint(0, 0)));
            const QRect button(signOut->mapTo(root.get(), QPoint(0, 0)), signOut->size());
            EXPECT_FALSE(box.intersects(button)) << "the message covers Sign out";
        }
        saveGrab(root.get(), QStringLiteral("e2e/probe_roles_profile"));
        awaitTask(root->session().signOut());
        awaitTask(root->session().signIn(QStringLiteral("accountant-probe@example.com"), kPassword));
        spots.accountantFinance = centre(shown(root.get(), QStringLiteral("shell-nav-6")));
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
    }
    for (const QPoint &spot : {spots.email, spots.password, spots.partnerField, spots.measurementsTab, spots.createQuote, spots.profile,
                               spots.signOut, spots.accountantFinance}) {
        ASSERT_FALSE(spot.isNull());
        ASSERT_TRUE(QRect(0, 0, kWidth, kHeight).contains(spot)) << spot.x() << "," << spot.y();
    }

    // Five people sign up at the backend program with the codes it prints: the owners of two
    // companies, a reseller, an accountant and a production worker.
    ASSERT_TRUE(local->start()) << local->output().toStdString();
    const auto signUp = [&](const QString &email) {
        (void)callLocal("POST", QStringLiteral("/auth/v1/signup"), BackendServer::kKey,
                        QByteArray::fromStdString(Json({{"email", email.toStdString()}, {"password", kPassword.toStdString()}}).dump()));
        if (!eventually([&] { return !local->signUpCode(email).isEmpty(); }, 10s)) return std::string();
        const Json session = callLocal(
            "POST", QStringLiteral("/auth/v1/verify"), BackendServer::kKey,
            QByteArray::fromStdString(Json({{"type", "signup"}, {"email", email.toStdString()}, {"token", local->signUpCode(email).toStdString()}})
                                          .dump()));
        return session.is_object() && session.contains("user") ? session["user"].value("id", std::string()) : std::string();
    };
    const QString partnerEmail = QStringLiteral("reseller@example.com");
    const QString accountantEmail = QStringLiteral("accountant@example.com");
    const QString productionEmail = QStringLiteral("production@example.com");
    const QString otherOwnerEmail = QStringLiteral("beta@example.com");
    ASSERT_FALSE(signUp(kEmail).empty()) << local->output().toStdString();
    const std::string partnerUser = signUp(partnerEmail);
    const std::string accountantUser = signUp(accountantEmail);
    const std::string productionUser = signUp(productionEmail);
    ASSERT_FALSE(signUp(otherOwnerEmail).empty());
    ASSERT_FALSE(partnerUser.empty() || accountantUser.empty() || productionUser.empty());
    const std::string company = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string otherCompany = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const auto createCompany = [&](const QString &email, const std::string &id, const char *name) {
        return callLocal("POST", QStringLiteral("/rest/v1/rpc/create_company"), tokenOf(email),
                         QByteArray::fromStdString(Json({{"p_id", id}, {"p_name", name}, {"p_city", "Prishtina"}, {"p_phone", "044123456"}}).dump()));
    };
    ASSERT_EQ(createCompany(kEmail, company, "Dritare Gashi"), Json(company)) << local->output().toStdString();
    ASSERT_EQ(createCompany(otherOwnerEmail, otherCompany, "Beta Alu"), Json(otherCompany)) << local->output().toStdString();
    // Members join through no call a client may make: their memberships are written into the
    // backend's data file while it is stopped, beside the owner's.
    local->stop();
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(home.filePath(QStringLiteral("data/backend.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *read = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM row_store WHERE tbl = 'memberships'", -1, &read, nullptr), SQLITE_OK);
        Json owners;
        while (sqlite3_step(read) == SQLITE_ROW) {
            const Json row = Json::parse(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)));
            if (row.value("company_id", Json()) == Json(company)) owners = row;
        }
        sqlite3_finalize(read);
        ASSERT_TRUE(owners.is_object());
        for (const auto &[user, role] : {std::pair{partnerUser, "partner"}, std::pair{accountantUser, "accountant"},
                                         std::pair{productionUser, "production"}}) {
            Json member = owners;
            const std::string memberId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            member["id"] = memberId;
            member["user_id"] = user;
            member["role"] = role;
            sqlite3_stmt *write = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO row_store(tbl, pk, data) VALUES('memberships', ?1, ?2)", -1, &write, nullptr),
                      SQLITE_OK);
            const std::string data = member.dump();
            sqlite3_bind_text(write, 1, memberId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(write, 2, data.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
            sqlite3_finalize(write);
        }
        sqlite3_close(db);
    }
    ASSERT_TRUE(local->start()) << local->output().toStdString();
    const QByteArray ownerToken = tokenOf(kEmail);
    ASSERT_TRUE(companiesOf(partnerEmail).contains(QStringLiteral("Dritare Gashi"))) << local->output().toStdString();
    // The first steps' card is put away, and a measurement sent from the field waits in the office.
    (void)callLocal("PATCH", QStringLiteral("/rest/v1/companies?id=eq.") + QString::fromStdString(company), ownerToken,
                    QByteArray::fromStdString(Json({{"onboarding", {{"hidden", true}}}}).dump()));
    const std::string visitId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    (void)callLocal("POST", QStringLiteral("/rest/v1/visits"), ownerToken,
                    QByteArray::fromStdString(Json({{"id", visitId}, {"company_id", company}, {"kind", "measurement"}, {"status", "done"},
                                                    {"contact_name", "Arta Berisha"}, {"contact_phone", "044 555 123"},
                                                    {"measurements", Json::array({{{"room", "Kuzhina"}, {"kind", "window2"}, {"width", 1200},
                                                                                   {"height", 1400}, {"qty", 1}, {"shutter", false},
                                                                                   {"notes", ""}}})},
                                                    {"sent_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()}})
                                                  .dump()));
    const auto visits = [&] { return callLocal("GET", QStringLiteral("/rest/v1/visits?select=*"), ownerToken, {}); };
    ASSERT_EQ(visits().size(), 1U) << visits().dump();

    ASSERT_TRUE(startDisplay());
    profile = QStringLiteral("shop");
    QDir().mkpath(home.filePath(profile));
    ASSERT_TRUE(startProgram()) << "no window";
    QTest::qWait(1500);
    settle(800ms, 20s);
    const QImage signInFirst(screenshot(QStringLiteral("roles_01_sign_in")));
    const auto signIn = [&](const QString &email) {
        const qsizetype before = local->lines().size();
        clickAt(spots.email);
        type(email);
        clickAt(spots.password);
        type(kPassword);
        key(QStringLiteral("Return"));
        EXPECT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/quotes"), before); }, 60s))
            << local->output().toStdString();
        settle();
        return before;
    };
    const auto signOut = [&] {
        clickAt(spots.profile);
        QTest::qWait(800);
        clickAt(spots.signOut);
        EXPECT_TRUE(eventually([&] { return local->output().contains(QStringLiteral("POST /auth/v1/logout")); }, 20s));
        settle(1000ms, 20s);
    };

    // The reseller makes the measurement's quote: one press, one quote, linked, with its position,
    // and no write of the visit of its own.
    (void)signIn(partnerEmail);
    clickAt(spots.partnerField);
    settle(800ms, 20s);
    clickAt(spots.measurementsTab);
    settle(800ms, 20s);
    screenshot(QStringLiteral("roles_02_reseller_measurements"));
    const qsizetype beforeQuote = local->lines().size();
    clickAt(spots.createQuote);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/link_measurement_quote"), beforeQuote, 204); },
                           30s))
        << local->output().toStdString();
    settle();
    screenshot(QStringLiteral("roles_03_reseller_quote"));
    const Json quotes = callLocal("GET", QStringLiteral("/rest/v1/quotes?select=*"), ownerToken, {});
    ASSERT_TRUE(quotes.is_array() && quotes.size() == 1) << quotes.dump();
    EXPECT_FALSE(quotes[0].value("customer_id", Json()).is_null()) << quotes.dump();
    EXPECT_EQ(visits()[0].value("quote_id", Json()), quotes[0]["id"]);
    const Json items = callLocal("GET", QStringLiteral("/rest/v1/quote_items?select=*"), ownerToken, {});
    ASSERT_TRUE(items.is_array() && items.size() == 1) << items.dump();
    for (const QString &line : local->lines().mid(beforeQuote)) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("PATCH /rest/v1/visits"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral(" 4\\d\\d$")))) << line.toStdString();
    }
    signOut();

    // The accountant opens the finances; another company takes them in meanwhile, which a floating
    // message tells. After the sign-out the sign-in screen is as the program started with it.
    (void)signIn(accountantEmail);
    const qsizetype beforeFinance = local->lines().size();
    clickAt(spots.accountantFinance);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("GET /rest/v1/invoices"), beforeFinance); }, 30s))
        << local->output().toStdString();
    settle(800ms, 20s);
    const QImage finance(screenshot(QStringLiteral("roles_04_accountant_finance")));
    const Json added = callLocal("POST", QStringLiteral("/rest/v1/rpc/invite_member"), tokenOf(otherOwnerEmail),
                                 QByteArray::fromStdString(Json({{"p_request", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                                                                 {"p_company", otherCompany},
                                                                 {"p_email", accountantEmail.toStdString()},
                                                                 {"p_role", "sales"}})
                                                               .dump()));
    ASSERT_EQ(added.value("joined", Json()), Json(true)) << added.dump();
    // The message fades in at the bottom of the window.
    // Below the sign-in page's drawing, which draws itself in, and right of its rail.
    const QRect messageBand(240, kHeight - 100, kWidth - 240, 100);
    ASSERT_TRUE(eventually([&] {
        return QImage(screenshot(QStringLiteral("roles_05_message"))).copy(messageBand) != finance.copy(messageBand);
    }, 20s));
    QTest::qWait(600);
    screenshot(QStringLiteral("roles_05_message"));
    signOut();
    const QImage signedOut(screenshot(QStringLiteral("roles_06_signed_out")));
    EXPECT_EQ(signedOut.copy(messageBand), signInFirst.copy(messageBand)) << "something of the accountant is still on screen";

    // Production, which has no finances, starts on the dashboard: it reads the dashboard's quotes
    // and figures, and never the invoices.
    const qsizetype beforeProduction = signIn(productionEmail);
    const QImage productionHome(screenshot(QStringLiteral("roles_07_production_dashboard")));
    EXPECT_FALSE(productionHome.isNull());
    for (const QString &line : local->lines().mid(beforeProduction)) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("GET /rest/v1/invoices"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("GET /rest/v1/expenses"))) << line.toStdString();
    }
    EXPECT_EQ(program->state(), QProcess::Running);
}

// An operator named by `--operator` on the backend program's command line, signed up with the
// printed code and owner of a company (so that the program reports its open), signs in and
// reaches the operator console; its logins, refreshed, show the open the program reported with
// its platform and its User-Agent.
TEST_F(LocalRunTest, AnOperatorNamedOnTheBackendsCommandLineSignsInAndReachesTheConsole) {
    const QString operatorEmail = QStringLiteral("ops@example.com");
    // Where the sign-in inputs, the rail's logins item and the refresh button sit: the same root
    // view, signed in here as an operator of the in-process backend, tells.
    QPoint email, password, logins, refresh;
    {
        AdminProcedures admin(backend, auth);
        const QString probeEmail = QStringLiteral("ops-probe@example.com");
        const QString user = auth.addUser(probeEmail, kPassword);
        backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", user.toStdString()}});
        backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json(true); }, QStringList{});
        auto probeClient = std::make_unique<AuthClient>();
        auto root = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{}, *probeClient);
        root->resize(kWidth, kHeight);
        showAndWait(root.get());
        auto shown = [&](const QString &name) {
            QWidget *found = nullptr;
            (void)eventually([&] { return (found = findByName(root.get(), name)) != nullptr && found->isVisible(); }, 20s);
            QTest::qWait(300);
            return findByName(root.get(), name);
        };
        auto centre = [&](QWidget *found) { return found != nullptr ? found->mapTo(root.get(), found->rect().center()) : QPoint(); };
        email = centre(shown(QStringLiteral("email")));
        password = centre(shown(QStringLiteral("password")));
        awaitTask(root->session().signIn(probeEmail, kPassword));
        logins = centre(shown(QStringLiteral("adminRailItem4")));
        refresh = centre(shown(QStringLiteral("adminRefresh")));
        if (refresh.isNull()) saveGrab(root.get(), QStringLiteral("e2e/probe_console"));
        awaitTask(root->session().signOut());
        root.reset();
        probeClient.reset();
    }
    ASSERT_FALSE(email.isNull());
    ASSERT_FALSE(password.isNull());
    ASSERT_FALSE(logins.isNull());
    ASSERT_FALSE(refresh.isNull());

    local->setOptions({QStringLiteral("--operator"), operatorEmail});
    ASSERT_TRUE(local->start()) << local->output().toStdString();
    (void)callLocal("POST", QStringLiteral("/auth/v1/signup"), BackendServer::kKey,
                    QByteArray::fromStdString(Json({{"email", operatorEmail.toStdString()}, {"password", kPassword.toStdString()},
                                                    {"data", {{"full_name", "Operatori"}}}})
                                                  .dump()));
    ASSERT_TRUE(eventually([&] { return !local->signUpCode(operatorEmail).isEmpty(); }, 10s)) << local->output().toStdString();
    const Json verified = callLocal("POST", QStringLiteral("/auth/v1/verify"), BackendServer::kKey,
                                    QByteArray::fromStdString(Json({{"email", operatorEmail.toStdString()},
                                                                    {"token", local->signUpCode(operatorEmail).toStdString()},
                                                                    {"type", "signup"}})
                                                                  .dump()));
    ASSERT_TRUE(verified.is_object() && verified.contains("access_token")) << verified.dump();
    const QByteArray token = tokenOf(operatorEmail);
    const std::string companyId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    ASSERT_EQ(callLocal("POST", QStringLiteral("/rest/v1/rpc/create_company"), token,
                        QByteArray::fromStdString(Json({{"p_id", companyId}, {"p_name", kCompanyName.toStdString()},
                                                        {"p_city", "Prishtina"}, {"p_phone", "044123456"}})
                                                      .dump())),
              Json(companyId));
    // Anyone else is refused the console's procedures.
    const QByteArray other = [&] {
        (void)callLocal("POST", QStringLiteral("/auth/v1/signup"), BackendServer::kKey,
                        QByteArray::fromStdString(Json({{"email", kEmail.toStdString()}, {"password", kPassword.toStdString()}}).dump()));
        (void)eventually([&] { return !local->signUpCode(kEmail).isEmpty(); }, 10s);
        (void)callLocal("POST", QStringLiteral("/auth/v1/verify"), BackendServer::kKey,
                        QByteArray::fromStdString(
                            Json({{"email", kEmail.toStdString()}, {"token", local->signUpCode(kEmail).toStdString()}, {"type", "signup"}})
                                .dump()));
        return tokenOf(kEmail);
    }();
    ASSERT_FALSE(other.isEmpty());
    EXPECT_FALSE(callLocal("POST", QStringLiteral("/rest/v1/rpc/admin_overview"), other, "{}").contains("companies"));

    ASSERT_TRUE(startDisplay());
    ASSERT_TRUE(startProgram()) << "no window";
    QTest::qWait(1500);
    clickAt(email);
    type(operatorEmail);
    clickAt(password);
    type(kPassword);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/admin_overview")); }, 60s))
        << local->output().toStdString();
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/admin_insights")); }, 20s));
    settle(800ms, 20s);
    const QImage console(screenshot(QStringLiteral("console_01_overview")));
    ASSERT_FALSE(console.isNull());
    // The rail's dark background fills the left edge: the console, not a company screen.
    EXPECT_EQ(console.pixelColor(4, kHeight / 2), QColor(0x15171B));
    // The program's open, answered without content.
    ASSERT_TRUE(eventually([&] { return local->output().contains(QStringLiteral("POST /rest/v1/rpc/track_open 204")); }, 20s))
        << local->output().toStdString();

    // The logins, refreshed, list the program's own open.
    clickAt(logins);
    const qsizetype beforeRefresh = local->lines().size();
    clickAt(refresh);
    ASSERT_TRUE(eventually([&] { return local->answered(QStringLiteral("POST /rest/v1/rpc/admin_insights"), beforeRefresh); }, 20s))
        << local->output().toStdString();
    settle(800ms, 20s);
    EXPECT_FALSE(QImage(screenshot(QStringLiteral("console_02_logins"))).isNull());
    const Json insights = callLocal("POST", QStringLiteral("/rest/v1/rpc/admin_insights"), token, "{}");
    ASSERT_TRUE(insights.contains("opens") && !insights["opens"].empty()) << insights.dump();
    EXPECT_EQ(insights["opens"][0].value("platform", Json()), Json("Linux"));
    EXPECT_EQ(insights["opens"][0].value("user_agent", Json()), Json("Tesmaro/20261203184723"));
    EXPECT_EQ(insights["opens"][0].value("email", Json()), Json(operatorEmail.toStdString()));
    EXPECT_EQ(program->state(), QProcess::Running);
}

} // namespace
} // namespace tesmaro::test
