#pragma once

// The recents tab of the phone destination: the call history as one list of
// day headers and painted call rows, paged at its end, refreshed by a pull
// or F5, and a tap that offers to call the other party back or text them.

#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row.h"
#include "core/widgets/screen_base.h"
#include "features/phone/recents_state.h"

#include <QPointer>

namespace velquin {

class AppLocalizations;
class PaginatedListView;
struct ContactLookupResult;

// A call row with the day section it is listed under.
struct RecentsRow {
    CallHistoryItem call;
    QString section;
    bool operator==(const RecentsRow&) const = default;
};

// The list the view shows: the rows in the order of groupedByDate, loading
// until the first answer, paging stopped while an error is shown.
PagedListState<RecentsRow> recentsListState(const RecentsState& state, const AppLocalizations& l10n,
                                            const QString& localeTag);

// The painted row of one call: the other party's name (or number), a
// direction glyph, the status of a missed call, else its kind, with the
// duration when it lasted; the time at the end. A missed call's name, glyph
// and status are in the error tone.
RichRow recentsRichRow(const CallHistoryItem& call, const ContactLookupResult& contact,
                       const AppLocalizations& l10n, const QString& time);

// What Retry does: nothing while loading; the failed further page again, or
// else the first page.
enum class RecentsRetry { none, loadMore, refresh };
RecentsRetry recentsRetryStep(const RecentsState& state);

class RecentsView : public ScreenBase {
    Q_OBJECT
public:
    explicit RecentsView(QWidget* parent = nullptr);
    ~RecentsView() override;

    PaginatedListView* list() const { return list_; }
    // The row's offer: a notice without a number or caller id, else the
    // dialog with Message and Call.
    void onCallTap(const CallHistoryItem& call);
    void retry();

protected:
    void build() override;
    void retranslate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QCoro::Task<void> showCallConfirmation(QString number);
    void callNumber(const QString& number);
    void rememberAnchor();
    void restoreAnchor(int first, int last);

    std::shared_ptr<RecentsNotifier> notifier_;
    PagedListAdapter<RecentsRow>* model_ = nullptr;
    PaginatedListView* list_ = nullptr;
    bool compact_ = true;
    bool dependenciesSeen_ = false;
    // The first row in view before rows arrive above it.
    QString anchorId_;
};

} // namespace velquin
