/*
 * Carries a screen's actions to the controller that lists them by destination, and folds a list
 * that is too long for its bar. DuoBarActions looks up the controller and destination in the
 * scopes above it, then queues set and clear calls for the event loop, so a controller is not
 * changed from inside a lookup or a destructor. The controller remembers who owns an entry, which
 * lets a late clear from an earlier publisher miss the entry of a newer one. The fold and the
 * status band adjustment stand apart from that path.
 */
#include "core/widgets/chrome/duo_bar.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace velquin {

DuoBarController::DuoBarController(QObject* parent) : QObject(parent) {}

DuoBarActionList DuoBarController::actionsFor(int index) const {
    if (auto it = entries_.constFind(index); it != entries_.constEnd()) {
        return it->actions;
    }
    return {};
}

void DuoBarController::set(int index, const QObject* owner, DuoBarActionList actions) {
    if (disposed_) {
        return;
    }
    // The new entry replaces the old one even when another owner put it there, and changed is
    // emitted even if the actions are the same.
    entries_.insert(index, Entry{owner, std::move(actions)});
    Q_EMIT changed();
}

void DuoBarController::clear(int index, const QObject* owner) {
    if (disposed_) {
        return;
    }
    auto it = entries_.find(index);
    // The owner is compared by address and not dereferenced, so this also works for a publisher
    // that has already been destroyed.
    if (it == entries_.end() || it->owner != owner) {
        return;
    }
    entries_.erase(it);
    Q_EMIT changed();
}

void DuoBarController::dispose() {
    disposed_ = true;
    // Drops every listener of changed, whoever connected it, while entries_ is left alone for
    // actionsFor.
    disconnect(this, &DuoBarController::changed, nullptr, nullptr);
}

bool hasDuoBar(const QWidget* context) {
    const auto* scope = DuoBarScope::nearest(context);
    // A scope whose controller has been destroyed counts as none, since the QPointer is then null.
    // DuoBarHidden is not consulted, so a hidden destination still answers true.
    return scope && scope->value().controller && DuoBarTab::nearest(context);
}

bool hasBottomBarTools(const QWidget* context) {
    const auto* scope = BottomBarToolsScope::nearest(context);
    return scope && scope->value().controller && DuoBarTab::nearest(context);
}

DuoBarActions::DuoBarActions(DuoBarActionList actions, bool bottomBarTools, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), bottomBarTools_(bottomBarTools) {
    setObjectName(QStringLiteral("duoBarActions"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    // The override of event() is not yet in effect while the base constructor runs, so the first
    // lookup is made here.
    resolve();
}

DuoBarActions::~DuoBarActions() {
    withdraw();
}

void DuoBarActions::setActions(DuoBarActionList actions) {
    actions_ = std::move(actions);
    publish();
}

bool DuoBarActions::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        resolve();
    }
    return QWidget::event(event);
}

void DuoBarActions::resolve() {
    QPointer<DuoBarActions> self(this);
    // The scopes may call back after this widget has gone, hence the guarded pointer instead of a
    // plain this.
    const auto again = [self] {
        if (self) {
            self->resolve();
        }
    };
    QPointer<DuoBarController> controller;
    // A duo bar controller wins over the island tools, which are asked only when there is none and
    // bottomBarTools_ allows it.
    if (const auto* duo = DuoBarScope::depend(this, again); duo && duo->controller) {
        controller = duo->controller;
    } else if (bottomBarTools_) {
        if (const auto* tools = BottomBarToolsScope::depend(this, again)) {
            controller = tools->controller;
        }
    }
    std::optional<int> tab;
    if (const auto* t = DuoBarTab::depend(this, again)) {
        tab = t->index;
    }
    if (const auto* hidden = DuoBarHidden::depend(this, again); hidden && hidden->hidden) {
        // Hiding is treated as having no destination: the old entry is withdrawn below and publish
        // returns early until the flag changes back.
        tab.reset();
    }
    // Must run before the two fields are overwritten, because withdraw reads the old controller
    // and tab from them.
    if (controller != controller_ || tab != tab_) {
        withdraw();
    }
    controller_ = controller;
    tab_ = tab;
    publish();
}

void DuoBarActions::publish() {
    if (!controller_ || !tab_) {
        return;
    }
    QPointer<DuoBarActions> self(this);
    QPointer<DuoBarController> controller = controller_;
    const int tab = *tab_;
    DuoBarActionList actions = actions_;
    // The controller is the timer's context, so nothing runs once it is destroyed. The list is a
    // snapshot taken now, and a call that waits while the widget moves from tab 1 to tab 2 is
    // dropped by the check inside.
    QTimer::singleShot(0, controller_, [self, controller, tab, actions = std::move(actions)]() mutable {
        if (!self || !controller || self->controller_ != controller || self->tab_ != tab) {
            return;
        }
        controller->set(tab, self.data(), std::move(actions));
    });
}

