/*
 * Opens the items that a tool activity points to. A single id is opened directly; several ids get
 * a bottom sheet with one tile per item that still exists. In the direct path conversations, jobs
 * and job templates go straight to their route, while other items are loaded first; the list loads
 * them all, because its tiles need a title and a second line. A loaded item carries its own open
 * function, which pushes a route or shows a sheet through a registered opener or the fallback
 * sheet. An absent item travels as an empty optional and a failed load as an exception, so the two
 * get different messages.
 */
#include "core/server_kit/tool_item_opener.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_loader.h"
#include "core/jobs/job_response.h"
#include "core/jobs/job_template.h"
#include "core/models/server_contact.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/server_kit/tool_activity_presenter.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kRingSize = ServerKitTokens::kSheetRing;
constexpr qreal kRingStroke = ServerKitTokens::kRingStroke;
constexpr int kTileHeight = DesignTokens::kMinRowHeight;
constexpr qreal kRadius = ServerKitTokens::kBlockRadius;

// Process-wide slot, empty until an opener is registered. Being a function-local static, it exists
// on first use, whatever the order in which other statics are initialised. The reference lets the
// setter write into it.
ToolItemSheet& eventSheet() {
    static ToolItemSheet sheet;
    return sheet;
}

ToolItemSheet& actionSheet() {
    static ToolItemSheet sheet;
    return sheet;
}

