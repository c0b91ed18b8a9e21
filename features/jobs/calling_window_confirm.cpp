#include "features/jobs/calling_window_confirm.h"

#include "core/api/http_types.h"
#include "core/widgets/app_confirm_dialog.h"
#include "l10n/app_localizations.h"

namespace velquin::jobs {

std::optional<CallingWindowPrompt> CallingWindowPrompt::tryParse(std::exception_ptr failure) {
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const http::HttpFailure& f) {
        const Json* body = f.jsonObjectBody();
        if (f.statusCode() != 409 || !body) {
            return std::nullopt;
        }
        const Json* code = wire::find(*body, "code");
        if (!code || code->is_null()) {
            code = wire::find(*body, "error");
        }
        if (!code || !code->is_string() ||
            code->get_ref<const std::string&>() != "calling_window_confirmation") {
            return std::nullopt;
        }
        return CallingWindowPrompt{wire::textAt(*body, "local_time")};
    } catch (...) {
        return std::nullopt;
    }
}

CallingWindowConfirmTexts callingWindowConfirmTexts(const AppLocalizations& l10n,
                                                    const CallingWindowPrompt& prompt) {
    const bool hasTime = prompt.localTime && !prompt.localTime->isEmpty();
    return CallingWindowConfirmTexts{
        .title = l10n.jobsCallingWindowConfirmTitle(),
        .message = hasTime ? l10n.jobsCallingWindowConfirmBody(*prompt.localTime)
                           : l10n.jobsCallingWindowConfirmBodyGeneric(),
        .confirmLabel = l10n.jobsCallingWindowConfirmAction(),
        .cancelLabel = l10n.commonCancel(),
    };
}

QCoro::Task<bool> showCallingWindowConfirm(QPointer<QWidget> context, CallingWindowPrompt prompt) {
    if (!context) {
        co_return false;
    }
    const CallingWindowConfirmTexts texts = callingWindowConfirmTexts(AppLocalizations::of(context), prompt);
    auto asking = showAppConfirmDialog(context, texts.title, texts.message, texts.confirmLabel, false,
                                       texts.cancelLabel);
    co_return co_await asking;
}

QCoro::Task<std::optional<Json>> runWithCallingWindowConfirm(QPointer<QWidget> context,
                                                             CallingWindowAction action,
                                                             CallingWindowConfirm confirm) {
    std::exception_ptr failure;
    try {
        auto first = action(false);
        co_return co_await first;
    } catch (...) {
        failure = std::current_exception();
    }
    const auto prompt = CallingWindowPrompt::tryParse(failure);
    if (!prompt) {
        std::rethrow_exception(failure);
    }
    if (!context) {
        co_return std::nullopt;
    }
    auto asking = confirm(context, *prompt);
    const bool confirmed = co_await asking;
    if (!confirmed || !context) {
        co_return std::nullopt;
    }
    auto second = action(true);
    co_return co_await second;
}

} // namespace velquin::jobs
