#pragma once

// The actions page of the activity area: what calls produced, as a timeline
// by call, by category or as the outgoing AI calls, with search, filters,
// multi-select with bulk move and delete, drag onto a category, ticks that
// hold their place for a moment, and a detail pane on wide windows. Every
// body is one painted list; the rules of its rows are in actions_rows.h.

#include "core/widgets/paged_list_model.h"
#include "core/widgets/screen_base.h"
#include "features/dashboard/actions_rows.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QScrollBar;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

namespace velquin {

class ActionsFeedNotifier;
class ActionsListDelegate;
class ActionsSearchNotifier;
class ActivityHeader;
class ActivityListAnchor;
class CategorizedActionsNotifier;
class ListRowSwipe;
class ScrollVisibilityNotifier;
class ClockTimer;
class LinearProgressBar;
class MasterDetailLayout;
class PaginatedListView;
class SearchBarWidget;
namespace jobs {
class JobsListView;
}

class ActionsScreen : public ScreenBase {
    Q_OBJECT
public:
    enum class Body { search, jobs, list, skeleton, guide, filteredEmpty, failure };
    static constexpr qint64 kCompletionHoldMs = 4700;
    static constexpr qint64 kCollapseMs = 300;
    static constexpr qint64 kDragHoldMs = 500;
    static constexpr qint64 kAutoScrollTickMs = 16;

    explicit ActionsScreen(QWidget* parent = nullptr);
    ~ActionsScreen() override;

    ActionsViewMode viewMode() const { return viewMode_; }
    Body body() const { return body_; }
    bool selectMode() const { return selectMode_; }
    const QStringList& selectedIds() const { return selectedIds_; }
    bool isDragging() const { return dragging_; }
    // The picture under the pointer while an item is dragged, and the fading
    // picture of the list the drag replaced (or brought back).
    QWidget* dragImage() const { return dragImage_; }
    QWidget* crossFade() const { return crossFade_; }
    qreal autoScrollSpeedNow() const { return autoScrollSpeed_; }
    bool autoScrollRunning() const;
    const QSet<QString>& completingIds() const { return completingIds_; }
    const QSet<QString>& collapsingIds() const { return collapsingIds_; }
    std::optional<QString> jobsStatusFilter() const { return jobsStatusFilter_; }
    ActivityHeader* header() const { return header_; }
    QWidget* selectHeader() const { return selectHeader_; }
    PaginatedListView* list() const { return list_; }
    PaginatedListView* searchList() const { return searchList_; }
    PagedListAdapter<ActionsRow>* model() const { return model_; }
    PagedListAdapter<ActionsRow>* searchModel() const { return searchModel_; }
    ActionsListDelegate* delegate() const { return delegate_; }
    ListRowSwipe* swipe() const { return swipe_; }
    jobs::JobsListView* jobsList() const { return jobsList_; }
    MasterDetailLayout* masterDetail() const { return masterDetail_; }
    QWidget* bodyWidget() const;
    LinearProgressBar* searchProgress() const { return searchProgress_; }
    const std::optional<std::vector<VelquinCapability>>& cachedGuideOrder() const { return guideOrder_; }

    void selectView(ActionsViewMode mode);
    void chooseMore(const QString& id);
    void toggleSearch();
    void closeSearch();
    void setJobsStatusFilter(std::optional<QString> status);
    void enterSelectMode() { chooseMore(QStringLiteral("select")); }
    void exitSelectMode();
    void toggleSelected(const QString& id);
    QCoro::Task<void> refresh();

    // What a row does when it is activated (click, Enter).
    void activateRow(const QModelIndex& index, bool fromSearch);
    QCoro::Task<bool> handleItemTap(ActionResponse item);
    QCoro::Task<void> handleItemDelete(ActionResponse item, bool isFromHeader = false);
    void handleItemStatusToggle(const ActionResponse& item);
    QCoro::Task<void> handleBulkDelete();
    void showMoveToCategoryPicker();
    QCoro::Task<void> moveSelectedItemsToCategory(QString category);
    void showFilterSheet();
    void showJobsFilterSheet();
    void openConversation(const QString& callSid);

    // Drag of an item in select mode, by its id: hold, move (window
    // coordinates), drop on the header under the pointer, or cancel.
    void startDrag(const QString& itemId);
    void dragTo(QPoint windowPos);
    void endDrag(bool drop);
    QCoro::Task<void> onItemsDropped(QString itemId, QString category);

protected:
    void build() override;
    void retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onState();
    // Holds the watchers' rebuilds while one step changes several
    // notifiers; the last hold to go rebuilds once if any was asked for.
    class StateHold {
    public:
        explicit StateHold(ActionsScreen* screen) : screen_(screen) { ++screen_->stateHolds_; }
        ~StateHold();
        StateHold(const StateHold&) = delete;
        StateHold& operator=(const StateHold&) = delete;

