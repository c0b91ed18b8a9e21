/*
 * Declares the client through which the app reaches the service's JSON API, together with the
 * small types its calls take and return. Calls are coroutines: the result arrives at the co_await,
 * and a failure is thrown there. Parameters are passed by value, since a reference could dangle
 * once the coroutine suspends. The endpoint methods end in an optional cancel token, and an empty
 * one means the call cannot be cancelled. Request extras declared near the end steer how a 401 is
 * treated, and the session rules themselves sit in the nested Interceptor.
 */
#pragma once

#include "core/api/http_client.h"
#include "core/api/request_identity.h"
#include "core/models/billing_reservation.h"
#include "core/models/call_quote.h"
#include "core/models/change_result.h"
#include "core/models/chat_turn.h"
#include "core/models/job_budget.h"
#include "core/models/mcp_server_selection.h"
#include "core/models/number_order.h"
#include "core/models/number_release.h"
#include "core/models/receptionist_call_result.h"
#include "core/models/regulatory_submission.h"
#include "core/models/stripe_billing.h"
#include "core/models/velquin_capability.h"
#include "core/providers/provider_container.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velquin {

// A file to upload could not be read; nothing was sent.
class UploadFileError : public std::runtime_error {
public:
    // The message is fixed and leaves the path out, so logging what() does not reveal a user's
    // file name; read path() where it is needed.
    explicit UploadFileError(const QString& path)
        : std::runtime_error("Cannot read the file to upload"), path_(path) {}
    // Refers into the exception object; copy the text if it has to outlive the catch block.
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Filters of the conversation search; empty texts are not sent.
struct ConversationSearchQuery {
    // All members are plain texts, so set them by name: a positional initialiser with two of them
    // swapped would still compile.
    QString actor;
    // Text rather than a date type, so nothing here checks the format or that this day comes
    // before dateTo.
    QString dateFrom;
    QString dateTo;
    QString query;
    QString sentiment;
    QString topic;
    QString type;
    // Belongs to the filters it was obtained with; clear it when one of them changes, or the
    // paging continues from a place in another result.
    QString cursor;
};

// Filters of the unified action search; empty texts are not sent.
struct UnifiedActionSearchQuery {
    QString actor;
    // This search narrows by category and status where the conversation search has sentiment,
    // topic and type, so the two structures are not interchangeable.
    QString category;
    QString dateFrom;
    QString dateTo;
    QString query;
    QString status;
    QString cursor;
};

// Each setting has three states: not given, true and false. An update with only gmailRead set to
// false says nothing about the other settings, which a plain bool could not express.
struct GoogleSettingsUpdate {
    // The two directions of calendar syncing are separate settings; turning one off does not touch
    // the other in this structure.
    std::optional<bool> syncCalendarFromGoogle;
    std::optional<bool> syncCalendarToGoogle;
    std::optional<bool> gmailRead;
    std::optional<bool> gmailSend;
    std::optional<bool> syncGoogleTasksToVelquin;
    std::optional<bool> syncVelquinToGoogleTasks;
};

// The same three states as for Google. Test a member with has_value, because a plain test of the
// optional is also true when it holds false.
struct OutlookSettingsUpdate {
    std::optional<bool> syncCalendarFromOutlook;
    std::optional<bool> syncCalendarToOutlook;
    std::optional<bool> mailRead;
    std::optional<bool> mailSend;
    std::optional<bool> syncTodoToVelquin;
    std::optional<bool> syncVelquinToTodo;
    // Saving to and reading from OneNote are given separately, so a caller can allow one without
    // the other.
    std::optional<bool> oneNoteSaveConversationsEnabled;
    std::optional<bool> oneNoteReadEnabled;
};

// The readiness answer with the service's time of answering: its Date
// header, or the time the answer was received when it has none.
struct WorkflowReadinessAnswer {
    // Kept as received and undecoded into a type, so a reader has to check the members it relies
    // on.
    Json body;
    // Compare times in the body with this rather than with the local clock: when the service sent
    // its own time, a wrong clock on the device then does no harm.
    QDateTime answeredAt;
};

// The single authenticated client of the service's JSON API: locale,
// platform, client-version, bearer and trace headers on every request, the
// local refusal without a token, the token-version check, refresh-and-retry
// on 401, routing on the 403 codes that need a screen, and the body's
// "error" text as the failure's message.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // Keeps a reference to the container and does not extend its life. The provider owns the
    // client through a shared pointer and passes no parent; giving such a client a parent as well
    // would leave it with two owners.
    explicit ApiClient(ProviderContainer& container, QObject* parent = nullptr);
    ~ApiClient() override;