// A location of one item: the id stays one path segment.
QString itemLocation(const char* prefix, const QString& id) {
    // Encoding turns the slash of an id such as "a/b" into "%2F", giving one segment "a%2Fb"
    // instead of two. The encoded bytes are plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(prefix) + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

std::optional<QDateTime> fromSeconds(const std::optional<qint64>& seconds) {
    // Zero and negative values count as no time, so an unset field doesn't show up as a date at
    // the start of the epoch.
    if (!seconds || *seconds <= 0) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
}

// Wraps the immediate push in a task, so that routes and sheets share one open signature. The
// parameters are values and therefore live in the coroutine's own frame.
QCoro::Task<void> pushLocation(QString location, QVariant extra) {
    AppRouter::instance().push(location, extra);
    co_return;
}

std::function<QCoro::Task<void>(QWidget*)> push(QString location, QVariant extra = QVariant()) {
    // A plain lambda that calls a coroutine, not a coroutine itself: the captures are copied into
    // the task's parameters, so a running task doesn't depend on this closure staying alive.
    return [location = std::move(location), extra = std::move(extra)](QWidget*) {
        return pushLocation(location, extra);
    };
}

// Shows sheets in a chain: a sheet that closes with another ActionResponse has that record opened
// next, and any other closing value ends the loop. The widget is tracked, because it may be
// destroyed while a sheet is open.
QCoro::Task<void> openEvent(QWidget* context, ActionResponse event) {
    QPointer<QWidget> element(context);
    std::optional<ActionResponse> record(std::move(event));
    while (record && element) {
        // Looked up again on each turn and copied, so registering another opener during the wait
        // doesn't replace the function in use.
        const ToolItemSheet sheet = eventSheet() ? eventSheet() : ToolItemSheet(showToolItemFallbackSheet);
        auto task = sheet(element, *record);
        const std::optional<QVariant> closed = co_await task;
        // Cleared only after the sheet has closed; unless a new record is set below, this is what
        // ends the loop.
        record.reset();
        // Asks for the exact type, so a sheet that closes with a flag or some other value isn't
        // taken for a record.
        if (closed && closed->metaType() == QMetaType::fromType<ActionResponse>()) {
            record = closed->value<ActionResponse>();
        }
    }
}

// Unlike an event, an action gets a single sheet, and the value it closes with is dropped.
QCoro::Task<void> openAction(QWidget* context, ActionResponse action) {
    const ToolItemSheet sheet = actionSheet() ? actionSheet() : ToolItemSheet(showToolItemFallbackSheet);
    auto task = sheet(context, std::move(action));
    co_await task;
}

// The last branch takes whatever the others don't, so the caller must have ruled out unknown
// entities and handled "job" before. loadToolItem does both.
QCoro::Task<Json> fetch(std::shared_ptr<ApiClient> api, QString entity, QString id, CancelTokenPtr cancel) {
    if (entity == QLatin1String("event")) {
        auto task = api->getEvent(id, cancel);
        co_return co_await task;
    }
    if (entity == QLatin1String("action")) {
        auto task = api->getAction(id, cancel);
        co_return co_await task;
    }
    if (entity == QLatin1String("contact")) {
        auto task = api->getContact(id, cancel);
        co_return co_await task;
    }
    if (entity == QLatin1String("conversation")) {
        auto task = api->getConversation(id, cancel);
        co_return co_await task;
    }
    auto task = api->getJobTemplate(id, cancel);
    co_return co_await task;
}

ToolItem jobItem(const QString& id, const jobs::JobResponse& job) {
    ToolItem item;
    // The title is the trimmed objective, else the first target's name, else its phone number. An
    // objective of spaces alone trims to empty and so falls through to the target. With no target
    // either, the title stays empty and the tile shows the untitled text.
    QString title = job.mission && job.mission->objective ? job.mission->objective->trimmed() : QString();
    if (title.isEmpty() && !job.targets.empty()) {
        const jobs::JobTarget& first = job.targets.front();
        title = first.name && !first.name->trimmed().isEmpty() ? *first.name : first.phone;
    }
    item.title = title;
    // An invalid date leaves the time unset, which gives the tile no second line instead of a
    // broken one.
    if (job.createdAt.isValid()) {
        item.when = job.createdAt;
    }
    item.open = push(itemLocation("/job/", id));
    return item;
}

// Turns a response body into what a tile shows and does. The parsed event, action or contact is
// kept inside the open function, so a tap needs no second request. The final branch treats the
// rest as a job template, relying on the entity check in loadToolItem.
ToolItem itemFrom(const QString& entity, const QString& id, const Json& body) {
    ToolItem item;
    if (entity == QLatin1String("event")) {
        ActionResponse event = ActionResponse::fromJson(body);
        item.title = event.title;
        item.when = fromSeconds(event.eventTime);
        item.allDay = event.allDay;
        item.open = [event](QWidget* context) { return openEvent(context, event); };
    } else if (entity == QLatin1String("action")) {
        ActionResponse action = ActionResponse::fromJson(body);
        item.title = action.title;
        item.when = fromSeconds(action.dueDate);
        item.open = [action](QWidget* context) { return openAction(context, action); };
    } else if (entity == QLatin1String("contact")) {
        ServerContact contact = ServerContact::fromJson(body);
        item.title = contact.displayName;
        // A contact has no time, so the subtitle becomes its second line: the first phone number,
        // or the first email address when there is no number.
        if (!contact.phoneNumbers.empty()) {
            item.subtitle = contact.phoneNumbers.front().number;
        } else if (!contact.emails.empty()) {
            item.subtitle = contact.emails.front().address;
        }
        item.open = push(QStringLiteral("/contacts/edit"), QVariant::fromValue(contact));
    } else if (entity == QLatin1String("conversation")) {
        // The type is checked first because get throws on a value that isn't a string. A missing
        // or null title therefore leaves the item untitled instead of failing the load.
        if (body.is_object() && body.contains("Title") && body["Title"].is_string()) {
            item.title = QString::fromStdString(body["Title"].get<std::string>()).trimmed();
        }
        if (body.is_object() && body.contains("CreatedAt") && body["CreatedAt"].is_string()) {
            const QDateTime at = QDateTime::fromString(
                QString::fromStdString(body["CreatedAt"].get<std::string>()), Qt::ISODateWithMs);
            if (at.isValid()) {
                item.when = at;
            }
        }
        item.open = push(itemLocation("/conversation/", id));
    } else {
        const jobs::JobTemplate jobTemplate = jobs::JobTemplate::fromJson(body);
        item.title = jobTemplate.name.value_or(QString());
        // This route takes no id, so every template opens the same page.
        item.open = push(QStringLiteral("/job-templates"));
    }
    return item;
}

// The comparison is exact and case-sensitive. An entity added here also needs its branches in
// fetch and itemFrom, whose last branches would otherwise read it as a job template.
bool knownEntity(const QString& entity) {
    static const QStringList entities = {QStringLiteral("event"),   QStringLiteral("action"),
                                         QStringLiteral("contact"), QStringLiteral("conversation"),
                                         QStringLiteral("job"),     QStringLiteral("job_template")};
    return entities.contains(entity);
}

// One item's tile: title, second line and the open glyph.
class ToolItemTile : public InteractiveSurface {
public:
    // The item is copied, since the vector that draw receives is gone by the time of a tap.
    ToolItemTile(const ToolItem& item, QWidget* parent) : InteractiveSurface(parent), item_(item) {
        setObjectName(QStringLiteral("toolItem.tile"));
        const AppLocalizations l10n = localizationsOrEnglish(parent);
        const AppTextTheme& text = AppTheme::lightTheme().text;
        setShapeRadius(kRadius);
        setMinimumHeight(kTileHeight);
        setSemantics({.role = QAccessible::Button});
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(DesignTokens::kSpace8, DesignTokens::kSpace4, DesignTokens::kSpace8,
                                DesignTokens::kSpace4);
        row->setSpacing(DesignTokens::kSpace8);
        auto* lines = new QVBoxLayout();
        lines->setSpacing(0);
        // The substitute text also goes into the accessible name, so an untitled tile still has
        // something to announce.
        const QString title = item.title.isEmpty() ? l10n.transcriptToolUntitled() : item.title;
        auto* heading = new ElidedLabel(title, text.bodyMedium, &AppColors::textPrimary, this);
        heading->setObjectName(QStringLiteral("toolItem.title"));
        heading->setMaxLines(2);
        lines->addWidget(heading);
        const QString second = toolItemSecondLine(parent, item);
        if (!second.isEmpty()) {
            auto* under = new ElidedLabel(second, text.labelSmall, &AppColors::textTertiary, this);
            under->setObjectName(QStringLiteral("toolItem.second"));
            lines->addWidget(under);
        }
        row->addLayout(lines, 1);
        row->addWidget(new KitGlyph(
                           server_kit_glyphs::openInApp, DesignTokens::kIconSmall,
                           [](const AppColors& c) { return c.textTertiary; }, this),
                       0, Qt::AlignVCenter);
        // Built from the full strings, so the name stays complete when the labels are elided. A
        // title "Lunch" with the second line "Friday" reads "Lunch, Friday".
        setAccessibleName(second.isEmpty() ? title : title + QStringLiteral(", ") + second);
        setOnTap([this] {
            tasks_.start([this](TaskScope::Guard) -> QCoro::Task<void> {
                auto task = item_.open(this);
                co_await task;
            });
        });
    }

private:
    ToolItem item_;
    TaskScope tasks_{QStringLiteral("ToolItemTile")};
};

// Conversations, jobs and job templates are pushed without a load, so the messages below concern
// only events, actions, contacts and unknown entities.
QCoro::Task<void> openOne(QWidget* context, ProviderContainer* container, QString entity, QString id,
                          CancelTokenPtr cancel) {
    if (entity == QLatin1String("conversation")) {
        AppRouter::instance().push(itemLocation("/conversation/", id));
        co_return;
    }
    if (entity == QLatin1String("job")) {
        AppRouter::instance().push(itemLocation("/job/", id));
        co_return;
    }
    if (entity == QLatin1String("job_template")) {
        AppRouter::instance().push(QStringLiteral("/job-templates"));
        co_return;
    }
    QPointer<QWidget> element(context);
    std::optional<ToolItem> item;
    // Covers reading the client as well as the load. Opening the item happens after the block, so
    // an error from there isn't reported as a failed load.
    try {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        auto task = loadToolItem(api, entity, id, cancel);
        item = co_await task;
    } catch (...) {
        if (element) {
            AppNotificationOverlay::show(element, localizationsOrEnglish(element).transcriptToolOpenFailed(),
                                         {.isError = true});
        }
        co_return;
    }
    // The widget may have gone during the load, so this check comes before the notice and the
    // opening, which both need it.
    if (!element) {
        co_return;
    }
    // Empty for an item that the server no longer finds and also for an unknown entity.
    if (!item) {
        AppNotificationOverlay::show(element, localizationsOrEnglish(element).transcriptToolItemGone());
        co_return;
    }
    auto opening = item->open(element);
    co_await opening;
}

} // namespace

