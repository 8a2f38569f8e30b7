#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class VScrollArea;
class VTabs;

// A module's page of tabs: its header, the strip of tabs and the chosen tab's body in a scroll
// area, padded less in a narrow window. Made when first shown, so that its texts are those of the
// screen it is on, and made again on a change of language. The page says what each part shows.
class TabbedPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowWidth = 700;
    static constexpr int kWidePadding = 24;
    static constexpr int kNarrowPadding = 16;

protected:
    // `name` leads the object names: <name>Page, <name>Header, <name>Tabs, <name>Scroll, <name>Content.
    explicit TabbedPage(QString name, QWidget *parent = nullptr);

    // Makes the header, the strip and the body from the page's state.
    virtual void rebuild() = 0;

    [[nodiscard]] bool built() const { return _built; }
    // Shows a header with this title and these actions in place of the one shown.
    void setHeader(const QString &title, std::vector<QWidget *> actions);
    // The strip at `index` (made with `labels` the first time) and the scroll area under it.
    void showTabs(const QStringList &labels, int index, std::function<void(int)> onSelect);
    [[nodiscard]] VScrollArea *scroll() const;

    // A new body: the caller fills the column that `startBody` answers, then `showBody` puts it on
    // screen as the body of `tab` and answers the widget that holds it.
    [[nodiscard]] QVBoxLayout *startBody() const;
    QWidget *showBody(QVBoxLayout *column, int tab);
    // The tab whose body is on screen; -1 once forgotten, so that the next one is made anew.
    [[nodiscard]] int bodyTab() const { return _bodyTab; }
    void forgetBody() { _bodyTab = -1; }

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void pad();

    QString _name;
    bool _built = false;
    QPointer<QWidget> _header;
    QPointer<VTabs> _tabs;
    QPointer<VScrollArea> _scroll;
    QPointer<QWidget> _content;
    int _bodyTab = -1;
};

} // namespace tesmaro
