#pragma once

// Where a screen's header actions go when the shell shows them for it: the
// controller holds the published actions per destination; the scopes tell a
// screen which destination it is and whether it is shown; DuoBarActions is
// the invisible element a screen publishes and withdraws with. Changes reach
// the controller only between frames.

#include "core/theme/ambient.h"
#include "core/widgets/chrome/duo_bar_action.h"
#include "core/widgets/root_frame.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace velquin {

class DuoBarController : public QObject {
    Q_OBJECT
public:
    explicit DuoBarController(QObject* parent = nullptr);

    // What is published for the destination, or an empty list.
    DuoBarActionList actionsFor(int index) const;
    // Stores the owner's actions under the index, replacing any earlier entry.
    void set(int index, const QObject* owner, DuoBarActionList actions);
    // Removes the entry when the owner published it; another owner's stays.
    void clear(int index, const QObject* owner);
    // Later set and clear calls do nothing; the last entries stay readable.
    void dispose();
    bool isDisposed() const { return disposed_; }

Q_SIGNALS:
    void changed();

private:
    struct Entry {
        const QObject* owner;
        DuoBarActionList actions;
    };
    QHash<int, Entry> entries_;
    bool disposed_ = false;
};

struct DuoBarScopeValue {
    QPointer<DuoBarController> controller;
    bool operator==(const DuoBarScopeValue& other) const { return controller == other.controller; }
};
struct BottomBarToolsScopeValue {
    QPointer<DuoBarController> controller;
    bool operator==(const BottomBarToolsScopeValue& other) const { return controller == other.controller; }
};
struct DuoBarTabValue {
    int index = 0;
    bool operator==(const DuoBarTabValue& other) const = default;
};
struct DuoBarHiddenValue {
    bool hidden = false;
    bool operator==(const DuoBarHiddenValue& other) const = default;
};
// The duo bar's controller (never published on this platform), the island
// tools' controller, the destination of the screen below, and whether the
// subtree is hidden.
using DuoBarScope = AmbientScope<DuoBarScopeValue>;
using BottomBarToolsScope = AmbientScope<BottomBarToolsScopeValue>;
using DuoBarTab = AmbientScope<DuoBarTabValue>;
using DuoBarHidden = AmbientScope<DuoBarHiddenValue>;

// Both a duo-bar scope and a destination are above.
bool hasDuoBar(const QWidget* context);
// Both an island-tools scope and a destination are above.
bool hasBottomBarTools(const QWidget* context);

// Publishes its actions to the nearest controller for the destination above
// (the island tools' only with bottomBarTools); draws nothing.
class DuoBarActions : public QWidget {
public:
    DuoBarActions(DuoBarActionList actions, bool bottomBarTools, QWidget* parent = nullptr);
    ~DuoBarActions() override;

    void setActions(DuoBarActionList actions);
    const DuoBarActionList& actions() const { return actions_; }
    // Looks the scopes up again (after a move in the tree).
    void resolve();

    QSize sizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent* event) override;

private:
    void publish();
    void withdraw();

    DuoBarActionList actions_;
    bool bottomBarTools_;
    QPointer<DuoBarController> controller_;
    std::optional<int> tab_;
};

// The duo bar's column of buttons, folding what does not fit into "more".
struct DuoBarButtons {
    static inline const QString kMoreId = QStringLiteral("duoBar.more");
    // The buttons to show with at most maxButtons; moreLabel names the
    // folding button.
    static DuoBarActionList compress(const DuoBarActionList& actions, int maxButtons,
                                     const QString& moreLabel);
};

// Lifts the metrics' top insets by the enclosing band's clearance beyond 16
// and places the child below the band; a pass-through without a band.
class KeepStatusBand : public SingleChildFrame {
public:
    explicit KeepStatusBand(QWidget* child, QWidget* parent = nullptr);

private:
    void republish();
};

} // namespace velquin