// An empty opener brings the fallback sheet back. A sheet that is already open keeps its own copy;
// the change applies from the next one.
void setCalendarEventSheetOpener(ToolItemSheet opener) {
    eventSheet() = std::move(opener);
}

// Returns a copy, which tests false while nothing is registered.
ToolItemSheet calendarEventSheetOpener() {
    return eventSheet();
}

// Works like the event setter but fills a separate slot, which openAction reads.
void setActionItemSheetOpener(ToolItemSheet opener) {
    actionSheet() = std::move(opener);
}

// Serves events and actions alike. The closing value is passed on to the caller, which lets
// openEvent continue its chain from this sheet too.
QCoro::Task<std::optional<QVariant>> showToolItemFallbackSheet(QWidget* context, ActionResponse item) {
    const AppLocalizations l10n = localizationsOrEnglish(context);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    ToolItem shown;
    shown.title = item.title;
    shown.when = fromSeconds(item.isEvent() ? item.eventTime : item.dueDate);
    // The flag counts only for an event, so an action's due time is always shown as a time.
    shown.allDay = item.isEvent() && item.allDay;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("toolItem.fallback"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace8);
    const QString second = toolItemSecondLine(context, shown);
    // No subtitle is set above, so a record without a time has no second line; without a
    // description as well, the sheet shows just its title.
    if (!second.isEmpty()) {
        column->addWidget(new ElidedLabel(second, text.bodyMedium, &AppColors::textSecondary, content));
    }
    if (item.description && !item.description->trimmed().isEmpty()) {
        auto* description =
            new ElidedLabel(*item.description, text.bodyMedium, &AppColors::textPrimary, content);
        description->setMaxLines(0);
        column->addWidget(description);
    }
    AppBottomSheetOptions options;
    options.title = item.title.isEmpty() ? l10n.transcriptToolUntitled() : item.title;
    auto task = showAppBottomSheet(context, content, options);
    std::optional<QVariant> closed = co_await task;
    co_return closed;
}

