/*
 * Drives the paged list model through an adapter over a small value type and checks the rows,
 * roles and signals that come out. States are built as plain values, passed to setState or
 * spliceItems, and read back row by row. The splice tests hold a spliced model against a second
 * one given the same final list whole, so that setState is the measure of what a splice must
 * leave. An item model tester watches the models that change and aborts on an inconsistent signal,
 * except where its own fetching would disturb a count.
 */
#include "core/widgets/paged_list_model.h"

#include "core/providers/provider_container.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velquin;

namespace {

struct Call {
    QString id;
    QString name;
    QString day;
    // Makes the type equality comparable, so the adapter's itemChanged compares items field by
    // field. Without it itemChanged answers true for every kept row, and the counts of changed
    // rows below would no longer hold.
    bool operator==(const Call&) const = default;
};

using Calls = PagedListState<Call>;

// Ids run from c<from> up to c<from + count - 1>: page(20, 20, true) holds c20 to c39, so pages
// with adjoining ranges share no id. Loading flag and error keep their defaults, and a count of 0
// gives an empty list.
Calls page(int from, int count, bool hasMore, const QString& day = QStringLiteral("Today")) {
    Calls s;
    for (int i = from; i < from + count; ++i)
        s.items.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("Caller %1").arg(i), day});
    s.hasMore = hasMore;
    return s;
}

// Takes base by value, so the caller's state stays as it was and can be extended again. Whether
// more pages exist is the newer page's word, and the loading flag falls as it would when a load
// ends.
Calls more(Calls base, const Calls& next) {
    base.items.insert(base.items.end(), next.items.begin(), next.items.end());
    base.hasMore = next.hasMore;
    base.isLoading = false;
    return base;
}

using Kind = PagedListModel::RowKind;

// Covers headers, placeholders and the footer as well as items, so one comparison checks the order
// and the number of rows together.
std::vector<Kind> kinds(const PagedListModel& m) {
    std::vector<Kind> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.push_back(m.rowKind(r));
    return out;
}

