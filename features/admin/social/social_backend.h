#pragma once

#include "engine/json.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

namespace tesmaro {

// What the social calendar needs of the backend. Every operation fails by raising the backend
// client's error; a write that reaches no row raises NoRowError.
class SocialBackend {
public:
    virtual ~SocialBackend() = default;

    // The one row of `social_account`; an empty object when there is none.
    virtual QCoro::Task<Json> account() = 0;
    // Every post, by due time and then id.
    virtual QCoro::Task<std::vector<Json>> posts() = 0;
    // The "social" server function; its answer must be an object.
    virtual QCoro::Task<Json> call(Json body) = 0;
    // Sets the columns on the post only while its row still holds the `expected` values (column
    // to value), so that a post changed meanwhile is not written over.
    virtual QCoro::Task<> updatePost(QString id, Json columns, Json expected) = 0;
    virtual QCoro::Task<> setAuto(bool on) = 0;
};

// The calendar over the application's backend client.
class SupabaseSocial final : public SocialBackend {
public:
    QCoro::Task<Json> account() override;
    QCoro::Task<std::vector<Json>> posts() override;
    QCoro::Task<Json> call(Json body) override;
    QCoro::Task<> updatePost(QString id, Json columns, Json expected) override;
    QCoro::Task<> setAuto(bool on) override;
};

} // namespace tesmaro