// A time takes precedence over the subtitle, which is used only when there is none.
QString toolItemSecondLine(const QWidget* context, const ToolItem& item) {
    if (!item.when) {
        return item.subtitle.value_or(QString());
    }
    // A day stored as 00:00 UTC is still the evening before at UTC-5. Taking the date in UTC and
    // placing it at local noon keeps the intended day.
    if (item.allDay) {
        // An all-day date is the same calendar day wherever the user is.
        return formatShortDateWithYear(QDateTime(item.when->toUTC().date(), QTime(12, 0)),
                                       localeTagOf(context));
    }
    return formatDateTime(context, *item.when, true);
}

// Has three results: the item, an empty optional when it is unknown or gone, and an exception for
// other failures. Callers rely on the difference to choose between "gone" and "failed".
QCoro::Task<std::optional<ToolItem>> loadToolItem(std::shared_ptr<ApiClient> api, QString entity, QString id,
                                                  CancelTokenPtr cancel) {
    // Comes before the request, because fetch would ask for an unknown entity as a job template.
    if (!knownEntity(entity)) {
        co_return std::nullopt;
    }
    Json body;
    try {
        if (entity == QLatin1String("job")) {
            // A job may be large: read off the UI thread.
            auto task = jobs::loadJob(api, id, cancel);
            const jobs::JobResponse job = co_await task;
            co_return jobItem(id, job);
        }
        auto task = fetch(api, entity, id, cancel);
        body = co_await task;
    } catch (const http::HttpFailure& failure) {
        // Applies to jobs too, since their load is awaited in the same block. Other statuses are
        // rethrown and count as failures.
        if (failure.statusCode() == 404) {
            co_return std::nullopt;
        }
        throw;
    }
    co_return itemFrom(entity, id, body);
}

QCoro::Task<void> openToolActivity(QWidget* context, ProviderContainer* container,
                                   TranscriptToolActivity activity, CancelTokenPtr cancel) {
    const QStringList ids = activity.openIds();
    ProviderContainer* source = container ? container : appContainer();
    // An activity without ids to open does nothing and shows no message.
    if (ids.isEmpty() || !source) {
        co_return;
    }
    if (ids.size() == 1) {
        auto task = openOne(context, source, activity.entity, ids.front(), cancel);
        co_await task;
        co_return;
    }
    AppBottomSheetOptions options;
    options.title = toolActivityTitle(localizationsOrEnglish(context), activity);
    options.edgeToEdge = true; // its tiles run to the edges
    // The constructor starts the loads, so they are under way before the sheet is shown.
    auto* list = new ToolFoundItems(activity.entity, ids, source->read(apiClientProvider));
    auto task = showAppBottomSheet(context, list, options);
    co_await task;
}

ToolFoundItems::ToolFoundItems(QString entity, QStringList ids, std::shared_ptr<ApiClient> api,
                               QWidget* parent)
    : QWidget(parent), entity_(std::move(entity)), ids_(std::move(ids)), api_(std::move(api)) {
    setObjectName(QStringLiteral("toolItem.list"));
    // The layout must exist before reload, because draw adds its content to it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    reload();
}

