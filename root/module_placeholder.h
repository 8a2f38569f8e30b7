#pragma once

#include "l10n/s.h"
#include "shared/v_icon.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tesmaro {

// The stand-in of a screen that a later release brings: the module's page header, with the
// actions the root relies on (back, close, sign-out), over an empty state. Its texts follow the
// language of the strings scope above it.
class ModulePlaceholder : public QWidget {
    Q_OBJECT
public:
    using Text = std::function<QString(const S &)>;

    struct Button {
        QString objectName;
        Text label;
        std::function<void()> onPressed;
        VIcon icon = {};
    };

    struct Config {
        QString name;         // object name of the page, for tests and grabs
        Text title;
        VIcon icon = {};
        std::vector<Button> actions = {};
        std::function<void()> onBack = {}; // shown as the header's back button when set
        // Shown under the header instead of the empty state, the same widget across rebuilds.
        QWidget *body = nullptr;
    };

    explicit ModulePlaceholder(Config config, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();

    Config _config;
    std::optional<Lang> _builtIn; // the language of the texts shown
    QWidget *_content = nullptr;
};

} // namespace tesmaro
