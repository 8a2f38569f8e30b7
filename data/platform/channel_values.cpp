/*
 * Converts between the JSON values of a channel and C++ types, and refuses a value of another type
 * instead of coercing it. Readers of arguments throw BadArguments and readers of replies throw
 * BadReply; a type mismatch is described by the type found, not by the value. The two error
 * builders only return the error, so their caller has to throw it.
 */
#include "data/platform/channel_values.h"

namespace tesmaro {
namespace {

QString typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    // Undefined ends here; it is what QJsonObject::value gives for a missing key, so a missing
    // argument reads "must be a text, not nothing".
    return QStringLiteral("nothing");
}

} // namespace

QString ChannelValues::encodeBytes(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

QString ChannelValues::text(const QString &channel, const QJsonObject &arguments, QLatin1String name) {
    const QJsonValue value = arguments.value(name);
    if (!value.isString()) {
        throw ChannelError(channel, ChannelError::Kind::BadArguments,
                           QStringLiteral("the argument \"%1\" must be a text, not %2").arg(name, typeName(value)));
    }
    return value.toString();
}

QByteArray ChannelValues::bytes(const QString &channel, const QJsonObject &arguments, QLatin1String name) {
    const QString encoded = text(channel, arguments, name);
    // An empty text decodes to empty bytes and is no error.
    auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters beyond Latin-1 into "?", which the strict decoder refuses.
    if (!decoded) {
        throw ChannelError(channel, ChannelError::Kind::BadArguments,
                           QStringLiteral("the argument \"%1\" is no base64 text").arg(name));
    }
    return std::move(*decoded);
}

// The number 1 or the text "true" is refused, not read as true.
bool ChannelValues::boolReply(const QString &channel, QLatin1String method, const QJsonValue &reply) {
    if (!reply.isBool()) {
        throw badReply(channel, method, reply);
    }
    return reply.toBool();
}

std::optional<QString> ChannelValues::optionalTextReply(const QString &channel, QLatin1String method,
                                                        const QJsonValue &reply) {
    // Null and undefined both mean no value; an empty text is still a value and is returned as
    // such.
    if (reply.isNull() || reply.isUndefined()) {
        return std::nullopt;
    }
    if (!reply.isString()) {
        throw badReply(channel, method, reply);
    }
    return reply.toString();
}

// A reply of 3 to a method "pick" gives: method "pick" answered a number.
ChannelError ChannelValues::badReply(const QString &channel, QLatin1String method, const QJsonValue &reply) {
    return ChannelError(channel, ChannelError::Kind::BadReply,
                        QStringLiteral("method \"%1\" answered %2").arg(method, typeName(reply)));
}

ChannelError ChannelValues::unknownMethod(const QString &channel, const QString &method) {
    return ChannelError(channel, ChannelError::Kind::UnknownMethod, QStringLiteral("unknown method \"%1\"").arg(method));
}

} // namespace tesmaro
