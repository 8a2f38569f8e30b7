#pragma once

class QLayout;
class QWidget;

namespace tesmaro {

// Puts `fresh` where `old` stands in `layout` (anywhere below it) and takes `old` away: hidden,
// out of the widget tree at once, so that nothing finds it any more, and deleted once the event
// loop is back, since the control whose press led here may be in it. The layout item that held
// `old` is deleted here: QLayout::replaceWidget hands it to its caller, and every caller that
// swapped by hand had to remember it. When `old` is not in the layout, `fresh` is added at its
// end. Every widget swap goes through here (tools/check_widget_swaps.py holds that true).
void swapWidget(QLayout *layout, QWidget *old, QWidget *fresh);

} // namespace tesmaro
