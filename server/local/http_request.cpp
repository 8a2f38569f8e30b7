#include "server/local/http_request.h"

namespace tesmaro::test {
namespace {

QByteArray decodeFormPart(QByteArray part) {
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

} // namespace

QByteArray HttpRequest::path() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpRequest::rawQuery() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

std::vector<std::pair<QString, QString>> HttpRequest::queryItems() const {
    std::vector<std::pair<QString, QString>> items;
    for (const QByteArray &pair : rawQuery().split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.emplace_back(QString::fromUtf8(decodeFormPart(key)), QString::fromUtf8(decodeFormPart(value)));
    }
    return items;
}

QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

Json HttpRequest::json() const {
    return Json::parse(body.toStdString(), nullptr, false);
}

} // namespace tesmaro::test
