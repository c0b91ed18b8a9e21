/*
 * Turns a first-run event and the capabilities involved into a flat log entry and writes it at
 * info level. record() asks for the flattened payload, which puts the event id and the
 * process-wide variant and attempt ahead of the selection fields. Those process values are read at
 * the moment of logging, so entries made before an attempt id exists go out without one.
 */
#include "features/onboarding/first_run_telemetry.h"

#include <QStringList>

#include <array>

namespace velquin {

namespace {

// Indexed by the numeric value of FirstRunEvent, so both lists must keep the same order and
// length. startViewed is the fifth enumerator, value 4, and picks "first_run.start_viewed". An
// enumerator inserted in the middle without its string here would shift every later id.
constexpr std::array<const char*, 15> kEventIds{
    "first_run.outcomes_viewed",
    "first_run.outcomes_submitted",
    "first_run.outcomes_skipped",
    "first_run.primary_viewed",
    "first_run.start_viewed",
    "first_run.try_now",
    "first_run.setup_later",
    "first_run.first_result_started",
    "first_run.first_result_failed",
    "first_run.first_result_shown",
    "first_run.preference_save_failed",
    "first_run.completion_save_failed",
    "first_run.notifications_prompted",
    "first_run.notifications_granted",
    "first_run.notifications_declined",
};

const QString kTag = QStringLiteral("FirstRun");

} // namespace

QString firstRunEventId(FirstRunEvent event) {
    return QString::fromLatin1(kEventIds[static_cast<size_t>(event)]);
}

LogPayload buildFirstRunTelemetryPayload(std::optional<VelquinCapability> primary,
                                         const std::vector<VelquinCapability>& selected) {
    QStringList ids;
    // The count and the id list both come from the normalized selection, so selected_count always
    // agrees with capability_ids and may differ from the size of the vector passed in.
    for (VelquinCapability capability : velquin_capability::normalize(selected)) {
        ids << velquin_capability::wireId(capability);
    }
    LogPayload payload{
        {QStringLiteral("flow_version"), 1},
        {QStringLiteral("selected_count"), static_cast<int>(ids.size())},
    };
    if (!ids.isEmpty()) {
        payload.append({QStringLiteral("capability_ids"), ids});
    }
    if (primary) {
        // Only the primary is mapped from live call notes to calling; the id list above gets no
        // such mapping here. A reader comparing the two fields can thus find a primary that the
        // list doesn't contain.
        const VelquinCapability sent =
            *primary == VelquinCapability::liveCallNotes ? VelquinCapability::calling : *primary;
        payload.append({QStringLiteral("primary_capability_id"), velquin_capability::wireId(sent)});
    }
    return payload;
}

LogPayload flattenFirstRunTelemetryPayload(FirstRunEvent event, std::optional<VelquinCapability> primary,
                                           const std::vector<VelquinCapability>& selected) {
    const FirstRunTelemetry& process = FirstRunTelemetry::instance();
    const QString variant = process.currentVariant();
    // The variant key is always present, with an invalid QVariant when unset, whereas the attempt
    // key is left out altogether until there is a value.
    LogPayload flat{
        {QStringLiteral("event"), firstRunEventId(event)},
        {QStringLiteral("first_run_variant"), variant.isNull() ? QVariant() : QVariant(variant)},
    };
    if (const std::optional<QString> attempt = process.attemptId()) {
        flat.append({QStringLiteral("first_run_attempt_id"), *attempt});
    }
    for (const auto& [key, value] : buildFirstRunTelemetryPayload(primary, selected)) {
        // Lists become one string, so two ids "a" and "b" are logged as "a,b". Other values, such
        // as the integer count, keep their type.
        if (value.typeId() == QMetaType::QStringList) {
            flat.append({key, value.toStringList().join(QLatin1Char(','))});
        } else {
            flat.append({key, value});
        }
    }
    return flat;
}

void FirstRunTelemetry::record(FirstRunEvent event, std::optional<VelquinCapability> primary,
                               const std::vector<VelquinCapability>& selected) {
    try {
        devInfo(firstRunEventId(event), kTag, flattenFirstRunTelemetryPayload(event, primary, selected));
    } catch (...) {
        // Telemetry never fails the step that records it.
    }
}

} // namespace velquin
