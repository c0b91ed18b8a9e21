/*
 * Exercises a container of lazily built values: reading, watching, listening, overriding,
 * invalidating and dropping them when idle. The providers at namespace scope are constant recipes
 * shared between tests; the values built from them belong to the container a test creates, so
 * tests do not see one another's state. A set or invalidate on one provider flows to the values
 * that watch it and then to the listeners, whose calls are recorded in local vectors or counters
 * and compared. Tests that involve time replace the clock with a manual one, so timers, delays and
 * idle sweeps run only as the test moves it.
 */
#include "core/providers/provider_container.h"

#include "core/utils/clock.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace velquin {
namespace {

using velquin::testing::run;

// Lives outside any container because the builder below captures nothing, so it adds up builds
// from every container in the process until SetUp clears it.
int g_builds = 0;

const StateProvider<int> counterProvider(QStringLiteral("counter"), [](Ref&) { return 1; });
// The watch call both fetches the counter and records the dependency, so a later set on the
// counter makes this value build again. With the initial counter of 1 it gives 2.
const Provider<int> doubledProvider(QStringLiteral("doubled"), [](Ref& ref) {
    ++g_builds;
    return ref.watch(counterProvider) * 2;
});
// Third link of the chain: counter 1 becomes doubled 2 and then the text "2". A change to the
// counter has to pass through the middle value to reach it.
const Provider<QString> labelProvider(QStringLiteral("label"),
                                      [](Ref& ref) { return QString::number(ref.watch(doubledProvider)); });

class ProviderContainerTest : public ::testing::Test {
protected:
    // Without this reset the exact build counts would depend on which tests ran earlier in the
    // same process.
    void SetUp() override { g_builds = 0; }
};

TEST_F(ProviderContainerTest, CreatesLazilyAndOnce) {
    ProviderContainer c;
    // Asking whether a value exists must not create it, which is why the build count is still zero
    // on the next line.
    EXPECT_FALSE(c.exists(doubledProvider));
    EXPECT_EQ(g_builds, 0);
    EXPECT_EQ(c.read(doubledProvider), 2);
    EXPECT_EQ(c.read(doubledProvider), 2);
    EXPECT_EQ(g_builds, 1);
}

TEST_F(ProviderContainerTest, WatchedChangesRebuildDependentsAndNotifyListeners) {
    ProviderContainer c;
    QObject owner;
    std::vector<QString> seen;
    auto subscription = c.watch(labelProvider, &owner, [&](const QString& v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<QString>{"2"})) << "a watcher gets the current value first";

    // The 5 runs down the whole chain before set returns: doubled becomes 10, the label "10", and
    // the watcher has been called by the next line.
    counterProvider.set(c, 5);
    EXPECT_EQ(seen, (std::vector<QString>{"2", "10"}));
    counterProvider.set(c, 5);
    EXPECT_EQ(seen.size(), 2u) << "an equal value notifies nobody";
    // The function receives the current value, so 5 becomes 6 and the label "12".
    counterProvider.update(c, [](int v) { return v + 1; });
    EXPECT_EQ(seen.back(), QStringLiteral("12"));
}

TEST_F(ProviderContainerTest, ListenerEndsWithItsOwner) {
    ProviderContainer c;
    int calls = 0;
    {
        // The owner lives only in this inner scope, so the set after the closing brace happens
        // when it is already destroyed.
        QObject owner;
        auto bound = c.listen(counterProvider, &owner, [&](int) { ++calls; });
        counterProvider.set(c, 2);
        EXPECT_EQ(calls, 1);
    }
    counterProvider.set(c, 3);
    EXPECT_EQ(calls, 1) << "a destroyed owner hears nothing";

    QObject owner;
    auto subscription = c.listen(counterProvider, &owner, [&](int) { ++calls; });
    EXPECT_TRUE(subscription.isOpen());
    subscription.close();
    EXPECT_FALSE(subscription.isOpen());
    counterProvider.set(c, 4);
    EXPECT_EQ(calls, 1);
}

TEST_F(ProviderContainerTest, OwnerOutlivingTheContainerIsSafe) {
    QObject owner;
    {
        // The inner scope makes the container go first. The owner follows at the end of the test,
        // and getting through that teardown without a crash is what is being checked.
        ProviderContainer c;
        auto subscription = c.listen(counterProvider, &owner, [](int) {});
    }
    SUCCEED(); // destroying owner after the container must not touch it
}

TEST_F(ProviderContainerTest, InvalidateDisposesTimersAndRebuilds) {
    // Declaration order matters: locals die in reverse, so the override ends before the clock it
    // was given, and the container in the inner scope goes before both.
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    int ticks = 0;
    int disposed = 0;
    const Provider<int> ticking(QStringLiteral("ticking"), [&](Ref& ref) {
        // Parented to the lifetime object of this one build, the timer is destroyed when the value
        // is invalidated. A rebuild makes a new timer with its own 5000 ms period.
        auto* timer = new ClockTimer(ref.lifetime());
        timer->setInterval(5000);
        QObject::connect(timer, &ClockTimer::timeout, [&] { ++ticks; });
        timer->start();
        ref.onDispose([&] { ++disposed; });
        return 7;
    });
    {
        ProviderContainer c;
        EXPECT_EQ(c.read(ticking), 7);
        // 10000 ms at an interval of 5000 gives two ticks.
        clock.advance(10000);
        EXPECT_EQ(ticks, 2);
        c.invalidate(ticking);
        EXPECT_EQ(disposed, 1);
        clock.advance(10000);
        EXPECT_EQ(ticks, 2) << "the timer died with the value";
        // Invalidating did not rebuild the value, as nobody follows it; this read does. The new
        // timer starts at 20000, so the advance to 25000 brings the third tick.
        EXPECT_EQ(c.read(ticking), 7);
        clock.advance(5000);
        EXPECT_EQ(ticks, 3);
    }
    EXPECT_EQ(disposed, 2) << "the container's end disposes what it built";
    clock.advance(5000);
    EXPECT_EQ(ticks, 3);
}

TEST_F(ProviderContainerTest, OverridesReplaceHowAValueIsBuilt) {
    // The override belongs to this container alone: 21 doubled is 42 here, while the plain
    // container below still starts from 1 and gets 2.
    ProviderContainer c({counterProvider.overrideWithValue(21)});
    EXPECT_EQ(c.read(doubledProvider), 42);
    ProviderContainer plain;
    EXPECT_EQ(plain.read(doubledProvider), 2);
}

TEST_F(ProviderContainerTest, FamiliesShareMembersByArgumentAndInvalidateTogether) {
    int builds = 0;
    ProviderFamily<QString, Provider<QString>> greeting(QStringLiteral("greeting"),
                                                        [&](Ref&, const QString& name) {
                                                            ++builds;
                                                            return QStringLiteral("hi ") + name;
                                                        });
    ProviderContainer c;
    // The same argument must give the same provider object, since the container finds a value by
    // its provider's address.
    EXPECT_EQ(&greeting(QStringLiteral("a")), &greeting(QStringLiteral("a")));
    EXPECT_EQ(c.read(greeting(QStringLiteral("a"))), QStringLiteral("hi a"));
    EXPECT_EQ(c.read(greeting(QStringLiteral("b"))), QStringLiteral("hi b"));
    EXPECT_EQ(c.read(greeting(QStringLiteral("a"))), QStringLiteral("hi a"));
    // Three reads but only two distinct arguments, so two builds. After the family is invalidated
    // both members build once more, which makes four.
    EXPECT_EQ(builds, 2);
    c.invalidateFamily(greeting);
    c.read(greeting(QStringLiteral("a")));
    c.read(greeting(QStringLiteral("b")));
    EXPECT_EQ(builds, 4);
}

TEST_F(ProviderContainerTest, FutureProviderLoadsAndDropsStaleResults) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    int started = 0;
    const FutureProvider<int> slow(QStringLiteral("slow"), [&](Ref&) -> QCoro::Task<int> {
        // Taken before the first suspension and kept in the coroutine's own frame, so each load
        // remembers its number even after a later one has raised the shared counter.
        const int mine = ++started;
        co_await delay(mine == 1 ? 1000 : 10);
        co_return mine * 100;
    });
    ProviderContainer c;
    EXPECT_TRUE(c.read(slow).isLoading());
    c.invalidate(slow); // a newer load starts; the first must never land
    EXPECT_TRUE(c.read(slow).isLoading());
    // The second load needs 10 ms and yields 200. The first would end at 1000 ms with 100, so the
    // further advance below passes that moment to show the late result is ignored.
    clock.advance(10);
    ASSERT_TRUE(c.read(slow).hasData());
    EXPECT_EQ(*c.read(slow).value, 200);
    clock.advance(1000);
    EXPECT_EQ(*c.read(slow).value, 200);

