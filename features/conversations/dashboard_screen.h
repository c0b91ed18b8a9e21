#pragma once

// The conversations page of the activity area: the list of the user's
// conversations with the activity header, its search and filters, the
// first-use guide on an empty account, and swipe-free deletion (Delete key,
// context menu, accessible action) with a confirmation.

#include "core/models/velquin_capability.h"
#include "core/utils/json.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/screen_base.h"
#include "features/conversations/conversations_state.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace velquin {

class ActivityHeader;
class FirstResultBanner;
class ActivityListAnchor;
class MasterDetailLayout;
class PaginatedListView;
class SearchBarWidget;
struct ConversationSearchResult;

struct DashboardScreenArgs {
    std::optional<FirstResultHandoff> firstResult;
    std::optional<QString> source;
    bool operator==(const DashboardScreenArgs& other) const = default;
};

// The conversation the master/detail view shows beside the list (the
// actions page writes it too, with "_openedFromActions").
extern const StateProvider<std::optional<Json>> selectedConversationProvider;

// The detail pane of a selected conversation; the conversation detail
// registers it. Without one, a row opens "/conversation/<id>".
using ConversationDetailBuilder =
    std::function<QWidget*(const Json& conversation, std::function<void()> onClose)>;
void setConversationDetailBuilder(ConversationDetailBuilder builder);

// The conversation type the page opens filtered by: the hand-off's source,
// else "source" when it is one of the seven types.
std::optional<QString> dashboardActivitySource(const DashboardScreenArgs& args);

class DashboardScreen : public ScreenBase {
    Q_OBJECT
public:
    enum class Body { search, skeleton, failure, filteredEmpty, guide, list };

    explicit DashboardScreen(DashboardScreenArgs args = {}, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    // The update step: a new source or hand-off.
    void setArgs(DashboardScreenArgs args);

    Body body() const { return body_; }
    ActivityHeader* header() const { return header_; }
    PaginatedListView* list() const { return list_; }
    MasterDetailLayout* masterDetail() const { return masterDetail_; }
    PaginatedListView* searchList() const { return searchList_; }
    PagedListAdapter<Conversation>* model() const { return model_; }
    // Asks, then deletes; the Delete key and the row's menu come here.
    void confirmDelete(const QString& id);

protected:
    void build() override;
    void retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onState();
    void updateHeader();
    void chooseBody();
    void scheduleActivityRefresh(std::optional<QString> type);
    QCoro::Task<void> onRefresh();
    void openConversation(const Json& conversation);
    void showRowMenu(const QPoint& globalPos, const QModelIndex& index);
    void showFilterSheet();
    void setFilters(std::optional<QString> actor, std::optional<QString> type);
    void closeSearch();
    void toggleSearch();
    void selectFirstWhenWide();
    bool wide() const;
    bool searching() const;
    void showDetail(const std::optional<Json>& selected);
    // The first-result banner under the header, for the hand-off the page has.
    void placeFirstResultBanner();

    DashboardScreenArgs args_;
    std::shared_ptr<ConversationsNotifier> notifier_;
    Body body_ = Body::skeleton;
    ActivityHeader* header_ = nullptr;
    QVBoxLayout* headerColumn_ = nullptr;
    QPointer<FirstResultBanner> banner_;
    MasterDetailLayout* masterDetail_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    PaginatedListView* list_ = nullptr;
    PagedListAdapter<Conversation>* model_ = nullptr;
    PaginatedListView* searchList_ = nullptr;
    PagedListAdapter<ConversationSearchResult>* searchModel_ = nullptr;
    QPointer<QWidget> bodyWidgets_[6];
    QPointer<SearchBarWidget> searchBar_;
    std::optional<QString> selectedId_;
    std::vector<ProviderSubscription> listeners_;
    std::unique_ptr<ActivityListAnchor> anchor_;
};

} // namespace velquin
