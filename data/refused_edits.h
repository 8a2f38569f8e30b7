#pragma once

#include "engine/format_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tesmaro {

// Outbox entries that the backend refused, kept in the local store with the refusal, one key per
// refusal ("qm.outbox.refused." + time + suffix), until the user sends them again or discards
// them. Each group is {"user", "at", "refusal", "entries"} and, once the user
// has acknowledged it, "seen": true.
class RefusedEdits {
public:
    static constexpr const char *prefix = "qm.outbox.refused.";

    // Reads the stored groups; an unreadable one stays in the store untouched.
    QCoro::Task<> load();
    // Stores a group; raises when the store cannot keep it.
    QCoro::Task<> keep(std::optional<QString> user, Json refusal, std::vector<Json> entries);
    // The entries of the user's groups not acknowledged yet; groups queued while nobody was
    // signed in count for every user.
    [[nodiscard]] std::size_t unseen(const std::optional<QString> &user) const;
    // Marks the user's groups as seen; a group whose mark cannot be stored stays unseen.
    QCoro::Task<> acknowledge(std::optional<QString> user);

    // Every group with its store key under "key".
    [[nodiscard]] std::vector<Json> groups() const;
    [[nodiscard]] std::optional<Json> find(const QString &key) const;
    // Removes the group from the store; raises when the store fails (it then stays).
    QCoro::Task<> remove(QString key);
    void clear() { _groups.clear(); }

private:
    struct Group {
        QString key;
        Json value;
    };
    [[nodiscard]] static bool isFor(const Json &group, const std::optional<QString> &user);
    [[nodiscard]] static Group groupOf(QString key, Json value);

    std::vector<Group> _groups;
};

} // namespace tesmaro
