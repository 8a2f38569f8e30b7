/*
 * Builds and paints one checklist row from plain painted widgets: a round tick, a title, and for
 * an open step a body text, a link and an action button. The done and current flags are fixed when
 * the row is made, so a changed state needs a new row. Taps do not alter the row itself; they go
 * out through the mark callback or the step's own action. Each resize compares the width left for
 * the texts with a limit and moves the button between the row layout and the text column.
 */
#include "features/dashboard/step_row.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

// Measuring and painting both read this style, so the size hint and the strike line match the
// drawn title.
constexpr VTextStyle kTitleStyle = VText::weight(VText::body, 500);
constexpr VTextStyle kLinkStyle = VText::bodyS;

VIcon tickIcon() { return VIcon(QStringLiteral(R"(<path d="M7.5 12.5l3 3 6-6.5"/>)")); }

// The round tick on the left: filled with a check when done, an empty ring otherwise.
class Tick : public VAbstractButton {
public:
    Tick(bool done, std::function<void()> onTap, QWidget *parent) : VAbstractButton(parent), _done(done) {
        setFixedSize(_StepRow::kTick, _StepRow::kTick);
        if (onTap) {
            setOnClick(std::move(onTap));
        } else {
            // A tick set by the backend's data cannot be taken away here.
            setClickable(false);
            setCursor(Qt::ArrowCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        // The box is inset by 1, so the 22 pixel tick gets a disc 20 wide and its smoothed edge is
        // not cut off by the widget's border.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (_done) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.success);
            painter.drawEllipse(box);
            tickIcon().paint(painter, QRectF(rect()), 16, p.dark ? p.bg : QColor(Qt::white));
        } else {
            const bool hot = state().enabled && state().hovered;
            painter.setPen(QPen(hot ? p.textSecondary : p.textMuted, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The pen is 1.5 wide and drawn centred on the outline, so half of it, 0.75, is taken
            // off each side. The ring's outer edge then falls where the filled disc's edge does,
            // and the tick keeps its size when its state changes.
            painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }

private:
    bool _done;
};

// The step's title on one line; struck through and muted once done.
class Title : public QWidget {
public:
    Title(QString text, bool done, QWidget *parent) : QWidget(parent), _text(std::move(text)), _done(done) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(_text);
    }

    [[nodiscard]] QSize sizeHint() const override {
        // Text widths are fractional; rounding up keeps the last letter from being cut.
        return {static_cast<int>(std::ceil(VPaint::textWidth(kTitleStyle, _text))),
                static_cast<int>(std::ceil(kTitleStyle.lineHeightPx()))};
    }
    // A minimum width of 0 lets the layout squeeze a long title below its text width, so the title
    // does not dictate how narrow the row can get.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        const QColor color = _done ? p.textMuted : p.text;
        VPaint::text(painter, QRectF(rect()), kTitleStyle, color, _text);
        if (_done) {
            // The line ends with the text or at the widget's edge, whichever comes first: a 180
            // wide title in a 140 wide widget is struck through up to 140.
            const double w = std::min<double>(width(), VPaint::textWidth(kTitleStyle, _text));
            // The half pixel puts the 1 pixel line on the middle of a pixel row when the height is
            // even: a height of 20 gives 10.5, so the line stays sharp.
            const double y = height() / 2.0 + 0.5;
            painter.setPen(QPen(color, 1));
            painter.drawLine(QPointF(0, y), QPointF(w, y));
        }
    }

private:
    QString _text;
    bool _done;
};

// "Mark as done": an underlined link in the muted colour.
class Link : public VAbstractButton {
public:
    Link(QString text, std::function<void()> onTap, QWidget *parent) : VAbstractButton(parent), _text(std::move(text)) {
        setOnClick(std::move(onTap));
        setAccessibleName(_text);
    }

    [[nodiscard]] QSize sizeHint() const override {
        return {static_cast<int>(std::ceil(VPaint::textWidth(kLinkStyle, _text))) + 1,
                static_cast<int>(std::ceil(kLinkStyle.lineHeightPx()))};
    }
    // Unlike the title, the link may not shrink below its full text.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors &p = VThemeX::v();
        const QColor color = state().hovered ? p.textSecondary : p.textMuted;
        // The underline is a property of the font, so the text is drawn here with a changed copy
        // of the style's font.
        QFont font = VPaint::font(kLinkStyle);
        font.setUnderline(true);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, _text);
    }

private:
    QString _text;
};

} // namespace

