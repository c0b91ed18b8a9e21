#pragma once

// The views of the usage history: the paging list (the compact tab and the
// full-history sheet), the overview's section with its "show all" button,
// the filter sheet, and the opener of an entry's detail.

#include "core/widgets/paged_list_model.h"
#include "core/widgets/screen_base.h"
#include "features/profile/history_state.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace velquin {

class AppSectionHeader;
class PaginatedListView;

// What the paging list shows of the notifier's state, and its rows' ids and texts.
PagedListState<HistoryEntry> historyListState(const HistoryState& state);
PagedListAdapter<HistoryEntry>::Presenter historyRowPresenter(QWidget* context);

// Opens the detail of one entry; the conversation detail registers the real
// sheet. Until then an entry opens nothing.
using HistoryDetailOpener = std::function<void(QWidget* context, const HistoryEntry& entry)>;
void setHistoryDetailOpener(HistoryDetailOpener opener);
void showHistoryDetailSheet(QWidget* context, const HistoryEntry& entry);

// The paging list over the shared notifier: one painted row per entry, the
// error row above kept rows, a spinner while the next page loads, "No usage
// yet" (or, filtered, the empty text with "Clear filters").
class HistoryList : public QWidget {
    Q_OBJECT
public:
    HistoryList(std::shared_ptr<HistoryNotifier> notifier, QWidget* parent = nullptr);
    ~HistoryList() override;
    PaginatedListView* view() const { return view_; }
    int itemCount() const;

private:
    std::shared_ptr<HistoryNotifier> notifier_;
    PagedListAdapter<HistoryEntry>* model_;
    PaginatedListView* view_;
};

// The filter sheet: "All types" and the nine types; choosing one filters
// every view of the history.
void showHistoryFilterSheet(QWidget* context, std::shared_ptr<HistoryNotifier> notifier);
// The full history at 0.85 of the window's height with the filter in its
// title row; closing it drops a filter so the overview shows all types again.
void showFullHistorySheet(QWidget* context, std::shared_ptr<HistoryNotifier> notifier);

// The compact "History" tab: the filter button over the list.
class HistoryTab : public ScreenBase {
    Q_OBJECT
public:
    HistoryTab(std::shared_ptr<HistoryNotifier> notifier, bool placeholder, QWidget* parent = nullptr);
    ~HistoryTab() override;
    QPushButton* filterButton() const { return filter_; }
    HistoryList* list() const { return list_; }

protected:
    void build() override;
    void retranslate() override;

private:
    std::shared_ptr<HistoryNotifier> notifier_;
    bool placeholder_;
    QPushButton* filter_ = nullptr;
    HistoryList* list_ = nullptr;
    quint64 listener_ = 0;
};

// The overview's section: "Usage history" with the show-all button over the
// list (none in placeholder form: a skeleton card).
class HistorySection : public ScreenBase {
    Q_OBJECT
public:
    // fixedRows: the list's height in rows when the section sits in a
    // scrolling column; 0 lets it fill the space it is given.
    HistorySection(std::shared_ptr<HistoryNotifier> notifier, int fixedRows, QWidget* parent = nullptr);
    QToolButton* showAllButton() const { return showAll_; }
    HistoryList* list() const { return list_; }

protected:
    void build() override;
    void retranslate() override;

private:
    std::shared_ptr<HistoryNotifier> notifier_;
    int fixedRows_;
    AppSectionHeader* header_ = nullptr;
    QToolButton* showAll_ = nullptr;
    HistoryList* list_ = nullptr;
};

} // namespace velquin
