// The door panel pictures: model codes, one background load per code, a retry after a failure,
// the raw bytes for documents, and the 145 pictures themselves.
#include "shared/door_panels.h"

#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tesmaro::test {
namespace {

// Lets every started load end, on both threads.
void settleDoorPanels() {
    // The order matters: the pool threads finish first and queue their results, then the interface
    // thread takes them in. The other way round, results could still be waiting on return.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Counts reads and fails those of one code (missing or undecodable); the resources otherwise.
class PanelReaderScope {
public:
    enum class Fault { none, missing, garbage };

    explicit PanelReaderScope(QString failing = {}, Fault fault = Fault::none) {
        // Loads of an earlier test end under the reader they started with, and then their results
        // are forgotten, so that each scope counts from a fresh start.
        settleDoorPanels();
        DoorPanels::forgetForTests();
        // setReader returns the reader it replaces. It is called with an empty one first, because
        // the counting reader below needs a copy of the previous one to pass requests on to.
        _previous = DoorPanels::setReader({});
        // The callback owns a share of the counter instead of pointing at this scope. The count is
        // atomic because loads call the reader on pool threads while the test looks at it from its
        // own.
        DoorPanels::setReader([reads = _reads, resources = _previous, failing, fault](const QString &asset)
                                  -> std::optional<QByteArray> {
            ++*reads;
            if (fault != Fault::none && asset == DoorPanels::asset(failing)) {
                if (fault == Fault::missing) return std::nullopt;
                return QByteArray("not a picture");
            }
            return resources(asset);
        });
    }
    // Waits before restoring, so that loads started inside the scope do not run on into the next
    // test.
    ~PanelReaderScope() {
        settleDoorPanels();
        DoorPanels::setReader(_previous);
    }
    // A copy would restore the previous reader a second time, at the wrong moment.
    PanelReaderScope(const PanelReaderScope &) = delete;
    PanelReaderScope &operator=(const PanelReaderScope &) = delete;

    [[nodiscard]] int reads() const { return *_reads; }

private:
    std::shared_ptr<std::atomic<int>> _reads = std::make_shared<std::atomic<int>>(0);
    DoorPanels::Reader _previous;
};

TEST(DoorPanelCodes, ThreeFamiliesInOrder) {
    const QStringList &codes = DoorPanels::codes();
    // AN has 1 to 64 without 6, which makes 63 codes at 0 to 62; BA has 64 at 63 to 126; KL has 18
    // at 127 to 144. Together that is 145.
    ASSERT_EQ(codes.size(), 145);
    EXPECT_EQ(codes.first(), QStringLiteral("AN-1"));
    EXPECT_EQ(codes[4], QStringLiteral("AN-5"));
    EXPECT_EQ(codes[5], QStringLiteral("AN-7"));
    EXPECT_EQ(codes[62], QStringLiteral("AN-64"));
    EXPECT_EQ(codes[63], QStringLiteral("BA-01"));
    EXPECT_EQ(codes[126], QStringLiteral("BA-64"));
    EXPECT_EQ(codes[127], QStringLiteral("KL-1"));
    EXPECT_EQ(codes.last(), QStringLiteral("KL-18"));
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 145);
    // Matching is exact: BA numbers are padded to two digits and the other families' are not, case
    // counts, and a trailing space is not trimmed.
    for (const char *unknown : {"AN-6", "KL-19", "BA-1", "AN-01", "BA-65", "kl-3", "", "KL-3 "}) {
        EXPECT_FALSE(DoorPanels::isModel(QString::fromUtf8(unknown))) << unknown;
    }
    EXPECT_EQ(DoorPanels::asset(QStringLiteral("KL-3")), QStringLiteral("assets/door_panels/KL-3.jpg"));
    // The path is made for any text.
    EXPECT_EQ(DoorPanels::asset(QStringLiteral("AN-6")), QStringLiteral("assets/door_panels/AN-6.jpg"));
}

TEST(DoorPanelImages, UnknownCodesNeverLoad) {
    PanelReaderScope reader;
    for (const char *unknown : {"AN-6", "KL-19"}) {
        const QString code = QString::fromUtf8(unknown);
        EXPECT_TRUE(DoorPanels::image(code).isNull());
        EXPECT_EQ(waitForTask(DoorPanels::bytes(code)), std::nullopt);
    }
    settleDoorPanels();
    // Unknown codes are turned down before the reader is asked, for the picture as well as for the
    // raw bytes.
    EXPECT_EQ(reader.reads(), 0);
}

TEST(DoorPanelImages, OneLoadPerCodeThenThePicture) {
    PanelReaderScope reader;
    const QString code = QStringLiteral("BA-07");
    // Checks compare against this value, not against a fixed number, since earlier loads may have
    // raised the version.
    const int before = DoorPanels::version();
    QSignalSpy raised(DoorPanels::notifier(), &DoorPanelsVersion::changed);

    EXPECT_TRUE(DoorPanels::image(code).isNull());
    // While it loads, asking again starts nothing.
    EXPECT_TRUE(DoorPanels::image(code).isNull());
    // Waits for the pool only and runs no events here. The bytes have been read, but the result
    // has not reached the interface thread, so the next call still gets a null image.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(DoorPanels::image(code).isNull());
    EXPECT_EQ(reader.reads(), 1);

    ASSERT_TRUE(waitUntil([&] { return !DoorPanels::image(code).isNull(); }, 5000));
    EXPECT_EQ(DoorPanels::version(), before + 1);
    ASSERT_EQ(raised.size(), 1);
    // The signal carries the new version as its argument.
    EXPECT_EQ(raised.first().first().toInt(), before + 1);
    EXPECT_EQ(DoorPanels::image(code).size(), QSize(300, 700));
    settleDoorPanels();
    EXPECT_EQ(reader.reads(), 1);
    EXPECT_EQ(DoorPanels::version(), before + 1);
}

struct PanelFaultCase {
    const char *name;
    PanelReaderScope::Fault fault;
};
void PrintTo(const PanelFaultCase &c, std::ostream *os) { *os << c.name; }

class DoorPanelFailures : public ::testing::TestWithParam<PanelFaultCase> {};

// A failure is not remembered for good: once an attempt has ended on the interface thread, the
// next request starts one more, and further requests meanwhile start none.
TEST_P(DoorPanelFailures, StayAbsentAndRetryOncePerFinishedAttempt) {
    const QString code = QStringLiteral("AN-12");
    PanelReaderScope reader(code, GetParam().fault);
    const int before = DoorPanels::version();

    EXPECT_TRUE(DoorPanels::image(code).isNull());
    QThreadPool::globalInstance()->waitForDone();
    // The attempt has read, but it has not ended on the interface thread yet: no second start.
    EXPECT_TRUE(DoorPanels::image(code).isNull());
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(reader.reads(), 1);

    for (int attempt = 2; attempt <= 3; ++attempt) {
        QCoreApplication::processEvents();  // the failed attempt ends
        EXPECT_TRUE(DoorPanels::image(code).isNull());
        // The call before has just started attempt number `attempt`, so this one must not add a
        // read.
        EXPECT_TRUE(DoorPanels::image(code).isNull());
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(reader.reads(), attempt);
    }
    settleDoorPanels();
    // Three attempts have ended and the version has not moved, because only a loaded picture
    // raises it.
    EXPECT_EQ(DoorPanels::version(), before);
    // This request starts one more load, which the scope's destructor waits for.
    EXPECT_TRUE(DoorPanels::image(code).isNull());
}

INSTANTIATE_TEST_SUITE_P(Faults, DoorPanelFailures,
                         ::testing::Values(PanelFaultCase{"missing_asset", PanelReaderScope::Fault::missing},
                                           PanelFaultCase{"undecodable_bytes", PanelReaderScope::Fault::garbage}));

TEST(DoorPanelBytes, TheStoredJpegOnEveryCall) {
    QFile file(QStringLiteral(":/assets/door_panels/BA-07.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    ASSERT_TRUE(stored.startsWith("\xFF\xD8"));
    EXPECT_EQ(waitForTask(DoorPanels::bytes(QStringLiteral("BA-07"))), std::optional(stored));
    EXPECT_EQ(waitForTask(DoorPanels::bytes(QStringLiteral("BA-07"))), std::optional(stored));
    EXPECT_EQ(waitForTask(DoorPanels::bytes(QStringLiteral("KL-19"))), std::nullopt);
    // Made only here, so that the calls above use the ordinary reader. The single read shows that
    // bytes() does not try again by itself.
    PanelReaderScope failing(QStringLiteral("KL-2"), PanelReaderScope::Fault::missing);
    EXPECT_EQ(waitForTask(DoorPanels::bytes(QStringLiteral("KL-2"))), std::nullopt);
    EXPECT_EQ(failing.reads(), 1);
}

TEST(DoorPanelAssets, OnePictureOfItsOwnPerModel) {
    QSet<QByteArray> digests;
    qint64 total = 0;
    for (const QString &code : DoorPanels::codes()) {
        QFile file(QStringLiteral(":/") + DoorPanels::asset(code));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
        const QByteArray data = file.readAll();
        total += data.size();
        // The format is given, so data of another kind yields a null image, whose size of 0 × 0
        // fails the check below.
        const QImage picture = QImage::fromData(data, "JPEG");
        EXPECT_EQ(picture.size(), QSize(300, 700)) << code.toStdString();
        // Equal files give equal digests and fall together in the set, so 145 entries mean that no
        // two models share a picture file.
        digests.insert(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }
    EXPECT_EQ(digests.size(), 145);
    // A few megabytes in all.
    EXPECT_GT(total, 1'000'000);
    // With 145 pictures the two limits allow an average of about 7 to 41 kilobytes each.
    EXPECT_LT(total, 6'000'000);
    // No picture for a code outside the list.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/") + DoorPanels::asset(QStringLiteral("AN-6"))));
}

} // namespace
} // namespace tesmaro::test