class PagedListModelTest : public ::testing::Test {
protected:
    // Without sections the section function stays empty, which the adapter reads as an ungrouped
    // list. That matters to the splice tests, since spliceItems refuses as soon as a section
    // function is set.
    PagedListAdapter<Call>::Presenter presenter(bool sections = false) {
        PagedListAdapter<Call>::Presenter p;
        p.id = [](const Call& c) { return c.id; };
        p.text = [](const Call& c) { return ListRowText{c.name, c.id, c.day}; };
        if (sections)
            p.section = [](const Call& c) { return c.day; };
        return p;
    }
    void SetUp() override {
        model = std::make_unique<PagedListAdapter<Call>>(presenter());
        // Checks every change for consistency; a broken one fails the run.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // Members are destroyed in reverse order, so with the model declared first the tester goes
    // before the model it watches.
    std::unique_ptr<PagedListAdapter<Call>> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(PagedListModelTest, RowsForEachStateOfTheList) {
    const auto failed = std::make_exception_ptr(std::runtime_error("offline"));
    struct Row {
        const char* name;
        Calls state;
        std::vector<Kind> expected;
    };
    Calls loading;
    loading.isLoading = true;
    // No items, so the error has no rows to stand below and is the list's only row; failedNext has
    // the same error with two items kept.
    Calls failedFirst;
    failedFirst.error = failed;
    Calls failedNext = page(0, 2, true);
    failedNext.error = failed;
    Calls loadingNext = page(0, 2, true);
    loadingNext.isLoading = true;
    // Error and loading flag are both set here: the spinner has to win, or a retried page would go
    // on showing its old error.
    Calls failedNextLoading = failedNext;
    failedNextLoading.isLoading = true;
    const std::vector<Kind> skeletons(PagedListModel::kSkeletonRows, Kind::skeleton);
    // The states run in this order on one model, so each entry also tests the change from the one
    // before, for instance from eight skeleton rows to a single error row.
    const Row rows[] = {
        {"first page loading", loading, skeletons},
        {"first page failed", failedFirst, {Kind::error}},
        {"empty and complete", page(0, 0, false), {Kind::empty}},
        {"complete", page(0, 2, false), {Kind::item, Kind::item}},
        {"one page, more to come", page(0, 2, true), {Kind::item, Kind::item, Kind::footer}},
        {"next page loading", loadingNext, {Kind::item, Kind::item, Kind::footer}},
        {"next page failed: the error in the footer's place below the kept rows",
         failedNext,
         {Kind::item, Kind::item, Kind::error}},
        {"the failed page loads again: the spinner",
         failedNextLoading,
         {Kind::item, Kind::item, Kind::footer}},
    };
    // Needed for the empty and complete state: without a text such a list shows no row at all.
    model->setEmptyText(QStringLiteral("No calls yet"));
    for (const Row& r : rows) {
        model->setState(r.state);
        EXPECT_EQ(kinds(*model), r.expected) << r.name;
    }
    // Placeholders say nothing to assistive technology; the error row says its sentence and Retry.
    model->setState(loading);
    EXPECT_FALSE(model->index(0).data(Qt::AccessibleTextRole).isValid());
    EXPECT_EQ(model->flags(model->index(0)), Qt::NoItemFlags);
    model->setState(failedFirst);
    EXPECT_FALSE(model->index(0).data(Qt::AccessibleTextRole).toString().isEmpty());
    EXPECT_EQ(model->index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Retry"));
    model->setState(loadingNext);
    // The two items take rows 0 and 1, so row 2 is the footer.
    EXPECT_TRUE(model->index(2).data(PagedListModel::BusyRole).toBool());
    // Title, subtitle and trailing text in that order, joined by commas; the presenter fills them
    // with name, id and day.
    EXPECT_EQ(model->index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Caller 0, c0, Today"));
}

TEST_F(PagedListModelTest, ANextPageInsertsOnlyItsRowsAndIdsStayPut) {
    Calls first = page(0, 20, true);
    model->setState(first);
    // A persistent index moves with its row on inserts and removals, but a reset would make it
    // invalid. It starts on c4 at row 4.
    const QPersistentModelIndex fifth = model->index(4);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
    // Kinds can't be looked up afterwards, because rows move: the footer is at row 20 while the
    // next page loads, and once the page is in, row 20 is c20.
    std::vector<Kind> changedKinds; // as they were when the signal came
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         for (int r = a.row(); r <= b.row(); ++r)
                             changedKinds.push_back(model->rowKind(r));
                     });
    // Two steps, as an owner would go through them: the flag rises with the same items, then the
    // page arrives and the flag falls. Each changes the footer once, hence the two footer entries
    // expected below.
    Calls loadingState = first;
    loadingState.isLoading = true;
    model->setState(loadingState);
    model->setState(more(first, page(20, 20, true)));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removals.count(), 0);
    // Must stop the test on failure, as the next lines read the first signal. Its arguments are
    // parent, first row and last row, so 20 to 39 is the whole page in one insert, above the
    // footer.
    ASSERT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 20);
    EXPECT_EQ(inserts[0][2].toInt(), 39);
    EXPECT_TRUE(fifth.isValid());
    EXPECT_EQ(fifth.data(PagedListModel::StableIdRole).toString(), QStringLiteral("c4"));
    EXPECT_EQ(model->rowOfId(QStringLiteral("c33")), 33);
    // Only the footer changed among the kept rows (its spinner).
    EXPECT_EQ(changedKinds, (std::vector<Kind>{Kind::footer, Kind::footer}));

