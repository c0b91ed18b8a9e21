#pragma once

#include "core/errors/error_utils.h"
#include "core/providers/provider_container.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace velquin {

// Lets a screen that watches shared state report each new error of that state
// through showApiErrorNotification. Listening ends with the screen.
class ApiErrorListen {
public:
    explicit ApiErrorListen(ProviderContainer& container) : container_(container) {}

    // An asynchronous provider: notifies when a change brings an error other than
    // the one the previous value carried. A reload keeps the error it followed, so
    // error -> loading -> the same error shows it once.
    template <typename P> ProviderSubscription listenForApiErrors(const P& provider, QWidget* context) {
        auto carried = std::make_shared<std::exception_ptr>(container_.read(provider).error);
        QPointer<QWidget> screen(context);
        return container_.listen(provider, context, [carried, screen](const auto& value) {
            std::exception_ptr previous = *carried;
            if (value.hasError()) {
                *carried = value.error;
                if (value.error != previous && screen) {
                    showApiErrorNotification(screen, value.error);
                }
            } else if (value.hasData()) {
                *carried = nullptr;
            }
        });
    }

    // A provider of a state record: notifies when the selected error is present
    // and differs from the previous state's.
    template <typename P, typename Selector>
    ProviderSubscription listenForStateErrors(const P& provider, QWidget* context, Selector selector) {
        auto previous = std::make_shared<std::exception_ptr>(selector(container_.read(provider)));
        QPointer<QWidget> screen(context);
        return container_.listen(provider, context,
                                 [previous, screen, selector = std::move(selector)](const auto& state) {
                                     const std::exception_ptr error = selector(state);
                                     const std::exception_ptr before = *previous;
                                     *previous = error;
                                     if (error && error != before && screen) {
                                         showApiErrorNotification(screen, error);
                                     }
                                 });
    }

private:
    ProviderContainer& container_;
};

} // namespace velquin
