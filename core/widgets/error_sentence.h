#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace velquin {

class AppLocalizations;

// How kit blocks turn a failure into one cautious sentence without naming the
// error translators above them: the error display installs the hook when the
// library loads; unset, the catalogue's unexpected-error sentence is used.
// The fallback, when given, stands for a failure the display does not name.
using ErrorSentenceHook = std::function<QString(std::exception_ptr, const AppLocalizations&,
                                                const std::optional<QString>& fallback)>;
ErrorSentenceHook& publicErrorSentenceHook();

QString publicErrorSentence(std::exception_ptr error, const AppLocalizations& l10n,
                            const std::optional<QString>& fallback = std::nullopt);

} // namespace velquin
