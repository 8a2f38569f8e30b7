/*
 * Lays out one checkable chip per product kind and reports taps to the owner. A tap does not move
 * the selection by itself: it runs the pick callback, and the picker changes when the owner calls
 * setKind. That call either re-checks the present chips, which then animate their colours, or
 * rebuilds the whole row when the list of kinds differs. The kind strings double as identifiers,
 * since chips are found again by an object name made from them.
 */
#include "features/configurator/panel/kind_picker.h"

#include "core/animation.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_abstract_button.h"
#include "shared/v_paint.h"
#include "shared/v_wrap_layout.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

const QString kBalconyDoor = QStringLiteral("balcony_door");

class KindChip final : public VAbstractButton {
public:
    // The animation starts at its end value, so a chip built as the current kind is drawn filled
    // from its first paint instead of fading in.
    KindChip(QString kind, bool selected, std::function<void()> onTap)
        : _kind(std::move(kind)), _selection(this, selected ? 1.0 : 0.0) {
        setObjectName(QStringLiteral("kind-") + _kind);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setChecked(selected);
        setOnClick(std::move(onTap));
    }

    // The text width is rounded up so the label is not cut: a text 40.3 px wide gives 41 + 2 * 12
    // = 65 px.
    [[nodiscard]] QSize sizeHint() const override {
        const double text = VPaint::textWidth(VText::label, label());
        return {static_cast<int>(std::ceil(text)) + 2 * KindPicker::kChipPaddingX, KindPicker::kChipHeight};
    }

protected:
    void onStateChanged(State was) override {
        // Hover, press and focus changes only repaint; the colour fade starts only when the
        // checked state itself flips.
        if (state().checked != was.checked) {
            _selection.animateTo(state().checked ? 1.0 : 0.0, KindPicker::kColourMs, Curve::standard());
        }
        update();
    }

    void showEvent(QShowEvent *event) override {
        // Sized before it joined the screen: the screen's language may give other widths.
        VAbstractButton::showEvent(event);
        retext();
    }

    void changeEvent(QEvent *event) override {
        VAbstractButton::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) {
            retext();
        }
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // One value drives fill, border and ink together, so the text stays readable on the fill
        // through the whole fade.
        const double t = _selection.value();
        const QColor fill = VPaint::mix(p.surface, p.primary, t);
        const QColor border = VPaint::mix(p.line, p.primary, t);
        const QColor ink = VPaint::mix(p.text, p.onPrimary, t);
        VPaint::box(painter, QRectF(rect()), KindPicker::kRadius, fill, border, 1);
        VPaint::text(painter, QRectF(rect()).adjusted(KindPicker::kChipPaddingX, 0, -KindPicker::kChipPaddingX, 0),
                     VText::label, ink, label(), Qt::AlignCenter, false);
        if (focusVisible()) {
            VPaint::box(painter, QRectF(rect()).adjusted(-0.5, -0.5, 0.5, 0.5), KindPicker::kRadius, Qt::transparent,
                        p.accent, 1.5);
        }
    }

private:
    // The chip's width follows its text, so a new language needs a new layout pass as well as a
    // repaint.
    void retext() {
        setAccessibleName(label());
        updateGeometry();
        update();
    }

    // Looked up on each call and not stored, so it follows the widget's language.
    [[nodiscard]] QString label() const {
        return KindPicker::kindLabel(StringsX::s(const_cast<KindChip *>(this)), _kind);
    }

    QString _kind;
    Animation _selection; // 0 plain .. 1 current kind
};

} // namespace

KindPicker::KindPicker(QString kind, std::function<void(const QString &)> onPick, QWidget *parent)
    : QWidget(parent), _kind(std::move(kind)), _onPick(std::move(onPick)) {
    setObjectName(QStringLiteral("kindPicker"));
    // Being given this widget as parent installs the layout, which build needs in place before it
    // adds chips.
    new VWrapLayout(kSpacing, kSpacing, VWrapLayout::Alignment::start, this);
    build();
}

// "balcony_door" gives six kinds with itself second; any other value, even an unknown one, gives
// the five standard ones.
QStringList KindPicker::kindsFor(const QString &kind) {
    QStringList kinds{QStringLiteral("window")};
    if (kind == kBalconyDoor) {
        kinds << kBalconyDoor;
    }
    kinds << QStringLiteral("door") << QStringLiteral("sliding") << QStringLiteral("fixed") << QStringLiteral("shutter");
    return kinds;
}

QString KindPicker::kindLabel(const S &s, const QString &kind) {
    if (kind == QStringLiteral("window")) return s.window();
    if (kind == kBalconyDoor) return s.balconyDoor();
    if (kind == QStringLiteral("door")) return s.door();
    if (kind == QStringLiteral("sliding")) return s.sliding();
    if (kind == QStringLiteral("fixed")) return s.fixedWindow();
    if (kind == QStringLiteral("shutter")) {
        return s.t(QStringLiteral("Roletë"), QStringLiteral("Roller shutter"), QStringLiteral("Roletna"));
    }
    // An unknown kind shows its raw identifier rather than an empty chip.
    return kind;
}

QStringList KindPicker::kinds() const { return kindsFor(_kind); }

// Null when the kind has no chip now, as for "balcony_door" while "window" is shown.
VAbstractButton *KindPicker::chip(const QString &kind) const {
    for (VAbstractButton *chip : _chips) {
        if (chip->objectName() == QStringLiteral("kind-") + kind) {
            return chip;
        }
    }
    return nullptr;
}

// Does not run the pick callback, so the owner can call it in answer to a pick without causing
// another.
void KindPicker::setKind(const QString &kind) {
    if (kind == _kind) {
        return;
    }
    // True only on entering or leaving the balcony door. From "window" to "door" both sides are
    // false, so the chips stay and their colours animate; from "balcony_door" to "door" the list
    // loses an entry and must be rebuilt.
    const bool listChanges = (kind == kBalconyDoor) != (_kind == kBalconyDoor);
    _kind = kind;
    if (listChanges) {
        build();
        return;
    }
    for (VAbstractButton *chip : _chips) {
        chip->setChecked(chip->objectName() == QStringLiteral("kind-") + _kind);
    }
}

// Deletes the old chips and makes new ones from _kind, which must therefore be set before the
// call. Deleting a chip also takes it out of the layout; the list is cleared so that no pointer to
// a deleted chip remains.
void KindPicker::build() {
    for (VAbstractButton *chip : _chips) {
        delete chip;
    }
    _chips.clear();
    for (const QString &kind : kindsFor(_kind)) {
        auto *chip = new KindChip(kind, kind == _kind, [this, kind] {
            if (_onPick) {
                // A copy: the owner may rebuild the picker from the callback.
                const auto onPick = _onPick;
                onPick(kind);
            }
        });
        layout()->addWidget(chip);
        _chips.push_back(chip);
    }
    updateGeometry();
}

// The preferred height is whatever the wrapped rows need at a nominal width of 360 px.
QSize KindPicker::sizeHint() const {
    const int width = 360;
    return {width, heightForWidth(width)};
}

int KindPicker::heightForWidth(int width) const { return layout()->heightForWidth(width); }

} // namespace tesmaro