    // The reference lasts as long as this client. Requests sent through it directly still pass the
    // interceptors, because those are installed on the HttpClient and not on the methods below.
    http::HttpClient& httpClient() { return *http_; }

    // A list of pairs keeps the order of the query and allows a repeated key, which a map would
    // not. The four raw verbs take no cancel token.
    QCoro::Task<http::Response> get(QString path, QList<QPair<QString, QString>> query = {});
    // Without an argument the body is an empty JSON object, not null.
    QCoro::Task<http::Response> post(QString path, Json body = Json::object());
    QCoro::Task<http::Response> put(QString path, Json body = Json::object());
    // Takes a query where post and put take a body.
    QCoro::Task<http::Response> del(QString path, QList<QPair<QString, QString>> query = {});

    // The API base, always ending in exactly one "/api/v1".
    static QString apiBaseUrl();
    // Static, so it works without a client or a container. Applying it to its own result changes
    // nothing, so callers need not know whether a base was normalised before.
    static QString apiBaseUrlFrom(const QString& setting);

    // Endpoint methods. Each returns the answer in the shape named beside it;
    // an answer of another shape fails with JsonTypeError.

    // --- Profile, devices and account security ---
    QCoro::Task<Json> getProfile(CancelTokenPtr cancelToken = {});
    // With no value to return, finishing normally is the only sign of success, so a caller that
    // drops the task also loses the failure.
    QCoro::Task<void> updateProfile(Json changes, CancelTokenPtr cancelToken = {});
    // The primary capability is a separate argument, and nothing in the types requires it to be
    // among the preferred ones.
    QCoro::Task<void> updateFirstRunPreferences(std::vector<VelquinCapability> preferredCapabilities,
                                                VelquinCapability primaryCapability,
                                                CancelTokenPtr cancelToken = {});
    // Takes a path and not the bytes, so the file has to stay in place and readable until the call
    // has read it.
    QCoro::Task<Json> uploadAvatar(QString filePath, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteAvatar(CancelTokenPtr cancelToken = {});
    // Four neighbouring texts in alphabetical order: the device id stands between the two locales,
    // and swapping any of them compiles.
    QCoro::Task<Json> registerDevice(QString appLocale, QString deviceId, QString osLocale, QString pushEnv,
                                     CancelTokenPtr cancelToken = {});
    // Takes the arguments of registerDevice in the same order but has no push environment.
    QCoro::Task<Json> updateDeviceTokens(QString appLocale, QString deviceId, QString osLocale,
                                         CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listDevices(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> checkDeviceSpace(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> removeDevice(QString deviceId, CancelTokenPtr cancelToken = {});
    // The flag says muted, so a switch labelled as notifications on has to pass the opposite of
    // its state.
    QCoro::Task<void> updateDeviceNotifications(QString deviceId, bool muted,
                                                CancelTokenPtr cancelToken = {});
    // No value is a third answer beside true and false. Testing the optional alone would read a
    // stored false as yes.
    QCoro::Task<std::optional<bool>> getDeviceMeetingComputerAudio(QString expectedUserId,
                                                                   CancelTokenPtr cancelToken = {});
    // The value in force after the change, which may differ from include with onlyIfUnset.
    QCoro::Task<bool> updateDeviceMeetingComputerAudio(QString expectedUserId, bool onlyIfUnset, bool include,
                                                       CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getDailyCodeStatus(CancelTokenPtr cancelToken = {});
    // The secret belongs in the body: the interceptor logs the method and a form of the path, but
    // not the body.
    QCoro::Task<Json> setupDailyCode(QString secret, CancelTokenPtr cancelToken = {});
    // The lifetime in whole days comes first and the password second.
    QCoro::Task<Json> setCustomPassword(qint64 expirationDays, QString password,
                                        CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> deleteCustomPassword(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getDeletionStatus(CancelTokenPtr cancelToken = {});
    QCoro::Task<void> cancelDeletion(CancelTokenPtr cancelToken = {});
    QCoro::Task<WorkflowReadinessAnswer> getWorkflowReadiness(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listRecentNotifications(CancelTokenPtr cancelToken = {});

    // --- Jobs, templates and blocked numbers ---
    QCoro::Task<Json> listJobSummaries(std::optional<QString> status = std::nullopt,
                                       CancelTokenPtr cancelToken = {});
    // Gives the decoded job. When the decoding itself is the costly part, getJobText leaves that
    // step to the caller.
    QCoro::Task<Json> getJob(QString jobId, CancelTokenPtr cancelToken = {});
    // The job answer's text as received, not decoded here: a job of thousands
    // of targets is read off the UI thread (jobs::loadJob).
    QCoro::Task<QByteArray> getJobText(QString jobId, CancelTokenPtr cancelToken = {});
    // The argument's type picks the overload: Json is written out by the client, a QByteArray is
    // sent as it is. Name the type at the call, since a bare literal could convert to either.
    QCoro::Task<Json> createJob(Json jobBody, CancelTokenPtr cancelToken = {});
    // The same with the body text sent byte for byte (a journaled canonical body).
    QCoro::Task<Json> createJob(QByteArray jobBodyText, CancelTokenPtr cancelToken = {});
    // jobRequestOptions of the id plus "X-Velquin-Job-Id-Mode" = "server".
    static RequestOptions serverJobIdOptions(const std::optional<QString>& requestId);
    // Expects the id of the request and not of the job. Both are plain texts, so the compiler does
    // not notice a mix-up with getJob.
    QCoro::Task<Json> getJobRequest(QString requestId, CancelTokenPtr cancelToken = {});
    // A body built as Json gives no promise about member order; use the text overload where the
    // order matters.
    QCoro::Task<Json> updateJob(QString jobId, Json changes, CancelTokenPtr cancelToken = {});
    // The bodies' writers keep a fixed key order; these send their text as it is.
    QCoro::Task<Json> updateJob(QString jobId, QByteArray changesText, CancelTokenPtr cancelToken = {});
    // The status is free text here, so a misspelt one is not caught when compiling.
    QCoro::Task<void> updateJobStatus(QString jobId, QString status, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteJob(QString jobId, CancelTokenPtr cancelToken = {});
    // The target is named by its index. A list that is sorted or filtered for display has to pass
    // the index in the job and not the row on the screen.
    QCoro::Task<void> retryJobTarget(QString jobId, int targetIndex, CancelTokenPtr cancelToken = {});
    // Uses the same kind of index as retryJobTarget, with the changes as a separate body.
    QCoro::Task<Json> rescheduleJobTarget(QString jobId, int targetIndex, Json changes,
                                          CancelTokenPtr cancelToken = {});
    // For changes whose text has been fixed beforehand, such as one that must be identical when it
    // is sent again.
    QCoro::Task<Json> rescheduleJobTarget(QString jobId, int targetIndex, QByteArray changesText,
                                          CancelTokenPtr cancelToken = {});
    QCoro::Task<QString> exportJobResults(QString jobId, CancelTokenPtr cancelToken = {});
    QCoro::Task<JobBudgetStatus> getJobBudget(JobBudgetTarget target, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listJobTemplates(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getJobTemplate(QString templateId, CancelTokenPtr cancelToken = {});
    // The argument is called jobTemplate because template is a reserved word in C++.
    QCoro::Task<Json> createJobTemplate(Json jobTemplate, CancelTokenPtr cancelToken = {});
    // Id and body are separate arguments, so a body copied from another template does not by
    // itself decide which one is changed.
    QCoro::Task<Json> updateJobTemplate(QString templateId, Json jobTemplate,
                                        CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> createJobTemplate(QByteArray jobTemplateText, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> updateJobTemplate(QString templateId, QByteArray jobTemplateText,
                                        CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteJobTemplate(QString templateId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getDNCList(CancelTokenPtr cancelToken = {});
    // The note comes before the cancel token, so a caller with a token but no note has to pass an
    // empty text for it.
    QCoro::Task<Json> addDNC(QString phone, QString note = QString(), CancelTokenPtr cancelToken = {});
    // Entries are addressed by phone number; pass it in the form the list gave.
    QCoro::Task<void> removeDNC(QString phone, CancelTokenPtr cancelToken = {});

    // --- Calls, conversations, text messages and contacts ---
    QCoro::Task<Json> getCallHistory(std::optional<QString> cursor = std::nullopt,
                                     CancelTokenPtr cancelToken = {});
    // Never fails: no value for any failure or an answer without numeric "credits".
    QCoro::Task<std::optional<double>> getRate(QString destination,
                                               std::optional<QString> source = std::nullopt,
                                               CancelTokenPtr cancelToken = {});
    // Unlike getRate, this does not promise to swallow failures, so a caller has to handle an
    // exception before it shows a price.
    QCoro::Task<CallQuote> getCallQuote(CallQuoteTarget target, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getAINumbers(CancelTokenPtr cancelToken = {});
    // Recording is controlled by the call's id, while the transcript and question methods below
    // take a conversation id.
    QCoro::Task<Json> triggerRecording(QString callId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> pauseRecording(QString callId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> stopRecording(QString callId, CancelTokenPtr cancelToken = {});
    // The cursor is second. To fetch the next page without a filter, pass std::nullopt for the
    // actor first; a lone text would be taken as an actor.
    QCoro::Task<Json> getConversations(std::optional<QString> actor = std::nullopt,
                                       std::optional<QString> cursor = std::nullopt,
                                       std::optional<QString> type = std::nullopt,
                                       CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getConversation(QString conversationId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> searchConversations(ConversationSearchQuery query, CancelTokenPtr cancelToken = {});
    // A caller that polls passes a later since on each round; leaving it out starts again from 0.
    QCoro::Task<Json> getLiveTranscript(QString conversationId, qint64 since = 0,
                                        CancelTokenPtr cancelToken = {});
    // The request id has no default, so each caller has to decide between an id and std::nullopt.
    QCoro::Task<Json> askConversation(QString conversationId, QString question,
                                      std::optional<QString> requestId, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteConversation(QString conversationId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getSMSConversations(CancelTokenPtr cancelToken = {});
    // A thread is addressed by the other side's phone number, and the cursor moves within that
    // thread.
    QCoro::Task<Json> getSMSMessages(QString peerPhone, std::optional<QString> cursor = std::nullopt,
                                     CancelTokenPtr cancelToken = {});
    // Throws FormatException "Unconfirmed SMS quote" for an answer that is not a usable quote.
    QCoro::Task<Json> getSMSQuote(QString from, QString text, QString to, CancelTokenPtr cancelToken = {});
    // The text comes first here, while getSMSQuote begins with the sender; copying the arguments
    // from one call to the other would compile and mix them up. Keep the request id, because
    // getSMSRequestResult needs it to ask what became of a message whose answer was lost.
    QCoro::Task<Json> sendSMS(QString messageText, QString from, std::optional<QString> requestId, QString to,
                              CancelTokenPtr cancelToken = {});
    // Can only be asked for a message that was sent with a request id.
    QCoro::Task<Json> getSMSRequestResult(QString requestId, CancelTokenPtr cancelToken = {});
    // The limit has no default. To filter by time on the first page, pass std::nullopt for the
    // cursor, which stands in between.
    QCoro::Task<Json> getContacts(int limit, std::optional<QString> cursor = std::nullopt,
                                  std::optional<QDateTime> updatedSince = std::nullopt,
                                  CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getContact(QString contactId, CancelTokenPtr cancelToken = {});
    // The order is email, first name, last name, phone. As plain texts they cannot tell a field
    // left out from an empty one.
    QCoro::Task<Json> createContact(QString email, QString firstName, QString lastName, QString phone,
                                    CancelTokenPtr cancelToken = {});
    // The id comes first, followed by the order of createContact. A caller that changes one field
    // has to supply the others too, as none has a default.
    QCoro::Task<Json> updateContact(QString contactId, QString email, QString firstName, QString lastName,
                                    QString phone, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> deleteContact(QString contactId, CancelTokenPtr cancelToken = {});

    // --- Actions, events, calendars, reminders and chat ---
    QCoro::Task<Json> searchActions(QString category, QString cursor, QString dueDateFrom, QString dueDateTo,
                                    CancelTokenPtr cancelToken = {});
    // The cursor stands before the dates and has no default, so the first page passes an empty
    // text.
    QCoro::Task<Json> searchEvents(QString category, QString cursor, QString dateFrom, QString dateTo,
                                   CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> searchActionsUnified(UnifiedActionSearchQuery query, CancelTokenPtr cancelToken = {});
    // Never a type failure: anything but an object reads as an empty object.
    QCoro::Task<Json> getAction(QString actionId, CancelTokenPtr cancelToken = {});
    // The leniency of getAction is not promised here, so expect a type failure for an answer of
    // the wrong shape.
    QCoro::Task<Json> getEvent(QString eventId, CancelTokenPtr cancelToken = {});
    QCoro::Task<QStringList> getActors(QString itemType, CancelTokenPtr cancelToken = {});
    QCoro::Task<QStringList> getCategories(CancelTokenPtr cancelToken = {});
    // Here the cursor comes first and the type second, unlike getConversations, which begins with
    // the actor.
    QCoro::Task<Json> getHistory(std::optional<QString> cursor = std::nullopt,
                                 std::optional<QString> type = std::nullopt, CancelTokenPtr cancelToken = {});
    // The object elements of the answer list.
    QCoro::Task<Json> getCalendars(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> createCalendar(QString name, CancelTokenPtr cancelToken = {});
    // Addresses the calendar by name, so a caller that holds an old name addresses the wrong one
    // or none. Color and visibility are optional: leaving visible out is not the same as passing
    // false.
    QCoro::Task<Json> updateCalendar(QString calendarName, std::optional<QString> color = std::nullopt,
                                     std::optional<bool> visible = std::nullopt,
                                     CancelTokenPtr cancelToken = {});
    // Uses the provider's calendar id and not the name that updateCalendar takes.
    QCoro::Task<void> updateCalendarSync(QString providerCalendarId, bool enabled,
                                         CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getReminders(CancelTokenPtr cancelToken = {});
    // The list under "reminders"; an empty list for an empty answer.
    QCoro::Task<Json> getRemindersByEvent(QString eventId, CancelTokenPtr cancelToken = {});
    // A QDateTime carries its own time zone, so the argument names one instant only if that zone
    // was set correctly when it was built.
    QCoro::Task<Json> createReminder(QString eventId, QString meetingName, QDateTime reminderTime,
                                     CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteReminder(QString reminderId, CancelTokenPtr cancelToken = {});
    // The message comes before the chat id, the reverse of the id-first order of the methods
    // around it.
    QCoro::Task<Json> chat(QString message, QString chatId, std::optional<QString> requestId,
                           CancelTokenPtr cancelToken = {});
    // Returns one page; the cursor for more belongs to this chat and should be dropped when
    // another chat is opened.
    QCoro::Task<ChatTurnsPage> getChatTurns(QString chatId, std::optional<QString> cursor = std::nullopt,
                                            CancelTokenPtr cancelToken = {});
    // No value means there is no id to use; check for it before passing the result to
    // getChatTurns.
    QCoro::Task<std::optional<QString>> getLatestChatId(CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteChat(QString chatId, CancelTokenPtr cancelToken = {});
    // The assistant's tool-server choice of an answer body (null gives none).
    static std::vector<MCPServerSelection> toolChoice(const Json& body);

    // --- Phone numbers and regulatory documents ---
    QCoro::Task<Json> getRegisteredNumbers(CancelTokenPtr cancelToken = {});
    // Comes before addRegisteredNumber, which takes the code the user received together with the
    // same phone number.
    QCoro::Task<void> sendVerificationCode(QString phone, CancelTokenPtr cancelToken = {});
    // The code is the first argument and the phone the last, while completeOutboundVerification
    // takes the phone first and then the code.
    QCoro::Task<Json> addRegisteredNumber(QString code, QString country, QString label, QString phone,
                                          CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteRegisteredNumber(QString phone, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> setPrimaryNumber(QString phone, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> startOutboundVerification(QString phone, CancelTokenPtr cancelToken = {});
    // The second step after startOutboundVerification; both have to name the same phone number.
    QCoro::Task<Json> completeOutboundVerification(QString phone, QString code,
                                                   CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getNumberCountries(CancelTokenPtr cancelToken = {});
    // The country is second and endsWith comes before startsWith, so a call written in reading
    // order would search for the wrong digits.
    QCoro::Task<Json> searchAvailableNumbers(QString contains, QString country, QString endsWith,
                                             QString startsWith, CancelTokenPtr cancelToken = {});
    // Keep a copy of the request after sending it: getNumberOrderStatus takes the same type, so an
    // order whose answer was lost can still be asked about.
    QCoro::Task<NumberOrderResult> orderPhoneNumber(NumberOrderRequest request,
                                                    CancelTokenPtr cancelToken = {});
    // An absent value is an answer and a failed call is an exception; only the first says anything
    // about the order.
    QCoro::Task<std::optional<NumberOrderResult>> getNumberOrderStatus(NumberOrderRequest request,
                                                                       CancelTokenPtr cancelToken = {});
    QCoro::Task<std::optional<NumberRelease>> getNumberRelease(NumberReleaseTarget target,
                                                               CancelTokenPtr cancelToken = {});
    // Its result is what scheduleNumberRelease expects as the preview, so it has to be fetched
    // first.
    QCoro::Task<NumberReleaseSchedule> getNumberReleaseSchedule(NumberReleaseTarget target,
                                                                CancelTokenPtr cancelToken = {});
    // Takes the schedule the user was shown. Use one key for one decision: a repeat after a lost
    // answer passes the same key, and a new decision needs a new one.
    QCoro::Task<NumberReleaseSchedule> scheduleNumberRelease(NumberReleaseTarget target,
                                                             NumberReleaseSchedule preview,
                                                             QString idempotencyKey,
                                                             CancelTokenPtr cancelToken = {});
    // Throws FormatException "Missing rental assignment" before sending, and
    // "Unverified number restoration" or "Unknown number restoration status" after.
    QCoro::Task<NumberRestoreStatus> restoreRentedNumber(QString purchaseId, QString generation,
                                                         CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getNumberRequirements(QString country, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getRequirementGroupStatus(QString country, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> createRegulatoryAddress(Json address, CancelTokenPtr cancelToken = {});
    // The path on disk comes first and the name for the document second; the two need not match.
    QCoro::Task<Json> uploadRegulatoryDocument(QString filePath, QString fileName,
                                               CancelTokenPtr cancelToken = {});
    // The request value is also what the three calls below take, so keep it unchanged for as long
    // as the submission is followed. The entered values are passed only here.
    QCoro::Task<RegulatoryResult> createRequirementGroup(RegulatoryRequest request, Json values,
                                                         CancelTokenPtr cancelToken = {});
    // Has an optional result, unlike cancel and resume, so a caller has to allow for there being
    // no submission.
    QCoro::Task<std::optional<RegulatoryResult>> getRegulatorySubmission(RegulatoryRequest request,
                                                                         CancelTokenPtr cancelToken = {});
    QCoro::Task<RegulatoryResult> cancelRegulatorySubmission(RegulatoryRequest request,
                                                             CancelTokenPtr cancelToken = {});
    QCoro::Task<RegulatoryResult> resumeRegulatorySubmission(RegulatoryRequest request,
                                                             CancelTokenPtr cancelToken = {});

    // --- Plans, credits and payments ---
    QCoro::Task<Json> getSubscriptions(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getPlans(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getBundles(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getCreditPacks(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getCreditRates(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getPrepaidWallet(CancelTokenPtr cancelToken = {});
    QCoro::Task<BillingReservationStatus> getBillingReservation(BillingReservationTarget target,
                                                                CancelTokenPtr cancelToken = {});
    // The cancel address comes well before the success address. Swapped, the call still compiles
    // and a buyer returns to the wrong page after paying.
    QCoro::Task<Json> purchaseStripeSubscription(QString billingPeriod, QString cancelUrl, QString productId,
                                                 QString successUrl, CancelTokenPtr cancelToken = {});
    // The checkout address; the repeat key travels in the body, not as a header.
    QCoro::Task<QString> purchaseStripeCreditPack(QString cancelUrl, QString idempotencyKey, QString packId,
                                                  QString successUrl, CancelTokenPtr cancelToken = {});
    // Takes no group, unlike resumeSubscription further down; the two names are easily confused.
    QCoro::Task<Json> resumeStripeSubscription(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> cancelStripeDowngrade(CancelTokenPtr cancelToken = {});
    // Gives the address as text and not a JSON object, again with the cancel address first.
    QCoro::Task<QString> createStripeSetupSession(QString cancelUrl, QString successUrl,
                                                  CancelTokenPtr cancelToken = {});
    QCoro::Task<std::vector<StripeInvoice>> listStripeInvoices(CancelTokenPtr cancelToken = {});
    QCoro::Task<std::vector<StripePaymentMethod>> listStripePaymentMethods(CancelTokenPtr cancelToken = {});
    QCoro::Task<void> detachStripePaymentMethod(QString paymentMethodId, CancelTokenPtr cancelToken = {});
    // Uses the same kind of id as detachStripePaymentMethod, so check which of the two is meant
    // before passing it on.
    QCoro::Task<void> setDefaultStripePaymentMethod(QString paymentMethodId, CancelTokenPtr cancelToken = {});
    // Whether the overlapping plan has ended.
    QCoro::Task<bool> cancelOverlappingStripePlan(QString group,
                                                  std::optional<QString> chainId = std::nullopt,
                                                  CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeOptions> getChangeOptions(QString group, CancelTokenPtr cancelToken = {});
    // Computes what a change would mean and takes its own request type, so a preview cannot be
    // passed to the confirming call by mistake.
    QCoro::Task<ChangePreview> previewSubscriptionChange(QString group, ChangePreviewRequest request,
                                                         CancelTokenPtr cancelToken = {});
    // The step that commits to the change. If its answer is lost, ask getSubscriptionChangeAttempt
    // before confirming a second time.
    QCoro::Task<ChangeResult> confirmSubscriptionChange(QString group, ChangeConfirmRequest request,
                                                        CancelTokenPtr cancelToken = {});
    // Needs both the group and the attempt id, in that order; both are plain texts.
    QCoro::Task<ChangeAttemptStatus> getSubscriptionChangeAttempt(QString group, QString attemptId,
                                                                  CancelTokenPtr cancelToken = {});
    // Carries on with an attempt that already exists instead of starting another one, and ends in
    // the same result type as a confirmation.
    QCoro::Task<ChangeResult> continueSubscriptionChange(QString group, QString attemptId,
                                                         CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeResult> undoSubscriptionChange(QString group, CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeResult> resumeSubscription(QString group, CancelTokenPtr cancelToken = {});
    // The assignment ids come first and the group second, unlike the subscription calls above,
    // which start with the group.
    QCoro::Task<NumberKeepResult> keepNumbers(QStringList assignmentIds, QString group,
                                              CancelTokenPtr cancelToken = {});

    // --- Integrations, tool servers, API keys and connected apps ---
    QCoro::Task<Json> getGoogleAuthUrl(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getOutlookAuthUrl(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getNotionAuthUrl(CancelTokenPtr cancelToken = {});
    // Takes the state before the code. No argument names the provider, so one method serves the
    // integrations and the state has to be passed back exactly as it was received.
    QCoro::Task<void> completeIntegrationOAuth(QString state, QString code, CancelTokenPtr cancelToken = {});
    // Calling this without settings compiles and gives none of them a value.
    QCoro::Task<Json> updateGoogleSettings(GoogleSettingsUpdate settings = {},
                                           CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> updateOutlookSettings(OutlookSettingsUpdate settings = {},
                                            CancelTokenPtr cancelToken = {});
    // The two flags are told apart by position only: a single true means reading, and saving alone
    // needs std::nullopt first.
    QCoro::Task<Json> updateNotionSettings(std::optional<bool> readEnabled = std::nullopt,
                                           std::optional<bool> saveConversationsEnabled = std::nullopt,
                                           CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listGoogleCalendars(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listOutlookCalendars(CancelTokenPtr cancelToken = {});
    // Takes the calendar's id, as listed for Outlook, and the wanted state and not a toggle, so
    // repeating the call asks for the same thing.
    QCoro::Task<void> updateOutlookCalendarSync(QString calendarId, bool enabled,
                                                CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> disconnectGoogle(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> disconnectOutlook(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> disconnectNotion(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listMCPServers(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getMCPServer(QString serverId, CancelTokenPtr cancelToken = {});
    // For a server description whose member order does not matter; the text overload keeps it.
    QCoro::Task<Json> createMCPServer(Json server, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> updateMCPServer(QString serverId, Json server, CancelTokenPtr cancelToken = {});
    // The bodies as ordered text, so their member order reaches the service unchanged.
    QCoro::Task<Json> createMCPServer(QByteArray serverText, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> updateMCPServer(QString serverId, QByteArray serverText,
                                      CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteMCPServer(QString serverId, CancelTokenPtr cancelToken = {});
    // The list is required, so an empty one is a real argument and not a way of leaving the scopes
    // alone.
    QCoro::Task<void> updateMCPServerScopes(QString serverId, QStringList scopes,
                                            CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> startMCPServerOAuth(QString serverId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> discoverMCPServerTools(QString serverId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getMcpCatalog(CancelTokenPtr cancelToken = {});
    // Absent differs from empty here: std::nullopt gives no scopes argument at all, while an empty
    // list gives a list with nothing in it. The same goes for the inputs and an empty object.
    QCoro::Task<Json> connectMcpCatalog(QString entryId, std::optional<QString> bearerToken = std::nullopt,
                                        std::optional<Json> inputs = std::nullopt,
                                        std::optional<QStringList> scopes = std::nullopt,
                                        CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getMcpTools(CancelTokenPtr cancelToken = {});
    // Gives typed selections where getMcpTools gives plain JSON.
    QCoro::Task<std::vector<MCPServerSelection>> getAssistantMcpTools(CancelTokenPtr cancelToken = {});
    // The selection that comes back may be used as the new state, which avoids keeping a local one
    // that differs from the service's.
    QCoro::Task<std::vector<MCPServerSelection>>
    putAssistantMcpTools(std::vector<MCPServerSelection> selections, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listAPIKeys(CancelTokenPtr cancelToken = {});
    // The lifetime is a number of days counted from creation, not a date.
    QCoro::Task<Json> createAPIKey(qint64 expiresInDays, QString name, QStringList scopes,
                                   CancelTokenPtr cancelToken = {});
    // Both lists have the same type: first the scopes the caller believes the key has, then the
    // ones it should get. To add write to a key with read, pass read first and then read and
    // write.
    QCoro::Task<Json> updateAPIKey(QString keyId, QStringList expectedScopes, QStringList scopes,
                                   CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteAPIKey(QString keyId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listOAuthGrants(CancelTokenPtr cancelToken = {});
    QCoro::Task<void> revokeOAuthGrant(QString grantId, CancelTokenPtr cancelToken = {});

    // --- Receptionist, voice and voicemail ---
    QCoro::Task<Json> listInboundAgents(CancelTokenPtr cancelToken = {});
    // Looks up by agent id and returns a plain value; only the lookup by phone below turns a 404
    // into no value.
    QCoro::Task<Json> getInboundAgent(QString agentId, CancelTokenPtr cancelToken = {});
    // No value when the service answers 404.
    QCoro::Task<std::optional<Json>> getInboundAgentByDID(QString phone, CancelTokenPtr cancelToken = {});
    // Json is enough where the order of members is of no interest; a caller that keeps ordered
    // text uses the overload below.
    QCoro::Task<Json> updateInboundAgent(QString agentId, Json update, CancelTokenPtr cancelToken = {});
    // The body as ordered text, so its member order reaches the service unchanged.
    QCoro::Task<Json> updateInboundAgent(QString agentId, QByteArray updateText,
                                         CancelTokenPtr cancelToken = {});
    // Switches the agent without needing the rest of its settings, so it cannot overwrite them
    // with an outdated copy.
    QCoro::Task<void> setInboundAgentEnabled(QString agentId, bool enabled, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteInboundAgent(QString agentId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listInboundAgentTemplates(std::optional<QString> category = std::nullopt,
                                                CancelTokenPtr cancelToken = {});
    // The template's id comes first, then the business name and the phone, all as plain texts.
    QCoro::Task<Json> cloneInboundAgentTemplate(QString templateId, QString businessName, QString phone,
                                                CancelTokenPtr cancelToken = {});
    QCoro::Task<QString> regenerateInboundAgentWebhookSecret(QString agentId,
                                                             CancelTokenPtr cancelToken = {});
    // HTTP 402 is an answer too: the caller reads its keys.
    QCoro::Task<Json> getReceptionistActivationQuote(QString agentId, CancelTokenPtr cancelToken = {});
    QCoro::Task<ReceptionistCallResult> getReceptionistCallResult(ReceptionistResultTarget target,
                                                                  CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listRecordingOptOuts(CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteRecordingOptOut(QString phone, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getAIModels(QString service, CancelTokenPtr cancelToken = {});
    // There is no id argument in the sample methods: the signed-in session alone decides whose
    // sample is meant.
    QCoro::Task<Json> getVoiceRecognitionSample(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> uploadVoiceRecognitionSample(QString filePath, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteVoiceRecognitionSample(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getVoicemailGreeting(CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> uploadVoicemailGreeting(QString filePath, CancelTokenPtr cancelToken = {});
    // The request id has no default. A caller that passes std::nullopt has no id with which to
    // call getVoicemailGreetingRequest later.
    QCoro::Task<Json> generateVoicemailGreeting(std::optional<QString> requestId,
                                                CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getVoicemailGreetingRequest(QString requestId, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> recoverDefaultVoicemailGreeting(CancelTokenPtr cancelToken = {});

    // A fixed id, so repeated uses name the same request and not a new one each time.
    static inline const QString defaultGreetingRequestId = QStringLiteral("voicemail-default-v1");
    // Set by the 401 round on its own resends and removed before the result leaves it. A caller
    // must not set it: the interceptor would then pass each failure straight on, without a
    // refresh, a redirect or the service's error text.
    static inline const QString backoffExtra = QStringLiteral("_401_backoff_active");
    // A request that is sent once only (a paid creation whose sends a journal
    // counts): a 401 refreshes the session for the next attempt but is not resent.
    static inline const QString singleSendExtra = QStringLiteral("_single_send");
    // Public so that a caller can tell the refusal for a missing token from a cancelled request,
    // as both arrive with the failure kind Cancel.
    static inline const QString noTokenMessage = QStringLiteral("No auth token available");

private:
    // Declared only; its body is in the source file, so changing the session rules does not
    // recompile the users of this header.
    class Interceptor;
    // Not owned. The client may still be held after the container has gone, so check the life
    // token before using it after a wait.
    ProviderContainer& container_;
    // Created with this client as its parent, so Qt deletes it; it must not be deleted by hand.
    http::HttpClient* http_;
};

// The extern matters: a const object at namespace scope would otherwise be private to each source
// file, and the provider has to be one shared object. Do not read it from another file's static
// initialiser, which may run before it is built.
extern const Provider<std::shared_ptr<ApiClient>> apiClientProvider;

} // namespace velquin
