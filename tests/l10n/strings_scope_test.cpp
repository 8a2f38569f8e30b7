/*
 * Checks how a language scope reaches the widgets below it. A Reader takes its text through
 * StringsX::s, which also registers it with the nearest scope; when setS brings another language,
 * registered views get a LanguageChange event and build again. The counts are read straight after
 * setS, with no event processing between, so delivery has to be immediate. The build counter tells
 * a real rebuild from a text that merely matches.
 */
#include "l10n/strings_scope.h"
#include "tests/support/ui_harness.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// A view that builds its text from the scope above it, and rebuilds it when told to.
class Reader : public QLabel {
public:
    explicit Reader(QWidget *parent = nullptr) : QLabel(parent) {}

    int builds = 0;
    void build() {
        ++builds;
        setText(StringsX::s(this).save());
    }

protected:
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::LanguageChange) {
            build();
        }
        QLabel::changeEvent(event);
    }
};

TEST(StringsScope, AViewWithoutAScopeReadsAlbanian) {
    Reader reader;
    reader.build();
    EXPECT_EQ(reader.text(), QStringLiteral("Ruaj"));
    EXPECT_EQ(StringsX::s(nullptr).lang(), Lang::sq);
}

class ScopeWithReaders : public ::testing::Test {
protected:
    void SetUp() override {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        first = new Reader;
        auto *nested = new QWidget;
        auto *nestedLayout = new QVBoxLayout(nested);
        second = new Reader;
        nestedLayout->addWidget(second);
        layout->addWidget(first);
        layout->addWidget(nested);
        // The scope has to stand above the page before the two builds. A Reader built earlier
        // would find no scope, show the Albanian fallback and not be registered. Both counters
        // therefore start the tests at 1.
        scope = std::make_unique<StringsScope>(S(Lang::en), page);
        first->build();
        second->build();
    }

    std::unique_ptr<StringsScope> scope;
    Reader *first = nullptr;
    Reader *second = nullptr;
};

TEST_F(ScopeWithReaders, ViewsReadTheNearestScope) {
    EXPECT_EQ(first->text(), QStringLiteral("Save"));
    EXPECT_EQ(second->text(), QStringLiteral("Save"));
    EXPECT_EQ(StringsScope::nearest(second), scope.get());
    EXPECT_EQ(scope->child()->findChild<Reader *>(), first);
}

TEST_F(ScopeWithReaders, TheSameLanguageInANewSRebuildsNothing) {
    // What counts is the language, not the S object: English to English leaves both counters at 1.
    scope->setS(S(Lang::en));
    EXPECT_EQ(first->builds, 1);
    EXPECT_EQ(second->builds, 1);
}

TEST_F(ScopeWithReaders, ChangingTheLanguageRebuildsEveryDependant) {
    scope->setS(S(Lang::sr));
    EXPECT_EQ(first->builds, 2);
    EXPECT_EQ(second->builds, 2);
    EXPECT_EQ(first->text(), QStringLiteral("Sačuvaj"));
    EXPECT_EQ(second->text(), QStringLiteral("Sačuvaj"));
    // Reading again while rebuilding does not register a view twice.
    scope->setS(S(Lang::sq));
    EXPECT_EQ(first->builds, 3);
    EXPECT_EQ(second->text(), QStringLiteral("Ruaj"));
}

TEST_F(ScopeWithReaders, ViewsThatNeverReadAreNotRebuilt) {
    // Sitting below the scope is not enough to be registered; only reading from it is, and this
    // Reader never builds.
    auto *bystander = new Reader(scope->child());
    scope->setS(S(Lang::de));
    EXPECT_EQ(bystander->builds, 0);
    EXPECT_EQ(first->builds, 2);
}

TEST_F(ScopeWithReaders, ADeletedDependantIsForgotten) {
    // The scope must drop a view that is destroyed, or the next change would send an event to a
    // dead widget.
    delete first;
    first = nullptr;
    scope->setS(S(Lang::sr));
    EXPECT_EQ(second->builds, 2);
}

TEST_F(ScopeWithReaders, AnInnerScopeWinsForItsSubtree) {
    auto *inner = new StringsScope(S(Lang::fr), nullptr, scope->child());
    auto *reader = new Reader;
    inner->setChild(reader);
    reader->build();
    EXPECT_EQ(reader->text(), QStringLiteral("Save")); // "Save" has no German, so French shows English
    // The reader is registered with the inner scope alone, so the outer change leaves its count at
    // 1 and the inner one raises it to 2.
    scope->setS(S(Lang::sq));
    EXPECT_EQ(reader->builds, 1);
    inner->setS(S(Lang::sr));
    EXPECT_EQ(reader->builds, 2);
    EXPECT_EQ(reader->text(), QStringLiteral("Sačuvaj"));
}

TEST_F(ScopeWithReaders, AnnouncesTheNewLanguage) {
    // Starts on a language other than the expected one, so the check passes only if the signal
    // really fires.
    Lang announced = Lang::sq;
    QObject::connect(scope.get(), &StringsScope::langChanged, [&announced](Lang lang) { announced = lang; });
    scope->setS(S(Lang::it));
    EXPECT_EQ(announced, Lang::it);
}

} // namespace
} // namespace tesmaro
