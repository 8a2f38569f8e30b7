/*
 * Draws a rounded square with up to two initials, in a colour worked out from the text alone. The
 * static helpers do the work: hash feeds colour, and paintEvent combines that colour with the
 * result of initials. Nothing is cached, so both are worked out again at each paint.
 */
#include "features/admin/admin_avatar.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QRegularExpression>

#include <array>

namespace tesmaro {

AdminAvatar::AdminAvatar(QString text, int size, QWidget *parent) : QWidget(parent), _text(std::move(text)), _size(size) {
    setFixedSize(size, size);
    // Reads the member, as the parameter has already been moved from.
    setAccessibleName(initials(_text));
}

QString AdminAvatar::initials(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[\\s@._-]+"));
    const QStringList pieces = text.trimmed().split(separators, Qt::SkipEmptyParts);
    QString result;
    // Takes the first letter of the first two pieces: "ana.maria" gives "AM", and "ana" gives "A".
    // Text made of separators alone leaves no pieces and ends as "?".
    for (int i = 0; i < pieces.size() && i < 2; ++i) {
        // A whole code point: a letter outside the basic plane is two UTF-16 units.
        const QString &piece = pieces[i];
        const int length = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
        result += piece.left(length).toUpper();
    }
    return result.isEmpty() ? QStringLiteral("?") : result;
}

quint32 AdminAvatar::hash(const QString &text) {
    quint32 h = 2166136261u;
    for (const char byte : text.trimmed().toUtf8()) {
        // Where char is signed, a byte above 127 would widen to a negative number and flip the
        // upper bits too; the cast prevents that.
        h ^= quint8(byte);
        h *= 16777619u;
    }
    return h;
}

QColor AdminAvatar::colour(const QString &text) {
    static const std::array<QColor, 7> colours{QColor(0x5B7CFA), QColor(0x16A34A), QColor(0xEA580C), QColor(0x9333EA),
                                               QColor(0x0891B2), QColor(0xDB2777), QColor(0xCA8A04)};
    // The remainder depends on the number of colours, so adding or removing one gives most texts a
    // different colour.
    return colours[hash(text) % colours.size()];
}

void AdminAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    const QColor tone = colour(_text);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VPaint::withOpacity(tone, p.dark ? 0.28 : 0.14));
    painter.drawRoundedRect(QRectF(0, 0, _size, _size), 0.3 * _size, 0.3 * _size);
    QFont font = painter.font();
    // setPixelSize needs a value above zero, which a very small avatar would miss. A size of 30
    // gives 10.8, cut to 10.
    font.setPixelSize(std::max(1, int(0.36 * _size)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(tone);
    painter.drawText(rect(), Qt::AlignCenter, initials(_text));
}

} // namespace tesmaro
