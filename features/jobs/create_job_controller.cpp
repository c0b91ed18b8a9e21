#include "features/jobs/create_job_controller.h"

#include "core/auth/session_presence.h"

#include "core/services/phone_number_service.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace velquin::jobs {

namespace {

// Normalising yields to the event loop after this long, so a long paste
// never holds the window still.
constexpr qint64 kSliceMs = 8;

Json plainJson(const OrderedJson& ordered) {
    return Json(ordered);
}

} // namespace

CreateJobMode CreateJobStatus::mode() const {
    if (pending || recoveryError)
        return CreateJobMode::recovery;
    return checkingPending ? CreateJobMode::checking : CreateJobMode::editing;
}

CreateJobController::CreateJobController(CreateJobEnvironment env, QPointer<QWidget> context, QObject* parent)
    : QObject(parent), env_(std::move(env)), context_(std::move(context)) {
    seeds_ = seedsOf(draft_);
    submission_ = std::make_shared<JobCreationSubmission>(env_.store, std::nullopt, env_.userId);
    connect(&SessionPresence::instance(), &SessionPresence::changed, this,
            [this](std::optional<bool>) { setQuoteRequested(false); });
}

Json CreateJobController::currentRequestJson() const {
    const QString requestId = submission_ ? submission_->requestId() : QString();
    return plainJson(
        currentJobRequest(draft_, requestId, env_.account ? env_.account() : DraftAccount{}).toJson());
}

Json CreateJobController::testCallJson() const {
    return plainJson(testCallRequest(draft_, env_.account ? env_.account() : DraftAccount{}).toJson());
}

bool CreateJobController::rehearsalReady() {
    if (auto p = objectiveOrValueProblem(draft_, true)) {
        showProblem(*p);
        return false;
    }
    return true;
}

void CreateJobController::setQuoteRequested(bool requested) {
    if (quoteRequested_ == requested)
        return;
    quoteRequested_ = requested;
    publish();
}

CreateJobController::~CreateJobController() = default;

void CreateJobController::publish() {
    Q_EMIT changed();
}

void CreateJobController::setSection(TaskSection section) {
    const bool moved = section_ != section;
    section_ = section;
    if (moved)
        Q_EMIT sectionChanged(section);
}

void CreateJobController::update(const std::function<void(CreateJobDraft&)>& fn) {
    const std::size_t before = draft_.targets.size();
    const QString signature = targetsSignature(draft_);
    fn(draft_);
    // A preview describes the targets it was made against.
    if (draft_.targets.size() != before || targetsSignature(draft_) != signature)
        bulkPreview_.reset();
    publish();
}

void CreateJobController::open(TaskSection section, std::optional<QString> field, bool manageKeys) {
    manageKeys_ = manageKeys;
    draft_.focusKey = std::move(field);
    setSection(section);
    publish();
}

TaskSection CreateJobController::parentOf(TaskSection section) {
    switch (section) {
    case TaskSection::questions:
    case TaskSection::outcomes:
    case TaskSection::data:
    case TaskSection::limits:
        return TaskSection::plan;
    default:
        return TaskSection::draft;
    }
}

void CreateJobController::backToParent() {
    open(parentOf(section_));
}

void CreateJobController::setEditingObjective(bool editing) {
    editingObjective_ = editing;
    publish();
}

void CreateJobController::clearObjectiveError() {
    if (!objectiveError_)
        return;
    objectiveError_ = false;
    publish();
}

bool CreateJobController::leaveNeedsConfirm() const {
    if (allowLeave_ || status_.submitting || status_.checkingPending || status_.pending ||
        status_.recoveryError)
        return false;
    return section_ != TaskSection::draft || isDirty();
}

void CreateJobController::applyTemplate(const std::optional<JobTemplate>& jobTemplate) {
    jobs::applyTemplate(draft_, jobTemplate, env_.account ? env_.account() : DraftAccount{});
    if (jobTemplate && !draft_.objective.trimmed().isEmpty())
        objectiveError_ = false;
    bulkPreview_.reset();
    manageKeys_ = false;
    editingObjective_ = false;
    setSection(TaskSection::draft);
    markSeeded();
}

void CreateJobController::markSeeded() {
    const DraftSeeds now = seedsOf(draft_);
    seeds_.signature = now.signature;
    seeds_.extras = now.extras;
    publish();
}

void CreateJobController::setBulkText(const QString& text) {
    draft_.bulkText = text;
    bulkPreview_.reset();
    recipientsError_.reset();
    publish();
}