    const FutureProvider<int> failing(QStringLiteral("failing"), [](Ref&) -> QCoro::Task<int> {
        co_await delay(1);
        throw std::runtime_error("nope");
    });
    // From here on nobody advances the clock by hand, so it has to move by itself for the 1 ms
    // delay to run out while the test waits.
    clock.setAutoAdvance(true);
    // A failure shows in two places: it is thrown to whoever awaits the future, and it stays in
    // the container as the error state read next.
    EXPECT_THROW(run(failing.future(c)), std::runtime_error);
    EXPECT_TRUE(c.read(failing).hasError());
    // The finished load is reused. A fresh one would be the third and give 300.
    EXPECT_EQ(run(slow.future(c)), 200);
}

TEST_F(ProviderContainerTest, AwaitingAFutureLeavesTheValueInPlace) {
    const FutureProvider<QStringList> names(QStringLiteral("names"), [](Ref&) -> QCoro::Task<QStringList> {
        co_return QStringList{QStringLiteral("ada"), QStringLiteral("grace")};
    });
    ProviderContainer c;
    const QStringList expected{QStringLiteral("ada"), QStringLiteral("grace")};
    // Awaiting must hand out the list without emptying the stored one, so the same contents are
    // checked again by a read and by a second await.
    EXPECT_EQ(run(names.future(c)), expected);
    ASSERT_TRUE(c.read(names).hasData());
    EXPECT_EQ(*c.read(names).value, expected);
    EXPECT_EQ(run(names.future(c)), expected);
}

