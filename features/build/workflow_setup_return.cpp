/*
 * Keeps one remembered workflow per user and server address, as live state that listeners follow
 * and as text in a store. remember() and clear() change the state first and the store afterwards,
 * so a failing store does not undo what the session already shows. load() works the other way,
 * from store to state, and a generation counter lets it give way to a change made during its read.
 */
#include "features/build/workflow_setup_return.h"

#include "core/api/api_client.h"
#include "core/providers/app_providers.h"
#include "core/storage/journal_keys.h"
#include "core/storage/preferences.h"

namespace velquin {

namespace {

// Live call notes are remembered as calling, so either one leads back to the same workspace; other
// capabilities stay as they are.
VelquinCapability kept(VelquinCapability capability) {
    return capability == VelquinCapability::liveCallNotes ? VelquinCapability::calling : capability;
}

} // namespace

PreferencesSetupReturnStore::PreferencesSetupReturnStore(std::shared_ptr<PreferencesStore> preferences)
    : preferences_(std::move(preferences)) {}

QCoro::Task<std::optional<QString>> PreferencesSetupReturnStore::read(QString key) {
    // Without preferences a read finds nothing, and write() and remove() below do nothing, so
    // callers need no check of their own.
    co_return preferences_ ? preferences_->getString(key) : std::nullopt;
}

QCoro::Task<void> PreferencesSetupReturnStore::write(QString key, QString value) {
    if (preferences_) {
        preferences_->setValue(key, value);
    }
    co_return;
}

QCoro::Task<void> PreferencesSetupReturnStore::remove(QString key) {
    if (preferences_) {
        preferences_->remove(key);
    }
    co_return;
}

QString workflowSetupReturnKey(const QString& apiBaseUrl, const QString& userId) {
    // The bar keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would hash to
    // the same key.
    return QStringLiteral("workflow.setup.return.") + sha256Hex(apiBaseUrl + QLatin1Char('|') + userId);
}

WorkflowSetupReturn::WorkflowSetupReturn(QString userId, QString key,
                                         std::shared_ptr<WorkflowSetupReturnStore> store)
    : StateNotifier(std::nullopt), userId_(std::move(userId)), key_(std::move(key)),
      store_(std::move(store)) {}

void WorkflowSetupReturn::load() {
    const quint64 started = generation_;
    tasks().start([this, started, store = store_, key = key_](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<QString> stored;
        try {
            stored = co_await store->read(key);
        } catch (...) {
            co_return; // an unreadable store remembers nothing
        }
        // A change made during the read wins. If load() started at generation 0 and remember()
        // raised it to 1, the stored value is dropped.
        if (!guard || generation_ != started) {
            co_return;
        }
        // Stored text that names no known capability counts as nothing remembered.
        std::optional<VelquinCapability> capability =
            stored ? velquin_capability::fromId(*stored) : std::nullopt;
        if (capability) {
            // Folded on load as well, so a stored live_call_notes also becomes calling.
            capability = kept(*capability);
        }
        setState(capability);
    });
}

QCoro::Task<void> WorkflowSetupReturn::remember(VelquinCapability capability) {
    // Raised before the state changes, so a load() still waiting for the store cannot overwrite
    // the new value.
    ++generation_;
    const VelquinCapability value = kept(capability);
    setState(value);
    // Local copies of store and key, so the write does not depend on this notifier's members once
    // the coroutine is suspended.
    std::shared_ptr<WorkflowSetupReturnStore> store = store_;
    const QString key = key_;
    try {
        co_await store->write(key, velquin_capability::wireId(value));
    } catch (...) {
        // The memory in this session holds either way.
    }
}

QCoro::Task<void> WorkflowSetupReturn::clear() {
    ++generation_;
    // Listeners see the memory gone before the removal starts, which is why the banner hides even
    // when the removal fails.
    setState(std::nullopt);
    std::shared_ptr<WorkflowSetupReturnStore> store = store_;
    const QString key = key_;
    try {
        co_await store->remove(key);
    } catch (...) {
        // Already forgotten in this session.
    }
}

const Provider<std::shared_ptr<WorkflowSetupReturnStore>> workflowSetupReturnStoreProvider(
    QStringLiteral("workflowSetupReturnStoreProvider"),
    [](Ref& ref) -> std::shared_ptr<WorkflowSetupReturnStore> {
        return std::make_shared<PreferencesSetupReturnStore>(ref.read(preferencesProvider));
    });

const ProviderFamily<QString, StateNotifierProvider<WorkflowSetupReturn>> workflowSetupReturnProvider(
    QStringLiteral("workflowSetupReturnProvider"), [](Ref& ref, const QString& userId) {
        const QString base = ApiClient::apiBaseUrlFrom(ref.read(apiUrlSettingProvider));
        auto notifier = std::make_shared<WorkflowSetupReturn>(userId, workflowSetupReturnKey(base, userId),
                                                              ref.read(workflowSetupReturnStoreProvider));
        // The state is nullopt until this read ends, so making the provider early gives a stored
        // workflow time to arrive.
        notifier->load();
        return notifier;
    });

} // namespace velquin