QCoro::Task<void> CreateJobController::previewOrAddNumbers() {
    if (status_.previewingNumbers)
        co_return;
    if (bulkPreview_) {
        if (!bulkPreview_->allowsAdding())
            co_return;
        std::vector<CreateJobTarget> added;
        for (const QString& number : bulkPreview_->accepted)
            added.push_back(CreateJobTarget{number});
        addTargets(draft_, added);
        draft_.bulkText = bulkPreview_->remainingText();
        bulkPreview_.reset();
        recipientsError_.reset();
        publish();
        co_return;
    }
    const QString text = draft_.bulkText;
    const QString signature = targetsSignature(draft_);
    const std::optional<QString> templateId =
        draft_.jobTemplate ? std::optional(draft_.jobTemplate->templateId) : std::nullopt;
    const QString region = env_.region ? env_.region() : PhoneNumberService::defaultRegion();
    QStringList phones;
    for (const CreateJobTarget& t : draft_.targets)
        phones << t.phone;
    BulkPreviewBuilder builder(phones, targetLimit(draft_));
    status_.previewingNumbers = true;
    publish();

    QPointer<CreateJobController> self(this);
    // The busy button shows before the work starts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    const QStringList entries = splitBulkEntries(text);
    QElapsedTimer slice;
    slice.start();
    for (const QString& entry : entries) {
        builder.add(entry, PhoneNumberService::e164Of(entry, region, false));
        if (slice.elapsed() >= kSliceMs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self)
                co_return;
            slice.restart();
        }
    }
    const std::optional<QString> nowTemplate =
        draft_.jobTemplate ? std::optional(draft_.jobTemplate->templateId) : std::nullopt;
    // Typing or another recipient meanwhile makes the result describe something else.
    if (draft_.bulkText == text && targetsSignature(draft_) == signature && nowTemplate == templateId)
        bulkPreview_ = builder.take();
    status_.previewingNumbers = false;
    publish();
}

CreateJobController::AddResult CreateJobController::addRecipient(const QString& number,
                                                                 std::optional<QString> name) {
    const QString region = env_.region ? env_.region() : PhoneNumberService::defaultRegion();
    if (int(draft_.targets.size()) >= targetLimit(draft_))
        return AddResult::full;
    const std::optional<QString> e164 = PhoneNumberService::e164Of(number, region, false);
    if (!e164 || e164->isEmpty())
        return AddResult::invalid;
    if (hasTargetDigits(draft_, *e164))
        return AddResult::duplicate;
    CreateJobTarget target{*e164};
    if (name && !name->isEmpty())
        target.name = name;
    addTargets(draft_, {target});
    bulkPreview_.reset();
    recipientsError_.reset();
    publish();
    return AddResult::added;
}

void CreateJobController::removeRecipient(int index) {
    removeTarget(draft_, index);
    bulkPreview_.reset();
    publish();
}

void CreateJobController::showProblem(const DraftProblem& problem) {
    switch (problem.anchor) {
    case DraftAnchor::recipients:
        recipientsError_ = problem.recipients;
        setSection(TaskSection::people);
        break;
    case DraftAnchor::objective:
        objectiveError_ = true;
        editingObjective_ = true;
        setSection(TaskSection::draft);
        break;
    case DraftAnchor::details:
        markProblem(draft_, problem);
        setSection(TaskSection::details);
        break;
    }
    publish();
    Q_EMIT problemShown(problem.anchor);
}

void CreateJobController::adoptPending(const PendingJobSubmission& record) {
    status_.pending = record;
    status_.recoveryError = nullptr;
    status_.recoveryNotFound = false;
    status_.submitting = false;
    submission_ = JobCreationSubmission::restore(record, env_.store, env_.userId);
    publish();
}

