/*
 * Keeps groups of refused outbox entries in the local store and mirrors them in _groups. load
 * fills the mirror, and unseen, groups and find answer from it alone, so they know nothing of
 * stored groups until load has run. keep, acknowledge and remove write to the store first and
 * touch the mirror only after that succeeded, so a failed write leaves the mirror as it was.
 */
#include "data/refused_edits.h"

#include "data/log_text.h"
#include "data/platform/prefs.h"

#include <QDateTime>
#include <QDebug>
#include <QUuid>

namespace tesmaro {
namespace {

// Built outside the coroutines: GCC 12 miscompiles braced initializer lists inside one.
Json refusedGroup(const std::optional<QString> &user, const QDateTime &now, Json refusal, std::vector<Json> entries) {
    // A null user marks edits queued while nobody was signed in; isFor matches such a group with
    // everyone.
    return Json{{"user", user ? Json(user->toStdString()) : Json()},
                {"at", now.toString(Qt::ISODateWithMs).toStdString()},
                {"refusal", std::move(refusal)},
                {"entries", Json(std::move(entries))}};
}

} // namespace

RefusedEdits::Group RefusedEdits::groupOf(QString key, Json value) {
    Group group;
    group.key = std::move(key);
    group.value = std::move(value);
    return group;
}

QCoro::Task<> RefusedEdits::load() {
    QStringList keys;
    try {
        keys = co_await Prefs::keys(QString::fromLatin1(prefix));
    } catch (const std::exception &error) {
        qWarning().noquote() << "The refused edits could not be listed:" << LogText::kindOf(error);
        // Leaves the groups already in memory as they were.
        co_return;
    }
    std::vector<Group> loaded;
    for (const QString &key : keys) {
        try {
            const std::optional<QString> text = co_await Prefs::get(key);
            if (!text) continue;
            // With exceptions turned off, broken text parses to a discarded value, which is not an
            // object and so fails the check below. That check also guarantees the "entries" list
            // that unseen relies on.
            const Json value = Json::parse(text->toStdString(), nullptr, false);
            if (!value.is_object() || !value.value("entries", Json()).is_array()) {
                qWarning().noquote() << "A group of refused edits is unreadable and stays as it is stored";
                continue;
            }
            loaded.push_back(groupOf(key, value));
        } catch (const std::exception &error) {
            qWarning().noquote() << "A group of refused edits could not be read:" << LogText::kindOf(error);
        }
    }
    _groups = std::move(loaded);
}

QCoro::Task<> RefusedEdits::keep(std::optional<QString> user, Json refusal, std::vector<Json> entries) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The key holds the UTC time to the millisecond plus eight hex digits of a random UUID, which
    // tell apart two groups kept in the same millisecond.
    const QString key = QString::fromLatin1(prefix) + now.toString(QStringLiteral("yyyyMMddTHHmmsszzz")) + u'.' +
                        QUuid::createUuid().toString(QUuid::Id128).left(8);
    Json group = refusedGroup(user, now, std::move(refusal), std::move(entries));
    co_await Prefs::set(key, QString::fromStdString(group.dump()));
    _groups.push_back(groupOf(key, std::move(group)));
}

bool RefusedEdits::isFor(const Json &group, const std::optional<QString> &user) {
    const Json owner = group.value("user", Json());
    if (owner.is_null()) return true;
    // A group with an owner matches nobody while no user is signed in.
    return user && owner.is_string() && owner.get<std::string>() == user->toStdString();
}

std::size_t RefusedEdits::unseen(const std::optional<QString> &user) const {
    std::size_t count = 0;
    for (const Group &group : _groups) {
        if (group.value.value("seen", false) || !isFor(group.value, user)) continue;
        // Counts entries, not groups: two unseen groups with 3 and 1 entries give 4. The const
        // operator[] needs the key to exist, which load and keep see to.
        count += group.value["entries"].size();
    }
    return count;
}

QCoro::Task<> RefusedEdits::acknowledge(std::optional<QString> user) {
    // The marked copies are made before the first co_await, since _groups may change while this
    // coroutine is suspended and a loop over it would then be invalid.
    std::vector<Group> marked;
    for (const Group &group : _groups) {
        if (group.value.value("seen", false) || !isFor(group.value, user)) continue;
        Json seen = group.value;
        seen["seen"] = true;
        marked.push_back(groupOf(group.key, std::move(seen)));
    }
    for (const Group &group : marked) {
        try {
            co_await Prefs::set(group.key, QString::fromStdString(group.value.dump()));
        } catch (const std::exception &error) {
            qWarning().noquote() << "A group of refused edits could not be marked as seen:" << LogText::kindOf(error);
            // The group stays unseen in memory as well, and the remaining ones are still tried.
            continue;
        }
        // Looked up again by key, because positions in _groups may have shifted during the write.
        for (Group &kept : _groups) {
            if (kept.key == group.key) kept.value = group.value;
        }
    }
}

std::vector<Json> RefusedEdits::groups() const {
    std::vector<Json> all;
    for (const Group &group : _groups) {
        Json value = group.value;
        // Added to the copy only; the stored group and the result of find do not get a "key" from
        // here.
        value["key"] = group.key.toStdString();
        all.push_back(std::move(value));
    }
    return all;
}

std::optional<Json> RefusedEdits::find(const QString &key) const {
    for (const Group &group : _groups) {
        if (group.key == key) return group.value;
    }
    return std::nullopt;
}

QCoro::Task<> RefusedEdits::remove(QString key) {
    // If this throws, the erase below is not reached and the group stays listed.
    co_await Prefs::remove(key);
    std::erase_if(_groups, [&key](const Group &group) { return group.key == key; });
}

} // namespace tesmaro
