#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

class VLabel;

// A section label: the text upper-cased in the overline style, taking the free width of the
// row, with an optional control at the row's right end.
class Overline : public QWidget {
    Q_OBJECT
public:
    explicit Overline(QString text, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    // The text as shown (upper-cased).
    [[nodiscard]] QString shownText() const;
    // A new text in place: the trailing control stays as it is.
    void setText(const QString &text);

private:
    VLabel *_label;
};

} // namespace tesmaro
