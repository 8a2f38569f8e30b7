#pragma once

#include "engine/json.h"

#include <QDate>
#include <QWidget>

#include <vector>

namespace tesmaro {

class VButton;
class VLabel;
class VTextInput;
class VToggleSwitch;

// The editor of a post's time, channels and captions. "Ruaj" runs the checks in order and shows
// the first that fails on its error line; when all pass it closes its dialog with the columns
// to write (a Json object).
class SocialPostEditor : public QWidget {
    Q_OBJECT
public:
    explicit SocialPostEditor(const Json &post, QWidget *parent = nullptr);

    // "Anulo" and "Ruaj", for the dialog frame (which takes them).
    [[nodiscard]] std::vector<QWidget *> actions() const;
    [[nodiscard]] QDate day() const { return _day; }
    void setDay(QDate day);
    [[nodiscard]] QString error() const;
    void save();

private:
    QDate _day;
    bool _fb = false;
    bool _ig = false;
    VButton *_dayButton = nullptr;
    VTextInput *_time = nullptr;
    VTextInput *_instagram = nullptr;
    VTextInput *_facebook = nullptr;
    VToggleSwitch *_fbSwitch = nullptr;
    VToggleSwitch *_igSwitch = nullptr;
    VLabel *_error = nullptr;
    VButton *_cancel = nullptr;
    VButton *_save = nullptr;
};

} // namespace tesmaro
