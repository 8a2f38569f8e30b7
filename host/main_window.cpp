/*
 * Carries the window's size and maximised state from one run to the next through the local store.
 * On the way in, the stored numbers pass through the fitting step, so a size from a larger screen
 * still fits this one; on the way out, the unmaximised size is written. Store errors are logged in
 * both directions and go no further, so neither start nor exit depends on the store.
 */
#include "host/main_window.h"

#include "host/platform/kv_store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QScreen>

#include <exception>

namespace tesmaro {
namespace {

int readNumber(KvStore &store, const char *key) {
    const std::optional<QString> value = store.get(QString::fromLatin1(key));
    bool ok = false;
    // Zero stands for a missing value as well as for text that is no number; a zero width or
    // height makes the whole size empty, which `fitted` turns into the default.
    const int number = value ? value->toInt(&ok) : 0;
    return ok ? number : 0;
}

// Whether `window` belongs to `owner`: its parent chain, across windows, reaches `owner`.
bool ownedBy(const QWidget *window, const QWidget *owner) {
    for (const QWidget *w = window->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (w == owner) return true;
    }
    return false;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tesmaro"));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
}

void MainWindow::installContent(QWidget *content) {
    // Taken before the content goes in, since its layout may resize the window.
    const QRect frame = geometry();
    setCentralWidget(content);
    setGeometry(frame);
}

QSize MainWindow::fitted(QSize wanted, QRect available) {
    if (wanted.isEmpty()) wanted = kDefaultSize;
    if (available.isEmpty()) return wanted.expandedTo(kMinimumSize);
    // With a free area of 400x800 the floor is 400x360, so raising to it never pushes the size
    // back out of the area. A wanted 2000x700 in 1920x1040 becomes 1920x700.
    const QSize floor = kMinimumSize.boundedTo(available.size());
    return wanted.boundedTo(available.size()).expandedTo(floor);
}

void MainWindow::restoreFrom(KvStore &store) {
    try {
        const QSize stored(readNumber(store, kWidthKey), readNumber(store, kHeightKey));
        const QScreen *screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
        resize(fitted(stored, screen != nullptr ? screen->availableGeometry() : QRect()));
        if (store.get(QString::fromLatin1(kMaximizedKey)) == QStringLiteral("true")) {
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "Main window: the size of the last run cannot be read:" << error.what();
    }
}

void MainWindow::saveTo(KvStore &store) const {
    const bool maximized = isMaximized();
    const QSize size = maximized ? normalGeometry().size() : this->size();
    try {
        // An empty size is not written, so the numbers already stored stay.
        if (!size.isEmpty()) {
            store.set(QString::fromLatin1(kWidthKey), QString::number(size.width()));
            store.set(QString::fromLatin1(kHeightKey), QString::number(size.height()));
        }
        store.set(QString::fromLatin1(kMaximizedKey), maximized ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (const std::exception &error) {
        qWarning().noquote() << "Main window: the size cannot be kept:" << error.what();
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    // A refused close leaves the window's dialogs open too.
    if (!event->isAccepted()) return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && ownedBy(window, this)) window->close();
    }
}

} // namespace tesmaro
