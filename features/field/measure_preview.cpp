/*
 * Builds the modal preview of one measured line. The dialog body is a column of the facts text, a
 * square drawing and a note in the user's language, with the title and a close button passed along
 * to the dialog helper. The drawing lays out its geometry once when it is constructed and then
 * paints from that. The two text builders hold no state, so they can be called without opening the
 * dialog.
 */
#include "features/field/measure_preview.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "engine/construction.h"
#include "features/configurator/painting/window_painter.h"
#include "l10n/s.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"
#include "shared/v_label.h"
#include "shared/v_text_button.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

constexpr int kDrawing = 360;

// The line's design with its dimension chains, fitted into a square.
class PreviewDrawing : public QWidget {
public:
    // The construction is worked out here, once, from the line's design and a default geometry.
    // Repaints reuse it and the line itself is not kept, so a later change to the line would not
    // show in the drawing.
    explicit PreviewDrawing(const MeasureLine &line, QWidget *parent = nullptr)
        : QWidget(parent),
          _construction(std::make_shared<const Construction>(Construction::of(line.design(), SystemGeometry{}))) {
        setFixedSize(kDrawing, kDrawing);
        setObjectName(QStringLiteral("measurePreviewDrawing"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        WindowPainter(VThemeX::v(), _construction, {.progress = 1.0, .showDimensions = true})
            .paint(painter, QSizeF(width(), height()));
    }

private:
    std::shared_ptr<const Construction> _construction;
};

} // namespace

// The index counts from zero, so index 1 gives "P2". A room that is empty or only spaces is left
// out whole, which avoids two separators in a row.
QString MeasurePreview::title(const S &s, int index, const MeasureLine &line) {
    QStringList parts{QStringLiteral("P%1").arg(index + 1)};
    const QString room = line.room().trimmed();
    if (!room.isEmpty()) parts << room;
    parts << MeasureLine::kindName(s, line.kind());
    return parts.join(QStringLiteral(" · "));
}

QString MeasurePreview::facts(const S &s, const MeasureLine &line) {
    // Sizes are rounded for display only: 1199.6 reads as 1200, while the line keeps its exact
    // value.
    QString text = QString::number(std::llround(line.width())) + QStringLiteral(" × ") +
                   QString::number(std::llround(line.height())) + QStringLiteral(" mm · ") + s.pieces(line.qty());
    if (line.shutter()) {
        text += QStringLiteral(" · ") +
                s.t(QStringLiteral("me roletë"), QStringLiteral("with shutter"), QStringLiteral("sa roletnom"));
    }
    return text;
}

// The line is taken by value, so the coroutine holds its own copy for as long as the dialog is
// open.
QCoro::Task<> MeasurePreview::show(const QWidget *context, int index, MeasureLine line) {
    const S s = stringsOf(context);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("measurePreview"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The local variable hides the method of the same name, hence the qualified call.
    auto *facts = new VLabel(MeasurePreview::facts(s, line), VText::num, &VColors::textSecondary);
    facts->setObjectName(QStringLiteral("measurePreviewFacts"));
    column->addWidget(facts);
    column->addWidget(new PreviewDrawing(line), 0, Qt::AlignHCenter);
    auto *note = new VLabel(s.t(QStringLiteral("Parapamje: pamje nga brenda. Hapjet, xhamin dhe ngjyrën i zgjedh zyra në "
                                               "ofertë."),
                                QStringLiteral("Preview, seen from inside. The office sets openings, glass and colour on "
                                               "the quote."),
                                QStringLiteral("Pregled iznutra. Kancelarija bira otvaranja, staklo i boju.")),
                            VText::bodyS, &VColors::textMuted);
    // Holds the note to the width of the drawing above it, so a long translation does not widen
    // the dialog.
    note->setMaxTextWidth(kDrawing);
    column->addWidget(note);
    auto *close = new VTextButton({.label = s.t(QStringLiteral("Mbyll"), QStringLiteral("Close"), QStringLiteral("Zatvori")),
                                   .foreground = [] { return VThemeX::v().accentInk; }});
    close->setObjectName(QStringLiteral("measurePreviewClose"));
    // The value passed here does not matter, as the awaited result is discarded below.
    close->setOnClick([close] { popVDialog(close, true); });
    const std::vector<QWidget *> actions{close};
    (void)co_await showVDialog<bool>(context, body, title(s, index, line), actions);
}

} // namespace tesmaro
