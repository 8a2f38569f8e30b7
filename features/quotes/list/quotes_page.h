#pragma once

#include "data/records/quote_row.h"
#include "data/repo.h"
#include "shared/loader.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace tesmaro {

class PageHeader;
class VButton;

// Module 1 of the shell: the company's quotes, newest first as the repository lists them, and
// "New quote" for a role that makes quotes (`offerNew`). A tap on a row opens the quote through
// `onOpen`. The list loads when the page is
// first shown, and again once the user's queued edits have been sent (a quote made offline then
// has its number); the page holds only whether a new quote is being made. Below 700 px of window
// width the table keeps number, customer (with the status under it) and total.
class QuotesPage : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(QString id)>;
    using List = Loader<std::vector<QuoteRow>>;

    static constexpr int kNarrowWidth = 700;

    QuotesPage(Repo repo, Open onOpen, bool offerNew = true, QWidget *parent = nullptr);

    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] bool narrow() const { return _narrow; }
    [[nodiscard]] List *list() const { return _list; }

    // "New quote": the customer picker, then the quote made and opened. While one is being
    // made, another press does nothing, from either button.
    QCoro::Task<> _new();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildHeader();
    [[nodiscard]] List::Builder builder();
    [[nodiscard]] QWidget *listView(const std::vector<QuoteRow> &quotes);
    [[nodiscard]] QWidget *table(const std::vector<QuoteRow> &quotes);
    [[nodiscard]] QWidget *emptyList();
    [[nodiscard]] QWidget *cappedNote(int shown);
    [[nodiscard]] VButton *newButton(const QString &name);
    void setBusy(bool busy);
    bool followWidth();
    void followOutbox();

    Repo _repo;
    Open _onOpen;
    bool _offerNew;
    bool _busy = false;
    bool _narrow = false;
    bool _built = false;
    // The user's edits were waiting in the outbox when last looked at.
    bool _sendAwaited = false;
    QPointer<PageHeader> _header;
    List *_list = nullptr;
    std::vector<QPointer<VButton>> _newButtons;
};

} // namespace tesmaro
