#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace velquin {

class AppLocalizations;

// How kit blocks turn a failure into one cautious sentence without naming the
// error translators above them: the error display installs the hook when the
// library loads; unset, the catalogue's unexpected-error sentence is used.
using ErrorSentenceHook = std::function<QString(std::exception_ptr, const AppLocalizations&)>;
ErrorSentenceHook& publicErrorSentenceHook();

QString publicErrorSentence(std::exception_ptr error, const AppLocalizations& l10n);

} // namespace velquin