    // An item edited in place is one changed row, not a reset.
    changes.clear();
    // Rebuilt equal to the current list but for one name, so comparing the items can find a
    // difference at row 7 only.
    Calls edited = more(first, page(20, 20, true));
    edited.items[7].name = QStringLiteral("Renamed");
    model->setState(edited);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 7);
    EXPECT_EQ(model->rowText(7).title, QStringLiteral("Renamed"));

    // A row that went away in the middle is removed alone.
    removals.clear();
    // Takes out c3, so c4 moves up from row 4 to row 3, where the persistent index must follow it.
    edited.items.erase(edited.items.begin() + 3);
    model->setState(edited);
    ASSERT_EQ(removals.count(), 1);
    EXPECT_EQ(removals[0][1].toInt(), 3);
    EXPECT_EQ(removals[0][2].toInt(), 3);
    EXPECT_EQ(fifth.row(), 3);
}

// A splice leaves the rows as setState with the spliced list leaves them,
// moving only what changed inside its stretch; where it cannot, it does nothing.
TEST_F(PagedListModelTest, ASpliceEndsAsSetStateWithTheListSoChanged) {
    // The last three fields count rows, not signals, so a case holds however the rows are grouped
    // into ranges.
    struct Case {
        const char* name;
        size_t first, removed;
        std::vector<Call> items;
        bool hasMore;
        int inserted, removedRows, changedRows;
    };
    const Call fresh{QStringLiteral("n1"), QStringLiteral("New"), QStringLiteral("Today")};
    const Call renamed{QStringLiteral("c1"), QStringLiteral("Renamed"), QStringLiteral("Today")};
    const Call kept{QStringLiteral("c2"), QStringLiteral("Caller 2"), QStringLiteral("Today")};
    // In the edited case c1 and c2 give way to a renamed c1 and an identical c2: both ids stay, so
    // nothing is inserted or removed and one row changes. In the replaced case c3 gives way to n1,
    // another id, which makes one removal and one insert.
    const Case cases[] = {
        {"two above", 0, 0, {fresh, {QStringLiteral("n2"), {}, {}}}, false, 2, 0, 0},
        {"one above with a footer", 0, 0, {fresh}, true, 1, 0, 0},
        {"an edited row among kept ones", 1, 2, {renamed, kept}, false, 0, 0, 1},
        {"one replaced in the middle", 3, 1, {fresh}, true, 1, 1, 0},
        {"the last two gone", 8, 2, {}, false, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Calls start = page(0, 10, c.hasMore);
        PagedListAdapter<Call> spliced(presenter());
        const QAbstractItemModelTester check(&spliced, QAbstractItemModelTester::FailureReportingMode::Fatal);
        spliced.setState(start);
        Calls expected = start;
        // The erase below invalidates this iterator, so the insert after it counts from begin()
        // again.
        const auto at = expected.items.begin() + static_cast<std::ptrdiff_t>(c.first);
        expected.items.erase(at, at + static_cast<std::ptrdiff_t>(c.removed));
        expected.items.insert(expected.items.begin() + static_cast<std::ptrdiff_t>(c.first), c.items.begin(),
                              c.items.end());
        PagedListAdapter<Call> full(presenter());
        full.setState(expected);

        // The spies start after the first setState, so its own inserts are not counted.
        QSignalSpy inserts(&spliced, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&spliced, &QAbstractItemModel::rowsRemoved);
        int changed = 0;
        const auto counting = QObject::connect(
            &spliced, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex& a, const QModelIndex& b) { changed += b.row() - a.row() + 1; });
        ASSERT_TRUE(spliced.spliceItems(c.first, c.removed, c.items));
        // Ends the counting with the splice, so changed holds that one call's rows.
        QObject::disconnect(counting);
        // The loop below reads both models by the same row numbers, so the counts must agree
        // first.
        ASSERT_EQ(spliced.rowCount(), full.rowCount());
        for (int r = 0; r < full.rowCount(); ++r) {
            EXPECT_EQ(spliced.rowKey(r), full.rowKey(r)) << r;
            EXPECT_EQ(spliced.rowKind(r), full.rowKind(r)) << r;
            EXPECT_EQ(spliced.data(spliced.index(r)).toString(), full.data(full.index(r)).toString()) << r;
        }
        EXPECT_EQ(spliced.itemCount(), full.itemCount());
        // Where the last two are gone, both must answer -1; in the other cases c9 may have moved,
        // and both must name its new row.
        EXPECT_EQ(spliced.rowOfId(QStringLiteral("c9")), full.rowOfId(QStringLiteral("c9")));
        int insertedRows = 0, removedRows = 0;
        // Both ends are inclusive, so rows 0 to 1 count as two.
        for (const auto& s : inserts)
            insertedRows += s[2].toInt() - s[1].toInt() + 1;
        for (const auto& s : removals)
            removedRows += s[2].toInt() - s[1].toInt() + 1;
        EXPECT_EQ(insertedRows, c.inserted);
        EXPECT_EQ(removedRows, c.removedRows);
        EXPECT_EQ(changed, c.changedRows);
    }

    // Sections, placeholder rows, an empty result and a footer held at the end need setState.
    PagedListAdapter<Call> sectioned(presenter(true));
    sectioned.setState(page(0, 3, false));
    EXPECT_FALSE(sectioned.spliceItems(0, 0, {fresh}));
    model->setState(Calls{});
    EXPECT_FALSE(model->spliceItems(0, 0, {fresh}));
    model->setState(page(0, 2, false));
    EXPECT_FALSE(model->spliceItems(0, 2, {}));
    model->setState(page(0, 2, true));
    // The same two items with the end now reached: the length did not move, and that is what makes
    // the model keep its footer.
    model->setState(page(0, 2, false));
    ASSERT_TRUE(model->holdsEndFooter());
    EXPECT_FALSE(model->spliceItems(0, 0, {fresh}));
    // A refused splice must leave the items alone, so the two are still there.
    EXPECT_EQ(model->itemCount(), 2);
}

