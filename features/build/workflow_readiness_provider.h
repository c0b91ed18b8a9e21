#pragma once

// The shared readiness snapshot: read from the service while someone
// follows it, refused when it was checked more than 120 s off the time the
// service answered (its Date header, else the receipt) or belongs to another
// account, and read again a minute after each success.

#include "core/providers/provider_container.h"
#include "features/build/workflow_readiness.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velquin {

// Whether the local number-order journal holds an unfinished order of the
// user; throws RecordStorageException when the journal cannot be read. The
// number-order journal installs its reader here by overriding the provider;
// until then nothing journals an order and the answer is always no.
using NumberOrderJournalRead = std::function<QCoro::Task<bool>(QString userId)>;
extern const Provider<NumberOrderJournalRead> numberOrderJournalReadProvider;

// Follows the profile's user id (another account reads again), the
// subscriptions (a plan change reads again) and the API client. Fails with the API client's exceptions
// or a FormatException: "Unconfirmed account", "Stale workflow readiness",
// "Workflow account changed", or one of WorkflowReadiness::fromJson's.
extern const AutoDisposing<FutureProvider<WorkflowReadiness>> workflowReadinessProvider;

inline constexpr qint64 kWorkflowReadinessMaxSkewMicros = 120'000'000;
inline constexpr qint64 kWorkflowReadinessRefreshMs = 60'000;

} // namespace velquin
