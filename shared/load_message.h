#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tesmaro {

class S;

// What a page shows in place of its content while it loads ("loading": a spinner) or after the
// load failed ("loadError": the error in the danger colour and "Try again", which calls `retry`),
// centred in the room it is given.
class LoadMessage final : public QWidget {
public:
    static constexpr int kSpinner = 18;

    LoadMessage(const S &s, std::optional<QString> error, std::function<void()> retry, QWidget *parent = nullptr);
};

} // namespace tesmaro