// Splices one after another, near either end and in the middle, with the
// rows already looked up by id: every id still finds its row, as in a model
// given the same list whole, and so do the rows that show an id.
TEST_F(PagedListModelTest, RowsFoundByIdFollowEachSplice) {
    struct Step {
        const char* name;
        size_t first, removed;
        std::vector<QString> ids;
    };
    // Each step works on the list the one before left, so the positions depend on the order: ten
    // items become 12, then 13 with n3 just above c9, then 11 again, and then c5 at index 5 gives
    // way to n4 and n5.
    const Step steps[] = {
        {"two at the top", 0, 0, {QStringLiteral("n1"), QStringLiteral("n2")}},
        {"one near the end", 11, 0, {QStringLiteral("n3")}},
        {"the first two gone", 0, 2, {}},
        {"one in the middle for two", 5, 1, {QStringLiteral("n4"), QStringLiteral("n5")}},
        {"the last three gone", 8, 3, {}},
        {"a kept one beside a new one", 0, 1, {QStringLiteral("c0"), QStringLiteral("n6")}},
    };
    // Each call shows its own id and its day's.
    PagedListAdapter<Call>::Presenter p = presenter();
    // An id leads to one row and a day to many, so both shapes of the lookup are tested.
    p.carried = [](const Call& c) { return QStringList{c.id, c.day}; };
    PagedListAdapter<Call> spliced(p);
    const QAbstractItemModelTester check(&spliced, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Calls list = page(0, 10, true);
    spliced.setState(list);
    // These two lookups come before any splice on purpose: they build the indexes of ids and of
    // carriers, which the splices then have to keep up to date rather than build afresh.
    ASSERT_EQ(spliced.rowOfId(QStringLiteral("c9")), 9);
    ASSERT_EQ(spliced.rowsCarrying(QStringLiteral("Today"))->size(), 10u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<Call> items;
        // A c id gets the name page would give it, c0 becoming Caller 0, so the last step's c0
        // equals the one it replaces. Only n5 has another day, which brings in a carried id the
        // index has not seen.
        for (const QString& id : step.ids)
            items.push_back({id, QStringLiteral("Caller ") + (id.startsWith(u'c') ? id.mid(1) : id),
                             id == QLatin1String("n5") ? QStringLiteral("Later") : QStringLiteral("Today")});
        const auto at = list.items.begin() + static_cast<std::ptrdiff_t>(step.first);
        list.items.erase(at, at + static_cast<std::ptrdiff_t>(step.removed));
        list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(step.first), items.begin(),
                          items.end());
        ASSERT_TRUE(spliced.spliceItems(step.first, step.removed, items));
        // New in each step, so its lookups are built from the whole list and owe nothing to
        // earlier splices.
        PagedListAdapter<Call> full(p);
        full.setState(list);
        ASSERT_EQ(spliced.rowCount(), full.rowCount());
        // Filled in ascending row order, as rowsCarrying returns its rows. Until n5 arrives later
        // is empty, and rowsCarrying gives an empty list too, since this presenter has carried.
        std::vector<int> today, later;
        for (int r = 0; r < full.rowCount(); ++r) {
            ASSERT_EQ(spliced.rowKey(r), full.rowKey(r)) << r;
            // Null on the footer row, which has no item behind it.
            if (const Call* call = full.itemAt(r)) {
                EXPECT_EQ(spliced.rowOfId(call->id), r) << call->id.toStdString();
                EXPECT_EQ(full.rowOfId(call->id), r) << call->id.toStdString();
                (call->day == QLatin1String("Today") ? today : later).push_back(r);
            }
        }
        EXPECT_EQ(spliced.rowsCarrying(QStringLiteral("Today")), today);
        EXPECT_EQ(spliced.rowsCarrying(QStringLiteral("Later")), later);
        EXPECT_EQ(spliced.rowsCarrying(QStringLiteral("c4")), full.rowsCarrying(QStringLiteral("c4")));
    }
    // Gone ids are found nowhere; a model without carried names no rows.
    EXPECT_EQ(spliced.rowOfId(QStringLiteral("n1")), -1);
    // An empty list says that no row shows the id; nullopt, below, says that the presenter can't
    // tell.
    EXPECT_EQ(spliced.rowsCarrying(QStringLiteral("n1")), std::vector<int>{});
    EXPECT_EQ(model->rowsCarrying(QStringLiteral("c1")), std::nullopt);
}