// Loads the ids side by side and draws the outcome once. Each call takes a new generation number:
// if a retry makes it 2, a late result of round 1 changes only its own round's state, and settle
// ignores it.
void ToolFoundItems::reload() {
    const quint64 g = ++generation_;
    phase_ = Phase::loading;
    draw({});
    struct Pending {
        std::vector<std::optional<ToolItem>> items;
        int left = 0;
        bool failed = false;
    };
    auto pending = std::make_shared<Pending>();
    // Sized up front so that result i lands in slot i; tiles keep the order of the ids whichever
    // load ends first.
    pending->items.resize(ids_.size());
    pending->left = static_cast<int>(ids_.size());
    const auto settle = [this, g, pending] {
        // Waits until all results are in or one has failed. With three ids and a first failure,
        // two are still left, yet the phase turns to failed at once; the later results then stop
        // at the phase check.
        if (g != generation_ || phase_ != Phase::loading || (pending->left > 0 && !pending->failed)) {
            return;
        }
        if (pending->failed) {
            phase_ = Phase::failed;
            draw({});
            return;
        }
        // Items that are gone are left out: three ids with one missing give two tiles.
        std::vector<ToolItem> found;
        for (auto& item : pending->items) {
            if (item) {
                found.push_back(*item);
            }
        }
        phase_ = Phase::loaded;
        draw(found);
    };
    for (int i = 0; i < ids_.size(); ++i) {
        tasks_.start([this, i, pending, settle, entity = entity_, id = ids_[i],
                      api = api_](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::optional<ToolItem> item;
            bool failed = false;
            try {
                // The list's token: closing the sheet ends the loads.
                auto task = loadToolItem(api, entity, id, guard.token());
                item = co_await task;
            } catch (...) {
                failed = true;
            }
            // Must come before settle, which reads this widget's members.
            if (!guard) {
                co_return;
            }
            pending->items[i] = std::move(item);
            pending->failed = pending->failed || failed;
            // Counted down before settle, so that the last result sees zero left.
            --pending->left;
            settle();
        });
    }
    // Without ids no task would ever call settle, and the loading ring would stay.
    if (ids_.isEmpty()) {
        settle();
    }
}

void ToolFoundItems::draw(const std::vector<ToolItem>& items) {
    // Held in a named variable to the end of the method, so it spans both the removal of the old
    // content and the building of the new.
    const RebuildFocus::Pass keepFocus(focus_);
    if (content_) {
        // Hidden at once, because deleteLater acts only when control returns to the event loop.
        // Deleting directly would destroy the retry button while its own click is still being
        // handled.
        content_->hide();
        content_->deleteLater();
    }
    // These pointers refer to children of the old content, so they are dropped before it is
    // deleted.
    tiles_.clear();
    retry_ = nullptr;
    const AppLocalizations l10n = localizationsOrEnglish(this);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(0);
    switch (phase_) {
    case Phase::loading:
        column->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace24, DesignTokens::kSpace24,
                                   DesignTokens::kSpace24);
        column->addWidget(new KitRing(kRingSize, kRingStroke, content_), 0, Qt::AlignCenter);
        break;
    case Phase::failed: {
        column->setContentsMargins(ModalTokens::kContentInset, 0, ModalTokens::kContentInset, 0);
        auto* message = new ElidedLabel(l10n.transcriptToolOpenFailed(), text.bodyMedium,
                                        &AppColors::textSecondary, content_);
        message->setObjectName(QStringLiteral("toolItem.failed"));
        message->setMaxLines(0);
        column->addWidget(message);
        column->addSpacing(DesignTokens::kSpace8);
        auto* retry = velquin::retryButton(content_, QStringLiteral("toolItem.retry"));
        connect(retry, &QPushButton::clicked, this, [this] { reload(); });
        retry_ = retry;
        column->addWidget(retry, 0, Qt::AlignLeading);
        break;
    }
    case Phase::loaded:
        column->setContentsMargins(ModalTokens::kContentInset, 0, ModalTokens::kContentInset, 0);
        // Reached when none of the ids could be found, or when there were none.
        if (items.empty()) {
            auto* gone = new ElidedLabel(l10n.transcriptToolItemGone(), text.bodyMedium,
                                         &AppColors::textSecondary, content_);
            gone->setObjectName(QStringLiteral("toolItem.gone"));
            gone->setMaxLines(0);
            column->addWidget(gone);
        }
        for (const ToolItem& item : items) {
            auto* tile = new ToolItemTile(item, content_);
            tiles_ << tile;
            column->addWidget(tile);
        }
        break;
    }
    layout()->addWidget(content_);
    // A child created under an already visible widget starts hidden, so a redraw has to show it.
    content_->show();
}

} // namespace velquin