struct CountState {
    int count = 0;
    bool operator==(const CountState&) const = default;
};

class CountNotifier : public StateNotifier<CountState> {
public:
    CountNotifier() : StateNotifier(CountState{}) {}
    // Builds a whole new state from the old count and passes it to setState, which is what tells
    // the listeners; the current state is not edited in place.
    void increment() { setState(CountState{state().count + 1}); }
};

// Every build makes a new notifier, so an invalidate brings the count back to 0.
const StateNotifierProvider<CountNotifier> countProvider(QStringLiteral("count"), [](Ref&) {
    return std::make_shared<CountNotifier>();
});

TEST_F(ProviderContainerTest, StateNotifierPublishesCopiesAndStopsWhenDisposed) {
    ProviderContainer c;
    QObject owner;
    std::vector<int> seen;
    auto subscription = c.watch(countProvider, &owner, [&](const CountState& s) { seen.push_back(s.count); });
    auto notifier = countProvider.notifier(c);
    notifier->increment();
    notifier->increment();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

    // The provider is being watched, so it is rebuilt at once and the watcher receives 0 without
    // any further read.
    c.invalidate(countProvider);
    EXPECT_FALSE(notifier->mounted());
    notifier->increment(); // the old notifier is gone: nothing is published
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0})) << "listeners get the fresh notifier's initial state";
    // The notifier has to be fetched again after an invalidate; the one held above no longer
    // reaches the container.
    countProvider.notifier(c)->increment();
    EXPECT_EQ(seen.back(), 1);
}

