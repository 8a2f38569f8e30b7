#pragma once

#include "features/palette/palette_section.h"
#include "shared/v_abstract_button.h"

#include <QPointF>

namespace tesmaro {

// One entry of the palette's list: icon, text cut with an ellipsis, the hint at the right. It
// is drawn marked while it is the highlighted entry or pressed; choosing it (a tap, or Enter in
// the search field while it is highlighted) closes the palette with its answer. It never takes
// the focus, which stays in the search field.
class PaletteEntryRow : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr int kPaddingX = 16;

    explicit PaletteEntryRow(PaletteSection::Entry entry, QWidget *parent = nullptr);

    [[nodiscard]] const PaletteSection::Entry &entry() const { return _entry; }
    [[nodiscard]] bool highlighted() const { return _highlighted; }
    void setHighlighted(bool highlighted);
    // Closes the palette with this entry's answer, as a tap does.
    void choose();

Q_SIGNALS:
    // Every move of the pointer over the row, with its global position.
    void pointed(QPointF global);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    PaletteSection::Entry _entry;
    bool _highlighted = false;
};

} // namespace tesmaro
