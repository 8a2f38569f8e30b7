// The program's handlers behind the channels of printing, opening files and addresses, and the
// start address, reached through the application's facades.
#include "host/platform/deep_links_handler.h"
#include "host/platform/file_opener_handler.h"
#include "host/platform/printing_handler.h"
#include "host/platform/url_launcher_handler.h"
#include "shared/deep_links.h"
#include "shared/file_opener.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_text.h"
#include "shared/printing.h"
#include "shared/url_launcher.h"
#include "tests/support/qt_printers.h"
#include "tests/support/rendered_pdf.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

using test::RenderedPdf;
using test::ScopedChannelHandler;
using test::waitForTask;

// A document of the given number of pages, each naming its number.
QByteArray pages(int count) {
    PdfDocument document;
    for (int i = 1; i <= count; ++i) {
        PdfPage page;
        page.margins = QMarginsF(40, 40, 40, 40);
        // The text is made by a callback that receives the page number and the total, so the
        // second page of pages(3) reads "Faqe 2/3".
        page.content = [](PdfPageNo no) {
            return PdfText::make(QStringLiteral("Faqe %1/%2").arg(no.number).arg(no.count), PdfTextStyle{.size = 40});
        };
        document.add(page);
    }
    return document.render();
}

// A file that cannot be opened gives empty bytes, which then fail the test's check of the PDF.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Prints to a PDF file instead of asking: the dialog's answer and the page range are set.
struct PrintToFile {
    QString path;
    bool accept = true;
    // A from of 0 leaves the printer's range alone, so the whole document is printed.
    int from = 0;
    int to = 0;
    // A pointer, because this object is handed over by value and its operator is const: a plain
    // counter would count in a copy the test never sees.
    int *shown = nullptr;

    QCoro::Task<bool> operator()(QPrinter *printer) const {
        if (shown != nullptr) {
            ++*shown;
        }
        // The file is set even when the answer will be a refusal. A handler that printed in spite
        // of it would leave a file at path, and the cancel test would find it.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        if (from > 0) {
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(from, to);
        }
        co_return accept;
    }
};

// Each test calls serve() first, which puts the program's printing handler on the channel with a
// prepared answer in place of the dialog. The folder is declared before the handler and so
// outlives it.
class PrintingHandler : public ::testing::Test {
protected:
    QString output() const { return _folder.filePath(QStringLiteral("printed.pdf")); }
    void serve(PrintToFile dialog) { _served.emplace(Printing::channel, printingHandler(dialog)); }

private:
    QTemporaryDir _folder;
    std::optional<ScopedChannelHandler> _served;
};

TEST_F(PrintingHandler, PrintsEveryPageOfTheDocument) {
    serve({output()});
    EXPECT_TRUE(waitForTask(Printing::printPdf(pages(3))));
    const RenderedPdf printed(readAll(output()));
    ASSERT_TRUE(printed.isValid());
    EXPECT_EQ(printed.pageCount(), 3);
    // Each page carries a picture of the document's page: ink in the middle of the sheet.
    const QImage second = printed.page(1, 0.5);
    // Pixels with a grey value under 128 count as ink. A blank sheet has none, and the empty
    // bounds would fail the test even though the page count is right.
    EXPECT_FALSE(RenderedPdf::boundsOf(second, [](QRgb c) { return qGray(c) < 128; }).isEmpty());
}

TEST_F(PrintingHandler, PrintsOnlyThePagesTheUserChose) {
    // The range includes both ends: pages 2 and 3 of 4, so two pages are printed.
    serve({output(), true, 2, 3});
    EXPECT_TRUE(waitForTask(Printing::printPdf(pages(4))));
    EXPECT_EQ(RenderedPdf(readAll(output())).pageCount(), 2);
}

TEST_F(PrintingHandler, ACancelledDialogPrintsNothing) {
    serve({output(), false});
    // A cancelled dialog is an ordinary false for the caller, not a ChannelError.
    EXPECT_FALSE(waitForTask(Printing::printPdf(pages(1))));
    EXPECT_FALSE(QFile::exists(output()));
}

TEST_F(PrintingHandler, BytesThatAreNoPdfFailBeforeAnyDialog) {
    int shown = 0;
    serve({output(), true, 0, 0, &shown});
    try {
        waitForTask(Printing::printPdf(QByteArrayLiteral("no pdf at all")));
        FAIL() << "printing succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadArguments);
    }
    // The document is checked before the user is asked, so the counter stays at 0 and nobody
    // chooses a printer for bytes that cannot be printed.
    EXPECT_EQ(shown, 0);
}