// A listener that rebuilds a view away (the view's listener removed in its
// destructor) within the same change: the removed one is not called.
TEST_F(ProviderContainerTest, AStateNotifierListenerRemovedDuringAChangeIsNotCalled) {
    // Declared before the view because the view's destructor calls removeListener on it.
    CountNotifier notifier;
    struct View {
        CountNotifier* n = nullptr;
        quint64 id = 0;
        std::vector<int>* seen = nullptr;
        ~View() { n->removeListener(id); }
    };
    std::vector<int> seen;
    auto view = std::make_unique<View>();
    // Registered first, so on the change to 2 it destroys the view before the view's own listener
    // has had its turn.
    notifier.addListener([&](const CountState& s) {
        if (s.count == 2)
            view.reset();
    });
    view->n = &notifier;
    view->seen = &seen;
    View* raw = view.get();
    // Captures the bare pointer, which dangles once the view is reset. Calling this listener after
    // its removal would read freed memory, so the notifier must skip it even in a round already
    // under way.
    view->id = notifier.addListener([raw](const CountState& s) { raw->seen->push_back(s.count); });
    notifier.increment();
    notifier.increment();
    notifier.increment();
    // Only the 1 is recorded: at 2 the view goes before its turn, and at 3 its listener is no
    // longer registered.
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(ProviderContainerTest, StreamProviderFollowsItsSourceUntilDisposed) {
    struct Source : QObject {
        std::function<void(int)> sink;
    };
    Source source;
    // The builder does not return a value; it passes the sink's next function to the source, and
    // the provider stays loading until that is first called.
    const StreamProvider<int> stream(QStringLiteral("stream"), [&](Ref& ref, StreamProvider<int>::Sink sink) {
        auto next = sink.next;
        source.sink = next;
        ref.onDispose([&] { source.sink = nullptr; });
    });
    ProviderContainer c;
    EXPECT_TRUE(c.read(stream).isLoading());
    source.sink(3);
    EXPECT_EQ(*c.read(stream).value, 3);
    c.invalidate(stream);
    // Nobody watches the stream, so the invalidate runs the dispose callback without building
    // again. A rebuild would have filled the sink anew.
    EXPECT_FALSE(static_cast<bool>(source.sink));
}

// ---- propagation of changes ----------------------------------------------

const StateProvider<int> sourceProvider(QStringLiteral("source"), [](Ref&) { return 1; });
const Provider<int> tensProvider(QStringLiteral("tens"),
                                 [](Ref& ref) { return ref.watch(sourceProvider) * 10; });
const Provider<int> hundredsProvider(QStringLiteral("hundreds"),
                                     [](Ref& ref) { return ref.watch(sourceProvider) * 100; });
using Pair = std::pair<int, int>;
// Bottom of a diamond: both inputs derive from the same source, so one change reaches this value
// by two paths.
const Provider<Pair> pairProvider(QStringLiteral("pair"), [](Ref& ref) {
    return Pair{ref.watch(tensProvider), ref.watch(hundredsProvider)};
});
int g_parityBuilds = 0;
const Provider<bool> evenProvider(QStringLiteral("even"),
                                  [](Ref& ref) { return ref.watch(sourceProvider) % 2 == 0; });
// Depends on the source only through the parity, so it should build again when the parity flips
// and not on every new number.
const Provider<QString> parityLabelProvider(QStringLiteral("parityLabel"), [](Ref& ref) {
    ++g_parityBuilds;
    return ref.watch(evenProvider) ? QStringLiteral("even") : QStringLiteral("odd");
});

TEST_F(ProviderContainerTest, ADiamondIsToldOnceWithConsistentValues) {
    ProviderContainer c;
    QObject owner;
    std::vector<Pair> seen;
    auto subscription = c.watch(pairProvider, &owner, [&](const Pair& p) { seen.push_back(p); });
    sourceProvider.set(c, 2);
    sourceProvider.set(c, 3);
    // One entry per set. Telling the pair after only one side was rebuilt would have shown a mix
    // such as {20, 100}.
    EXPECT_EQ(seen, (std::vector<Pair>{{10, 100}, {20, 200}, {30, 300}}));

    // Invalidating the source itself rebuilds it to its initial value: one round too.
    c.invalidate(sourceProvider);
    EXPECT_EQ(seen.back(), (Pair{10, 100}));
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ProviderContainerTest, ARebuildToAnEqualValueStopsThere) {
    // SetUp clears only the other build counter, so this one is reset here.
    g_parityBuilds = 0;
    ProviderContainer c;
    QObject owner;
    std::vector<QString> seen;
    auto subscription = c.watch(parityLabelProvider, &owner, [&](const QString& v) { seen.push_back(v); });
    // Going from 1 to 3 rebuilds the parity, which is false again. That equal result ends the
    // round before the label.
    sourceProvider.set(c, 3); // still odd
    EXPECT_EQ(seen, (std::vector<QString>{"odd"}));
    EXPECT_EQ(g_parityBuilds, 1) << "nothing it watches changed, so it is not rebuilt";
    sourceProvider.set(c, 4);
    EXPECT_EQ(seen, (std::vector<QString>{"odd", "even"}));
}

TEST_F(ProviderContainerTest, AChangeMadeByAListenerIsToldTogetherWithTheOneBeforeIt) {
    const StateProvider<int> mirror(QStringLiteral("mirror"), [](Ref&) { return 0; });
    const Provider<Pair> both(QStringLiteral("both"), [&](Ref& ref) {
        return Pair{ref.watch(sourceProvider), ref.watch(mirror)};
    });
    ProviderContainer c;
    QObject owner;
    // Runs inside the round started by the set below and changes a second provider there. Without
    // joining that round, the watcher would first see {7, 0}.
    auto copying = c.listen(sourceProvider, &owner, [&](int v) { mirror.set(c, v); });
    std::vector<Pair> seen;
    auto watching = c.watch(both, &owner, [&](const Pair& p) { seen.push_back(p); });
    sourceProvider.set(c, 7);
    EXPECT_EQ(seen, (std::vector<Pair>{{1, 0}, {7, 7}}))
        << "the change made by a listener joins the same flush: one consistent notification";
}

TEST_F(ProviderContainerTest, ListenBuildsWhatItListensTo) {
    ProviderContainer c;
    QObject owner;
    std::vector<int> seen;
    // Nobody has read the derived value yet: listening builds it, so its
    // dependency on the source is known and the change arrives.
    auto subscription = c.listen(tensProvider, &owner, [&](int v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty()) << "listen does not fire at once";
    sourceProvider.set(c, 4);
    EXPECT_EQ(seen, (std::vector<int>{40}));
}

TEST_F(ProviderContainerTest, AnAwaitedFutureWhoseInputChangesLoadsAgainInsteadOfHanging) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    const FutureProvider<int> doubledLater(QStringLiteral("doubledLater"), [](Ref& ref) -> QCoro::Task<int> {
        // Watched before the first suspension, so the dependency is known while the load is still
        // waiting.
        const int v = ref.watch(sourceProvider);
        co_await delay(1000);
        co_return v * 2;
    });
    ProviderContainer c;
    // Queued for the event loop, so it fires once the wait below is running. The set must precede
    // the advance, or the first load would finish with 1 * 2 = 2 instead of 10.
    QTimer::singleShot(0, [&] {
        sourceProvider.set(c, 5);
        clock.advance(1000);
    });
    EXPECT_EQ(run(doubledLater.future(c), 5000), 10);
}

// ---- auto-disposing families ---------------------------------------------

class AutoDisposeFamilyTest : public ProviderContainerTest {
protected:
    // The clock and counters are fixture members, so they outlive the containers local to the test
    // bodies and are still there when those containers dispose their values.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    int builds = 0;
    int disposed = 0;
    // Members may be dropped after 1000 ms without use. The two counters tell a rebuilt member
    // from one that was kept.
    ProviderFamily<QString, Provider<QString>> detail{QStringLiteral("detail"),
                                                      [this](Ref& ref, const QString& id) {
                                                          ++builds;
                                                          ref.onDispose([this] { ++disposed; });
                                                          return QStringLiteral("detail ") + id;
                                                      },
                                                      AutoDispose{1000}};
};

TEST_F(AutoDisposeFamilyTest, AMemberNobodyUsesIsDroppedAfterTheIdleTime) {
    ProviderContainer c;
    EXPECT_EQ(c.read(detail(QStringLiteral("a"))), QStringLiteral("detail a"));
    clock.advance(600);
    c.read(detail(QStringLiteral("a"))); // a read counts as use
    // The clock is now at 1200. The sweep due at 1000 found the member idle for only 400 ms, since
    // it was read at 600, and set itself again for 1600.
    clock.advance(600);
    EXPECT_TRUE(c.exists(detail(QStringLiteral("a"))));
    // Reaches 1600, exactly 1000 ms after the last read, and that limit counts as expired. The
    // exists check in between did not extend the time.
    clock.advance(400);
    EXPECT_FALSE(c.exists(detail(QStringLiteral("a"))));
    EXPECT_EQ(disposed, 1) << "what its build set up went with it";
    EXPECT_EQ(c.read(detail(QStringLiteral("a"))), QStringLiteral("detail a"));
    EXPECT_EQ(builds, 2) << "the next read builds it afresh";
}

TEST_F(AutoDisposeFamilyTest, WatchedOrListenedMembersStayUntilTheirLastFollowerGoes) {
    const Provider<int> length(QStringLiteral("length"), [&](Ref& ref) {
        return static_cast<int>(ref.watch(detail(QStringLiteral("w"))).size());
    });
    ProviderContainer c;
    // "detail w" has eight characters. The read also leaves the length value alive and watching
    // that member.
    EXPECT_EQ(c.read(length), 8);
    auto owner = std::make_unique<QObject>();
    auto subscription = c.listen(detail(QStringLiteral("l")), owner.get(), [](const QString&) {});

    clock.advance(60000);
    EXPECT_TRUE(c.exists(detail(QStringLiteral("w")))) << "watched by a value that lives";
    EXPECT_TRUE(c.exists(detail(QStringLiteral("l")))) << "listened to";

    subscription.close();
    // Both members lose their last follower at 60000, and their idle time counts from there: still
    // present at 60999, gone at 61000.
    c.invalidate(length); // no longer watches the member until read again
    clock.advance(999);
    EXPECT_TRUE(c.exists(detail(QStringLiteral("l"))));
    EXPECT_TRUE(c.exists(detail(QStringLiteral("w"))));
    clock.advance(1);
    EXPECT_FALSE(c.exists(detail(QStringLiteral("l"))));
    EXPECT_FALSE(c.exists(detail(QStringLiteral("w"))));
    owner.reset(); // the owner's end reaches a dropped member safely
    EXPECT_FALSE(subscription.isOpen());
}

TEST_F(AutoDisposeFamilyTest, AnAwaitedMemberIsNotDroppedWhileItLoads) {
    // The load takes 5000 ms, five times the idle limit, so the sweep comes due while the caller
    // is still waiting.
    ProviderFamily<int, FutureProvider<int>> slow(
        QStringLiteral("slow"),
        [](Ref&, int id) -> QCoro::Task<int> {
            co_await delay(5000);
            co_return id;
        },
        AutoDispose{1000});
    ProviderContainer c;
    clock.setAutoAdvance(true);
    EXPECT_EQ(run(slow(7).future(c)), 7) << "not dropped (which fails the wait) while awaited";
    // Back to manual time, so that the idle period after the await is exactly the 1000 ms advanced
    // next.
    clock.setAutoAdvance(false);
    clock.advance(1000);
    EXPECT_FALSE(c.exists(slow(7)));
}

} // namespace
} // namespace velquin
