#pragma once

#include "engine/opening.h"
#include "engine/system_geometry.h"
#include "features/quotes/editor/draft_position.h"
#include "l10n/s.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;

namespace tesmaro {

// The review card of one draft read from a sketch: the user corrects sizes, quantity, kind,
// fields and openings, shutter and extras. It edits the draft it is given in place; each edit
// applies the change, clears its doubt key and asks the screen to rebuild, which makes the card
// anew with the new price, name and drawing. Values the reading doubted stay framed in the
// warning colour until touched.
class DraftCard : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<std::uint32_t> paneLook{};  // tint of the chosen glass
        QString name{};                           // the name the position would get now
        std::function<void(int)> onSplit{};       // split after the field with this number
        int index = 0;                            // place in the list, from 0
        DraftPosition *draft = nullptr;           // edited in place; must outlive the card
        SystemGeometry geometry{};
        double price = 0;                         // one piece
        std::function<void()> onChanged{};
        std::function<void()> onRemove{};
    };

    static constexpr int kRadius = 10;
    static constexpr int kWide = 560;     // from here the drawing stands left of the details, when they fit
    static constexpr int kDrawing = 220;
    static constexpr int kGap = 16;

    explicit DraftCard(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const DraftPosition &draft() const { return *_config.draft; }
    // Lets go of the draft before the screen's list changes under it: a field that commits as
    // the old card goes away then changes nothing.
    void detach() { _config.draft = nullptr; }
    // "Position 3", with "  (3a)" when the label says more than the number.
    [[nodiscard]] static QString title(const S &s, int index, const QString &label);
    // Whether the border is in the warning colour: a doubt key is left.
    [[nodiscard]] bool doubtful() const { return _config.draft != nullptr && !_config.draft->uncertain.isEmpty(); }
    [[nodiscard]] bool wide() const { return _wide; }

    // The openings a field of `kind` can take, in the order offered.
    [[nodiscard]] static std::vector<Opening> openingsOf(const QString &kind);
    // The kind switch: the kind set and every field's opening made to fit it.
    static void applyKind(DraftPosition &draft, const QString &kind);
    // A field's width typed (index from 0): the last field always holds the rest.
    static void setFieldWidth(DraftPosition &draft, int index, double width);
    // A new glazed tilt-and-turn field; all fields then share the width.
    static void addField(DraftPosition &draft);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Applies `change` to the draft, clears `doubtKey` (none: no key) and reports.
    void edit(const QString &doubtKey, const std::function<void(DraftPosition &)> &change);
    [[nodiscard]] QWidget *header(const S &s);
    [[nodiscard]] QWidget *drawing();
    [[nodiscard]] QWidget *details(const S &s);
    [[nodiscard]] QWidget *sizes(const S &s);
    [[nodiscard]] QWidget *kinds(const S &s);
    [[nodiscard]] QWidget *fields(const S &s);
    [[nodiscard]] QWidget *field(const S &s, int index);
    [[nodiscard]] QWidget *options(const S &s);
    // `control` in the warning frame while `doubtKey` is left, else as it is.
    [[nodiscard]] QWidget *marked(QWidget *control, const QString &doubtKey);
    void placeDrawing();

    Config _config;
    QBoxLayout *_body = nullptr;
    QWidget *_drawing = nullptr;
    QWidget *_details = nullptr;
    bool _wide = false;
};

} // namespace tesmaro
