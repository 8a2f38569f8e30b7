#pragma once

#include "shared/loader_base.h"
#include "shared/unreachable_text.h"
#include "l10n/strings_scope.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tesmaro {

namespace detail {
template <typename T>
struct IsNullable : std::false_type {};
template <typename U>
struct IsNullable<std::optional<U>> : std::true_type {};
template <typename U>
struct IsNullable<std::shared_ptr<U>> : std::true_type {};
} // namespace detail

// Runs a page's asynchronous load and shows its outcome: a spinner while the first load runs
// (and while a load delivers none: an empty optional or pointer), the first line of a failure
// with a retry, or the view that `builder` makes for the value. A reload keeps the old view or
// error until it ends; the result of a load that was superseded is dropped. The first load
// starts when the loader is first shown.
template <typename T>
class Loader : public LoaderBase {
public:
    using Load = std::function<QCoro::Task<T>()>;
    // Makes the view for a value; `reload` starts the load again. After a reload it may answer
    // the view on screen (`view()`), refreshed in place with the new value, to keep it.
    using Builder = std::function<QWidget *(QWidget *context, const T &value, std::function<void()> reload)>;

    Loader(Load load, Builder builder, QVariant key = {}, QWidget *parent = nullptr)
        : LoaderBase(std::move(key), parent), _load(std::move(load)), _builder(std::move(builder)) {}

    // A rebuild of the owner with other functions: nothing loads until a reload or a new key.
    void setLoad(Load load) { _load = std::move(load); }
    void setBuilder(Builder builder) {
        _builder = std::move(builder);
        if (_value.has_value()) {
            replaceView(build());
        }
    }

    [[nodiscard]] const std::optional<T> &value() const { return _value; }

protected:
    void startLoad(quint64 generation) override { run(generation); }
    void discardValue() override { _value.reset(); }

private:
    [[nodiscard]] static bool isNone(const T &value) {
        if constexpr (detail::IsNullable<T>::value) {
            return !value;
        } else {
            return false;
        }
    }

    [[nodiscard]] QWidget *build() {
        QPointer<LoaderBase> self(this);
        return _builder(this, *_value, [self] {
            if (self) {
                self->reload();
            }
        });
    }

    QCoro::Task<> run(quint64 generation) {
        QPointer<Loader> self(this);
        std::optional<T> result;
        std::optional<QString> error;
        bool unreachable = false;
        try {
            auto task = _load();
            result.emplace(co_await std::move(task));
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            unreachable = isUnreachable(e);
        } catch (...) {
            error = QString();
        }
        if (!self || !self->isCurrent(generation)) {
            co_return;
        }
        if (error.has_value()) {
            _value.reset();
            // A backend out of reach is said in the user's words, with what to check.
            finishWithError(generation, unreachable ? unreachableText(StringsX::s(this)) : *error);
        } else if (isNone(*result)) {
            _value.reset();
            finishWithNone(generation);
        } else {
            _value = std::move(result);
            finishWithView(generation, build());
        }
    }

    Load _load;
    Builder _builder;
    std::optional<T> _value;
};

} // namespace tesmaro