TEST(PrintDialog, ThePlatformsDialogShowsAndEscapeCancels) {
    // Without an argument the handler asks through the platform's own print dialog instead of a
    // prepared answer.
    ScopedChannelHandler served(Printing::channel, printingHandler());
    // The task is kept rather than waited for, since it stays pending until the dialog is answered
    // below.
    auto printing = Printing::printPdf(pages(1));
    QPrintDialog *dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The handler creates the dialog and hands out no pointer to it, so it is searched for
        // among the top-level widgets. Only a visible one counts, because the key press must reach
        // a dialog that is already shown.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *each = qobject_cast<QPrintDialog *>(widget); each && each->isVisible()) {
                dialog = each;
            }
        }
        return dialog != nullptr;
    }));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(waitForTask(std::move(printing)));
}

// Takes the addresses that QDesktopServices hands to the handler of a scheme.
class AddressCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the receiver by the name of its slot, so "take" must match the slot
    // below and the class needs its moc data. Handlers are registered per scheme for the whole
    // process.
    explicit AddressCatcher(QString scheme) : _scheme(std::move(scheme)) {
        QDesktopServices::setUrlHandler(_scheme, this, "take");
    }
    // Gives the scheme back, so that later tests do not reach an object that is gone.
    ~AddressCatcher() override { QDesktopServices::unsetUrlHandler(_scheme); }

    QList<QUrl> taken;

public Q_SLOTS:
    void take(const QUrl &url) { taken.append(url); }

private:
    QString _scheme;
};

TEST(FileOpenerHandler, HandsTheFileAddressToTheSystem) {
    ScopedChannelHandler served(FileOpener::channel, fileOpenerHandler());
    AddressCatcher files(QStringLiteral("file"));
    // The space and the ë must survive the way into a file address and back through toLocalFile().
    // The test creates no such file; only the address is compared.
    const QString path = QDir::tempPath() + QStringLiteral("/tesmaro_x/Tesmaro ë.pdf");
    EXPECT_TRUE(waitForTask(FileOpener::open(path)));
    ASSERT_EQ(files.taken.size(), 1);
    EXPECT_EQ(files.taken[0].toLocalFile(), path);
}

TEST(FileOpenerHandler, RefusesAnAddressThatIsNoFile) {
    ScopedChannelHandler served(FileOpener::channel, fileOpenerHandler());
    AddressCatcher web(QStringLiteral("https"));
    QJsonObject arguments;
    arguments.insert(FileOpener::argUrl, QStringLiteral("https://example.com/a.pdf"));
    try {
        // FileOpener::open() takes a path, so a web address is sent to the channel directly, as
        // raw arguments.
        waitForTask(ChannelRegistry::instance().call(FileOpener::channel, FileOpener::methodOpen, arguments));
        FAIL() << "the call succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadArguments);
    }
    // The error alone would not prove that nothing was opened; the catcher on https shows that the
    // address was not passed on.
    EXPECT_TRUE(web.taken.isEmpty());
}

TEST(UrlLauncherHandler, HandsTheAddressToTheBrowser) {
    ScopedChannelHandler served(UrlLauncher::channel, urlLauncherHandler());
    AddressCatcher web(QStringLiteral("https"));
    // The whole address is compared afterwards, so the query with both its parameters must arrive
    // unchanged.
    const QUrl address(QStringLiteral("https://app.tesmaro.app/?oferta=a1b2&lang=de"));
    EXPECT_TRUE(waitForTask(UrlLauncher::launch(address)));
    ASSERT_EQ(web.taken.size(), 1);
    EXPECT_EQ(web.taken[0], address);
}

TEST(UrlLauncherHandler, HandsAnEmailAddressToTheMailProgram) {
    ScopedChannelHandler served(UrlLauncher::channel, urlLauncherHandler());
    AddressCatcher mail(QStringLiteral("mailto"));
    // Besides web addresses, mailto passes too, and its subject must stay in the query.
    const QUrl address(QStringLiteral("mailto:support@tesmaro.app?subject=Tesmaro"));
    EXPECT_TRUE(waitForTask(UrlLauncher::launch(address)));
    ASSERT_EQ(mail.taken.size(), 1);
    EXPECT_EQ(mail.taken[0], address);
}

// Addresses that would hand something else than a web page or an e-mail to the system.
class UrlLauncherRefusal : public ::testing::TestWithParam<const char *> {};

TEST_P(UrlLauncherRefusal, OpensNothing) {
    ScopedChannelHandler served(UrlLauncher::channel, urlLauncherHandler());
    const QUrl address(QString::fromUtf8(GetParam()));
    // Catches the scheme of the address under test, so one that slipped through would end in the
    // list and not in a program of the system. "oferta/a1b2" has no scheme, so for it the file
    // scheme is watched.
    AddressCatcher caught(address.scheme().isEmpty() ? QStringLiteral("file") : address.scheme());
    try {
        waitForTask(UrlLauncher::launch(address));
        // Unlike FAIL(), this does not leave the test, so the list of caught addresses is checked
        // as well.
        ADD_FAILURE() << "the address was opened";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadArguments);
    }
    EXPECT_TRUE(caught.taken.isEmpty());
}

