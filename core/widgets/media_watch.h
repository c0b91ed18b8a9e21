#pragma once

#include "core/adaptive/media_data.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velquin {

// Follows the accessibility side of the window metrics a widget sees (text
// scale, reduced motion, high contrast) and calls onChange when one of them
// changes, also when the widget moves under another scope (checked when its
// parent changes, when it is polished and when it is shown). A resize of the
// window alone calls nothing.
class MediaWatch : public QObject {
public:
    MediaWatch(QWidget* owner, std::function<void()> onChange);

    const MediaData& media() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void subscribe();
    void refresh();

    QWidget* owner_;
    std::function<void()> onChange_;
    MediaData last_;
};

} // namespace velquin
