#pragma once

#include "data/records/customer.h"
#include "data/repo.h"
#include "shared/loader.h"
#include "shared/page_header.h"
#include "shared/v_search_field.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tesmaro {

class VButton;

// Module 2 of the shell: the company's customers with a search, a dialog to create, edit or
// delete one, and a new quote for a customer. The page holds only the search text and a reload
// counter; the list lives in the loader, whose identity is both, so a load started for an older
// text or count never shows. Below 700 px of window width the page is compact: the table keeps
// name and phone, and the header's button shows no key hint. Without `onNewQuote` (a role that
// makes no quotes and keeps no customers) the page lists and searches only.
class CustomersPage : public QWidget {
    Q_OBJECT
public:
    using NewQuote = std::function<QCoro::Task<>(Customer)>;
    using List = Loader<std::vector<Customer>>;

    static constexpr int kCompactWidth = 700;
    static constexpr int kSearchWidth = 360;
    static constexpr int kQuoteColumn = 120;

    CustomersPage(Repo repo, NewQuote onNewQuote, QWidget *parent = nullptr);

    [[nodiscard]] const QString &search() const { return _search; }
    [[nodiscard]] int reloads() const { return _reloads; }
    // The loader's identity: the search text, "|" and the reload counter.
    [[nodiscard]] QString identity() const;
    [[nodiscard]] bool compact() const { return _compact; }
    [[nodiscard]] List *list() const { return _list; }
    [[nodiscard]] VSearchField *searchField() const { return _searchField; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Header, search field and list area, once; the header again on a change of layout or
    // language, the search field again on a change of language.
    void build();
    void buildHeader();
    void buildSearch();
    [[nodiscard]] List::Builder builder();
    // The list's view for the loaded customers, in the current layout and language.
    [[nodiscard]] QWidget *listView(const std::vector<Customer> &customers);
    [[nodiscard]] QWidget *table(const std::vector<Customer> &customers);
    [[nodiscard]] QWidget *emptyList();
    [[nodiscard]] QWidget *capNote();
    void searchFor(const QString &text);
    void reload();
    // Follows the window's width; answers whether the layout changed.
    bool followWidth();
    [[nodiscard]] int sidePadding() const;
    QCoro::Task<> edit(std::optional<Customer> customer);
    // A new quote for the row's customer, its button busy until the quote is made.
    QCoro::Task<> newQuote(Customer customer, QPointer<VButton> button);

    Repo _repo;
    NewQuote _onNewQuote;
    QString _search;
    int _reloads = 0;
    bool _compact = false;
    bool _built = false;
    bool _quoteStarting = false;
    QWidget *_searchRow = nullptr;
    QPointer<PageHeader> _header;
    QPointer<VSearchField> _searchField;
    List *_list = nullptr;
};

} // namespace tesmaro
