/*
 * Checks that action lists made from one another by growing, trimming and replacing keep their own
 * entries although they share storage. The expected values are written-out ids or a plain QList
 * that goes through the same changes. Entries are mostly compared as pointers or by address where
 * identity matters, so a fresh item differs even with the same id and title. Older lists are kept
 * alive on purpose: a write over a shared place would show in them, not in the newest list. The
 * last two tests hold references into a list while it grows.
 */
#include "core/shared/action_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

using namespace action_lists;

// Each call makes a new object, so two items with the same id and title are still different
// entries to a list's equality.
SharedAction item(const QString& id, const QString& title = {}) {
    ActionResponse a;
    a.type = QStringLiteral("action");
    a.id = id;
    a.title = title.isEmpty() ? QStringLiteral("Title ") + id : title;
    return ActionList::share(std::move(a));
}

ActionList listOf(const QStringList& ids) {
    QList<SharedAction> items;
    for (const QString& id : ids)
        items.append(item(id));
    return ActionList(items);
}

// The plain form a list must match: its entries, and each id's first place.
void expectHolds(const ActionList& list, const QList<SharedAction>& expected) {
    // The size is checked first because itemAt is then called with indexes taken from expected. A
    // failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(list.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(list.itemAt(i), expected[i]) << "at " << i;
    qsizetype i = 0;
    // Walks the iterator as well as itemAt, and compares addresses, so a copied item would fail.
    for (const ActionResponse& entry : list)
        ASSERT_EQ(&entry, expected[i++].get());
    for (qsizetype k = 0; k < expected.size(); ++k) {
        // Repeated ids are allowed: for a, b, a the look-ups of a must give first 0 and all {0,
        // 2}, whichever of the two entries the outer loop stands on.
        const QString& id = expected[k]->id;
        qsizetype first = -1;
        QVarLengthArray<qsizetype, 1> all;
        for (qsizetype j = 0; j < expected.size(); ++j) {
            if (expected[j]->id == id) {
                if (first < 0)
                    first = j;
                all.append(j);
            }
        }
        ASSERT_EQ(list.indexOf(id), first) << id.toStdString();
        ASSERT_EQ(list.indexesOf(id), all) << id.toStdString();
    }
}

