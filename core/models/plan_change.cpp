#include "core/models/plan_change.h"

#include "core/models/auth_token_response.h"
#include "core/utils/json.h"

namespace velquin {

namespace {

Json texts(const QStringList& list) {
    Json array = Json::array();
    for (const QString& text : list) {
        array.push_back(sstr(text));
    }
    return array;
}

} // namespace

QString wireName(PlanChangePlatform) {
    return QStringLiteral("web");
}

PlanChangeApiException::PlanChangeApiException(int statusCode, QString code, Json body)
    : statusCode_(statusCode), code_(std::move(code)), body_(std::move(body)),
      what_("plan change refused (HTTP " + std::to_string(statusCode) + ")") {}

Json ChangePreviewRequest::toJson() const {
    return {{"target", sstr(target)},
            {"mode", sstr(mode)},
            {"phone_count", phoneCount},
            {"keep_numbers", texts(keepNumbers)}};
}

Json ChangeConfirmRequest::toJson() const {
    return {{"quote_id", sstr(quoteId)}, {"keep_numbers", texts(keepNumbers)}};
}

ChangeOptions ChangeOptions::fromJson(const Json& json) {
    wire::requireObject(json, "change options");
    return {json};
}

ChangePreview ChangePreview::fromJson(const Json& json) {
    wire::requireObject(json, "change preview");
    return {json};
}

ChangeResult ChangeResult::fromJson(const Json& json) {
    wire::requireObject(json, "change result");
    return {wire::optTextAt(json, "state").value_or(QString()), json};
}

ChangeAttemptStatus ChangeAttemptStatus::fromJson(const Json& json) {
    wire::requireObject(json, "change attempt");
    return {wire::optTextAt(json, "state").value_or(QString()), wire::optTextAt(json, "hosted_invoice_url"),
            json};
}

NumberKeepResult NumberKeepResult::fromJson(const Json& json) {
    wire::requireObject(json, "number keep result");
    NumberKeepResult result;
    result.keep = wire::optIntegerAt(json, "keep").value_or(0);
    result.effectiveAt = wire::utcDateTimeAt(json, "effective_at");
    return result;
}

} // namespace velquin
