#include "core/apm/apm_span.h"

#include "core/apm/apm_service.h"
#include "core/utils/clock.h"

namespace velquin {

double apmNowSeconds() {
    return static_cast<double>(Clock::instance().now().toMSecsSinceEpoch()) / 1000.0;
}

std::shared_ptr<ApmSpan> ApmSpan::startChild(const QString& op, const QString& description) {
    std::shared_ptr<ApmSpan> child(new ApmSpan());
    child->traceId_ = traceId_;
    child->spanId_ = randomHex(16);
    child->parentSpanId_ = spanId_;
    child->op_ = op;
    child->description_ = description;
    child->start_ = apmNowSeconds();
    child->root_ = root_;
    if (root_) {
        root_->children_.push_back(child);
    }
    return child;
}

void ApmSpan::finish(std::optional<QString> status) {
    if (finished_) {
        return;
    }
    if (status) {
        status_ = status;
    }
    end_ = apmNowSeconds();
    finished_ = true;
}

Json ApmSpan::toJson() const {
    Json out = {{"trace_id", sstr(traceId_)},
                {"span_id", sstr(spanId_)},
                {"parent_span_id", sstr(parentSpanId_)},
                {"op", sstr(op_)},
                {"start_timestamp", start_},
                {"timestamp", end_},
                {"data", data_}};
    if (!description_.isEmpty()) {
        out["description"] = sstr(description_);
    }
    if (status_) {
        out["status"] = sstr(*status_);
    }
    return out;
}

std::shared_ptr<ApmTransaction> ApmTransaction::create(APMService& service, const QString& name,
                                                       const QString& op, bool sampled) {
    std::shared_ptr<ApmTransaction> txn(new ApmTransaction());
    txn->service_ = &service;
    txn->name_ = name;
    txn->op_ = op;
    txn->sampled_ = sampled;
    txn->traceId_ = randomHex(32);
    txn->spanId_ = randomHex(16);
    txn->start_ = apmNowSeconds();
    txn->root_ = txn.get();
    return txn;
}

void ApmTransaction::finish(std::optional<QString> status) {
    if (finished_) {
        return;
    }
    ApmSpan::finish(std::move(status));
    if (service_) {
        service_->captureTransaction(std::static_pointer_cast<ApmTransaction>(shared_from_this()));
    }
}

Json ApmTransaction::toEventJson() const {
    Json spans = Json::array();
    for (const auto& child : children_) {
        if (child->isFinished()) {
            spans.push_back(child->toJson());
        }
    }
    Json trace = {{"trace_id", sstr(traceId_)}, {"span_id", sstr(spanId_)}, {"op", sstr(op_)}};
    if (status_) {
        trace["status"] = sstr(*status_);
    }
    return Json{{"type", "transaction"}, {"transaction", sstr(name_)},     {"start_timestamp", start_},
                {"timestamp", end_},     {"contexts", {{"trace", trace}}}, {"spans", spans}};
}

} // namespace velquin
