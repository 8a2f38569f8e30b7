#pragma once

#include "l10n/s.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace tesmaro {

// Carries the current S down the widget tree: it holds one child, and every widget below it
// reads its S through StringsX::s. Those readers depend on the scope: when the scope gets an
// S of another language, each receives a QEvent::LanguageChange (QWidget::changeEvent) and
// rebuilds its texts; an S of the same language rebuilds nothing.
class StringsScope : public QWidget {
    Q_OBJECT
public:
    explicit StringsScope(S s, QWidget *child = nullptr, QWidget *parent = nullptr);

    [[nodiscard]] const S &s() const { return _s; }
    void setS(S s);

    [[nodiscard]] QWidget *child() const { return _child; }
    // Replaces the child; the old one is deleted.
    void setChild(QWidget *child);

    // The nearest scope at or above `view`, or nullptr.
    [[nodiscard]] static StringsScope *nearest(const QWidget *view);

Q_SIGNALS:
    void langChanged(tesmaro::Lang lang);

private:
    friend struct StringsX;
    void addDependant(QWidget *view);

    S _s;
    QPointer<QWidget> _child;
    std::vector<QPointer<QWidget>> _dependants;
};

struct StringsX {
    // The S of the nearest StringsScope above `view` (registering `view` as its dependant), or
    // the Albanian S when there is none.
    [[nodiscard]] static S s(QWidget *view);
};

} // namespace tesmaro
