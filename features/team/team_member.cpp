/*
 * Turns a membership row into the values the team page shows. Missing or wrongly typed fields
 * become empty text or false, so a partial row still gives a usable member.
 */
#include "features/team/team_member.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace tesmaro {
namespace {

// Gives empty text alike for a value that is no object, a missing key and a field that is not a
// string.
QString memberText(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Words split at runs of white space of any script.
QStringList memberWords(const QString &text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no white space after it to close it, so it is added here.
    if (!word.isEmpty()) words << word;
    return words;
}

QString firstGrapheme(const QString &word) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = graphemes.toNextBoundary();
    // Falls back to one code unit when no boundary is found; on an empty word that is still empty.
    return word.left(end > 0 ? end : 1);
}

} // namespace

QString TeamMember::initialsOf(const QString &name) {
    const QStringList words = memberWords(name);
    QString initials;
    // "jane van doe" gives "JV": the third word is not looked at.
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) initials += firstGrapheme(words[i]).toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

TeamMember TeamMember::fromRow(const Json &row, const std::optional<QString> &signedIn) {
    TeamMember member;
    member.userId = memberText(row, "user_id");
    member.role = memberText(row, "role");
    // value() throws on anything but an object, hence the check before it.
    const Json profile = row.is_object() ? row.value("profiles", Json()) : Json();
    member.email = memberText(profile, "email");
    const QString fullName = memberText(profile, "full_name").trimmed();
    // A name of white space only has been trimmed to nothing and falls back too. With neither name
    // nor e-mail the display name stays empty and the initials become "?".
    member.displayName = !fullName.isEmpty() ? fullName : member.email.section(u'@', 0, 0);
    member.initials = initialsOf(member.displayName);
    member.active = row.is_object() && row.value("is_active", Json()) == Json(true);
    // A row without a user id is never taken for the signed-in user.
    member.self = signedIn.has_value() && !member.userId.isEmpty() && *signedIn == member.userId;
    return member;
}

} // namespace tesmaro