// An allowed scheme is not enough: "https:relative/path" begins with https but names no host, and
// is refused like the others.
INSTANTIATE_TEST_SUITE_P(UrlLauncherHandler, UrlLauncherRefusal,
                         ::testing::Values("oferta/a1b2", "file:///etc/passwd", "smb://server/share/x.exe",
                                           "javascript:alert(1)", "ftp://example.com/a", "tesmaro://open?oferta=x",
                                           "https:relative/path", "vbscript:x"));

TEST(DeepLinks, TheDesktopStartAddressCarriesNoParameters) {
    ScopedChannelHandler served(DeepLinks::channel, deepLinksHandler());
    // No start address is a normal answer on the desktop: nullopt for the link and an empty map
    // for its parameters, without an error.
    EXPECT_EQ(waitForTask(DeepLinks::initialLink()), std::nullopt);
    EXPECT_TRUE(waitForTask(DeepLinks::startParameters()).isEmpty());
}

TEST(DeepLinks, AStartAddressGivesItsQueryParameters) {
    // Stands in for the program's handler, which gives no address here, so that there is a query
    // to split.
    ScopedChannelHandler served(DeepLinks::channel, [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        co_return QJsonValue(QStringLiteral("https://app.tesmaro.app/?oferta=Xy7_k2&lang=sr&theme=dark"));
    });
    const QMap<QString, QString> parameters = waitForTask(DeepLinks::startParameters());
    EXPECT_EQ(parameters.value(QStringLiteral("oferta")), QStringLiteral("Xy7_k2"));
    EXPECT_EQ(parameters.value(QStringLiteral("lang")), QStringLiteral("sr"));
    EXPECT_EQ(parameters.value(QStringLiteral("theme")), QStringLiteral("dark"));
    EXPECT_EQ(parameters.size(), 3);
}

TEST(DeepLinks, AReplyThatIsNoAddressIsABadReply) {
    ScopedChannelHandler served(DeepLinks::channel, [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        // A number is neither an address text nor the absence of one, so the facade must report it
        // instead of treating it as no link.
        co_return QJsonValue(42);
    });
    try {
        waitForTask(DeepLinks::initialLink());
        FAIL() << "the call succeeded";
    } catch (const ChannelError &e) {
        EXPECT_EQ(e.kind(), ChannelError::Kind::BadReply);
    }
}

struct QueryCase {
    const char *address;
    const char *name;
    const char *value;  // null: absent
};

// GoogleTest finds this overload by the type's namespace and prints the address and the name
// instead of raw bytes.
void PrintTo(const QueryCase &c, std::ostream *os) { *os << c.address << " [" << c.name << "]"; }

class StartParameter : public ::testing::TestWithParam<QueryCase> {};

TEST_P(StartParameter, IsReadFromTheQuery) {
    const QueryCase &c = GetParam();
    const QMap<QString, QString> parameters = DeepLinks::parametersOf(QUrl(QString::fromUtf8(c.address)));
    const QString name = QString::fromUtf8(c.name);
    // value() gives an empty string for a missing name too, so absence is asked for with
    // contains().
    if (c.value == nullptr) {
        EXPECT_FALSE(parameters.contains(name));
    } else {
        EXPECT_EQ(parameters.value(name), QString::fromUtf8(c.value));
    }
}

// The rows fix the decoding: %40 becomes @ and %2B a plus, while a bare plus becomes a space, so
// a+b reads "a b". Of a repeated name the first value counts, en and not de. Bytes in percent form
// are read as UTF-8, so %C3%AB%20x gives "ë x". An address without a query has no parameters.
INSTANTIATE_TEST_SUITE_P(
    Addresses, StartParameter,
    ::testing::Values(QueryCase{"https://app.tesmaro.app/?email=ana%40example.com", "email", "ana@example.com"},
                      QueryCase{"https://app.tesmaro.app/?email=ana%2Bqm%40example.com", "email", "ana+qm@example.com"},
                      QueryCase{"https://app.tesmaro.app/?signup=1&email=a+b", "email", "a b"},
                      QueryCase{"https://app.tesmaro.app/?lang=en&lang=de", "lang", "en"},
                      QueryCase{"https://app.tesmaro.app/?signup", "signup", ""},
                      QueryCase{"https://app.tesmaro.app/?oferta=%C3%AB%20x", "oferta", "ë x"},
                      QueryCase{"https://app.tesmaro.app/", "lang", nullptr},
                      QueryCase{"tesmaro:open", "oferta", nullptr}));

} // namespace
} // namespace tesmaro

#include "platform_channels_test.moc"
