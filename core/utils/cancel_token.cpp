/*
 * Records the first cancel and its reason before signalling; repeats do nothing.
 */
#include "core/utils/cancel_token.h"

namespace velquin {

void CancelToken::cancel(const QString& reason) {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    reason_ = reason;
    Q_EMIT cancelled();
}

} // namespace velquin
