/*
 * Drives MeetingAudioPreference against a fake service whose replies stay pending until a test
 * releases them, so loads and saves can overlap in a chosen order. HeldService queues one Pending
 * per call, and its coroutine waits on that entry's gate until answer() fills the entry and opens
 * it. start() lets a task run beside the test and reports how it ended, while run() and
 * waitUntil() hold the test until an outcome is there. Entries are addressed by call order, so
 * writes[2] belongs to the third write requested.
 */
#include "features/build/meeting_audio_preference.h"

#include "core/storage/preferences.h"
#include "tools/testing/test_support.h"

#include <QAction>
#include <QCryptographicHash>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

// A service whose answers the test releases one by one, in any order.
struct HeldService {
    struct Pending {
        std::shared_ptr<QAction> gate = std::make_shared<QAction>();
        // Remembers the release, since a signal is not kept: a waiter that arrives after the gate
        // fired would otherwise wait forever.
        bool open = false;
        std::optional<bool> value;
        bool fail = false;
    };
    std::deque<std::shared_ptr<Pending>> reads, writes;
    std::vector<std::pair<bool, bool>> written; // (value, ifUnset)

    template <typename T> static QCoro::Task<T> held(std::shared_ptr<Pending> p) {
        if (!p->open)
            co_await qCoro(p->gate.get(), &QAction::triggered);
        if (p->fail)
            throw std::runtime_error("write refused");
        // A read passes an empty value on, which means the service has no choice stored; a write
        // has to answer a bool, so empty becomes false.
        if constexpr (std::is_same_v<T, bool>)
            co_return p->value.value_or(false);
        else
            co_return p->value;
    }
    MeetingAudioPreference::Reader reader() {
        // The lambda keeps a bare pointer to this service, so the service must outlive the
        // preference; the tests declare it first, which destroys it last.
        return [this] {
            auto p = std::make_shared<Pending>();
            reads.push_back(p);
            return held<std::optional<bool>>(p);
        };
    }
    MeetingAudioPreference::Writer writer() {
        return [this](bool value, bool ifUnset) {
            written.emplace_back(value, ifUnset);
            auto p = std::make_shared<Pending>();
            writes.push_back(p);
            return held<bool>(p);
        };
    }
    // The outcome is stored before the gate fires because the waiting coroutine may resume inside
    // trigger() and read it at once. The event pass then lets queued continuations run before the
    // test looks at the state.
    static void answer(const std::shared_ptr<Pending>& p, std::optional<bool> value, bool fail = false) {
        p->value = value;
        p->fail = fail;
        p->open = true;
        p->gate->trigger();
        QCoreApplication::processEvents();
    }
};

// A started task: whether it ended, and whether it failed.
struct Started {
    std::shared_ptr<int> state = std::make_shared<int>(0); // 0 running, 1 done, 2 failed
    bool done() const { return *state != 0; }
    bool failed() const { return *state == 2; }
};
template <typename T> Started start(QCoro::Task<T>&& task) {
    Started s;
    // The task and the result pointer are parameters, not captures: the closure is gone after this
    // statement, while parameters live on in the coroutine frame. The returned task is dropped,
    // and QCoro lets the coroutine run to its end.
    [](QCoro::Task<T> t, std::shared_ptr<int> out) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
            *out = 1;
        } catch (...) {
            *out = 2;
        }
    }(std::move(task), s.state);
    return s;
}

std::shared_ptr<MeetingAudioPreference> make(HeldService& s, bool legacy = false) {
    return std::make_shared<MeetingAudioPreference>(QStringLiteral("u1"), s.reader(), s.writer(),
                                                    [legacy] { return legacy; });
}

