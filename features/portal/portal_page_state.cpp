/*
 * Holds what the portal page shows of its quote and announces changes through changed(). The load
 * method reads the payload, drops an answer that a later load has overtaken, and on the first
 * success may switch the interface to the quote's language.
 */
#include "features/portal/portal_page_state.h"

#include "data/catalog/catalog.h"
#include "features/portal/portal_calls.h"

#include <QDebug>
#include <QPointer>

namespace tesmaro {

PortalPageState::PortalPageState(QString token, std::function<Lang()> currentLang, std::function<void(Lang)> onLang,
                                 QObject *parent)
    : QObject(parent), _token(std::move(token)), _currentLang(std::move(currentLang)), _onLang(std::move(onLang)) {}

void PortalPageState::setBusy(bool busy) {
    if (_fields.busy == busy) return;
    _fields.busy = busy;
    Q_EMIT changed();
}

void PortalPageState::setJustAccepted() {
    _fields.justAccepted = true;
    Q_EMIT changed();
}

QCoro::Task<PortalPageState::Outcome> PortalPageState::load(bool afterReply) {
    QPointer<PortalPageState> self(this);
    // If loads 1 and 2 overlap and 2 ends first, load 1 later finds its own 1 against 2 and leaves
    // the fields alone.
    const int mine = ++_latestLoad;
    std::shared_ptr<const PortalData> read;
    bool failed = false;
    try {
        const Json answer = co_await PortalCalls::quote(_token);
        if (!answer.is_null()) read = std::make_shared<const PortalData>(PortalData::parse(answer));
    } catch (const std::exception &error) {
        // The token stays out of the log: it opens the quote to anyone who has it.
        qWarning().noquote() << QStringLiteral("PORTAL_ERROR: ") + QString::fromUtf8(error.what());
        failed = true;
    }
    // The object may be destroyed during the await, so this check comes before any member is read.
    if (!self) co_return Outcome::superseded;
    if (mine != self->_latestLoad) co_return Outcome::superseded;
    Fields &fields = self->_fields;
    if (read == nullptr) {
        // Only a thrown error keeps the page; a null answer means not found even after a reply.
        if (failed && afterReply && fields.data != nullptr) {
            fields.loading = false;
            Q_EMIT self->changed();
            co_return Outcome::keptAfterFailure;
        }
        fields.notFound = true;
        fields.loading = false;
        Q_EMIT self->changed();
        co_return Outcome::notFound;
    }
    // Set before changed(), so directly connected slots already see this quote's catalog.
    Catalog::setCurrent(read->catalog);
    // Taken before data is assigned; later reloads therefore leave a language the customer picked
    // alone.
    const bool first = fields.data == nullptr;
    fields.data = read;
    fields.notFound = false;
    fields.loading = false;
    Q_EMIT self->changed();
    if (!self) co_return Outcome::shown;
    if (first) {
        const Lang quoteLang = Lang::fromCode(QString::fromStdString(read->quote.language));
        if (self->_currentLang && self->_onLang && self->_currentLang() != quoteLang) self->_onLang(quoteLang);
    }
    co_return Outcome::shown;
}

} // namespace tesmaro
