/*
 * Turns the JSON row of a measurement or planned visit into a clickable card and paints it. The
 * constructor reads the row once and fixes the title, subtitle, chip, usable lines and either a
 * quote button or a chevron, then takes the card's height from them. paintEvent works from those
 * stored members; it lays out a drawing the first time it is painted and keeps the result and its
 * image for later paints. resizeEvent places the button, whose left edge paintEvent reads as the
 * limit for the text. The texts are made with the S given at construction, so another language
 * needs a new card.
 */
#include "features/field/measure_card.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "engine/construction.h"
#include "features/configurator/painting/window_painter.h"
#include "features/field/visit_card.h"
#include "l10n/plural.h"
#include "l10n/s.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

constexpr int kCardPad = 16;
// The same 22 stands as the height of the title row in sizeHint and paintEvent; change them
// together, or the chip no longer fills its row.
constexpr int kChipHeight = 22;

// A missing key, a null and a value of another type read as an empty string, so callers treat them
// alike.
QString cardTextAt(const Json &row, const char *key) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

// An empty string counts as not set, just like null; the choice of status and date in the
// constructor rests on this.
bool cardIsSet(const Json &row, const char *key) {
    return !cardTextAt(row, key).isEmpty();
}

VIcon cardQuoteIcon() {
    return VIcon(QStringLiteral(R"(<path d="M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9z"/><path d="M14 3v6h6"/><path d="M12 18v-6"/><path d="M9 15h6"/>)"));
}

// The drawing of a line at `edge` logical pixels. Drawn larger and scaled down: at this size the
// profiles' outlines would otherwise fill the frame, and the window would read as a block of ink
// (dark on the light card, glaring on the dark one).
QImage cardThumb(const VColors &v, const std::shared_ptr<const Construction> &construction, double edge, qreal dpr) {
    constexpr int kOversample = 3;
    // Rounded up so that a fractional scale does not lose the last pixel: 28 logical pixels at 1.5
    // give 42, at 1.1 they give 31 instead of 30.8.
    const int device = static_cast<int>(std::ceil(edge * dpr));
    QImage large(device * kOversample, device * kOversample, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for scaling.
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing);
        WindowPainter(v, construction, {.compact = true, .progress = 1.0, .showDimensions = false})
            .paint(painter, QSizeF(large.width(), large.height()));
    }
    QImage small = large.scaled(device, device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Set after scaling, so that the 56 device pixels of a 28 pixel drawing at ratio 2 count as 28
    // logical ones again.
    small.setDevicePixelRatio(dpr);
    return small;
}

} // namespace

// Text that does not parse gives an empty string, as a missing date does. The time is converted to
// the local zone before it is written: "2026-03-05T08:00:00Z" reads "5.3.2026 09:00" one hour east
// of UTC.
QString MeasureCard::dateText(const Json &value, bool withTime) {
    if (!value.is_string()) return {};
    QDateTime at = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODate);
    if (!at.isValid()) return {};
    return at.toLocalTime().toString(withTime ? QStringLiteral("d.M.yyyy HH:mm") : QStringLiteral("d.M.yyyy"));
}

// A row without a created_by text also counts as given, as long as `worker` is not empty.
bool MeasureCard::givenVisit(const Json &row, const QString &worker) {
    return !cardIsSet(row, "sent_at") && cardTextAt(row, "created_by") != worker;
}

