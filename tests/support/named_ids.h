#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <string>
#include <string_view>

namespace tesmaro::test {

namespace named_ids_detail {

// uuid → name, of every name turned into a uuid so far in this process.
inline std::map<QString, QString> &registry() {
    static std::map<QString, QString> names;
    return names;
}

} // namespace named_ids_detail

// The uuid that a short readable name ("q-1", "customer-ana") stands for in a test: the same
// name gives the same uuid every time, so that tests keep their names while the backend gets
// the real uuids its id columns take.
[[nodiscard]] inline QString qidFor(std::string_view name) {
    static const QUuid space = QUuid::fromString(QStringLiteral("6f1c2a40-5d0e-4f7b-9a53-1c8e2b7d4a10"));
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    const QString id = QUuid::createUuidV5(space, text).toString(QUuid::WithoutBraces);
    named_ids_detail::registry().emplace(id, text);
    return id;
}

[[nodiscard]] inline std::string idFor(std::string_view name) {
    return qidFor(name).toStdString();
}

[[nodiscard]] inline QStringList qidsFor(std::initializer_list<std::string_view> names) {
    QStringList ids;
    for (const std::string_view name : names) ids << qidFor(name);
    return ids;
}

// The text with every uuid made by qidFor written as its name again, so that request lines,
// keys and lists of ids read as the test wrote them ("PATCH /rest/v1/quotes?id=eq.q-1").
[[nodiscard]] inline QString withNames(QString text) {
    for (const auto &[id, name] : named_ids_detail::registry()) text.replace(id, name);
    return text;
}

[[nodiscard]] inline QByteArray withNames(QByteArray text) {
    for (const auto &[id, name] : named_ids_detail::registry()) text.replace(id.toUtf8(), name.toUtf8());
    return text;
}

[[nodiscard]] inline std::string withNames(const std::string &text) {
    return withNames(QString::fromStdString(text)).toStdString();
}

[[nodiscard]] inline QList<QByteArray> withNames(QList<QByteArray> lines) {
    for (QByteArray &line : lines) line = withNames(line);
    return lines;
}

[[nodiscard]] inline QStringList withNames(QStringList texts) {
    for (QString &text : texts) text = withNames(text);
    return texts;
}

// The text with every name of a made uuid (as a whole word: "q-1", not "q-10") written as that
// uuid, for keys that a test names ("quote.q-1").
[[nodiscard]] inline QString withIds(QString text) {
    for (const auto &[id, name] : named_ids_detail::registry()) {
        qsizetype at = 0;
        while ((at = text.indexOf(name, at)) >= 0) {
            const qsizetype end = at + name.size();
            const auto word = [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; };
            const bool whole = (at == 0 || !word(text[at - 1])) && (end == text.size() || !word(text[end]));
            if (!whole) {
                at = end;
                continue;
            }
            text.replace(at, name.size(), id);
            at += id.size();
        }
    }
    return text;
}

} // namespace tesmaro::test
