#pragma once

#include "shared/v_abstract_button.h"

#include <QString>

#include <functional>

namespace tesmaro {

class VLabel;

// A role to choose: a radio mark, the role's name and its one-line hint, on the surface with a
// hairline, or on the soft accent with an accent border and a filled mark while selected. The
// whole tile takes the tap.
class RoleTile : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    static constexpr int kRadio = 16;
    static constexpr int kGap = 10;
    static constexpr double kRadius = 8;

    RoleTile(QString key, QString label, QString hint, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] bool selected() const { return _selected; }
    void setSelected(bool selected);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int textLeft() const { return kPadding + kRadio + kGap; }
    void place();

    QString _key;
    bool _selected;
    VLabel *_label;
    VLabel *_hint;
};

} // namespace tesmaro
