#pragma once

// The account's usage history: the service's list of calls, recordings,
// messages and AI conversations, paged by an opaque cursor and optionally
// filtered by one type. One notifier holds it for every view.

#include "core/providers/provider_container.h"
#include "core/theme/app_colors.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace velquin {

class ApiClient;
class AppLocalizations;

// One entry as the service sent it, with the four values the rows read.
// The object itself is shared: pages of thousands of entries copy cheaply.
struct HistoryEntry {
    std::shared_ptr<const Json> json;
    QString type;        // "conversation_type", empty when absent
    QString description; // "Description", empty when absent
    std::optional<QDateTime> createdAt;
    qint64 credits = 0; // "credits_charged", truncated
    // The first of "sk", "pk" and "id" that is a text or an integer, read
    // once here for the list's row identity; empty when none is.
    QString key;

    // A value of another kind than the row expects reads as absent.
    static HistoryEntry fromJson(Json entry);
    bool operator==(const HistoryEntry& other) const;
};

// A count of credits as the history sends it: any JSON number at key,
// truncated towards zero (0.9 is 0, 2.6 is 2); other kinds and absent read as 0.
// The list and the detail read it alike, so every row opens its detail.
qint64 historyCreditsAt(const Json& object, const char* key);

struct HistoryState {
    std::vector<HistoryEntry> items;
    std::optional<QString> nextCursor;
    bool isLoading = false;
    bool hasMore = true;
    std::optional<QString> filter; // none: all types
    std::exception_ptr error;
    bool operator==(const HistoryState& other) const = default;
};

// One page of "/me/history": "items" must be a list and "nextCursor" a text
// when present; anything else is a JsonTypeError. Non-object items are skipped.
struct HistoryPage {
    std::vector<HistoryEntry> items;
    std::optional<QString> nextCursor;
    static HistoryPage fromJson(const Json& answer);
};

// Every request carries the generation it was started in; refresh and
// setFilter start a new one, so an answer of a superseded request is
// dropped and the list never mixes two filters or two first pages.
class HistoryNotifier : public StateNotifier<HistoryState> {
public:
    // Starts loading the first page at once.
    explicit HistoryNotifier(std::shared_ptr<ApiClient> api);

    // The next page, appended; nothing while a request runs or at the end.
    void loadMore();
    // The first page again, replacing the items; runs whatever is loading.
    void refresh();
    // refresh, awaitable (pull to refresh).
    QCoro::Task<void> refreshed();
    // Another type (none: all) and its first page; the same filter does nothing.
    void setFilter(std::optional<QString> type);

private:
    QCoro::Task<void> fetch(bool append, quint64 generation);

    std::shared_ptr<ApiClient> api_;
    quint64 generation_ = 0;
};

extern const StateNotifierProvider<HistoryNotifier> historyProvider;

// ---- presentation ---------------------------------------------------------

// The nine types of the filter, in the filter sheet's order.
const QStringList& historyFilterTypes();
// The row label of a type ("Other" for any type outside the list).
QString historyTypeLabel(const AppLocalizations& t, const QString& type);
// The filter label of a type; none is "All types".
QString historyFilterLabel(const AppLocalizations& t, const std::optional<QString>& type);

struct HistoryTypeVisual {
    char16_t glyph = 0;
    // None: the neutral glyph in the secondary text colour.
    std::optional<AppIconTone> tone;
};
HistoryTypeVisual historyTypeVisual(const QString& type);

// The date of a row: empty without one; the year only when the instant's
// local year is not the current local year.
QString historyDateText(const QWidget* context, const std::optional<QDateTime>& when, const QDateTime& now);

struct HistoryRowText {
    QString title;
    QString subtitle;
    QString credits;       // empty below one credit
    QString creditsSpoken; // "3 credits used"
};
HistoryRowText historyRowText(const QWidget* context, const AppLocalizations& t, const HistoryEntry& entry,
                              const QDateTime& now);

} // namespace velquin
