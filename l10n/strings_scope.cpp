/*
 * Hands the current S to the widgets below a scope and tells them when its language changes.
 * StringsX::s walks up the parents to the nearest scope, and that same read enters the widget in
 * the scope's list of dependants. setS then sends a LanguageChange event to the listed widgets
 * that still exist. A widget that reads before it sits below a scope gets the fallback and is not
 * listed, so it has to read again once it is inside.
 */
#include "l10n/strings_scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {

StringsScope::StringsScope(S s, QWidget *child, QWidget *parent) : QWidget(parent), _s(s) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void StringsScope::setChild(QWidget *child) {
    if (_child == child) {
        return;
    }
    delete _child.data();
    _child = child;
    if (child != nullptr) {
        layout()->addWidget(child);
    }
}

void StringsScope::setS(S s) {
    // Compared before _s is overwritten. The new S is stored even when the language is the same.
    const bool changed = s.lang() != _s.lang();
    _s = s;
    if (!changed) {
        return;
    }
    // Copy first: a dependant may read the scope again, or go away, while it rebuilds.
    std::erase_if(_dependants, [](const QPointer<QWidget> &view) { return view.isNull(); });
    const auto dependants = _dependants;
    for (const auto &view : dependants) {
        // sendEvent delivers at once, so rebuilding one view may delete a later one, whose
        // QPointer in the copy is then null.
        if (!view.isNull()) {
            QEvent event(QEvent::LanguageChange);
            QCoreApplication::sendEvent(view.data(), &event);
        }
    }
    Q_EMIT langChanged(_s.lang());
}

void StringsScope::addDependant(QWidget *view) {
    if (view == nullptr || view == this) {
        return;
    }
    const bool known = std::any_of(_dependants.begin(), _dependants.end(),
                                   [view](const QPointer<QWidget> &known) { return known.data() == view; });
    if (!known) {
        // Pruned here too, so that widgets destroyed between two language changes do not pile up
        // in the list.
        std::erase_if(_dependants, [](const QPointer<QWidget> &v) { return v.isNull(); });
        _dependants.emplace_back(view);
    }
}

StringsScope *StringsScope::nearest(const QWidget *view) {
    for (const QWidget *w = view; w != nullptr; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<StringsScope *>(const_cast<QWidget *>(w))) {
            return scope;
        }
    }
    return nullptr;
}

S StringsX::s(QWidget *view) {
    StringsScope *scope = StringsScope::nearest(view);
    if (scope == nullptr) {
        return S::fallback();
    }
    scope->addDependant(view);
    return scope->s();
}

} // namespace tesmaro
