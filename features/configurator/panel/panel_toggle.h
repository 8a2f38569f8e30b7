#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace tesmaro {

class PanelSwitch;
class VLabel;

// A switch row of the configurator's side panel: the label taking the free width and a switch
// at the end showing `value`, its track in the primary colour when on. Tapping the switch (or
// Space on it) reports the opposite value; the owner answers with setValue. The switch is the
// child named "switch".
class PanelToggle : public QWidget {
    Q_OBJECT
public:
    PanelToggle(QString label, bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    [[nodiscard]] bool value() const;
    void setValue(bool value);
    [[nodiscard]] PanelSwitch *switchButton() const { return _switch; }

private:
    VLabel *_label;
    PanelSwitch *_switch;
};

} // namespace tesmaro