void DuoBarActions::withdraw() {
    if (!controller_ || !tab_) {
        return;
    }
    QPointer<DuoBarController> controller = controller_;
    // The destructor calls this too, so by the time the timer fires the widget may be gone; the
    // address serves as a key and nothing more.
    const QObject* owner = this;
    const int tab = *tab_;
    QTimer::singleShot(0, controller_, [controller, owner, tab] {
        if (controller) {
            controller->clear(tab, owner);
        }
    });
}

DuoBarActionList DuoBarButtons::compress(const DuoBarActionList& actions, int maxButtons,
                                         const QString& moreLabel) {
    if (maxButtons >= actions.size()) {
        return actions;
    }
    if (maxButtons < 1) {
        return {};
    }
    // One place is kept for the folding button, so at least two actions go into it: five actions
    // with room for four show three and fold two.
    const qsizetype keep = maxButtons - 1;
    DuoBarActionList shown = actions.mid(0, keep);
    const DuoBarActionList overflow = actions.mid(keep);
    QList<GlassMenuItem> entries;
    for (qsizetype i = 0; i < overflow.size(); ++i) {
        const DuoBarAction& a = overflow[i];
        if (!a.hasMenu()) {
            // The id is the position in overflow, which onMenuSelected turns back into the action.
            // Actions without a menu come first and share section 0.
            entries.push_back({QString::number(i), a.label, a.icon, true, false, 0, std::nullopt});
        }
    }
    int base = 0;
    for (qsizetype i = 0; i < overflow.size(); ++i) {
        const DuoBarAction& a = overflow[i];
        if (!a.hasMenu()) {
            continue;
        }
        int last = base;
        for (const GlassMenuItem& item : *a.menu) {
            GlassMenuItem entry = item;
            entry.id = QString::number(i) + QLatin1Char('/') + item.id;
            entry.enabled = true;
            // Shifts each menu past the sections already used: with base 0, sections 0 and 1
            // become 1 and 2, and the next menu starts at 3. The last entry's section becomes the
            // new base, so a menu's sections are expected in ascending order.
            entry.section = item.section + base + 1;
            last = entry.section;
            entries.push_back(entry);
        }
        base = last;
    }
    DuoBarAction more;
    more.icon = icon_glyphs::dotsHorizontal;
    more.label = moreLabel;
    more.id = DuoBarButtons::kMoreId;
    more.active =
        std::any_of(overflow.begin(), overflow.end(), [](const DuoBarAction& a) { return a.active; });
    for (const DuoBarAction& a : overflow) {
        more.badgeCount += a.badgeCount;
    }
    more.menu = entries;
    // The overflow list is captured by value, so the callbacks outlive the caller's list. The
    // first slash is the separator, as the position has none: "3/week" hands "week" to the action
    // at 3, even if the rest held more slashes.
    more.onMenuSelected = [overflow](const QString& id) {
        const qsizetype slash = id.indexOf(QLatin1Char('/'));
        bool ok = false;
        const int position = (slash < 0 ? id : id.left(slash)).toInt(&ok);
        if (!ok || position < 0 || position >= overflow.size()) {
            return;
        }
        const DuoBarAction& a = overflow[position];
        if (slash < 0) {
            if (a.onPressed) {
                a.onPressed();
            }
        } else if (a.onMenuSelected) {
            a.onMenuSelected(id.mid(slash + 1));
        }
    };
    shown.push_back(std::move(more));
    return shown;
}

KeepStatusBand::KeepStatusBand(QWidget* child, QWidget* parent)
    : SingleChildFrame(new BelowStatusBand(child), parent) {
    republish();
}

void KeepStatusBand::republish() {
    QPointer<KeepStatusBand> self(this);
    const auto again = [self] {
        if (self) {
            self->republish();
        }
    };
    const auto* band = StatusBandScope::depend(this, again);
    // The first 16 of the clearance add nothing: 40 gives 24, while 16 or no band gives 0.
    const qreal extra = std::max<qreal>((band ? band->topClearance : 0) - 16, 0);
    QWidget* inner = child();
    if (!inner) {
        return;
    }
    if (extra <= 0) {
        // Metrics published by an earlier run would keep the child lifted, so they are removed
        // once there is nothing to add.
        if (auto* own = MediaScope::onWidget(inner)) {
            own->deleteLater();
        }
        return;
    }
    // Read from this widget but published on the child below it, so repeated runs start from the
    // outer insets and the lift does not add up.
    MediaData m = MediaData::depend(this, again);
    m.padding.setTop(m.padding.top() + extra);
    m.viewPadding.setTop(m.viewPadding.top() + extra);
    MediaScope::publish(inner, m);
}

} // namespace velquin