namespace {

// "12.11.2026 09:30–11:30": the appointment's day and hours in local time; without an end, its
// start alone.
QString appointmentText(const Json &row) {
    const QString start = MeasureCard::dateText(row.value("starts_at", Json()), true);
    if (start.isEmpty()) return {};
    QDateTime end = QDateTime::fromString(cardTextAt(row, "ends_at"), Qt::ISODateWithMs);
    if (!end.isValid()) end = QDateTime::fromString(cardTextAt(row, "ends_at"), Qt::ISODate);
    // A missing end lands here too: cardTextAt gives an empty string, which parses as no date.
    if (!end.isValid()) return start;
    return start + QStringLiteral("–") + end.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

MeasureCard::MeasureCard(const S &s, Json row, bool office, std::function<void()> onQuote,
                         std::function<void()> onOpenQuote, bool visit, QWidget *parent)
    : VAbstractButton(parent), _row(std::move(row)) {
    setObjectName(QStringLiteral("measureCard"));
    // The key is tested first because operator[] on a row that is not const would add a null entry
    // under a missing key.
    const std::vector<MeasureLine> lines =
        MeasureLine::listOf(_row.contains("measurements") ? _row["measurements"] : Json());
    const QString name = cardTextAt(_row, "contact_name");
    _title = name.trimmed().isEmpty() ? s.t(QStringLiteral("Pa emër"), QStringLiteral("No name"), QStringLiteral("Bez imena")) : name;
    // Positions and pieces count all lines, the unusable ones too, while the drawings below take
    // usable lines alone. Three lines of 1, 2 and 1 pieces with one unusable give 3 positions, 4
    // pieces and two drawings.
    long long pieces = 0;
    for (const MeasureLine &line : lines) pieces += line.qty();
    QStringList parts;
    const QString address = cardTextAt(_row, "address");
    if (!address.isEmpty()) parts << address;
    // A visit planned for the worker counts its openings once some are measured, and is dated by
    // its appointment; a measurement by the day it was sent, or made.
    if (!visit || !lines.empty()) {
        parts << countOf(s, static_cast<qint64>(lines.size()), {QStringLiteral("pozicion"), QStringLiteral("pozicione")},
                         {QStringLiteral("position"), QStringLiteral("positions")},
                         {QStringLiteral("pozicija"), QStringLiteral("pozicija"), QStringLiteral("pozicije")}) +
                     QStringLiteral(" · ") + s.pieces(pieces);
    }
    const QString date = visit ? appointmentText(_row)
                               : dateText(cardIsSet(_row, "sent_at") ? _row["sent_at"] : _row.value("created_at", Json()));
    if (!date.isEmpty()) parts << date;
    _subtitle = parts.join(QStringLiteral(" · "));
    // Counting goes on past the last drawing kept, since the "+N" needs the full number: 7 usable
    // lines keep 5 in _drawn and leave "+2".
    int usable = 0;
    for (const MeasureLine &line : lines) {
        if (!line.usable()) continue;
        ++usable;
        if (static_cast<int>(_drawn.size()) < kMaxThumbs) _drawn.push_back(line);
    }
    // Runs parallel to _drawn, index by index. A null entry means not laid out yet; paintEvent
    // fills it and built() counts the filled ones.
    _constructions.resize(_drawn.size());
    if (usable > kMaxThumbs) _more = QStringLiteral("+") + QString::number(usable - kMaxThumbs);
    // The order decides. A planned visit keeps its agenda status whatever else is set, and a quote
    // outranks the sending date, so a row with both quote_id and sent_at reads as quoted.
    if (visit) {
        _status = Status::visit;
        _visitStatus = cardTextAt(_row, "status");
        _chip = VisitCard::statusLabel(s, _visitStatus);
    } else if (cardIsSet(_row, "quote_id")) {
        _status = Status::quoted;
        _chip = s.t(QStringLiteral("Ofertë e bërë"), QStringLiteral("Quoted"), QStringLiteral("Ponuda urađena"));
    } else if (!cardIsSet(_row, "sent_at")) {
        _status = Status::draft;
        _chip = s.t(QStringLiteral("Draft"), QStringLiteral("Draft"), QStringLiteral("Nacrt"));
    } else {
        _status = Status::sent;
        _chip = s.t(QStringLiteral("Dërguar në zyrë"), QStringLiteral("Sent to office"), QStringLiteral("Poslato"));
    }
    // The office's "Create quote" only for a role that makes quotes (given `onQuote`).
    if (office && (_status == Status::quoted || onQuote)) {
        if (_status != Status::quoted) {
            _action = new VButton({.label = s.t(QStringLiteral("Krijo ofertë"), QStringLiteral("Create quote"), QStringLiteral("Napravi ponudu")),
                                   .onPressed = std::move(onQuote),
                                   .kind = VButtonKind::accent,
                                   .icon = cardQuoteIcon()},
                                  this);
            _action->setObjectName(QStringLiteral("measureCreateQuote"));
        } else {
            _action = new VButton({.label = s.t(QStringLiteral("Hap ofertën"), QStringLiteral("Open quote"), QStringLiteral("Otvori ponudu")),
                                   .onPressed = onOpenQuote ? std::move(onOpenQuote) : std::function<void()>([] {}),
                                   .kind = VButtonKind::secondary},
                                  this);
            _action->setObjectName(QStringLiteral("measureOpenQuote"));
        }
    } else {
        // Button and chevron exclude each other, and paintEvent reserves room on the right for
        // whichever is there.
        _chevron = true;
    }
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Has to follow the filling of _drawn, because sizeHint adds the row of drawings only when
    // there are some.
    setFixedHeight(sizeHint().height());
}

MeasureCard::~MeasureCard() = default;

int MeasureCard::built() const {
    int count = 0;
    for (const auto &construction : _constructions) count += construction ? 1 : 0;
    return count;
}

// Holds back the button that creates a quote while one is being made; the button that opens a
// finished quote stays clickable, and a card without a button ignores the call.
void MeasureCard::setBusy(bool busy) {
    if (_action != nullptr && _status != Status::quoted) _action->setClickable(!busy);
}

QSize MeasureCard::sizeHint() const {
    // Adds up the rows as paintEvent places them: 16 + 22 + 4 + 20 + 16 = 78 without drawings, and
    // 10 + 34 more, 122, with them. A changed row height or gap has to change in both places.
    const int height = kCardPad + 22 + 4 + 20 + (_drawn.empty() ? 0 : 10 + kThumb) + kCardPad;
    return {480, height};
}

void MeasureCard::resizeEvent(QResizeEvent *event) {
    VAbstractButton::resizeEvent(event);
    if (_action != nullptr) {
        const QSize hint = _action->sizeHint();
        _action->setGeometry(width() - kCardPad - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
    }
}

void MeasureCard::paintEvent(QPaintEvent *) {
    const VColors v = VThemeX::v();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(v.line, 1));
    painter.setBrush(state().hovered ? v.sunken : v.surface);
    // The half pixel inset puts the one pixel border on whole pixels and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    // Where the text must stop: 12 pixels before the button, or 40 before the card's edge, which
    // leaves the chevron its room.
    const double right = _action != nullptr ? _action->geometry().left() - 12.0 : width() - kCardPad - 24.0;
    // Title and chip.
    const QFont titleFont = VText::weight(VText::body, 600).font();
    const QFontMetricsF titleMetrics(titleFont);
    const QFont chipFont = VText::label.font();
    const QFontMetricsF chipMetrics(chipFont);
    const double chipWidth = chipMetrics.horizontalAdvance(_chip) + 16;
    // The chip keeps its full width and the title gives way. On a 480 wide card with a chevron and
    // a 76 wide chip the title gets 440 - 16 - 76 - 8 = 340; a very narrow card gives 0, not a
    // negative width.
    const double titleRoom = std::max(0.0, right - kCardPad - chipWidth - 8);
    const QString title = titleMetrics.elidedText(_title, Qt::ElideRight, titleRoom);
    painter.setFont(titleFont);
    painter.setPen(v.text);
    painter.drawText(QRectF(kCardPad, kCardPad, titleRoom, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    const auto [chipInk, chipFill] = [&]() -> std::pair<QColor, QColor> {
        switch (_status) {
        case Status::quoted: return {v.success, v.successSoft};
        case Status::draft: return {v.textSecondary, v.sunken};
        case Status::visit: {
            const auto [ink, fill] = VisitCard::statusColors(_visitStatus);
            return {ink.resolve(v), fill.resolve(v)};
        }
        // Leaves the switch for the return below, which also gives the lambda a value after the
        // switch.
        case Status::sent: break;
        }
        return {v.info, v.infoSoft};
    }();
    // Placed after the title as elided, so the chip follows a short name closely and ends at
    // `right` at the latest where the title has room.
    const QRectF chip(kCardPad + titleMetrics.horizontalAdvance(title) + 8, kCardPad, chipWidth, kChipHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(chipFill);
    painter.drawRoundedRect(chip, kChipHeight / 2.0, kChipHeight / 2.0);
    painter.setPen(chipInk);
    painter.setFont(chipFont);
    painter.drawText(chip, Qt::AlignCenter, _chip);

    // Subtitle.
    const QFont subFont = VText::bodyS.font();
    painter.setFont(subFont);
    painter.setPen(v.textSecondary);
    const double subTop = kCardPad + 22 + 4;
    painter.drawText(QRectF(kCardPad, subTop, right - kCardPad, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(subFont).elidedText(_subtitle, Qt::ElideRight, right - kCardPad));

    // Drawings, laid out when first painted.
    const qreal dpr = devicePixelRatioF();
    double x = kCardPad;
    const double top = subTop + 20 + 10;
    for (std::size_t i = 0; i < _drawn.size(); ++i) {
        // The layout depends neither on colours nor on the screen, so it is made once and survives
        // changes of palette and pixel ratio; just the image below is redone.
        if (!_constructions[i]) {
            _constructions[i] = std::make_shared<const Construction>(Construction::of(_drawn[i].design(), SystemGeometry{}));
        }
        const QRectF frame(x, top, kThumb, kThumb);
        painter.setPen(QPen(v.line, 1));
        painter.setBrush(v.bg);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        if (_thumbImages.size() != _drawn.size()) _thumbImages.assign(_drawn.size(), QImage());
        QImage &image = _thumbImages[i];
        if (image.isNull() || image.devicePixelRatio() != dpr || _thumbPalette != v.drawLine.rgba()) {
            // The palette is remembered once for all images, so a change has to clear them all.
            // Otherwise the second drawing would find the new palette already noted and keep its
            // image in the old colours. `image` stays valid, as the entries are overwritten in
            // place.
            if (_thumbPalette != v.drawLine.rgba()) {
                for (QImage &stale : _thumbImages) stale = QImage();
                _thumbPalette = v.drawLine.rgba();
            }
            // The image is 6 pixels smaller than the frame, which leaves the 3 pixels on each side
            // used for placing it below.
            image = cardThumb(v, _constructions[i], kThumb - 6, dpr);
        }
        painter.drawImage(QRectF(frame.topLeft() + QPointF(3, 3), QSizeF(kThumb - 6, kThumb - 6)), image);
        x += kThumb + 6;
    }
    if (!_more.isEmpty()) {
        // x has moved on by 40 for each drawing: after five it is 16 + 200 = 216, and the text
        // starts at 218.
        painter.setFont(VText::label.font());
        painter.setPen(v.textMuted);
        painter.drawText(QRectF(x + 2, top, 40, kThumb), Qt::AlignLeft | Qt::AlignVCenter, _more);
    }

    if (_chevron) {
        painter.setPen(QPen(v.textMuted, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() - kCardPad - 8, height() / 2.0);
        painter.drawPolyline(QPolygonF({c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)}));
    }
}

} // namespace tesmaro
