/*
 * Puts a label and a switch in one row and keeps no value of its own: value and setValue go
 * straight to the switch, which also calls onChanged itself.
 */
#include "features/configurator/panel/panel_toggle.h"

#include "core/v_text.h"
#include "features/configurator/panel/panel_switch.h"
#include "shared/v_label.h"

#include <QHBoxLayout>

namespace tesmaro {

PanelToggle::PanelToggle(QString label, bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("toggle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    _label = new VLabel(std::move(label), VText::body, &VColors::text);
    _label->setObjectName(QStringLiteral("toggleLabel"));
    _switch = new PanelSwitch(value, std::move(onChanged));
    // Read back from the label widget because `label` was moved into it above.
    _switch->setAccessibleName(_label->text());
    row->addWidget(_label, 1);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
}

bool PanelToggle::value() const { return _switch->isOn(); }

void PanelToggle::setValue(bool value) { _switch->setOn(value); }

} // namespace tesmaro
