#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace tesmaro {

class S;
class VAbstractButton;

// The product kind chips at the head of the configurator's side panel: window, door, sliding,
// fixed and roller shutter, with balcony door second only while it is the kind shown (a preset
// reached from stored positions, not offered otherwise). Chips wrap 6 px apart; the chip of the
// current kind is filled with the primary colour. A tap reports the chip's kind; the owner
// answers with setKind. Chips are children named "kind-" + kind.
class KindPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChipHeight = 32;
    static constexpr int kChipPaddingX = 12;
    static constexpr int kSpacing = 6;
    static constexpr double kRadius = 6;
    static constexpr int kColourMs = 140;

    KindPicker(QString kind, std::function<void(const QString &)> onPick, QWidget *parent = nullptr);

    [[nodiscard]] const QString &kind() const { return _kind; }
    void setKind(const QString &kind);

    // The kinds listed while `kind` is shown, in chip order.
    [[nodiscard]] static QStringList kindsFor(const QString &kind);
    // A kind's chip text.
    [[nodiscard]] static QString kindLabel(const S &s, const QString &kind);

    [[nodiscard]] QStringList kinds() const;
    [[nodiscard]] VAbstractButton *chip(const QString &kind) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

private:
    void build();

    QString _kind;
    std::function<void(const QString &)> _onPick;
    std::vector<VAbstractButton *> _chips;
};

} // namespace tesmaro
