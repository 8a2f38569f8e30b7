#pragma once

#include "data/records/customer.h"

#include <QString>
#include <QWidget>

namespace tesmaro {

// The name cell of a customer row: a square with the name's first letter, then the name on one
// line (cut with an ellipsis) and, for a business, the word for it in a muted colour below.
class CustomerNameCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSquare = 28;
    static constexpr int kSquareRadius = 6;
    static constexpr int kGap = 10;

    // `businessWord` is shown under the name only for a customer of kind "business".
    CustomerNameCell(const Customer &customer, QString businessWord, QWidget *parent = nullptr);

    // The first character of the name, upper-cased; "?" when the name is empty.
    [[nodiscard]] static QString initialOf(const QString &name);

    [[nodiscard]] const QString &initial() const { return _initial; }
    [[nodiscard]] const QString &name() const { return _name; }
    // The word under the name; empty for a person.
    [[nodiscard]] const QString &kindLine() const { return _kindLine; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int textHeight() const;

    QString _initial;
    QString _name;
    QString _kindLine;
};

} // namespace tesmaro
