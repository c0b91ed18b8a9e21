#include "core/widgets/error_sentence.h"

#include "l10n/app_localizations.h"

namespace velquin {

ErrorSentenceHook& publicErrorSentenceHook() {
    static ErrorSentenceHook hook;
    return hook;
}

QString publicErrorSentence(std::exception_ptr error, const AppLocalizations& l10n) {
    if (const auto& hook = publicErrorSentenceHook()) {
        return hook(std::move(error), l10n);
    }
    return l10n.coreErrorUnexpected();
}

} // namespace velquin
