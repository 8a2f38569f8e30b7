#pragma once

#include "core/v_colors.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro::test {

// A window of the quote editor's blocks shown on their own: the strings of one language over a
// navigator (for the dialogs and menus they open) whose page is a column of blocks on the page
// background, 24 px from the edges.
class QuoteBlockSheet {
public:
    explicit QuoteBlockSheet(Lang lang = Lang::en, QSize size = {900, 600}) {
        page = new Page;
        column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        navigator = new Navigator;
        navigator->setPage(page);
        scope = std::make_unique<StringsScope>(S(lang), navigator);
        scope->resize(size);
    }

    // Adds a block under the others.
    template <typename W>
    W *add(W *block) {
        column->addWidget(block);
        return block;
    }
    void show() {
        column->addStretch(1);
        showAndWait(scope.get());
        scope->activateWindow();
        (void)QTest::qWaitForWindowActive(scope.get());
        processEvents();
    }
    void grab(const QString &name) const { saveGrab(scope.get(), QStringLiteral("quotes/") + name); }

    std::unique_ptr<StringsScope> scope;
    Navigator *navigator;
    QWidget *page;
    QVBoxLayout *column;

private:
    class Page : public QWidget {
    protected:
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().bg); }
    };
};

// The two palettes with the suffix of their grabs.
inline const std::pair<const VColors *, const char *> kQuoteBlockPalettes[] = {{&VColors::lightPalette(), "_light"},
                                                                              {&VColors::darkPalette(), "_dark"}};

} // namespace tesmaro::test
