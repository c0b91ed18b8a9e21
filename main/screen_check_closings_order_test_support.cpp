#include "main/screen_check_closings_order_test_support.h"

namespace velquin::testing {

ClosingsOrder::Step ClosingsOrder::next(const QStringList& keys) {
    for (; pass_ < 2; ++pass_) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const bool take = pass_ == 0 ? !pressed_.contains(keys[i])
                                         : surfaces_.contains(keys[i]) || !pressed_.contains(keys[i]);
            if (!take)
                continue;
            pressed_.insert(keys[i]);
            surfaces_.removeAll(keys[i]);
            last_ = keys[i];
            return {i, pass_ == 0};
        }
    }
    last_.clear();
    return {};
}

void ClosingsOrder::openedSurface() {
    // Only the first pass leaves a surface for the second; a press of the
    // second is the control's last.
    if (pass_ == 0 && !last_.isEmpty())
        surfaces_ << last_;
}

} // namespace velquin::testing
