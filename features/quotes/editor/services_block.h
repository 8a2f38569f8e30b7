#pragma once

#include "data/records/quote_service.h"
#include "l10n/s.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class BusyControls;

class Overline;
class VLabel;

// The quote's service lines (transport, removal of old windows, installation, others): buttons
// that add a line of a kind not yet there (and "Other" always), and per line its description,
// quantity, unit, unit price, amount and a delete button. It keeps no quote data of its own:
// every change hands the complete new list to the owner, which saves it and hands the stored
// list back through setServices. A line whose stored values did not change keeps its fields (and
// the focus in them); a changed value shows the stored one again.
class ServicesBlock : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::vector<QuoteService>)>;

    static constexpr int kDescriptionWidth = 260;
    static constexpr int kQuantityWidth = 80;
    static constexpr int kUnitWidth = 130;
    static constexpr int kPriceWidth = 120;
    static constexpr int kAmountWidth = 110;
    static constexpr double kPanelRadius = 10;

    // `positionCount`: the sum of the quantities of the quote's positions.
    ServicesBlock(std::vector<QuoteService> services, int positionCount, bool readOnly, OnChanged onChanged,
                  QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<QuoteService> &services() const { return _services; }
    [[nodiscard]] bool readOnly() const { return _readOnly; }
    // The stored list after a save and reload (or anything else the owner shows now).
    void setServices(std::vector<QuoteService> services, int positionCount, bool readOnly);
    // While the owner saves, the buttons wait and an edit made meanwhile is handed on after it;
    // nothing is made anew, so that the field being typed in keeps the caret.
    void setBusy(bool busy);

    // The units a line offers, in order.
    [[nodiscard]] static const std::vector<QString> &units();
    // The service a tap on "add" of `kind` appends ("other" for "Other"), named in `s`.
    [[nodiscard]] static QuoteService newService(const S &s, const QString &kind, int positionCount);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Line;

    void rebuildHeader();
    void showLines();
    void add(const QString &kind);
    void replace(std::size_t index, const QuoteService &service);
    void remove(std::size_t index);
    void hand(std::vector<QuoteService> services);
    // `change` of the list as it stands when the owner is no longer busy.
    void whenIdle(std::function<void()> change);

    std::vector<QuoteService> _services;
    int _positionCount;
    bool _readOnly;
    bool _built = false;
    OnChanged _onChanged;
    BusyControls *_controls;
    QVBoxLayout *_column;
    QPointer<Overline> _header;
    QPointer<VLabel> _help;
    QWidget *_panel;
    QVBoxLayout *_panelColumn;
    std::vector<Line *> _lines;
};

} // namespace tesmaro