TEST_F(PagedListModelTest, ItemRowsAreKeyedByTheirIdsOwnTextAndNoTwoKeysMeet) {
    // Ids that read like the other rows' names, with and without their mark.
    const QString mark(QChar(u'\x01'));
    Calls s;
    for (const QString& id : {QStringLiteral("c0"), QStringLiteral("footer"), mark + QStringLiteral("footer"),
                              mark + QStringLiteral("i:c0"), QStringLiteral("i:c0")})
        s.items.push_back({id, id, QStringLiteral("Today")});
    s.hasMore = true;
    model->setState(s);
    ASSERT_EQ(model->rowCount(), 6);
    ASSERT_EQ(model->rowKind(5), Kind::footer);
    QSet<QString> keys;
    for (int r = 0; r < model->rowCount(); ++r)
        keys.insert(model->rowKey(r));
    // The set drops equal strings, so six entries for five items and a footer mean that no two
    // keys are the same.
    EXPECT_EQ(keys.size(), 6) << "every row's key is its own";
    for (int r = 0; r < 5; ++r) {
        const QString& id = model->itemAt(r)->id;
        EXPECT_EQ(model->rowOfId(id), r) << id.toStdString();
        // A book of thousands keeps no second copy of its ids for the keys.
        if (!id.startsWith(mark)) {
            // Compares buffers, not text: the pointers are equal only while key and id share one
            // string's data. Ids that begin with the mark are left out of this check, though they
            // too must be found by id above.
            EXPECT_EQ(model->rowKey(r).constData(), id.constData()) << id.toStdString();
        }
    }
}

