#pragma once

#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>

#include <memory>

namespace tesmaro::test {

// Types `text` into `w` one key press and release per character, also for characters that
// QTest has no key for ("€", "×").
inline void typeAny(QWidget *w, const QString &text) {
    for (const QChar c : text) {
        const int key = c.unicode() < 128 ? QTest::asciiToKey(static_cast<char>(c.unicode())) : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A main window as the program has it: the strings of one language over the navigator, whose
// page is `page` (a plain background when none). Dialogs open over it as layers.
class DialogScreen {
public:
    explicit DialogScreen(Lang lang = Lang::en, QSize size = {900, 640}, QWidget *page = nullptr) {
        navigator = new Navigator;
        navigator->setPage(page != nullptr ? page : new Background);
        scope = std::make_unique<StringsScope>(S(lang), navigator);
        scope->resize(size);
        showAndWait(scope.get());
        scope->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(scope.get()));
    }

    // The top dialog's frame, or nullptr.
    [[nodiscard]] VDialogFrame *dialog() const {
        OverlayLayer *top = navigator->topLayer();
        return top != nullptr ? qobject_cast<VDialogFrame *>(top->content()) : nullptr;
    }
    // The top layer's content (a dialog, a menu), or nullptr.
    [[nodiscard]] QWidget *top() const {
        OverlayLayer *layer = navigator->topLayer();
        return layer != nullptr ? layer->content() : nullptr;
    }
    [[nodiscard]] int layers() const { return navigator->layerCount(); }
    // The text of the toast on screen, or an empty text.
    [[nodiscard]] QString toast() const {
        VToast *current = navigator->messages()->current();
        return current != nullptr ? current->text() : QString();
    }
    // Taps the dim of the top layer beside its content.
    void tapOutside() const { click(navigator->topLayer(), QPoint(4, 4)); }

    std::unique_ptr<StringsScope> scope;
    Navigator *navigator;

private:
    class Background : public QWidget {
    protected:
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().bg); }
    };
};

} // namespace tesmaro::test
