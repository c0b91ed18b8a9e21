#pragma once

// The action item editor: title, category, due date and contact of a new or
// an existing item, in a sheet or embedded in a detail pane. The rules are
// ActionItemEditorState's; this class lays them out and sends the save.

#include "core/models/action_response.h"
#include "core/widgets/modal_host.h"
#include "core/widgets/screen_base.h"
#include "features/dashboard/action_item_editor_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace velquin {

class AppListTile;
class AppTextField;
class AuthActionButton;
class InteractiveSurface;

struct ActionItemDetailParams {
    // None creates an item.
    std::optional<ActionResponse> action;
    // The call a new item belongs to.
    std::optional<QString> callSid;
    std::optional<QString> defaultActor;
    // Given only when embedded: the pane hears of a save, a delete and a close.
    std::function<void()> onSaved;
    std::function<void()> onDeleted;
    std::function<void()> onClose;
};

class ActionItemDetailSheetContent : public ScreenBase, public ModalDismissGuard {
    Q_OBJECT
public:
    explicit ActionItemDetailSheetContent(ActionItemDetailParams params, QWidget* parent = nullptr);

    const ActionItemEditorState& state() const { return state_; }
    bool isEmbedded() const { return bool(params_.onSaved); }

    // The sheet is left by Escape, a drag or the barrier only when clean;
    // otherwise the discard question is asked.
    bool mayDismiss() const override;

    AppTextField* titleField() const { return title_; }
    AppListTile* categoryRow() const { return categoryRow_; }
    AppListTile* dueRow() const { return dueRow_; }
    AppListTile* actorRow() const { return actorRow_; }
    QToolButton* clearDueButton() const { return clearDue_; }
    InteractiveSurface* deleteButton() const { return delete_; }
    AuthActionButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    void saveChanges();
    void requestClose();
    void clearDueDate();
    void deleteAction();
    void showCategoryPicker();
    void showActorPicker();
    void showDueDatePicker();

protected:
    void build() override;
    void retranslate() override;
    void showEvent(QShowEvent* event) override;

private:
    void setState(ActionItemEditorState next);
    void refresh();
    QString actorName(const QString& actor) const;
    ActorLookupFn lookup() const;
    QCoro::Task<bool> confirmDiscard();
    void dismiss(bool withResult);

    ActionItemDetailParams params_;
    ActionItemEditorState state_;
    QString lastTitle_;
    bool askingDiscard_ = false;
    bool categoriesLooked_ = false;

    QLabel* heading_ = nullptr;
    QToolButton* close_ = nullptr;
    AppTextField* title_ = nullptr;
    AppListTile* categoryRow_ = nullptr;
    AppListTile* dueRow_ = nullptr;
    AppListTile* actorRow_ = nullptr;
    QToolButton* clearDue_ = nullptr;
    InteractiveSurface* delete_ = nullptr;
    AuthActionButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the editor as a sheet up to 85 % of the window's height: true after
// a save or a deletion, none when closed otherwise.
QCoro::Task<std::optional<bool>>
showActionItemDetailSheet(QWidget* context, std::optional<ActionResponse> action,
                          std::optional<QString> callSid = std::nullopt,
                          std::optional<QString> defaultActor = std::nullopt);

// Makes the editor the sheet that opens an action item from elsewhere in
// the client (the items a call's assistant touched).
void registerActionItemEditor();

} // namespace velquin
