#pragma once

#include "core/v_text.h"
#include "core/v_text_style.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace tesmaro {

// A one-line search input with a magnifier before the text and a placeholder while it is empty.
// Framed, it sits in the outlined box of the forms; unframed, it is the bare, taller field at
// the top of a search surface, which draws its own divider below.
class VSearchField : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString hint = {};
        bool framed = true;
        std::function<void(const QString &)> onChanged = {};
        std::function<void()> onSubmit = {};
    };

    static constexpr int kBareHeight = 56;
    static constexpr int kBarePaddingX = 18;
    static constexpr int kIconSize = 16;
    static constexpr int kBareIconSize = 18;
    static constexpr int kIconGap = 10;

    explicit VSearchField(Config config, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    void focusInput();
    [[nodiscard]] QLineEdit *lineEdit() const { return _line; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] const VTextStyle &style() const;
    [[nodiscard]] int paddingX() const;
    [[nodiscard]] int iconSize() const;

    Config _config;
    QLineEdit *_line;
};

} // namespace tesmaro