TEST(ActionListTest, ListsGrownFromOneListKeepTheirOwnEntries) {
    const ActionList base = listOf({"a", "b", "c"});
    ASSERT_EQ(base.indexOf("b"), 1); // indexed before it grows
    // x and y both belong just before a. One store has a single entry per place, so the second
    // prepend must not write over the place that front holds; p and q compete in the same way
    // after c.
    const ActionList front = prepended(base, item("x"));
    const ActionList otherFront = prepended(base, item("y"));
    const ActionList back = appended(base, listOf({"p"}));
    const ActionList otherBack = appended(base, listOf({"q", "r"}));
    const ActionList both = appended(front, listOf({"z"}));

    EXPECT_EQ(base.ids(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(front.ids(), QStringList({"x", "a", "b", "c"}));
    EXPECT_EQ(otherFront.ids(), QStringList({"y", "a", "b", "c"}));
    EXPECT_EQ(back.ids(), QStringList({"a", "b", "c", "p"}));
    EXPECT_EQ(otherBack.ids(), QStringList({"a", "b", "c", "q", "r"}));
    EXPECT_EQ(both.ids(), QStringList({"x", "a", "b", "c", "z"}));
    // An id another list added at the same place is not found.
    for (const auto& [list, absent] :
         std::vector<std::pair<ActionList, QStringList>>{{base, {"x", "y", "p", "q", "r", "z"}},
                                                         {front, {"y", "p", "q", "z"}},
                                                         {otherFront, {"x", "p", "z"}},
                                                         {back, {"q", "x", "y", "z"}},
                                                         {otherBack, {"p", "x"}},
                                                         {both, {"y", "p", "q"}}}) {
        for (const QString& id : absent)
            EXPECT_FALSE(list.contains(id))
                << id.toStdString() << " in " << list.ids().join(',').toStdString();
    }
    // An entry taken from an end leaves its place to the list that still holds it.
    const ActionList trimmed = without(front, QStringLiteral("x"));
    const ActionList regrown = prepended(trimmed, item("w"));
    const ActionList cut = without(otherBack, QSet<QString>{"q", "r"});
    const ActionList recut = appended(cut, listOf({"s"}));
    EXPECT_EQ(front.ids(), QStringList({"x", "a", "b", "c"}));
    EXPECT_EQ(trimmed.ids(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(regrown.ids(), QStringList({"w", "a", "b", "c"}));
    EXPECT_EQ(otherBack.ids(), QStringList({"a", "b", "c", "q", "r"}));
    EXPECT_EQ(recut.ids(), QStringList({"a", "b", "c", "s"}));
    EXPECT_FALSE(front.contains("w"));
    EXPECT_FALSE(trimmed.contains("x"));
    EXPECT_FALSE(otherBack.contains("s"));
    // Indexes count from the list's own first entry, not from a place in the store: x in front
    // moves z to 4 in both, and y moves c to 3 in otherFront.
    EXPECT_EQ(otherBack.indexOf("r"), 4);
    EXPECT_EQ(both.indexOf("z"), 4);
    EXPECT_EQ(otherFront.indexOf("c"), 3);
}

// Each step takes one of the lists made so far and changes it; every list
// must still hold what a plain copy would. Short lists and lists of a few
// hundred entries, whose copies share parts and grow into them.
class ActionListHistoryTest : public ::testing::TestWithParam<std::pair<int, int>> {};

// lists[i] and plain[i] describe the same history. No list is dropped, so later steps run against
// storage that many older lists still refer to.
TEST_P(ActionListHistoryTest, ChangesMatchThePlainListOverBranchingHistories) {
    const auto [steps, ids] = GetParam();
    std::vector<ActionList> lists{ActionList()};
    std::vector<QList<SharedAction>> plain{{}};
    quint32 seed = 12345;
    const auto next = [&seed](quint32 bound) {
        // Unsigned arithmetic wraps, and the fixed seed makes each run repeat the same steps. The
        // shift drops the low bits, which vary least in such a generator. bound must not be 0.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    int fresh = 0;
    for (int step = 0; step < steps; ++step) {
        // About one step in four starts from a list picked at random, which makes histories
        // branch; the others carry on from the newest one.
        const size_t from = next(4) == 0 ? next(static_cast<quint32>(lists.size())) : lists.size() - 1;
        const ActionList list = lists[from];
        QList<SharedAction> model = plain[from];
        // An id already on the list, or a new one.
        const auto someId = [&] {
            if (!model.isEmpty() && next(3) == 0)
                return model[next(static_cast<quint32>(model.size()))]->id;
            // The counter wraps at ids, so with 90 ids the 91st number drawn gives n0 again, which
            // may be on the list already or removed since.
            return QStringLiteral("n%1").arg(fresh++ % ids);
        };
        ActionList made;
        switch (next(6)) {
        case 0:
        case 1: {
            const SharedAction added = item(someId());
            made = prepended(list, added);
            // The older entries go before the new one is put in; the other way round would remove
            // the new entry too.
            model.removeIf([&](const SharedAction& e) { return e->id == added->id; });
            model.prepend(added);
            break;
        }
        case 2: {
            // Appending removes nothing, so this is the step that can leave one id at several
            // places for the look-ups, replacements and removals to deal with.
            const SharedAction added = item(someId());
            made = appended(list, ActionList({added}));
            model.append(added);
            break;
        }
        case 3: {
            // The step number in the title tells one replacement from another when a test fails.
            // Every entry with the id takes the new item, and found must be false when there is
            // none.
            const SharedAction changed = item(someId(), QStringLiteral("changed %1").arg(step));
            bool found = false;
            made = replaced(list, changed, &found);
            bool any = false;
            for (SharedAction& e : model) {
                if (e->id == changed->id) {
                    e = changed;
                    any = true;
                }
            }
            ASSERT_EQ(found, any);
            break;
        }
        case 4: {
            const QString id = someId();
            made = without(list, id);
            model.removeIf([&](const SharedAction& e) { return e->id == id; });
            break;
        }
        default:
            // A look-up indexes the list before later steps grow it.
            made = list;
            (void)made.indexOf(someId());
            break;
        }
        lists.push_back(made);
        plain.push_back(model);
        // A check looks up ids and so indexes the lists; doing it every 50 steps also leaves
        // stretches where lists grow without one. In a run of 600 steps the last check here is at
        // step 550, and the loop after this one covers the rest.
        if (step % 50 == 0) {
            for (size_t i = 0; i < lists.size(); ++i)
                ASSERT_NO_FATAL_FAILURE(expectHolds(lists[i], plain[i])) << "list " << i << " step " << step;
        }
    }
    for (size_t i = 0; i < lists.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(expectHolds(lists[i], plain[i])) << "list " << i;
}

// Both id ranges are larger than the 64 places of a chunk, so lists can reach over several chunks.
INSTANTIATE_TEST_SUITE_P(Sizes, ActionListHistoryTest,
                         ::testing::Values(std::pair{600, 90}, std::pair{1500, 400}));

TEST(ActionListTest, SameEqualAndTail) {
    const ActionList base = listOf({"a", "b"});
    const ActionList copy = base;
    const ActionList grown = prepended(base, item("x"));
    const ActionList rebuilt(base.items());
    // The new b has the same id and title as the old one but is another object, so changed must
    // not equal base.
    const ActionList changed = replaced(base, item("b"));
    // Starts as true so that the call has to write false.
    bool found = true;
    const ActionList untouched = replaced(base, item("zz"), &found);

    EXPECT_TRUE(copy.isSameAs(base));
    EXPECT_TRUE(untouched.isSameAs(base));
    EXPECT_FALSE(found);
    // The same item pointers in a store of their own: equal to base, yet not the very same list.
    EXPECT_FALSE(rebuilt.isSameAs(base));
    EXPECT_EQ(rebuilt, base);
    EXPECT_FALSE(changed == base);
    EXPECT_FALSE(grown.isSameAs(base));
    EXPECT_TRUE(grown.endsWith(base));
    // The tail is matched by items, not by store, so the rebuilt list counts as well.
    EXPECT_TRUE(grown.endsWith(rebuilt));
    EXPECT_FALSE(grown.endsWith(changed));
    EXPECT_FALSE(base.endsWith(grown));
    EXPECT_TRUE(base.endsWith(ActionList()));
    EXPECT_TRUE(without(base, QStringLiteral("zz")).isSameAs(base));

    // Which entries a replacing copy changed, known only against the list it copied.
    using Indexes = QVarLengthArray<qsizetype, 4>;
    EXPECT_EQ(changed.replacedSince(base), std::optional<Indexes>(Indexes{1}));
    EXPECT_EQ(copy.replacedSince(base), std::optional<Indexes>(Indexes{}));
    // grown is x, a, b, so a is reported at index 1 of the list, although it is entry 0 of base.
    EXPECT_EQ(replaced(grown, item("a")).replacedSince(grown), std::optional<Indexes>(Indexes{1}));
    // Growing after a replacement gives up the record, and the question has an answer in one
    // direction only: base was not made from changed.
    EXPECT_EQ(appended(changed, listOf({"z"})).replacedSince(base), std::nullopt);
    EXPECT_EQ(grown.replacedSince(base), std::nullopt);
    EXPECT_EQ(base.replacedSince(changed), std::nullopt);
    EXPECT_EQ(changed.replacedSince(rebuilt), std::nullopt);
    // Removing the last entry must give the default empty list, without a store, or isSameAs would
    // be false.
    EXPECT_TRUE(ActionList().isSameAs(without(listOf({"a"}), QStringLiteral("a"))));
}

TEST(ActionListTest, EntriesReadBeforeAListGrowsStayValid) {
    ActionList list = listOf({"a"});
    const ActionResponse& first = list.first();
    // first refers to the item, held to the pointer's slot inside the store. Growth may therefore
    // neither free nor move a slot; kept holds the original list while list is assigned anew.
    const SharedAction& held = list.itemAt(0);
    const ActionList kept = list;
    for (int i = 0; i < 5000; ++i) {
        list = prepended(list, item(QStringLiteral("f%1").arg(i)));
        list = appended(list, ActionList({item(QStringLiteral("b%1").arg(i))}));
    }
    EXPECT_EQ(first.id, QStringLiteral("a"));
    EXPECT_EQ(held->id, QStringLiteral("a"));
    EXPECT_EQ(kept.ids(), QStringList({"a"}));
    // 5000 in front, a, and 5000 behind make 10001 entries. The last prepend, f4999, stands at 0
    // and the last append, b4999, at 10000.
    EXPECT_EQ(list.size(), 10001);
    EXPECT_EQ(list.indexOf("a"), 5000);
    EXPECT_EQ(list.indexOf("f4999"), 0);
    EXPECT_EQ(list.indexOf("b4999"), 10000);
}

TEST(ActionListTest, EntriesStayValidWhenAListGrowsIntoAPartItShares) {
    // An entry grown in front, in the same part as the places before it.
    ActionList list = prepended(listOf({"a", "b"}), item("y"));
    // A reference to the slot, not a copy of the pointer, so it does not keep anything alive
    // itself.
    const SharedAction& held = list.itemAt(0);
    {
        // The changed copy shares the parts it does not change; the list
        // then grows into the part both hold.
        const ActionList changed = replaced(list, item("b", QStringLiteral("changed")));
        list = prepended(list, item("x"));
        EXPECT_EQ(changed.ids(), QStringList({"y", "a", "b"}));
        EXPECT_EQ(changed[2].title, QStringLiteral("changed"));
    }
    // changed is gone by now, along with its share of the chunks. Had list's store swapped a
    // shared chunk for its own copy without retaining the old one, the slot behind held would be
    // freed here.
    EXPECT_EQ(held->id, QStringLiteral("y"));
    EXPECT_EQ(list.ids(), QStringList({"x", "y", "a", "b"}));
    // The replacement went to the copy alone; list still has the old b, moved to index 3 by x and
    // y.
    EXPECT_EQ(list[3].title, QStringLiteral("Title b"));
}

} // namespace
} // namespace velquin
