/*
 * Builds a page of header, tab strip and scrolled body on its first show, through the subclass's
 * `rebuild`. There `setHeader` and `showTabs` make or update the fixed parts, and `startBody`
 * followed by `showBody` swaps the content. `showTabs` has to run before the first `showBody`,
 * which uses the scroll area it creates.
 */
#include "shared/tabbed_page.h"

#include "shared/page_header.h"
#include "shared/swap_widget.h"
#include "shared/v_scroll_area.h"
#include "shared/v_tabs.h"

#include <QEvent>
#include <QVBoxLayout>

namespace tesmaro {

TabbedPage::TabbedPage(QString name, QWidget *parent) : QWidget(parent), _name(std::move(name)) {
    setObjectName(_name + QStringLiteral("Page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void TabbedPage::setHeader(const QString &title, std::vector<QWidget *> actions) {
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *header = new PageHeader({.title = title, .actions = std::move(actions)});
    header->setObjectName(_name + QStringLiteral("Header"));
    if (_header != nullptr) {
        swapWidget(column, _header, header);
    } else {
        column->insertWidget(0, header);
    }
    _header = header;
}

void TabbedPage::showTabs(const QStringList &labels, int index, std::function<void(int)> onSelect) {
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (_tabs == nullptr) {
        _tabs = new VTabs(labels, index, std::move(onSelect));
        _tabs->setObjectName(_name + QStringLiteral("Tabs"));
        // Position 1 is right under the header, and still above the scroll area when the strip is
        // made again after a language change.
        column->insertWidget(1, _tabs);
    } else {
        // An existing strip only moves to the new index; the labels and callback passed in this
        // time are ignored.
        _tabs->setIndex(index);
    }
    if (_scroll == nullptr) {
        _scroll = new VScrollArea;
        _scroll->setObjectName(_name + QStringLiteral("Scroll"));
        _scroll->setWidgetResizable(true);
        column->addWidget(_scroll, 1);
    }
}

VScrollArea *TabbedPage::scroll() const { return _scroll; }

QVBoxLayout *TabbedPage::startBody() const {
    auto *content = new QWidget;
    content->setObjectName(_name + QStringLiteral("Content"));
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    return column;
}

QWidget *TabbedPage::showBody(QVBoxLayout *column, int tab) {
    QWidget *content = column->parentWidget();
    // The stretch takes the spare height, so a short body stays at the top.
    column->addStretch(1);
    _scroll->setContent(content);
    _content = content;
    _bodyTab = tab;
    pad();
    return content;
}

void TabbedPage::pad() {
    if (_content == nullptr) return;
    // The whole window's width decides, not the page's own: 699 gives 16 pixels of padding, 700
    // gives 24.
    const int padding = window()->width() < kNarrowWidth ? kNarrowPadding : kWidePadding;
    _content->layout()->setContentsMargins(padding, padding, padding, padding);
}

void TabbedPage::showEvent(QShowEvent *event) {
    if (!_built) {
        // Set before the call, so that a show event arriving during `rebuild` does not build
        // twice.
        _built = true;
        rebuild();
    }
    QWidget::showEvent(event);
}

void TabbedPage::resizeEvent(QResizeEvent *event) {
    pad();
    QWidget::resizeEvent(event);
}

void TabbedPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _built) {
        // `showTabs` never changes the labels of a strip it already has, so the old one must go
        // for `rebuild` to make one in the new language. The QPointer turns null by itself.
        delete _tabs;
        _bodyTab = -1;
        rebuild();
    }
}

} // namespace tesmaro
