#include "features/build/meeting_audio_preference.h"

#include "core/api/api_client.h"
#include "core/providers/app_providers.h"
#include "core/storage/journal_keys.h"
#include "core/storage/preferences.h"

#include <QAction>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace velquin {

namespace {

// Fails readSaved; the text is what the recorder's read-failure dialog logs.
class UnconfirmedPreference : public std::runtime_error {
public:
    UnconfirmedPreference() : std::runtime_error("Audio preference unconfirmed") {}
};

// The calls hold the service client until their request has ended: the
// preference (and with it the client) may go while one is out, and a client
// that went would take the request's reply with it unanswered.
QCoro::Task<std::optional<bool>> readMeetingAudio(std::shared_ptr<ApiClient> api, QString userId,
                                                  CancelTokenPtr cancel) {
    auto read = api->getDeviceMeetingComputerAudio(std::move(userId), std::move(cancel));
    co_return co_await std::move(read);
}

QCoro::Task<bool> writeMeetingAudio(std::shared_ptr<ApiClient> api, QString userId, bool ifUnset, bool value,
                                    CancelTokenPtr cancel) {
    auto write = api->updateDeviceMeetingComputerAudio(std::move(userId), ifUnset, value, std::move(cancel));
    co_return co_await std::move(write);
}

} // namespace

// One load that any number of callers await: its token fires when it ends.
struct MeetingAudioPreference::Flight {
    std::unique_ptr<QAction> token = std::make_unique<QAction>();
    bool done = false;
    void finish() {
        if (done)
            return;
        done = true;
        token->trigger();
    }
    static QCoro::Task<void> ended(std::shared_ptr<Flight> flight) {
        if (flight && !flight->done)
            co_await qCoro(flight->token.get(), &QAction::triggered);
    }
};

QString meetingAudioLegacyKey(const QString& apiBaseUrl, const QString& userId) {
    return QStringLiteral("recorder.computer_audio.") + sha256Hex(apiBaseUrl + QLatin1Char('|') + userId);
}

bool readMeetingAudioLegacyOptIn(const std::shared_ptr<PreferencesStore>& store, const QString& key) {
    try {
        if (!store)
            return false;
        const QVariant v = store->value(key);
        return v.metaType() == QMetaType::fromType<bool>() && v.toBool();
    } catch (...) {
        return false;
    }
}

MeetingAudioPreference::MeetingAudioPreference(QString userId, Reader reader, Writer writer,
                                               LegacyOptIn legacy)
    : StateNotifier(AsyncValue<bool>::loading()), userId_(std::move(userId)), reader_(std::move(reader)),
      writer_(std::move(writer)), legacy_(std::move(legacy)) {
    startLoad();
}

void MeetingAudioPreference::startLoad() {
    const int generation = ++generation_;
    loaded_ = std::make_shared<Flight>();
    setState(AsyncValue<bool>::loading());
    std::shared_ptr<Flight> flight = loaded_;
    tasks().start([this, generation, flight](TaskScope::Guard) -> QCoro::Task<void> {
        co_await load(generation);
        flight->finish();
    });
    // A scope that was disposed never runs the task: nobody may wait forever.
    if (!mounted())
        flight->finish();
}

QCoro::Task<void> MeetingAudioPreference::load(int generation) {
    std::weak_ptr<bool> alive = alive_;
    auto current = [this, alive, generation] {
        return !alive.expired() && mounted() && generation_ == generation;
    };
    std::optional<AsyncValue<bool>> result;
    try {
        std::optional<bool> stored = co_await reader_();
        if (!current())
            co_return;
        if (!stored && legacy_ && legacy_()) {
            // Handed over once; the service keeps a choice made meanwhile and answers it.
            stored = co_await writer_(true, true);
            if (!current())
                co_return;
        }
        result = AsyncValue<bool>::data(stored.value_or(false));
    } catch (...) {
        if (alive.expired())
            co_return;
        result = AsyncValue<bool>::failure(std::current_exception());
    }
    if (current())
        setState(std::move(*result));
}

void MeetingAudioPreference::dispose() {
    // Whoever awaits the load hears that it will not end.
    if (loaded_)
        loaded_->finish();
    StateNotifier::dispose();
}

QCoro::Task<bool> MeetingAudioPreference::readSaved() {
    std::weak_ptr<bool> alive = alive_;
    co_await Flight::ended(loaded_);
    if (alive.expired() || state().isLoading() || !state().hasData())
        throw UnconfirmedPreference();
    co_return bool(*state().value);
}

QCoro::Task<void> MeetingAudioPreference::retry() {
    if (saving_)
        co_return;
    startLoad();
    co_await Flight::ended(loaded_);
}

QCoro::Task<void> MeetingAudioPreference::save(bool value) {
    std::weak_ptr<bool> alive = alive_;
    const int generation = ++generation_;
    saving_ = true;
    const AsyncValue<bool> before = state();
    // The old choice stays in view while the service confirms the new one.
    setState(AsyncValue<bool>::loading(before.value));
    std::exception_ptr failure;
    try {
        const bool confirmed = co_await writer_(value, false);
        if (alive.expired())
            co_return;
        if (generation_ == generation) {
            setState(AsyncValue<bool>::data(confirmed));
            saving_ = false;
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        std::rethrow_exception(failure);
    if (generation_ == generation) {
        setState(before);
        saving_ = false;
    }
    std::rethrow_exception(failure);
}

const ProviderFamily<QString, StateNotifierProvider<MeetingAudioPreference>> meetingAudioPreferenceProvider(
    QStringLiteral("meetingAudioPreferenceProvider"),
    [](Ref& ref, const QString& userId) {
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        const QString key =
            meetingAudioLegacyKey(ApiClient::apiBaseUrlFrom(ref.read(apiUrlSettingProvider)), userId);
        std::shared_ptr<PreferencesStore> prefs = ref.read(preferencesProvider);
        // A read or save still under way when the entry goes (a sign-out, a
        // container's end) is called off rather than left waiting.
        const CancelTokenPtr cancel = CancelToken::create();
        ref.onDispose([cancel] { cancel->cancel(QStringLiteral("meeting audio preference dropped")); });
        return std::make_shared<MeetingAudioPreference>(
            userId, [api, userId, cancel] { return readMeetingAudio(api, userId, cancel); },
            [api, userId, cancel](bool value, bool ifUnset) {
                return writeMeetingAudio(api, userId, ifUnset, value, cancel);
            },
            [prefs, key] { return readMeetingAudioLegacyOptIn(prefs, key); });
    },
    AutoDispose{});

} // namespace velquin
