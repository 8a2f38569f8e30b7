#pragma once

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tesmaro {

class VLabel;
class VWrapLayout;

// The top bar of a page: the title (after an optional back button, with an optional mono
// subtitle under it) and the page's actions, flowing like text and spread to both ends; a
// narrow window moves the actions to a second line. Its side paddings follow the window's
// width: narrower windows have less room, and below 760 px the right side keeps clear of the
// bell that floats at the top right.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title = {};
        std::optional<QString> subtitle = {};
        std::vector<QWidget *> actions = {}; // usually buttons; the header takes them
        QWidget *leading = nullptr;          // a back button, placed before the title
    };

    static constexpr int kMinHeight = 64;
    static constexpr int kPaddingY = 12;
    static constexpr int kSpacing = 12;
    static constexpr int kRunSpacing = 8;
    static constexpr int kActionSpacing = 8;

    explicit PageHeader(Config config, QWidget *parent = nullptr);

    // The paddings in a window `windowWidth` px wide.
    [[nodiscard]] static QMargins paddingFor(int windowWidth);
    [[nodiscard]] QMargins padding() const;

    // Another title or subtitle, in place (the header and its actions stay); a header made
    // without a subtitle keeps none.
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);

    // The title group and the box holding the actions (nullptr when there are none).
    [[nodiscard]] QWidget *titleGroup() const { return _titleGroup; }
    [[nodiscard]] QWidget *actionsBox() const { return _actions; }
    // The number of lines the content flows onto now.
    [[nodiscard]] int lineCount() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] int contentHeight(int width) const;
    void place();
    void reflow();

    QWidget *_content;
    VWrapLayout *_flow;
    QWidget *_titleGroup;
    VLabel *_title = nullptr;
    VLabel *_subtitle = nullptr;
    QWidget *_actions = nullptr;
    QPointer<QWidget> _watchedWindow;
};

} // namespace tesmaro
