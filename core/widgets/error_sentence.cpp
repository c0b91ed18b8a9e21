/*
 * Asks the installed hook for a failure's sentence, and without one picks the fallback or the
 * catalogue's text.
 */
#include "core/widgets/error_sentence.h"

#include "l10n/app_localizations.h"

namespace velquin {

ErrorSentenceHook& publicErrorSentenceHook() {
    // Built on first use, so code that installs a hook during static initialisation finds it ready
    // in any order.
    static ErrorSentenceHook hook;
    return hook;
}

QString publicErrorSentence(std::exception_ptr error, const AppLocalizations& l10n,
                            const std::optional<QString>& fallback) {
    if (const auto& hook = publicErrorSentenceHook()) {
        return hook(std::move(error), l10n, fallback);
    }
    return fallback.value_or(l10n.coreErrorUnexpected());
}

} // namespace velquin
