/*
 * Sends the release requests of one rented number and turns the answers into models. Each call
 * takes path and purchase id from the target and hands the same target to the model's reader,
 * which refuses an answer for another purchase. A caller first asks for a preview, then passes it
 * unchanged to schedule, which checks it before sending and compares the confirmation with it
 * afterwards.
 */
#include "core/api/number_release_api.h"

#include "core/api/request_identity.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

QCoro::Task<std::optional<NumberRelease>> NumberReleaseApi::status(NumberReleaseTarget target) {
    http::Request request;
    request.path = target.path();
    request.query.append({QStringLiteral("purchase_id"), target.purchaseId()});
    std::optional<http::HttpFailure> failure;
    std::optional<http::Response> response;
    try {
        auto task = client_.fetch(std::move(request));
        response = co_await task;
    } catch (const http::HttpFailure& f) {
        // Kept for the code after the try block. From there on exactly one of response and failure
        // is set, so the dereference of failure below is valid once response is empty.
        failure = f;
    }
    if (response) {
        if (response->statusCode != 200) {
            throw FormatException(QStringLiteral("Unverified number release status"));
        }
        if (response->body.is_null()) {
            throw FormatException(QStringLiteral("Missing number release status"));
        }
        co_return NumberRelease::fromJson(response->body, target);
    }
    const Json* body = failure->jsonObjectBody();
    // The code is compared exactly: only the upper-case form means "no release".
    if (failure->statusCode() == 404 && body &&
        wire::textAt(*body, "code") == QStringLiteral("NUMBER_RELEASE_NOT_FOUND")) {
        co_return std::nullopt;
    }
    // Every other failure stays an HttpFailure, including a 404 with another code, so a caller
    // does not mistake it for an absent release.
    throw *failure;
}

QCoro::Task<NumberReleaseSchedule> NumberReleaseApi::preview(NumberReleaseTarget target) {
    http::Request request;
    request.path = target.schedulePath();
    request.query.append({QStringLiteral("purchase_id"), target.purchaseId()});
    auto task = client_.fetch(std::move(request));
    const http::Response response = co_await task;
    if (response.statusCode != 200 || response.body.is_null()) {
        throw FormatException(QStringLiteral("Missing release schedule"));
    }
    co_return NumberReleaseSchedule::fromJson(response.body, target);
}

QCoro::Task<NumberReleaseSchedule> NumberReleaseApi::schedule(NumberReleaseTarget target,
                                                              NumberReleaseSchedule preview, QString key) {
    // Checked before anything is sent: a preview for another number, or one that is already
    // scheduled, costs no request.
    if (preview.purchaseId != target.purchaseId() || preview.phone != target.phone() ||
        preview.isScheduled()) {
        throw FormatException(QStringLiteral("Release preview changed"));
    }
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = target.schedulePath();
    request.headers.set(kIdempotencyKeyHeader, key);
    // The release time goes back as the text the preview carried, not as a reformatted date.
    request.body = Json{{"purchase_id", sstr(target.purchaseId())},
                        {"release_at", sstr(preview.releaseAtText)},
                        {"preview_version", sstr(preview.previewVersion)}};
    auto task = client_.fetch(std::move(request));
    const http::Response response = co_await task;
    if (response.statusCode != 200 || response.body.is_null()) {
        throw FormatException(QStringLiteral("Missing release schedule confirmation"));
    }
    NumberReleaseSchedule confirmed = NumberReleaseSchedule::fromJson(response.body, target);
    // The release time is compared as text, so 2026-02-01T01:00:00+01:00 does not confirm
    // 2026-02-01T00:00:00.000Z although both name one instant.
    if (!confirmed.isScheduled() || confirmed.releaseAtText != preview.releaseAtText ||
        confirmed.slotReusableAt != preview.slotReusableAt) {
        throw FormatException(QStringLiteral("Release schedule confirmation changed"));
    }
    co_return confirmed;
}

} // namespace velquin
