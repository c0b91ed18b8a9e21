#include "core/widgets/media_watch.h"

#include <QEvent>

namespace velquin {

namespace {
bool sameAccessibility(const MediaData& a, const MediaData& b) {
    return a.textScale == b.textScale && a.disableAnimations == b.disableAnimations &&
           a.highContrast == b.highContrast;
}
} // namespace

MediaWatch::MediaWatch(QWidget* owner, std::function<void()> onChange)
    : QObject(owner), owner_(owner), onChange_(std::move(onChange)), last_(MediaData::of(owner)) {
    owner->installEventFilter(this);
    subscribe();
}

void MediaWatch::subscribe() {
    // One site per watch: depending again replaces the former connection.
    MediaData::dependAt(owner_, typeid(MediaWatch), [this] { refresh(); });
}

void MediaWatch::refresh() {
    MediaData next = MediaData::of(owner_);
    const bool changed = !sameAccessibility(next, last_);
    last_ = std::move(next);
    if (changed && onChange_) {
        onChange_();
    }
}

bool MediaWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish ||
                              event->type() == QEvent::Show)) {
        // Blocks are often made before they have a parent: the scope above
        // them is reachable only now. A block built inside a content that
        // joins the window later (a dialog's body) sees no change of its own
        // parent and may be polished before; its first showing tells.
        subscribe();
        refresh();
    }
    return false;
}

} // namespace velquin
