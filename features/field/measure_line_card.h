#pragma once

#include "features/field/measure_line.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace tesmaro {

class MeasureStepper;
class MeasureThumb;
class S;
class VAbstractButton;
class VIconButton;
class VLabel;
class VTextInput;
class VToggleSwitch;

// The card of one measured line in the measurement editor: its place, room, kind tiles, width ×
// height, pieces, the drawing (or "Enter sizes"), the shutter switch and a note. Every change
// goes to `onChanged` with the whole line; the card refreshes itself in place.
class MeasureLineCard : public QWidget {
    Q_OBJECT
public:
    struct Config {
        int index = 0;
        MeasureLine line;
        bool readOnly = false;
        std::function<void(MeasureLine)> onChanged;
        std::function<void()> onCopy;
        std::function<void()> onRemove; // none: no Delete
    };

    static constexpr int kTileWidth = 78;
    static constexpr int kPreviewWidth = 92;
    static constexpr int kPreviewHeight = 112;
    static constexpr int kThumb = 76;
    // Width and height take at most this many digits.
    static constexpr int kSizeDigits = 6;

    explicit MeasureLineCard(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const MeasureLine &line() const { return _config.line; }
    [[nodiscard]] VTextInput *room() const { return _room; }
    [[nodiscard]] VTextInput *widthInput() const { return _width; }
    [[nodiscard]] VTextInput *heightInput() const { return _height; }
    [[nodiscard]] VTextInput *notes() const { return _notes; }
    [[nodiscard]] MeasureStepper *stepper() const { return _stepper; }
    [[nodiscard]] VToggleSwitch *shutterSwitch() const { return _shutter; }
    [[nodiscard]] QWidget *shutterRow() const { return _shutterRow; }
    [[nodiscard]] VAbstractButton *preview() const { return _preview; }
    [[nodiscard]] VAbstractButton *tile(const QString &kind) const;
    // The short label its tile shows for a kind.
    [[nodiscard]] QString kindLabel(const QString &kind) const;
    // A change of language: every text anew, what is typed left as it is.
    void retext(const S &s);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void change(const MeasureLineChanges &changes);
    void refresh();

    Config _config;
    VTextInput *_room;
    VTextInput *_width;
    VTextInput *_height;
    VTextInput *_notes;
    MeasureStepper *_stepper;
    VToggleSwitch *_shutter;
    QWidget *_shutterRow;
    VAbstractButton *_preview;
    MeasureThumb *_thumb;
    VLabel *_enterSizes;
    VLabel *_viewRow;
    VLabel *_piecesLabel;
    VLabel *_shutterLabel;
    QPointer<VIconButton> _copy;
    QPointer<VIconButton> _remove;
    std::vector<std::pair<QString, VAbstractButton *>> _tiles;
};

} // namespace tesmaro