TEST_F(PagedListModelTest, SectionHeadersWhereTheLabelChanges) {
    // The fixture's model has no section function, so this test puts in a grouped one with its own
    // tester.
    model = std::make_unique<PagedListAdapter<Call>>(presenter(true));
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Calls s = page(0, 2, true, QStringLiteral("Today"));
    model->setState(s);
    s = more(s, page(2, 3, false, QStringLiteral("Yesterday")));
    model->setState(s);
    // A header precedes each run of equal labels: Today at row 0 over two items, Yesterday at row
    // 3 over three. The second page is the last, so no footer follows.
    EXPECT_EQ(kinds(*model), (std::vector<Kind>{Kind::section, Kind::item, Kind::item, Kind::section,
                                                Kind::item, Kind::item, Kind::item}));
    EXPECT_EQ(model->index(3).data().toString(), QStringLiteral("Yesterday"));
    EXPECT_EQ(model->flags(model->index(3)) & Qt::ItemIsSelectable, Qt::NoItemFlags);
    // Headers take rows but no item index: two of them above make the third item, c2, row 4.
    EXPECT_EQ(model->itemAt(4)->id, QStringLiteral("c2"));
}

TEST_F(PagedListModelTest, AsksForTheNextPageOncePerListLength) {
    tester.reset(); // the tester fetches on its own
    int asked = 0;
    // Only counts the requests. The test plays the owner and sets the loading flag by hand.
    model->setLoadMore([&] { ++asked; });
    Calls s = page(0, 5, true);
    model->setState(s);
    ASSERT_TRUE(model->canFetchMore({}));
    model->fetchMore({});
    model->fetchMore({}); // the owner has not flagged its load yet
    EXPECT_EQ(asked, 1);
    s.isLoading = true;
    model->setState(s);
    // More pages still exist, but a load under way is enough to hold back a request.
    EXPECT_FALSE(model->canFetchMore({}));
    // The page brought nothing and more still exists: reaching the end asks again.
    s.isLoading = false;
    model->setState(s);
    model->fetchMore({});
    // The length is still 5, but a load has begun and ended since the last request, so the same
    // length may be asked for again.
    EXPECT_EQ(asked, 2);

    // Nothing new and the end reached: the footer keeps its place, empty, until the count moves.
    s.hasMore = false;
    model->setState(s);
    EXPECT_EQ(kinds(*model).back(), Kind::footer);
    EXPECT_FALSE(model->index(model->rowCount() - 1).data(PagedListModel::BusyRole).toBool());
    EXPECT_FALSE(model->canFetchMore({}));
    // The count goes from 5 to 6, which releases the held footer and leaves an item as the last
    // row.
    s = more(s, page(5, 1, false));
    model->setState(s);
    EXPECT_EQ(kinds(*model).back(), Kind::item);
}

TEST_F(PagedListModelTest, FollowsANotifierAndOutlivesIt) {
    struct CallsNotifier : StateNotifier<Calls> {
        CallsNotifier() : StateNotifier<Calls>(Calls{}) {}
        void load(Calls next) { setState(std::move(next)); }
    };
    auto notifier = std::make_shared<CallsNotifier>();
    // The notifier's state already is a list state, so the projection returns it unchanged. follow
    // applies the current state at once and later ones through its listener.
    model->follow(notifier, [](const Calls& s) { return s; });
    EXPECT_EQ(model->rowCount(), 0);
    notifier->load(page(0, 3, true));
    EXPECT_EQ(model->itemCount(), 3);
    notifier->dispose();
    // The adapter keeps only a weak pointer, so dropping this one destroys the notifier while the
    // rows stay.
    notifier.reset();
    EXPECT_EQ(model->itemCount(), 3);
    // The adapter's destructor still runs its unfollow function, which finds the weak pointer
    // expired and skips removeListener.
    model.reset(); // unfollowing a gone notifier is harmless
}

} // namespace
