#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace tesmaro {

class VTextInput;

// The quote editor's text input that hands its text over once the user is done with it: when
// it loses the keyboard focus (a click anywhere outside it takes the focus away) and, on one
// line, on Enter. The text goes over trimmed, and only when it differs from the trimmed text the
// field started with and, unless empty texts are allowed, is not empty; a click in and out
// writes nothing. The starting text is read once: a field whose stored text changed is made
// anew by its owner.
class CommitText : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString text = {};      // the stored text the field starts with
        QString label = {};
        bool enabled = true;    // false: read-only and greyed
        bool allowEmpty = false;
        int lines = 1;          // 1: a single line; more: 3 lines growing up to this many
        std::function<void(const QString &)> onCommit = {};
    };

    explicit CommitText(Config config, QWidget *parent = nullptr);
    ~CommitText() override;

    [[nodiscard]] const QString &initialText() const { return _config.text; }
    [[nodiscard]] bool allowEmpty() const { return _config.allowEmpty; }
    [[nodiscard]] int lines() const { return _config.lines; }
    // The text being edited.
    [[nodiscard]] QString text() const;
    [[nodiscard]] VTextInput *input() const { return _c; }
    // The editor that holds the keyboard focus.
    [[nodiscard]] QWidget *editor() const;

    // Hands the text over when it is one to hand over (trimmed, changed, not empty unless
    // allowed). What losing the focus and Enter on one line do.
    void _commit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchClicks(bool on);

    Config _config;
    VTextInput *_c;
    bool _focused = false;
    bool _watchingClicks = false;
};

} // namespace tesmaro
