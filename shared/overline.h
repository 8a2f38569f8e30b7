#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

class VLabel;

// A section label: the text upper-cased in the overline style, taking the free width of the
// row, with an optional control at the row's right end. When the row is too narrow for both,
// the control goes on a line of its own under the text instead of cutting the text.
class Overline : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    explicit Overline(QString text, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    // The text as shown (upper-cased).
    [[nodiscard]] QString shownText() const;
    // A new text in place: the trailing control stays as it is.
    void setText(const QString &text);
    // Whether the text is cut with an ellipsis at the current width.
    [[nodiscard]] bool cut() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Whether text and control fit side by side across `width`.
    [[nodiscard]] bool beside(int width) const;
    void place();

    VLabel *_label;
    QWidget *_trailing = nullptr;
};

} // namespace tesmaro