_StepRow::_StepRow(const _Step &step, bool done, bool current, std::function<void(bool)> mark, QWidget *parent)
    : QWidget(parent), _done(done), _current(current) {
    setObjectName(QStringLiteral("step-") + step.key);
    const S s = StringsX::s(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    row->setSpacing(kGap);
    _row = row;

    std::function<void()> onTick;
    // The test on mark matters: a lambda wrapped without it would make onTick non-empty even for a
    // step that ticks itself, and the tick would become tappable. The tick asks for the opposite
    // of the state the row was built with, so a done row sends false and an open one true.
    if (mark) onTick = [mark, done] { mark(!done); };
    auto *tick = new Tick(done, onTick, this);
    tick->setObjectName(QStringLiteral("tick"));
    row->addWidget(tick, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    _texts = text;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    auto *title = new Title(step.title, done, this);
    title->setObjectName(QStringLiteral("title"));
    text->addWidget(title);
    // A done step shrinks to its tick and title; body, link and button belong to open steps.
    if (!done) {
        auto *body = new VLabel(step.body, VText::bodyS, &VColors::textSecondary, this);
        body->setObjectName(QStringLiteral("body"));
        text->addWidget(body);
        if (mark) {
            auto *link = new Link(s.t(QStringLiteral("Shëno si të kryer"), QStringLiteral("Mark as done"),
                                      QStringLiteral("Označi kao gotovo")),
                                  [mark] { mark(true); }, this);
            link->setObjectName(QStringLiteral("mark-done"));
            text->addSpacing(2);
            text->addWidget(link, 0, Qt::AlignLeft);
        }
    }
    // The text column takes the spare width, which keeps the button at the right edge.
    row->addLayout(text, 1);

    // For a done step, or one without an action, _button stays null, and placeButton relies on
    // that to do nothing.
    if (!done && step.action) {
        auto *button = new VButton({.label = step.button,
                                    .onPressed = step.action,
                                    .kind = current ? VButtonKind::primary : VButtonKind::secondary,
                                    .height = 32},
                                   this);
        button->setObjectName(QStringLiteral("action"));
        row->addWidget(button, 0, Qt::AlignVCenter);
        _button = button;
    }
}

void _StepRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeButton(width());
}

void _StepRow::placeButton(int width) {
    if (_button == nullptr) return;
    // What is left for the texts after both paddings, the tick, the gaps on either side of the
    // texts and the button. With a row of 400 and a button of 120 that is 400 - 24 - 22 - 24 - 120
    // = 210, under 220, so the button is stacked; at 410 it is exactly 220 and stays beside.
    const int beside = width - 2 * kPaddingX - kTick - 2 * kGap - _button->sizeHint().width();
    const bool stack = beside < kMinTextBesideButton;
    // Without this return a further resize on the same side of the limit would add the spacing and
    // the button a second time.
    if (stack == _stacked) return;
    _stacked = stack;
    if (stack) {
        // Taking the button out of a layout leaves it a child of the row, so the pointer stays
        // valid while it moves.
        _row->removeWidget(_button);
        _texts->addSpacing(8);
        _texts->addWidget(_button, 0, Qt::AlignLeft);
    } else {
        // The button has to leave first: only then is the spacer the last item of the column.
        // takeAt hands over ownership of that item, hence the delete.
        _texts->removeWidget(_button);
        // The spacing added with the button goes with it.
        delete _texts->takeAt(_texts->count() - 1);
        _row->addWidget(_button, 0, Qt::AlignVCenter);
    }
}

void _StepRow::paintEvent(QPaintEvent *) {
    if (!_current) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VPaint::box(painter, QRectF(rect()), kRadius, VThemeX::v().accentSoft);
}

} // namespace tesmaro
