#pragma once

#include "data/records/customer.h"
#include "data/repo.h"
#include "shared/loader.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <vector>

namespace tesmaro {

class VSearchField;

// The content of the customer picker's layer: the title, the search field, the customers found
// for the search text (loaded afresh at every change of it) and the two buttons. It closes its
// layer with the tapped or newly created Customer, or with the text "none" for "No customer".
class CustomerPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kMaxHeight = 560;
    static constexpr int kInset = 16; // from the window edges
    static constexpr int kPadding = 24;
    static constexpr double kRadius = 14;

    static inline const QString kNone = QStringLiteral("none");

    explicit CustomerPicker(Repo repo, QWidget *parent = nullptr);

    [[nodiscard]] const QString &search() const { return _search; }
    [[nodiscard]] VSearchField *searchField() const { return _field; }
    [[nodiscard]] Loader<std::vector<Customer>> *loader() const { return _loader; }

    // Where the picker goes in a window area: centred.
    [[nodiscard]] static QRect placeIn(const QRect &area);
    // The second line of a customer's entry: phone and city joined by " · ", leaving out
    // whichever is missing.
    [[nodiscard]] static QString detailLine(const Customer &customer);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> newCustomer();

    Repo _repo;
    QString _search;
    VSearchField *_field;
    Loader<std::vector<Customer>> *_loader;
};

} // namespace tesmaro
