/*
 * Keeps one process-wide list that pairs each registered widget with its host; ModalHost::of
 * searches it first up the parents of the asking widget, then by shared window. Entries leave
 * through unregisterHost, which the destructor calls too. Separately, modalMayDismiss asks the
 * guards in a content tree and stops at the first refusal.
 */
#include "core/widgets/modal_host.h"

#include <vector>

namespace velquin {

namespace {
std::vector<std::pair<QWidget*, ModalHost*>>& hosts() {
    static std::vector<std::pair<QWidget*, ModalHost*>> all;
    return all;
}
} // namespace

ModalHost::~ModalHost() {
    unregisterHost();
}

void ModalHost::unregisterHost() {
    // Matching by host makes a second call find nothing, so a host may unregister early and still
    // run the base destructor.
    std::erase_if(hosts(), [this](const auto& h) { return h.second == this; });
}

void ModalHost::registerHost(QWidget* widget) {
    hostWidget_ = widget;
    hosts().emplace_back(widget, this);
}

ModalHost* ModalHost::of(const QWidget* context) {
    if (!context) {
        return nullptr;
    }
    const auto& all = hosts();
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        for (const auto& [widget, host] : all) {
            if (widget == w) {
                return host;
            }
        }
    }
    const QWidget* window = context->window();
    for (const auto& [widget, host] : all) {
        if (widget->window() == window) {
            return host;
        }
    }
    return nullptr;
}

} // namespace velquin

namespace velquin {

ModalDismissGuard::~ModalDismissGuard() = default;

bool modalMayDismiss(const QWidget* content) {
    if (!content) {
        return true;
    }
    if (const auto* guard = dynamic_cast<const ModalDismissGuard*>(content); guard && !guard->mayDismiss()) {
        return false;
    }
    // findChildren leaves out the content itself, hence the separate check above.
    for (const QWidget* w : content->findChildren<QWidget*>()) {
        if (const auto* guard = dynamic_cast<const ModalDismissGuard*>(w); guard && !guard->mayDismiss()) {
            return false;
        }
    }
    return true;
}

} // namespace velquin
