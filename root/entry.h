#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace tesmaro {

// The application's entry: the host hands over the view that the application draws into. In
// order: the backend client from the build's settings with the stored sign-in restored, the
// offline layer, then the root view mounted in `hostView`. A failure of the first two ends the
// entry before anything is mounted and the program quits with status 1. Returns at once; the
// steps run on the event loop.
// `link` is the program's argument, the start link (empty without one).
void tesmaroMain(QWidget *hostView, QString link = {});

// A start link handed over by a later launch while this program runs: a quote link opens its
// portal beside what is on screen, with a way back to it; another link is acted on as the
// program's argument would be (the root view chooses its screen again for it); a link that is
// not valid keeps the present screen and says so. Before the root view is mounted, the latest such link
// replaces the argument. An empty link changes nothing.
void tesmaroOpenLink(QWidget *hostView, const QString &link);

// The same steps, completing once the root view is mounted; raises the failure of a step.
QCoro::Task<> tesmaroStart(QWidget *hostView, QString link = {});

} // namespace tesmaro
