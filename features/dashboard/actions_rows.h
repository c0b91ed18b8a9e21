#pragma once

// The rows of the actions page as plain values: the timeline by call, the
// lists by category, the search results and the headers shown while an item
// is dragged. One painted list shows them; every rule about what goes where
// lives here so it is tested without a window.

#include "core/models/action_response.h"
#include "core/models/velquin_capability.h"
#include "core/shared/action_list.h"
#include "core/shared/actions_filter.h"
#include "features/dashboard/expansion_state.h"
#include "features/dashboard/recurring_grouper.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

struct ActionEventSearchResult;
struct CategorizedActionsState;

enum class ActionsViewMode { chronological, jobs, categorized };

// Menu and shortcut order: chronological, categorized, jobs.
ActionsViewMode nextViewMode(ActionsViewMode mode);
// "chronological", "categorized", "jobs".
QString viewModeName(ActionsViewMode mode);
std::optional<ActionsViewMode> viewModeFromName(const QString& name);

// A value a row carries, read as an optional: copies share it, so the rows
// of a long list move and copy as pointers. Equal when the values are.
template <typename T> class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(T value) : value_(std::make_shared<const T>(std::move(value))) {}

    explicit operator bool() const { return value_ != nullptr; }
    bool has_value() const { return value_ != nullptr; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const T& value() const {
        if (!value_)
            throw std::bad_optional_access();
        return *value_;
    }
    bool operator==(const SharedOptional& other) const {
        return value_ == other.value_ || (value_ && other.value_ && *value_ == *other.value_);
    }

private:
    std::shared_ptr<const T> value_;
};
using RowItem = SharedOptional<ActionResponse>;

struct ActionsRow {
    enum class Kind {
        // A run of one call: phone glyph and chevron only with a call id.
        callHeader,
        item,
        job,
        // A recurring series and, while it is open, one row per instance.
        seriesHeader,
        seriesInstance,
        // "Past events" and "Completed", with their count.
        pastSection,
        completedSection,
        categoryHeader,
        // "Upcoming" and "To do" of a filtered category or contact.
        heading,
        gap,
    };
    Kind kind = Kind::item;
    // Stable and unique in one list: the anchor id of the row.
    QString id;
    RowItem item;
    SharedOptional<RecurringEventGroup> group;
    // categoryHeader: the category; sections: the expansion key (empty: the
    // list-wide past or completed toggle); heading: "upcoming" or "todo".
    QString key;
    qint64 count = 0;
    bool expanded = false;
    // Rows of a card: the first and last carry the rounded corners.
    bool cardTop = false;
    bool cardBottom = false;
    bool showCategory = true;
    bool showContact = true;
    int height = 0; // gap rows
    bool operator==(const ActionsRow& other) const = default;
};

// The rows a list shows, as its model keeps them.
using ShownRows = std::deque<ActionsRow>;

// Whole seconds since the epoch.
qint64 nowSeconds(const QDateTime& now);

// The contact flag of a row under a run whose first item names headerActor.
bool rowShowsContact(bool showContact, const std::optional<QString>& headerActor,
                     const std::optional<QString>& rowActor);

// The card rows of a list of items (series, rows and jobs); a job closes the
// card before it and stands alone.
std::vector<ActionsRow> groupedCardRows(std::vector<TimelineEntry> entries, const QString& sectionKey,
                                        const std::optional<QString>& headerActor, bool showCategory,
                                        bool showContact, const ExpansionState& expansion);

struct TimelineInput {
    const ActionList* items = nullptr;
    bool hasMore = false;
    QSet<QString> completingIds;
    ExpansionState expansion;
    QDateTime now;
};
// Open items in runs by call, then past events and completed actions once
// the feed is read to its end.
std::vector<ActionsRow> timelineRows(const TimelineInput& input);

enum class TimelinePlace : quint8 { open, past, completed };
TimelinePlace timelinePlace(const ActionResponse& item, const QDateTime& now,
                            const QSet<QString>& completing);
// Each item's place, in the items' order.
std::vector<TimelinePlace> timelinePlaces(const TimelineInput& input);
// timelineRows(input) from the places timelinePlaces(input) gives.
std::vector<ActionsRow> timelineRows(const TimelineInput& input, const std::vector<TimelinePlace>& places);

// What a timeline was built from, so the next one can be built from the
// change alone.
struct TimelineBasis {
    ActionList items;
    bool hasMore = false;
    QSet<QString> completingIds;
    ExpansionState expansion;
    std::vector<TimelinePlace> places; // one per item
    // When the places were last checked, and the earliest event time of an
    // open event: before then, with the clock gone no way but forward, no
    // item can have changed its place.
    QDateTime checkedAt;
    qint64 firstOpenEventAt = 0;
};
TimelineBasis timelineBasis(const TimelineInput& input);

// One row of a list given a new value, its id kept.
struct RowChange {
    size_t row = 0;
    ActionsRow value;
    bool operator==(const RowChange& other) const = default;
};
// The first rows of the timeline give way to the rows, after the section
// rows below them take their new counts.
struct TimelineSplice {
    size_t replaced = 0;
    std::vector<ActionsRow> rows;
    std::vector<RowChange> sections;
};
// With items arrived at the front of the feed and nothing else changed
// since basis (also no old item moved between sections with time), the
// change that turns rows (built from basis) into timelineRows(input); the
// basis then follows input. Open items join the runs at the top; past and
// completed ones only count in their sections while those are closed. None
// where only a full build can tell.
std::optional<TimelineSplice> timelineFrontSplice(const TimelineInput& input, TimelineBasis& basis,
                                                  const ShownRows& rows);

