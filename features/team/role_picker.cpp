/*
 * Builds a column of tiles, one per role that may be given, and shows it as a dialog. A tap closes
 * the dialog with that tile's key, which becomes the coroutine's answer.
 */
#include "features/team/role_picker.h"

#include "features/catalog/role_labels.h"
#include "features/team/role_hint.h"
#include "features/team/role_tile.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {

QCoro::Task<std::optional<QString>> RolePicker::ask(const QWidget *context, QString name, QString present) {
    const S s = stringsOf(context);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("rolePicker"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto &[role, label] : roleLabels(s)) {
        if (role == QLatin1String("owner")) continue;
        const QString key = role;
        // The callback needs the tile, which does not exist until its constructor returns, so it
        // shares a holder that is filled right after. The QPointer in it does not own the tile and
        // turns null when the tile is destroyed.
        auto tile = std::make_shared<QPointer<RoleTile>>();
        auto *made = new RoleTile(key, label, roleHint(s, key), key == present, [tile, key] {
            if (*tile) popVDialog(tile->data(), key);
        });
        *tile = made;
        column->addWidget(made);
    }
    co_return co_await showVDialog<QString>(context, body, std::move(name));
}

} // namespace tesmaro
