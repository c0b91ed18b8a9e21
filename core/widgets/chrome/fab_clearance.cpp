/*
 * Keeps a list of rows that a floating button must not cover and moves a wanted rectangle up until
 * it is clear of them. An event filter on the marked rows notices when one shows, hides, moves or
 * is resized, and queues a call to the followers whose host contains it. Those callbacks are
 * expected to ask for the place again. Rows and followers live in one object per application and
 * are held weakly, so neither keeps a widget alive.
 */
#include "core/widgets/chrome/fab_clearance.h"

#include "core/utils/per_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace velquin {

namespace {

struct Follower {
    QPointer<QWidget> host;
    std::function<void()> placeAgain;
    bool queued = false;
};

class Clearance final : public QObject {
public:
    using QObject::QObject;

    std::vector<QPointer<QWidget>> rows;
    std::vector<std::shared_ptr<Follower>> followers;

    void tell(const QWidget* row) {
        // Dead hosts are dropped first, which lets the loop below use f->host without a check.
        std::erase_if(followers, [](const auto& f) { return !f->host; });
        for (const std::shared_ptr<Follower>& f : followers) {
            if (f->queued || !f->host->isAncestorOf(row)) {
                continue;
            }
            f->queued = true;
            std::weak_ptr<Follower> weak = f;
            // Queued, so several row events in one turn lead to one call, and placeAgain cannot
            // alter the follower list during this loop. Nothing runs if the host is destroyed
            // first.
            QMetaObject::invokeMethod(
                f->host.data(),
                [weak] {
                    if (auto follower = weak.lock()) {
                        // Reset before the call, so a row that changes because of placeAgain can
                        // queue another one.
                        follower->queued = false;
                        if (follower->host && follower->placeAgain) {
                            follower->placeAgain();
                        }
                    }
                },
                Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            tell(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        // The filter only observes; the row still gets its event.
        return false;
    }
};

Clearance& clearance() {
    return *perApplication<Clearance>();
}

} // namespace

void keepClearOfFloatingButton(QWidget* row) {
    if (!row || !QCoreApplication::instance()) {
        return;
    }
    Clearance& c = clearance();
    std::erase_if(c.rows, [](const QPointer<QWidget>& w) { return !w; });
    if (std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end()) {
        return;
    }
    c.rows.emplace_back(row);
    row->installEventFilter(&c);
    // The row may already be on screen, in which case no event would announce it.
    c.tell(row);
}

QRect floatingButtonPlace(const QWidget* host, QRect wanted, int gap) {
    if (!host || !QCoreApplication::instance()) {
        return wanted;
    }
    QRect place = wanted;
    // Rows stacked one above another push it up in turn.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QPointer<QWidget>& row : clearance().rows) {
            if (!row || !row->isVisible() || !host->isAncestorOf(row)) {
                continue;
            }
            const QRect r(row->mapTo(host, QPoint(0, 0)), row->size());
            // Over the row, or closer above it than the gap.
            if (place.adjusted(0, 0, 0, gap).intersects(r)) {
                // With a row top of 500 and a gap of 12 the bottom becomes 487; widened by the gap
                // it reaches 499 and no longer meets the row. Each move goes upward, and another
                // pass then checks the rows against the new place.
                place.moveBottom(r.top() - gap - 1);
                moved = true;
            }
        }
        if (place.top() < 0) {
            break;
        }
    }
    return place;
}

void followFloatingButtonClearance(QWidget* host, std::function<void()> placeAgain) {
    if (!host || !QCoreApplication::instance()) {
        return;
    }
    auto follower = std::make_shared<Follower>();
    follower->host = host;
    follower->placeAgain = std::move(placeAgain);
    clearance().followers.push_back(std::move(follower));
}

} // namespace velquin
