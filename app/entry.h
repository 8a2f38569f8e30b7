#pragma once

class QWidget;

namespace tesmaro {

// The application's entry: the host hands over the view that the application draws into.
// Everything above the host (backend client, offline layer, root view) starts from here.
void tesmaroMain(QWidget *hostView);

} // namespace tesmaro
