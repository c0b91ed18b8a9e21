#pragma once

// The per-account memory of the workflow whose setup step the user is on,
// so the way back to it can be offered even after a restart. One entry per
// account and API base in the preferences, holding the capability's id.

#include "core/models/velquin_capability.h"
#include "core/providers/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

class PreferencesStore;

// The preferences entry, reached asynchronously.
class WorkflowSetupReturnStore {
public:
    virtual ~WorkflowSetupReturnStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

class PreferencesSetupReturnStore final : public WorkflowSetupReturnStore {
public:
    explicit PreferencesSetupReturnStore(std::shared_ptr<PreferencesStore> preferences);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    std::shared_ptr<PreferencesStore> preferences_;
};

// "workflow.setup.return." and the SHA-256 (lower-case hex) of
// "<API base>|<user id>".
QString workflowSetupReturnKey(const QString& apiBaseUrl, const QString& userId);

// The remembered capability, or none. Live call notes are kept as calling.
class WorkflowSetupReturn : public StateNotifier<std::optional<VelquinCapability>> {
public:
    WorkflowSetupReturn(QString userId, QString key, std::shared_ptr<WorkflowSetupReturnStore> store);

    // Loads the stored entry unless remember or clear came first.
    void load();
    // The state changes at once; the write follows and its failure is ignored.
    QCoro::Task<void> remember(VelquinCapability capability);
    QCoro::Task<void> clear();

    const QString& userId() const { return userId_; }
    quint64 generation() const { return generation_; }

private:
    QString userId_;
    QString key_;
    std::shared_ptr<WorkflowSetupReturnStore> store_;
    // Orders the store's operations: a load that began before a remember
    // or clear never overwrites it.
    quint64 generation_ = 0;
};

extern const Provider<std::shared_ptr<WorkflowSetupReturnStore>> workflowSetupReturnStoreProvider;
// One per user id, for the life of the container; loads on first read.
extern const ProviderFamily<QString, StateNotifierProvider<WorkflowSetupReturn>> workflowSetupReturnProvider;

} // namespace velquin
