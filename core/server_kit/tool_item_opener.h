#pragma once

// Opens the items an AI tool touched during a call: one directly, several
// through a sheet that lists them. Items that may have been deleted since
// are fetched first, so a gone item is reported instead of opened empty.

#include "core/models/action_response.h"
#include "core/models/transcript_tool_activity.h"
#include "core/utils/task_scope.h"
#include "core/widgets/content_rebuild.h"

#include <QDateTime>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;
class ProviderContainer;

// One loaded item.
struct ToolItem {
    QString title;
    std::optional<QDateTime> when;
    bool allDay = false;
    // Shown when there is no time (a contact's number or address).
    std::optional<QString> subtitle;
    // What tapping the item does, from the given element.
    std::function<QCoro::Task<void>(QWidget*)> open;
};

// The item, or none when it is gone (HTTP 404) or the entity is not one of
// "event", "action", "contact", "conversation", "job", "job_template". Any
// other failure passes through; cancel aborts the request.
QCoro::Task<std::optional<ToolItem>> loadToolItem(std::shared_ptr<ApiClient> api, QString entity, QString id,
                                                  CancelTokenPtr cancel = {});

// Opens what the activity touched (nothing without ids). container: the
// app's container when null. cancel: the calling element's token, which
// ends a running load when the element goes.
QCoro::Task<void> openToolActivity(QWidget* context, ProviderContainer* container,
                                   TranscriptToolActivity activity, CancelTokenPtr cancel = {});

// The detail sheets of calendar events and action items belong to their
// features, which register them here. A sheet completes with what it closed
// with: an ActionResponse makes an event's sheet open again with it.
using ToolItemSheet =
    std::function<QCoro::Task<std::optional<QVariant>>(QWidget* context, ActionResponse item)>;
void setCalendarEventSheetOpener(ToolItemSheet opener);
// The registered event sheet, or none.
ToolItemSheet calendarEventSheetOpener();
void setActionItemSheetOpener(ToolItemSheet opener);
// Until a feature registers one: a read-only sheet with the item's title,
// time and description.
QCoro::Task<std::optional<QVariant>> showToolItemFallbackSheet(QWidget* context, ActionResponse item);

// The second line of an item: its subtitle without a time, the date alone
// for an all-day item, else date and time with the year.
QString toolItemSecondLine(const QWidget* context, const ToolItem& item);

// The sheet content listing several items of one entity.
class ToolFoundItems : public QWidget {
    Q_OBJECT
public:
    ToolFoundItems(QString entity, QStringList ids, std::shared_ptr<ApiClient> api,
                   QWidget* parent = nullptr);

    enum class Phase { loading, failed, loaded };
    Phase phase() const { return phase_; }
    // Loads every id again; only the latest load is drawn.
    void reload();
    // The tiles drawn now, in the order of the ids.
    QList<QWidget*> tiles() const { return tiles_; }
    QWidget* retryButton() const { return retry_; }

private:
    void draw(const std::vector<ToolItem>& items);

    QString entity_;
    QStringList ids_;
    std::shared_ptr<ApiClient> api_;
    TaskScope tasks_{QStringLiteral("ToolFoundItems")};
    // Retry rebuilds the content under the keyboard: it stays on the list.
    RebuildFocus focus_{this};
    quint64 generation_ = 0;
    Phase phase_ = Phase::loading;
    QWidget* content_ = nullptr;
    QList<QWidget*> tiles_;
    QPointer<QWidget> retry_;
};

} // namespace velquin
