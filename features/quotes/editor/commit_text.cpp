/*
 * Wraps a text input and decides when its text is handed to the owner. Enter and a loss of focus
 * both end in the same commit method, which filters out empty and unchanged texts. One event
 * filter serves two places: it sits on the inner editor for focus events, and on the whole
 * application for mouse presses while the editor has the focus. A press outside only clears the
 * focus, and the resulting focus event does the commit.
 */
#include "features/quotes/editor/commit_text.h"

#include "shared/v_text_input.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tesmaro {

CommitText::CommitText(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    // Zero and negative counts become a single line, so the accessor too reports at least 1.
    _config.lines = std::max(1, _config.lines);
    const bool multiline = _config.lines > 1;
    QPointer<CommitText> self(this);
    _c = new VTextInput({.text = _config.text,
                         .label = _config.label.isEmpty() ? std::nullopt : std::optional<QString>(_config.label),
                         .multiline = multiline,
                         .maxRows = std::max(VTextInput::kMultilineRows, _config.lines),
                         .onSubmit = [self] {
                             if (self) self->_commit();
                         }},
                        this);
    _c->setObjectName(QStringLiteral("commitTextInput"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_c);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(_c);
    _c->setEnabled(_config.enabled);
    // The keyboard focus is on the inner editor, so its focus events do not arrive at this widget.
    editor()->installEventFilter(this);
}

CommitText::~CommitText() { watchClicks(false); }

QString CommitText::text() const { return _c->text(); }

QWidget *CommitText::editor() const { return _c->editor(); }

void CommitText::_commit() {
    const QString text = _c->text().trimmed();
    if (text.isEmpty() && !_config.allowEmpty) return;
    // Both sides are trimmed: a stored " Door " edited to "Door" counts as unchanged.
    if (text == _config.text.trimmed()) return;
    if (_config.onCommit) {
        // A copy: the owner may rebuild, and so delete, this field from the callback.
        const auto onCommit = _config.onCommit;
        onCommit(text);
    }
}

void CommitText::watchClicks(bool on) {
    // Keeps installing and removing in pairs when the same state is asked for twice.
    if (on == _watchingClicks) return;
    _watchingClicks = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool CommitText::eventFilter(QObject *watched, QEvent *event) {
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn) {
            _focused = true;
            watchClicks(true);
        } else if (event->type() == QEvent::FocusOut && _focused) {
            // Qt may tell one loss of focus twice; it commits once.
            _focused = false;
            watchClicks(false);
            // A context menu or another window taking the keyboard keeps the edit going.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isVisible()) {
                QPointer<CommitText> self(this);
                _commit();
                // The callback deleted this field, so no member or base method may be called any
                // more; returning true ends the handling of the event.
                if (!self) return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && editor()->hasFocus()) {
        // A click anywhere outside the field takes the focus away, also on a widget that takes
        // no focus itself.
        auto *target = qobject_cast<QWidget *>(watched);
        // Presses in the field itself or in another window, such as a menu or a dialog, leave the
        // focus alone.
        if (target != nullptr && target != this && !isAncestorOf(target) && target->window() == window()) {
            // Sends the focus event that commits, before the pressed widget gets its click.
            editor()->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tesmaro
