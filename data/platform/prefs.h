#pragma once

#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>

namespace tesmaro {

// The local key-value store of strings that survives restarts, reached through the
// "preferences" channel. Keys are dotted: "qm.outbox", "qm.c." + cache key, "pin." + user id.
// Every operation fails with a ChannelError when the store cannot do it; a completed set or
// remove has been written durably.
class Prefs {
public:
    // The wire form of the channel, shared with the handler that serves it.
    static constexpr QLatin1String channel{"preferences"};
    static constexpr QLatin1String methodGet{"get"};        // {key} -> text or null
    static constexpr QLatin1String methodSet{"set"};        // {key, value} -> null
    static constexpr QLatin1String methodRemove{"remove"};  // {key} -> null
    static constexpr QLatin1String methodKeys{"keys"};      // {prefix} -> array of text, sorted
    static constexpr QLatin1String methodHealth{"health"};  // {} -> "sound", "repaired" or "unwritable"
    static constexpr QLatin1String argKey{"key"};
    static constexpr QLatin1String argValue{"value"};
    static constexpr QLatin1String argPrefix{"prefix"};

    // The text stored under the key, or none when nothing is.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> get(QString key);
    static QCoro::Task<> set(QString key, QString value);
    // Removing a key that holds nothing is no failure.
    static QCoro::Task<> remove(QString key);
    // Every stored key that begins with the prefix, in the order of their UTF-8 bytes.
    [[nodiscard]] static QCoro::Task<QStringList> keys(QString prefix);

    // How the store stands since it was opened.
    enum class Health {
        Sound,       // its file is written as asked
        Repaired,    // its file was damaged: set aside, and a fresh one holds what could be read
        Unwritable,  // its file cannot be written: what could be read is kept in memory for the run
    };
    // A handler that does not know the question answers Sound.
    [[nodiscard]] static QCoro::Task<Health> health();
};

} // namespace tesmaro