QCoro::Task<void> CreateJobController::loadPendingSubmission() {
    QPointer<CreateJobController> self(this);
    status_.checkingPending = true;
    status_.recoveryError = nullptr;
    publish();
    std::exception_ptr failure;
    std::optional<PendingJobSubmission> record;
    bool read = false;
    try {
        // Not a ?: around the co_await: GCC 12 destroys its result twice, one reference too
        // many on the id string that the session and telemetry share.
        std::optional<QString> user;
        if (env_.userId)
            user = co_await env_.userId();
        if (!self)
            co_return;
        if (user && !user->isEmpty()) {
            JobSubmissionStore store = env_.store;
            record = co_await store.read(*user);
            read = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (read) {
        status_.pending = record;
        if (record)
            submission_ = JobCreationSubmission::restore(*record, env_.store, env_.userId);
    }
    if (failure)
        status_.recoveryError = failure;
    status_.checkingPending = false;
    publish();
}

QCoro::Task<SubmitOutcome> CreateJobController::submit() {
    using Kind = SubmitOutcome::Kind;
    if (submitInFlight_ || mode() != CreateJobMode::editing)
        co_return SubmitOutcome{};
    submitInFlight_ = true;
    QPointer<CreateJobController> self(this);
    struct Release {
        QPointer<CreateJobController> c;
        ~Release() {
            if (c)
                c->submitInFlight_ = false;
        }
    } release{self};

    if (auto p = recipientsProblem(draft_)) {
        showProblem(*p);
        co_return SubmitOutcome{Kind::problem, p};
    }
    if (auto p = objectiveOrValueProblem(draft_)) {
        showProblem(*p);
        co_return SubmitOutcome{Kind::problem, p};
    }
    if (section_ != TaskSection::review) {
        open(TaskSection::review);
        co_return SubmitOutcome{Kind::openedReview};
    }
    if (env_.hasOutboundNumber && env_.hasOutboundNumber() == false)
        co_return SubmitOutcome{Kind::noOutboundNumber};
    const bool consented = env_.consent ? co_await env_.consent() : true;
    if (!self || !consented)
        co_return SubmitOutcome{Kind::declined};

    status_.submitting = true;
    publish();
    const CreateJobRequest request =
        currentJobRequest(draft_, submission_->requestId(), env_.account ? env_.account() : DraftAccount{});
    std::shared_ptr<JobCreationSubmission> submission = submission_;
    CallingWindowAction action = [submission, request, lookup = env_.lookup,
                                  create = env_.create](bool ignore) -> QCoro::Task<Json> {
        const CreateJobRequest sent = ignore ? request.withIgnoreCallingWindow() : request;
        co_return co_await submission->submit(plainJson(sent.toJson()), lookup, create);
    };
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        answer = co_await runWithCallingWindowConfirm(context_, action, env_.confirmCallingWindow);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return SubmitOutcome{Kind::declined};
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const PendingJobSubmissionExists& e) {
            adoptPending(e.stored());
            co_return SubmitOutcome{Kind::recovery, std::nullopt, std::nullopt, failure};
        } catch (const RecordStorageException&) {
            status_.submitting = false;
            status_.pending = submission_->journaledRecord();
            status_.recoveryError = failure;
            publish();
            co_return SubmitOutcome{Kind::recovery, std::nullopt, std::nullopt, failure};
        } catch (...) {
        }
        status_.submitting = false;
        publish();
        co_return SubmitOutcome{Kind::failed, std::nullopt, std::nullopt, failure};
    }
    if (!answer) {
        status_.submitting = false;
        publish();
        co_return SubmitOutcome{Kind::declined};
    }
    allowLeave_ = true;
    co_return SubmitOutcome{Kind::created, std::nullopt, answer};
}

QCoro::Task<SubmitOutcome> CreateJobController::recover(bool resend) {
    using Kind = SubmitOutcome::Kind;
    if (status_.recovering || !status_.pending)
        co_return SubmitOutcome{};
    QPointer<CreateJobController> self(this);
    status_.recovering = true;
    status_.recoveryError = nullptr;
    publish();
    std::shared_ptr<JobCreationSubmission> submission = submission_;
    std::optional<Json> answer;
    std::exception_ptr failure;
    bool declined = false;
    try {
        if (resend) {
            const bool consented = env_.consent ? co_await env_.consent() : true;
            if (!self)
                co_return SubmitOutcome{Kind::declined};
            if (!consented) {
                declined = true;
            } else {
                const Json body = status_.pending->body();
                CallingWindowAction action = [submission, body, lookup = env_.lookup,
                                              create = env_.create](bool ignore) -> QCoro::Task<Json> {
                    Json sent = body;
                    if (ignore) {
                        Json scheduling = sent.contains("scheduling") && sent["scheduling"].is_object()
                                              ? sent["scheduling"]
                                              : Json::object();
                        scheduling["ignore_calling_window"] = true;
                        sent["scheduling"] = scheduling;
                    }
                    co_return co_await submission->submit(std::move(sent), lookup, create);
                };
                answer = co_await runWithCallingWindowConfirm(context_, action, env_.confirmCallingWindow);
                declined = !answer;
            }
        } else {
            answer = co_await submission->recover(env_.lookup);
            if (self && !answer)
                status_.recoveryNotFound = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return SubmitOutcome{Kind::declined};
    status_.recovering = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const PendingJobSubmissionExists& e) {
            adoptPending(e.stored());
            co_return SubmitOutcome{Kind::recovery, std::nullopt, std::nullopt, failure};
        } catch (...) {
        }
        status_.recoveryError = failure;
        publish();
        co_return SubmitOutcome{Kind::failed, std::nullopt, std::nullopt, failure};
    }
    publish();
    if (answer) {
        allowLeave_ = true;
        co_return SubmitOutcome{Kind::created, std::nullopt, answer};
    }
    co_return SubmitOutcome{declined ? Kind::declined : Kind::ignored};
}

} // namespace velquin::jobs
