#pragma once

#include "data/records/customer.h"
#include "data/records/quote_row.h"
#include "data/repo.h"

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>
#include <variant>
#include <vector>

namespace tesmaro {

class PaletteEntryRow;
class VSearchField;
class VScrollArea;

// monostate: dismissed; int: module index; QString: "new_quote"; QuoteRow; Customer.
using PaletteAnswer = std::variant<std::monostate, int, QString, QuoteRow, Customer>;

// The command palette: a search field over the company's actions, modules, customers and
// quotes. It loads the customers and the quotes afresh when it is made, each on its own, and
// filters them in memory at every keystroke. Tapping an entry closes its layer with the entry's
// answer. One entry is highlighted: the first after every change of the query; Down and Up move
// it (not past the ends), a move of the pointer over an entry takes it there, and Enter in the
// search field chooses it as a tap would. The search field keeps the focus throughout.
class CommandPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxHeight = 520;
    static constexpr int kInset = 16; // from the window edges
    static constexpr double kRadius = 14;

    // `makesQuotes`: the user's role makes quotes; `hiddenModules`: the modules it does not have
    // (see PaletteFilter).
    explicit CommandPalette(Repo repo, bool makesQuotes = true, QSet<int> hiddenModules = {}, QWidget *parent = nullptr);

    [[nodiscard]] const QString &query() const { return _query; }
    [[nodiscard]] const std::vector<Customer> &customers() const { return _customers; }
    [[nodiscard]] const std::vector<QuoteRow> &quotes() const { return _quotes; }
    [[nodiscard]] VSearchField *searchField() const { return _search; }
    // The position of the highlighted entry among the listed ones; -1 when nothing is listed.
    [[nodiscard]] int highlight() const { return _highlight; }

    // Where the palette goes in a window area: centred across, halfway between the centre and
    // the top.
    [[nodiscard]] static QRect placeIn(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A listed entry and, for the first entry of a section, the header above it (kept in view
    // with it).
    struct Listed {
        PaletteEntryRow *row;
        QWidget *header;
    };

    QCoro::Task<> loadCustomers();
    QCoro::Task<> loadQuotes();
    void setQuery(const QString &query);
    // Lists the entries again; a new query highlights the first, otherwise the highlighted
    // entry stays highlighted while it is still listed.
    void rebuild(bool newQuery = false);
    void setHighlight(int index, bool scroll = true);
    void moveHighlight(int step);
    void pointed(PaletteEntryRow *row, QPointF global);
    void chooseHighlighted();
    void scrollToHighlight();

    Repo _repo;
    bool _makesQuotes;
    QSet<int> _hiddenModules;
    QString _query;
    std::vector<Customer> _customers;
    std::vector<QuoteRow> _quotes;
    VSearchField *_search;
    VScrollArea *_scroll;
    std::vector<Listed> _listed;
    int _highlight = -1;
    // Where the pointer last moved: a list rebuilt or scrolled under a still pointer must not
    // take the highlight.
    std::optional<QPointF> _pointer;
};

// Shows the palette as a dialog over the navigator of `context` and answers the chosen entry.
[[nodiscard]] QCoro::Task<PaletteAnswer> showCommandPalette(QWidget *context, Repo repo, bool makesQuotes = true,
                                                           QSet<int> hiddenModules = {});

} // namespace tesmaro
