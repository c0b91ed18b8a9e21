#pragma once

#include "core/widgets/paged_list_model.h"

#include <QListView>
#include <QMargins>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QScrollArea;
class QScrollBar;
class QStackedLayout;

namespace velquin {

class AppLocalizations;
class LazyRowHeights;
class PullToRefresh;
class TaskScope;

// The one long list of the kit: the owner's PagedListModel, painted by a
// delegate (PagedListDelegate unless the owner sets another), so tens of
// thousands of rows cost only the visible ones. The view asks the owner for
// the next page when the user comes within the near-end distance of the end,
// and after a layout whose rows do not fill the viewport, never twice for the
// same list length. A reversed list (a message thread) shows item 0 at the
// bottom, starts there and keeps its place from the bottom as older rows
// arrive; its end is the visual top. While the list is empty, the owner's
// loading, error or empty view stands in its place.
class PaginatedListView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kNearEndDistance = 200;

    using Builder = std::function<QWidget*(QWidget* parent)>;
    using ErrorBuilder = std::function<QWidget*(QWidget* parent, std::exception_ptr error)>;
    using Refresh = std::function<QCoro::Task<void>()>;

    explicit PaginatedListView(QWidget* parent = nullptr);
    ~PaginatedListView() override;

    // The owner's model (not taken over); its load-more callback is what the
    // view calls.
    void setModel(PagedListModel* model);
    PagedListModel* model() const { return model_; }
    QListView* listView() const;

    // The list's name for assistive technology, in the language of the scope
    // it joins and again after each change of language.
    void setAccessibleListName(std::function<QString(const AppLocalizations&)> name);

    void setReverse(bool reverse);
    bool isReverse() const { return reverse_; }
    void setPadding(QMargins padding);
    void setNearEndDistance(qreal distance) { nearEnd_ = distance; }

    // Whole-list views for an empty list: while the first page loads, after
    // a failed first load, for an empty complete list. Without them the
    // model's own skeleton, error and empty rows show.
    void setLoadingBuilder(Builder builder);
    void setErrorBuilder(ErrorBuilder builder);
    void setEmptyBuilder(Builder builder);
    // Enables pull to refresh from the leading edge (or the refresh key).
    void setOnRefresh(Refresh refresh);
    // Where the refresh spinner sits below the top (a header drawn over it).
    void setRefreshEdgeOffset(int offset);

    // Live controls (a switch, a button) of item rows: made by the factory
    // for the rows on screen only, and dropped once they scroll away, so a
    // long list never holds a widget per row. The factory may return null.
    using RowControls = std::function<QWidget*(const QModelIndex& index, QWidget* parent)>;
    void setRowControls(RowControls factory);
    int liveRowControls() const { return static_cast<int>(withControls_.size()); }

    // Rows measured lazily (the delegate, not taken over): those within a
    // few screens of the viewport are measured before they show, the others
    // keep their estimates, and a measurement that changes a height leaves
    // the row the user reads where it was (the bottom one when reversed).
    void setLazyRowHeights(LazyRowHeights* heights);

    // Rows placed by the list itself: a row that arrives, leaves or changes
    // is measured alone, where the item view lays every row out again. Not
    // with lazy rows, which the item view places.
    void setKeepsRowOffsets(bool keep);

    // The whole-list view shown in place of the rows, or null.
    QWidget* placeholder() const { return placeholder_; }
    bool isRefreshing() const;
    // The distance left to the end of the list (the visual top when reversed).
    qreal remainingDistance() const;
    // Starts a refresh as a pull past the edge would.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class List;
    class Reversed;

    void onStateApplied();
    void choosePlaceholder();
    void scheduleFillCheck();
    void fillCheck();
    void onScroll();
    bool atLeadingEdge() const;
    void scheduleRowControls();
    void syncRowControls();
    void measureAroundViewport();
    QScrollBar* bar() const;

    QPointer<PagedListModel> model_;
    List* list_ = nullptr;
    Reversed* reversed_ = nullptr;
    QScrollArea* placeholderArea_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    PullToRefresh* pull_ = nullptr;
    QPointer<QWidget> placeholder_;
    enum class Shown { none, loading, error, empty } shown_ = Shown::none;
    Builder loadingBuilder_, emptyBuilder_;
    ErrorBuilder errorBuilder_;
    Refresh onRefresh_;
    RowControls rowControls_;
    std::vector<QPersistentModelIndex> withControls_;
    bool rowControlsPending_ = false;
    std::unique_ptr<TaskScope> scope_;
    bool reverse_ = false;
    qreal nearEnd_ = kNearEndDistance;
    bool fillCheckPending_ = false;
    LazyRowHeights* lazy_ = nullptr;
    bool measuring_ = false;
    // A reversed list keeps its distance from the bottom as rows arrive.
    int fromBottom_ = 0;
    bool keepingPlace_ = false;
};

// The same near-end and fill rules over a scroll area of the owner's own
// sections (a page that is more than one list). It draws no footer or
// placeholder: the owner's content shows its own.
class PaginatedScrollView : public QWidget {
    Q_OBJECT
public:
    using Refresh = PaginatedListView::Refresh;

    explicit PaginatedScrollView(QWidget* content, QWidget* parent = nullptr);
    ~PaginatedScrollView() override;

    QScrollArea* scrollArea() const { return area_; }
    // The owner's page state after each change.
    void setState(int itemCount, bool hasMore, bool isLoading);
    void setOnLoadMore(std::function<void()> loadMore) { loadMore_ = std::move(loadMore); }
    void setOnRefresh(Refresh refresh);
    void setNearEndDistance(qreal distance) { nearEnd_ = distance; }
    qreal remainingDistance() const;
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleFillCheck();
    void fillCheck();
    void onScroll();

    QScrollArea* area_;
    PullToRefresh* pull_ = nullptr;
    std::function<void()> loadMore_;
    Refresh onRefresh_;
    std::unique_ptr<TaskScope> scope_;
    int itemCount_ = 0;
    bool hasMore_ = false;
    bool isLoading_ = false;
    int lastRequestedCount_ = -1;
    qreal nearEnd_ = PaginatedListView::kNearEndDistance;
    bool fillCheckPending_ = false;
};

} // namespace velquin
