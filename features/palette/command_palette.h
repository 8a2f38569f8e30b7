#pragma once

#include "data/records/customer.h"
#include "data/records/quote_row.h"
#include "data/repo.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <variant>
#include <vector>

namespace tesmaro {

class VSearchField;
class VScrollArea;

// monostate: dismissed; int: module index; QString: "new_quote"; QuoteRow; Customer.
using PaletteAnswer = std::variant<std::monostate, int, QString, QuoteRow, Customer>;

// The command palette: a search field over the company's actions, modules, customers and
// quotes. It loads the customers and the quotes afresh when it is made, each on its own, and
// filters them in memory at every keystroke. Tapping an entry closes its layer with the entry's
// answer.
class CommandPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxHeight = 520;
    static constexpr int kInset = 16; // from the window edges
    static constexpr double kRadius = 14;

    explicit CommandPalette(Repo repo, QWidget *parent = nullptr);

    [[nodiscard]] const QString &query() const { return _query; }
    [[nodiscard]] const std::vector<Customer> &customers() const { return _customers; }
    [[nodiscard]] const std::vector<QuoteRow> &quotes() const { return _quotes; }
    [[nodiscard]] VSearchField *searchField() const { return _search; }

    // Where the palette goes in a window area: centred across, halfway between the centre and
    // the top.
    [[nodiscard]] static QRect placeIn(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> loadCustomers();
    QCoro::Task<> loadQuotes();
    void setQuery(const QString &query);
    void rebuild();

    Repo _repo;
    QString _query;
    std::vector<Customer> _customers;
    std::vector<QuoteRow> _quotes;
    VSearchField *_search;
    VScrollArea *_scroll;
};

// Shows the palette as a dialog over the navigator of `context` and answers the chosen entry.
[[nodiscard]] QCoro::Task<PaletteAnswer> showCommandPalette(QWidget *context, Repo repo);

} // namespace tesmaro
