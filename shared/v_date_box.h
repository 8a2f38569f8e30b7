#pragma once

#include "shared/v_field_box.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace tesmaro {

// A read-only date in the outlined box of the forms: the caption, the date as dd.MM.yyyy (or
// "–" when there is none) and a calendar icon. A tap opens the date picker on the date (today
// when none) within the allowed range; a picked day is reported, a cancelled picker changes
// nothing. The owner answers with setDate. There is no way to clear a date.
class VDateBox : public VFieldBox {
    Q_OBJECT
public:
    struct Config {
        std::optional<QString> label = {};
        std::optional<QDate> date = {};
        std::function<void(QDate)> onPicked = {};
    };

    explicit VDateBox(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<QDate> &date() const { return _config.date; }
    void setDate(std::optional<QDate> date);
    // The text shown in the box.
    [[nodiscard]] QString text() const;

    // Opens the picker (what a tap does) and reports the pick, if any.
    QCoro::Task<> openPicker();

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;

private:
    Config _config;
    bool _picking = false;
};

} // namespace tesmaro