TEST(MeetingAudioPreferenceTest, TheFirstLoadTakesTheServiceOverTheLegacyOptIn) {
    struct Row {
        const char* name;
        std::optional<bool> stored;
        bool legacy;
        std::optional<bool> confirmed; // the write's answer, when one is sent
        bool expected;
    };
    const std::vector<Row> rows = {
        {"nothing anywhere", std::nullopt, false, std::nullopt, false},
        {"legacy opt-in handed over", std::nullopt, true, true, true},
        {"the service kept a choice made meanwhile", std::nullopt, true, false, false},
        {"the service wins over the opt-in", false, true, std::nullopt, false},
        {"a stored true", true, false, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeldService s;
        auto pref = make(s, row.legacy);
        EXPECT_TRUE(pref->state().isLoading());
        ASSERT_EQ(s.reads.size(), 1u);
        HeldService::answer(s.reads[0], row.stored);
        // A confirmed value also marks the rows that expect a hand-over, which happens only when
        // nothing is stored and the legacy opt-in is true.
        if (row.confirmed) {
            ASSERT_TRUE(waitUntil([&] { return s.writes.size() == 1; }));
            EXPECT_EQ(s.written[0], std::make_pair(true, true));
            HeldService::answer(s.writes[0], row.confirmed);
        }
        EXPECT_EQ(run(pref->readSaved()), row.expected);
        EXPECT_EQ(s.written.size(), row.confirmed ? 1u : 0u);
        pref->dispose();
    }
}

TEST(MeetingAudioPreferenceTest, OnlyTheLatestLoadOrSaveChangesTheState) {
    HeldService s;
    auto pref = make(s);
    // A save while the first load runs: the load's answer is dropped.
    auto saved = start(pref->save(true));
    // The constructor's load has generation 1 and the save raised it to 2, so this answer is
    // discarded and the state remains the save's loading.
    HeldService::answer(s.reads[0], false);
    EXPECT_TRUE(pref->state().isLoading());
    HeldService::answer(s.writes[0], true);
    ASSERT_TRUE(waitUntil([&] { return saved.done(); }));
    EXPECT_TRUE(pref->state().hasData());
    EXPECT_TRUE(*pref->state().value);

    // Two quick saves: the first one's failure after the second began leaves the state alone.
    auto first = start(pref->save(false));
    EXPECT_EQ(pref->state().value, true); // the old choice stays in view
    auto second = start(pref->save(true));
    // The first save has generation 3 and the second 4. The failure still reaches the first
    // caller, but it neither restores the old state nor clears the saving flag, which now belong
    // to the second save.
    HeldService::answer(s.writes[1], std::nullopt, true);
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(pref->state().isLoading());
    EXPECT_TRUE(pref->saving());
    // Retry is ignored while a save runs.
    run(pref->retry());
    EXPECT_EQ(s.reads.size(), 1u);
    HeldService::answer(s.writes[2], true);
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    EXPECT_FALSE(pref->saving());
    EXPECT_TRUE(pref->state().hasData() && *pref->state().value);

    // A failed save puts the state back and fails.
    auto failing = start(pref->save(false));
    // No newer save has begun here, so the state captured before the call, a confirmed true, is
    // put back.
    HeldService::answer(s.writes[3], std::nullopt, true);
    ASSERT_TRUE(waitUntil([&] { return failing.done(); }));
    EXPECT_TRUE(failing.failed());
    EXPECT_TRUE(pref->state().hasData() && *pref->state().value);
    pref->dispose();
}

TEST(MeetingAudioPreferenceTest, AFailedReadIsUnconfirmedUntilARetryLoads) {
    HeldService s;
    auto pref = make(s);
    auto reading = start(pref->readSaved());
    HeldService::answer(s.reads[0], std::nullopt, true);
    ASSERT_TRUE(waitUntil([&] { return reading.done(); }));
    EXPECT_TRUE(pref->state().hasError());
    try {
        // The load has already ended, so this call fails without waiting, and with the
        // preference's own error instead of the reader's "write refused".
        run(pref->readSaved());
        ADD_FAILURE() << "an unread choice was confirmed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Audio preference unconfirmed");
    }
    auto retried = start(pref->retry());
    // The retry reaches the reader before its first suspension, so the second read is already
    // queued here.
    ASSERT_EQ(s.reads.size(), 2u);
    HeldService::answer(s.reads[1], true);
    ASSERT_TRUE(waitUntil([&] { return retried.done(); }));
    EXPECT_TRUE(run(pref->readSaved()));
    pref->dispose();
}

TEST(MeetingAudioPreferenceTest, TheLegacyKeyAndItsReading) {
    EXPECT_EQ(meetingAudioLegacyKey(QStringLiteral("https://api.example.com/api/v1"), QStringLiteral("u1")),
              QStringLiteral("recorder.computer_audio.") +
                  QString::fromLatin1(QCryptographicHash::hash("https://api.example.com/api/v1|u1",
                                                               QCryptographicHash::Sha256)
                                          .toHex()));
    auto prefs = std::make_shared<InMemoryPreferences>();
    prefs->setValue(QStringLiteral("a"), true);
    // QVariant would convert both the text "true" and the number 1 to true; the check of the
    // stored type is what turns them down.
    prefs->setValue(QStringLiteral("b"), QStringLiteral("true"));
    prefs->setValue(QStringLiteral("c"), 1);
    EXPECT_TRUE(readMeetingAudioLegacyOptIn(prefs, QStringLiteral("a")));
    EXPECT_FALSE(readMeetingAudioLegacyOptIn(prefs, QStringLiteral("b")));
    EXPECT_FALSE(readMeetingAudioLegacyOptIn(prefs, QStringLiteral("c")));
    EXPECT_FALSE(readMeetingAudioLegacyOptIn(prefs, QStringLiteral("missing")));
    EXPECT_FALSE(readMeetingAudioLegacyOptIn(nullptr, QStringLiteral("a")));
}

} // namespace
} // namespace velquin
