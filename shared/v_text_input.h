#pragma once

#include "core/v_text.h"
#include "core/v_text_style.h"
#include "shared/v_icon.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace tesmaro {

// A text input in the outlined box of the forms: a floating caption, a placeholder while it is
// empty, a picture before the text, a unit after it. Single-line inputs report Enter through
// onSubmit; a multiline one is `minRows` lines tall (three unless told; growing with its text up
// to `maxRows` lines when that is more), scrolls beyond that and takes Enter as a line break.
// Characters that `accepts` refuses are dropped whether typed or pasted. A borderless input draws
// no box, only its text (a title typed in place). A disabled input is drawn at half opacity and
// takes no focus.
class VTextInput : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString text = {};
        std::optional<QString> label = {}; // the floating caption
        std::optional<QString> hint = {};  // the placeholder
        QString suffix = {};               // unit after the text: "€", "mm", …
        bool multiline = false;
        int maxRows = kMultilineRows; // a multiline input grows up to this many lines
        VTextStyle style = VText::body;
        std::function<bool(QChar)> accepts = {}; // none: every character
        int maxLength = 0;                       // 0: no limit (single-line only)
        bool obscured = false;                   // each character shows as "•"
        Qt::InputMethodHints inputHints = Qt::ImhNone;
        bool capitalizeWords = false; // a letter typed at the start of a word becomes a capital (single-line only)
        Qt::Alignment alignment = Qt::AlignLeft; // of the text (single-line only)
        std::function<void(const QString &)> onChanged = {};
        std::function<void()> onSubmit = {};
        VIcon icon = {};          // the picture before the text
        bool borderless = false;  // no box: the text alone
        bool capitalizeSentences = false; // a letter typed at the start of a sentence becomes a capital (single-line only)
        int minRows = kMultilineRows;     // the lines a multiline input shows at least
    };

    static constexpr int kMultilineRows = 3;

    explicit VTextInput(Config config, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    // A change of language: the caption and the placeholder, the text and the caret left as they are.
    void setLabel(const std::optional<QString> &label);
    void setHint(const std::optional<QString> &hint);
    [[nodiscard]] const std::optional<QString> &label() const { return _config.label; }
    [[nodiscard]] const std::optional<QString> &hint() const { return _config.hint; }
    [[nodiscard]] const VIcon &icon() const { return _config.icon; }
    [[nodiscard]] bool borderless() const { return _config.borderless; }
    // Takes the keyboard focus, with all of the text selected when `selectAll` is set.
    void focusInput(bool selectAll = false);
    [[nodiscard]] bool editing() const;
    // The lines a multiline input shows now (`minRows` up to `maxRows`); 1 for a single line.
    [[nodiscard]] int rows() const { return _area != nullptr ? _rows : 1; }

    // The editor inside: a QLineEdit, or a QPlainTextEdit when multiline.
    [[nodiscard]] QWidget *editor() const;
    [[nodiscard]] QLineEdit *lineEdit() const { return _line; }
    [[nodiscard]] QPlainTextEdit *textEdit() const { return _area; }

    // The outlined box, below the room kept for the floating caption.
    [[nodiscard]] QRect fieldBox() const { return box().toRect(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited(const QString &typed);
    void showHint();
    // A centred line hides its own placeholder while it has the focus; this input draws it.
    [[nodiscard]] bool drawsHint() const;
    // Fits a growing multiline input to the lines of its text.
    void fitRows();
    [[nodiscard]] int boxHeight() const;
    [[nodiscard]] QRectF box() const;
    [[nodiscard]] bool labelFloats() const;
    // Where the text starts: after the padding and the picture.
    [[nodiscard]] int textLeft() const;

    Config _config;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_area = nullptr;
    int _rows = kMultilineRows;
};

} // namespace tesmaro
