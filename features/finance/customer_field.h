#pragma once

#include "shared/v_field_box.h"

#include <QString>

#include <functional>

namespace tesmaro {

// The customer of a free invoice, in the outlined box of the form fields: the caption, the
// chosen customer's name (or a muted prompt while there is none, cut with an ellipsis) and a
// drop-down arrow. A tap, Space, Enter or the down arrow asks for a customer through `onPick`;
// the owner answers with setChosen.
class CustomerField : public VFieldBox {
    Q_OBJECT
public:
    struct Config {
        QString label;
        QString prompt;  // shown muted while no customer is chosen
        std::function<void()> onPick = {};
    };

    explicit CustomerField(Config config, QWidget *parent = nullptr);

    // The name shown; empty shows the prompt.
    void setChosen(const QString &name);
    // What the box shows: the name, or the prompt.
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool chosen() const { return !_name.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;
    [[nodiscard]] bool opensOnKey(int key) const override;

private:
    Config _config;
    QString _name;
};

} // namespace tesmaro
