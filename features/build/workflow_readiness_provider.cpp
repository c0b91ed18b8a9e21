#include "features/build/workflow_readiness_provider.h"

#include "core/api/api_client.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/iso_date_time.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cstdlib>

namespace velquin {

namespace {

QCoro::Task<bool> noJournalledOrder(QString) {
    co_return false;
}

// Fires once after the delay unless lifetime goes first (an invalidation, a
// rebuild or the value's disposal all destroy it).
void invalidateLater(QObject* lifetime, qint64 delayMs, std::function<void()> invalidateSelf) {
    auto* timer = new ClockTimer(lifetime);
    timer->setSingleShot(true);
    QPointer<QObject> alive(lifetime);
    // Invalidated outside the timer's own signal, which the invalidation deletes.
    QObject::connect(timer, &ClockTimer::timeout, lifetime, [alive, invalidateSelf] {
        QTimer::singleShot(0, qApp, [alive, invalidateSelf] {
            if (alive) {
                invalidateSelf();
            }
        });
    });
    timer->start(delayMs);
}

QCoro::Task<WorkflowReadiness> loadReadiness(std::shared_ptr<ApiClient> api,
                                             std::optional<QString> profileUserId,
                                             NumberOrderJournalRead readJournal, QPointer<QObject> lifetime,
                                             std::function<void()> invalidateSelf) {
    const WorkflowReadinessAnswer read = co_await api->getWorkflowReadiness();
    const Json& answer = read.body;
    const auto userId = wire::nonEmpty(wire::textAt(answer, "user_id"));
    if (!userId) {
        throw FormatException(QStringLiteral("Unconfirmed account"));
    }
    const auto checkedText = wire::textAt(answer, "checked_at");
    const auto checkedAt = checkedText ? parseIsoDateTime(*checkedText) : std::nullopt;
    if (!checkedAt) {
        throw FormatException(QStringLiteral("Unconfirmed workflow readiness"));
    }
    // Aged on the service's clock, so a computer clock that is off does not
    // make every answer stale.
    const qint64 answered = Instant::fromDateTime(read.answeredAt).micros;
    if (std::llabs(checkedAt->instant.micros - answered) > kWorkflowReadinessMaxSkewMicros) {
        throw FormatException(QStringLiteral("Stale workflow readiness"));
    }
    // The journal is advisory: unreadable gives no answer, not a failed read.
    std::optional<bool> hasPendingOrder;
    try {
        hasPendingOrder = co_await readJournal(*userId);
    } catch (const RecordStorageException&) {
        hasPendingOrder.reset();
    }
    WorkflowReadiness snapshot = WorkflowReadiness::fromJson(answer, hasPendingOrder);
    if (profileUserId && !profileUserId->isEmpty() && *profileUserId != snapshot.userId) {
        throw FormatException(QStringLiteral("Workflow account changed"));
    }
    if (lifetime) {
        invalidateLater(lifetime, kWorkflowReadinessRefreshMs, std::move(invalidateSelf));
    }
    co_return snapshot;
}

} // namespace

const Provider<NumberOrderJournalRead>
    numberOrderJournalReadProvider(QStringLiteral("numberOrderJournalReadProvider"),
                                   [](Ref&) { return NumberOrderJournalRead(noJournalledOrder); });

namespace {

// The signed-in profile's user id while a profile value is there: a reload
// of the same account changes nothing downstream.
const Provider<std::optional<QString>> profileUserIdProvider(QStringLiteral("workflowProfileUserIdProvider"),
                                                             [](Ref& ref) -> std::optional<QString> {
                                                                 const AsyncValue<BasicProfile>& profile =
                                                                     ref.watch(profileProvider);
                                                                 if (!profile.value) {
                                                                     return std::nullopt;
                                                                 }
                                                                 return profile.value->userId;
                                                             });

// Subscriptions going back to loading (a plan change, an invalidation) read
// again; their data arriving does not, so one change is one more read.
void followPlanChanges(Ref& ref, std::function<void()> invalidateSelf) {
    QPointer<QObject> life(ref.lifetime());
    ref.listen(subscriptionsProvider, [life, invalidateSelf](const AsyncValue<SubscriptionsData>& value) {
        if (!value.isLoading() || !life) {
            return;
        }
        QTimer::singleShot(0, life.data(), invalidateSelf);
    });
}

} // namespace

const AutoDisposing<FutureProvider<WorkflowReadiness>>
    workflowReadinessProvider(QStringLiteral("workflowReadinessProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        auto invalidateSelf = [container] { container->invalidate(workflowReadinessProvider); };
        std::optional<QString> profileUserId = ref.watch(profileUserIdProvider);
        followPlanChanges(ref, invalidateSelf);
        return loadReadiness(ref.watch(apiClientProvider), std::move(profileUserId),
                             ref.read(numberOrderJournalReadProvider), QPointer<QObject>(ref.lifetime()),
                             invalidateSelf);
    });

} // namespace velquin