// The rows of the shown list that carry an item id (as their item or in
// their series), in order; none when not known.
using RowsCarrying = std::function<std::optional<std::vector<int>>(const QString& id)>;

// The item ids a row shows: its own item's and its series' instances'.
QStringList idsShownBy(const ActionsRow& row);

// With items changed in place since basis (a tick, its undo, a new title or
// description; the same kind, call, contact and time, no series) and every
// item still in its place, the rows (built from basis) that carry those
// items, given their new versions, so rows become timelineRows(input); the
// basis then follows input. None where only a full build can tell (an item
// moved to another section or run, anything else changed).
// carrying, when given, answers for rows.
std::optional<std::vector<RowChange>> timelineChangeInPlace(const TimelineInput& input, TimelineBasis& basis,
                                                            const ShownRows& rows,
                                                            const RowsCarrying& carrying = {});

// One item changed in the middle of the feed in a way its row alone cannot
// show (a new call or contact, ticked done by the service): the rows from
// the run before its run to the run after it give way to those runs built
// again, after a closed section below takes the item it gained.
struct TimelineRunSplice {
    size_t first = 0;
    size_t replaced = 0;
    std::vector<ActionsRow> rows;
    std::vector<RowChange> sections;
};
// With one open item, not in a series, changed since basis and nothing else
// (also no event moved to the past with time), the change that turns rows
// (built from basis) into timelineRows(input); the basis then follows input.
// None where only a full build can tell (the item opened again, a section
// shown open or not shown yet, a series near it).
std::optional<TimelineRunSplice> timelineRunSplice(const TimelineInput& input, TimelineBasis& basis,
                                                   const ShownRows& rows, const RowsCarrying& carrying);

// Digits only, then 7 to 15 of them, the first not 0.
bool isE164(const QString& text);
// Each category with its items in order; an empty category is "Uncategorized".
std::vector<std::pair<QString, std::vector<ActionResponse>>> groupItemsByCategory(const ActionList& items);
// Sorted by their lower-case form; equal forms keep their first-seen order.
QStringList sortedCategories(const ActionList& items);

struct CategoriesInput {
    const CategorizedActionsState* state = nullptr;
    ActionsFilter filter;
    QSet<QString> completingIds;
    ExpansionState expansion;
    QDateTime now;
};
// Without a category or actor filter (or with one whose sections are all
// empty): one header per category, each with open cards and its past and
// completed sections. Otherwise Upcoming, To do, Past events, Completed.
bool showsFlatCategories(const CategorizedActionsState& state, const ActionsFilter& filter);
std::vector<ActionsRow> categorizedRows(const CategoriesInput& input);
// Where an item stands in its category; left out: neither event nor action.
enum class CategoryPlace : quint8 { upcoming, past, todo, completed, leftOut };
// What the flat form of the categories was built from (none for the
// sectioned form), so a status change can be applied to its rows alone.
struct CategoriesBasis {
    ActionList items;
    ActionsFilter filter;
    ExpansionState expansion;
    QSet<QString> completingIds;
    std::vector<CategoryPlace> places; // one per item
    // As in TimelineBasis, for the upcoming events.
    QDateTime checkedAt;
    qint64 firstUpcomingAt = std::numeric_limits<qint64>::max();
};
std::optional<CategoriesBasis> categoriesBasis(const CategoriesInput& input);
// For the flat form, with items whose status alone changed since basis (a
// tick, its undo, a failed tick's restore): rows become categorizedRows(input).
std::optional<std::vector<RowChange>> categoriesStatusChange(const CategoriesInput& input,
                                                             CategoriesBasis& basis, const ShownRows& rows,
                                                             const RowsCarrying& carrying = {});
// The drop targets while an item is dragged.
std::vector<ActionsRow> dragHeaderRows(const QStringList& categories);

// A result as an item: type, id, title, status, actor, created time and
// category copied, its start as the event time, nothing else.
ActionResponse searchResultItem(const ActionEventSearchResult& result);
// Neighbouring actions, and neighbouring events, share a card.
std::vector<ActionsRow> searchRows(const std::vector<ActionEventSearchResult>& results);

// The items a selection acts on, looked up from the front.
struct LoadedItems {
    std::vector<const ActionResponse*> items;
    // The first item of each id.
    QHash<QString, const ActionResponse*> byId;
    const ActionResponse* find(const QString& id) const { return byId.value(id, nullptr); }
};
LoadedItems allLoadedItems(const CategorizedActionsState& categorized, const ActionList& feed);

struct SplitIds {
    QStringList actionIds;
    QStringList eventIds;
    bool operator==(const SplitIds& other) const = default;
};
// Actions and events by type in the selection's order; jobs and unknown
// ids go in neither list.
SplitIds splitSelection(const QStringList& ids, const LoadedItems& loaded);
// The one category every found item shares ("Uncategorized" for none), or none.
std::optional<QString> sharedCategory(const QStringList& ids, const LoadedItems& loaded);

// The empty guide's order: preferred capabilities first, then receptionist,
// assistant, meeting recorder.
std::vector<VelquinCapability> emptyGuideOrder(const std::vector<VelquinCapability>& preferred);

// Drag auto-scroll step per tick from the pointer's height y in a window of
// height windowHeight: up to -20 in the top 156 px, up to +20 in the bottom
// 100 px, 0 between.
qreal autoScrollSpeed(qreal y, qreal windowHeight);
// The offset after one tick (unchanged at the end the step points to).
qreal autoScrollStep(qreal offset, qreal speed, qreal maximum);

} // namespace velquin
