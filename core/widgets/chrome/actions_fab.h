#pragma once

// The round quick-action button and what it offers: creating an action item
// or an event, a call task, chatting with the AI (asking it about the
// conversation inside one), talking to it by phone, recording a meeting.
// The button takes the services and the entry actions as plain inputs, so
// the shell wires it to the router and the feature sheets.

#include "core/widgets/chrome/quick_actions_route.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QVariantAnimation;

namespace velquin {

class AppLocalizations;
class TaskScope;

// What an item or event sheet answered: saved without an item, or the new item.
struct ItemSheetAnswer {
    bool saved = false;
    std::optional<QVariant> item;
};

struct ActionsFabInputs {
    // Whether the service ("job_call", "ai_text", "ai_live", "recording") is on.
    std::function<bool(const QString& serviceId)> isAvailable;
    // Set inside a conversation: "Ask AI" replaces "Chat with AI".
    std::optional<QString> callSid;
    std::optional<QString> defaultActor;
    // Shows the event (true) or action item sheet with callSid and defaultActor.
    std::function<QCoro::Task<ItemSheetAnswer>(bool event)> openItemSheet;
    // Reloads the actions feed and the categorised actions.
    std::function<void()> refreshFeeds;
    std::function<void(std::optional<QVariant> item)> onCreated;
    std::function<void()> onCreateJob;
    std::function<void()> onChatAi;
    std::function<void()> onAskAi;
    // Starts the meeting recorder (true) or a live AI call (false).
    std::function<QCoro::Task<void>(bool recorder)> startSession;
    // A scroll of this area closes an open sheet.
    QPointer<QAbstractScrollArea> scrollArea;
    bool inRail = false;
};

struct QuickActionHandlers {
    std::function<void(bool event)> createItem;
    std::function<void()> createJob;
    std::function<void()> chatAi;
    std::function<void()> askAi;
    std::function<void(bool recorder)> session;
};

// The entries in their order, each only when its service is on.
QList<QuickAction> quickActionItems(const AppLocalizations& texts, const QWidget* context,
                                    const std::function<bool(const QString&)>& isAvailable,
                                    bool inConversation, const QuickActionHandlers& handlers);

class ActionsFab : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 56;

    explicit ActionsFab(ActionsFabInputs inputs, QWidget* parent = nullptr);
    ~ActionsFab() override;

    // Opens the sheet when none is open, else closes it.
    void toggle();
    // Closes an open sheet (every entry action does this first).
    void collapse();
    bool isSheetOpen() const { return sheet_ != nullptr; }
    QuickActionsSheet* sheet() const;
    // The entries at this moment.
    QList<QuickAction> items();
    bool isBusy() const { return busy_; }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openSheet();
    void handleCreateItem(bool event);
    void onSession(bool recorder);
    void fadeTo(qreal opacity);

    ActionsFabInputs inputs_;
    std::unique_ptr<TaskScope> tasks_;
    bool busy_ = false;
    bool opening_ = false;
    QPointer<QWidget> sheet_;
    // Painted, not an effect: the scaffold puts its own fade on the button.
    qreal fadeOpacity_ = 1;
    QPointer<QVariantAnimation> fade_;
};

} // namespace velquin