    private:
        ActionsScreen* screen_;
    };
    // Repaints the rows that show an item, not the whole list.
    void updateRowsOf(const QString& itemId);
    // Hands the reader's scrolling (less the anchor's corrections) to the floating chrome.
    void onScroll(const QScrollBar* bar, qreal correction);
    void rebuildRows();
    // The model's rows that show an item id.
    RowsCarrying rowsCarrying() const;
    // Whether the model's page flags stay those of state, so rows may change in place.
    bool keepsPageFlags(const PagedListState<ActionsRow>& state) const;
    // The rows given their new values in place; false when the model can
    // only take a whole new state.
    bool applyRowChanges(std::vector<RowChange> changes);
    void rebuildSearchRows();
    void chooseBody();
    void updateHeader();
    void updateSelectHeader();
    void showDetail();
    void selectDefaultItem();
    std::optional<int> defaultRow() const;
    std::optional<ActionResponse> defaultItem() const;
    bool wide() const;
    bool searching() const;
    std::optional<QString> activeItemId() const;
    void toggleSection(const ActionsRow& row);
    QCoro::Task<void> loadMoreCategorized();
    void reloadLists();
    void clearSelectionIf(const QString& id);
    LoadedItems loadedItems() const;
    QStringList dragCategories() const;
    void autoScrollTick();
    void stopAutoScroll();
    void dropTargetAt(QPoint windowPos);
    QCoro::Task<void> runStatusChain(QString id);
    QCoro::Task<void> moveItems(QStringList ids, QString category);
    void finishCompletion(const QString& id);
    // A ticked row starts closing (animated unless motion is reduced), or stops.
    void startCollapse(const QString& id);
    void stopCollapse(const QString& id);
    // Lays a fading picture of the list as it stands over the list that replaces it.
    void crossFadeList();
    void placeDragImage(QPoint windowPos);
    void cancelCompletionTimer(const QString& id);
    QWidget* buildGuide();
    const ActionsRow* rowAt(const QModelIndex& index) const;
    // Rows the Delete key and the accessible delete reach, and the ask
    // that deletes one once confirmed.
    static bool deletable(const ActionsRow* row);
    void askToDelete(const QModelIndex& index);

    std::shared_ptr<ActionsFeedNotifier> feed_;
    std::shared_ptr<CategorizedActionsNotifier> categorized_;
    std::shared_ptr<ActionsSearchNotifier> search_;
    std::weak_ptr<ScrollVisibilityNotifier> scrollVisibility_;

    ActionsViewMode viewMode_ = ActionsViewMode::chronological;
    bool selectMode_ = false;
    // The select mode the rows were last built in: rows measured in the other keep no size.
    bool rowsSelectMode_ = false;
    QStringList selectedIds_;
    bool detailDismissed_ = false;
    // The item this page put in the shared selection by itself (not by the
    // user), withdrawn when the page is hidden.
    std::optional<QString> defaultSelectedId_;
    // The view the page chose that item in.
    std::optional<ActionsViewMode> defaultView_;
    bool dragging_ = false;
    QString dragItemId_;
    qreal autoScrollSpeed_ = 0;
    ClockTimer* autoScrollTimer_ = nullptr;
    ClockTimer* dragHold_ = nullptr;
    QString pressedItemId_;
    QPoint pressedAt_;
    QHash<QString, ClockTimer*> completionTimers_;
    QSet<QString> completingIds_;
    QSet<QString> collapsingIds_;
    QHash<QString, QPointer<QVariantAnimation>> collapseMotion_;
    QPointer<QWidget> dragImage_;
    // Where the dragged row was grabbed, from the picture's top-left corner.
    QPoint dragGrab_;
    QPointer<QWidget> crossFade_;
    // Status requests of one item go one after another; the last status the
    // service confirmed is what a failure with no newer tick restores.
    struct StatusChain {
        QStringList queued;
        QString confirmed;
        bool running = false;
    };
    QHash<QString, StatusChain> statusChains_;
    bool loadingMoreCategorized_ = false;
    std::optional<QString> jobsStatusFilter_;
    std::optional<std::vector<VelquinCapability>> guideOrder_;

    Body body_ = Body::skeleton;
    ActivityHeader* header_ = nullptr;
    QWidget* selectHeader_ = nullptr;
    QLabel* selectTitle_ = nullptr;
    QToolButton* moveButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QStackedWidget* headerStack_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    MasterDetailLayout* masterDetail_ = nullptr;
    PaginatedListView* list_ = nullptr;
    PagedListAdapter<ActionsRow>* model_ = nullptr;
    ActionsListDelegate* delegate_ = nullptr;
    ListRowSwipe* swipe_ = nullptr;
    PaginatedListView* searchList_ = nullptr;
    PagedListAdapter<ActionsRow>* searchModel_ = nullptr;
    LinearProgressBar* searchProgress_ = nullptr;
    jobs::JobsListView* jobsList_ = nullptr;
    QPointer<QWidget> panel_;
    Body panelBody_ = Body::list;
    QPointer<SearchBarWidget> searchBar_;
    std::unique_ptr<ActivityListAnchor> anchor_;
    bool rowsEmpty_ = true;
    // What the timeline rows shown were built from, while they are shown.
    std::optional<TimelineBasis> timelineBasis_;
    std::optional<CategoriesBasis> categoriesBasis_;
    int stateHolds_ = 0;
    bool stateHeld_ = false;
    std::vector<ActionsRow> searchRows_;
    std::vector<ProviderSubscription> listeners_;
    QString shownDetailKey_;
};

// The actions page as page 1 of the activity screen, and the category editor
// at "/actions/edit-categories".
void registerActionsScreens();

} // namespace velquin
