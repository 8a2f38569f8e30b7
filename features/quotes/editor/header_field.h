#pragma once

#include <QString>
#include <QWidget>

namespace tesmaro {

class VLabel;

// A labelled value of the quote editor's header (customer, status, validity, design,
// language): the label in upper case in the small muted label style, the content 4 px below it.
// The field owns the content.
class HeaderField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 4;

    HeaderField(QString label, QWidget *content, QWidget *parent = nullptr);

    // The label as shown (upper-cased).
    [[nodiscard]] QString shownLabel() const;
    [[nodiscard]] QWidget *content() const { return _content; }

private:
    VLabel *_label;
    QWidget *_content;
};

} // namespace tesmaro
