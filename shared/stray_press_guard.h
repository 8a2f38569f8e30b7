#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace tesmaro {

// Keeps a press meant for one page, layer or control from reaching what takes its place under the
// pointer. Qt hands the second press of a double press to whatever lies there by then: a press
// that opens a page (a measurement's "Create quote", a quote of the list, a dashboard tile) or a
// dialog makes the next press land on a control of the new one that the user never aimed at. So
// the presses of one series (each within the double-click time and distance of the one before)
// all belong to the widget that took the first: one that lands on another widget, reported as a
// double click or as a plain press, is dropped together with the rest of its gesture (moves with
// the button held, the release). Watches every widget in the window of `scope`, which owns it.
class StrayPressGuard : public QObject {
    Q_OBJECT
public:
    explicit StrayPressGuard(QWidget *scope);
    ~StrayPressGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a press delivered to `widget` goes on the series of the presses before it.
    [[nodiscard]] bool continuesSeries(const QMouseEvent &press) const;
    [[nodiscard]] bool watches(const QWidget *widget) const;

    QPointer<QWidget> _scope;
    // The series of presses: the widget that took its first press, and the last press's time and
    // place (global).
    QPointer<QWidget> _owner;
    bool _series = false;
    quint64 _lastAt = 0;
    QPointF _lastWhere;
    // A press was dropped: the events of its gesture go too, until every button is up.
    bool _dropping = false;
};

} // namespace tesmaro
