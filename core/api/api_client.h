#pragma once

#include "core/api/http_client.h"
#include "core/api/request_identity.h"
#include "core/models/billing_reservation.h"
#include "core/models/call_quote.h"
#include "core/models/chat_turn.h"
#include "core/models/job_budget.h"
#include "core/models/mcp_server_selection.h"
#include "core/models/number_order.h"
#include "core/models/number_release.h"
#include "core/models/plan_change.h"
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
    explicit UploadFileError(const QString& path)
        : std::runtime_error("Cannot read the file to upload"), path_(path) {}
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Filters of the conversation search; empty texts are not sent.
struct ConversationSearchQuery {
    QString actor;
    QString dateFrom;
    QString dateTo;
    QString query;
    QString sentiment;
    QString topic;
    QString type;
    QString cursor;
};

// Filters of the unified action search; empty texts are not sent.
struct UnifiedActionSearchQuery {
    QString actor;
    QString category;
    QString dateFrom;
    QString dateTo;
    QString query;
    QString status;
    QString cursor;
};

struct GoogleSettingsUpdate {
    std::optional<bool> syncCalendarFromGoogle;
    std::optional<bool> syncCalendarToGoogle;
    std::optional<bool> gmailRead;
    std::optional<bool> gmailSend;
    std::optional<bool> syncGoogleTasksToVelquin;
    std::optional<bool> syncVelquinToGoogleTasks;
};

struct OutlookSettingsUpdate {
    std::optional<bool> syncCalendarFromOutlook;
    std::optional<bool> syncCalendarToOutlook;
    std::optional<bool> mailRead;
    std::optional<bool> mailSend;
    std::optional<bool> syncTodoToVelquin;
    std::optional<bool> syncVelquinToTodo;
    std::optional<bool> oneNoteSaveConversationsEnabled;
    std::optional<bool> oneNoteReadEnabled;
};

// The single authenticated client of the service's JSON API: locale,
// platform, client-version, bearer and trace headers on every request, the
// local refusal without a token, the token-version check, refresh-and-retry
// on 401, routing on the 403 codes that need a screen, and the body's
// "error" text as the failure's message.
class ApiClient : public QObject {
    Q_OBJECT
public:
    explicit ApiClient(ProviderContainer& container, QObject* parent = nullptr);
    ~ApiClient() override;

    http::HttpClient& httpClient() { return *http_; }

    QCoro::Task<http::Response> get(QString path, QList<QPair<QString, QString>> query = {});
    QCoro::Task<http::Response> post(QString path, Json body = Json::object());
    QCoro::Task<http::Response> put(QString path, Json body = Json::object());
    QCoro::Task<http::Response> del(QString path, QList<QPair<QString, QString>> query = {});

    // The API base, always ending in exactly one "/api/v1".
    static QString apiBaseUrl();
    static QString apiBaseUrlFrom(const QString& setting);

    // Endpoint methods. Each returns the answer in the shape named beside it;
    // an answer of another shape fails with JsonTypeError.

    // --- Profile, devices and account security ---
    QCoro::Task<Json> getProfile();
    QCoro::Task<void> updateProfile(Json changes);
    QCoro::Task<void> updateFirstRunPreferences(std::vector<VelquinCapability> preferredCapabilities,
                                                VelquinCapability primaryCapability);
    QCoro::Task<Json> uploadAvatar(QString filePath);
    QCoro::Task<void> deleteAvatar();
    QCoro::Task<Json> registerDevice(QString appLocale, QString deviceId, QString osLocale, QString pushEnv);
    QCoro::Task<Json> updateDeviceTokens(QString appLocale, QString deviceId, QString osLocale);
    QCoro::Task<Json> listDevices();
    QCoro::Task<Json> checkDeviceSpace();
    QCoro::Task<Json> removeDevice(QString deviceId);
    QCoro::Task<void> updateDeviceNotifications(QString deviceId, bool muted);
    QCoro::Task<std::optional<bool>> getDeviceMeetingComputerAudio(QString expectedUserId);
    // The value in force after the change, which may differ from include with onlyIfUnset.
    QCoro::Task<bool> updateDeviceMeetingComputerAudio(QString expectedUserId, bool onlyIfUnset,
                                                       bool include);
    QCoro::Task<Json> getDailyCodeStatus();
    QCoro::Task<Json> setupDailyCode(QString secret);
    QCoro::Task<Json> setCustomPassword(qint64 expirationDays, QString password);
    QCoro::Task<Json> deleteCustomPassword();
    QCoro::Task<Json> getDeletionStatus();
    QCoro::Task<void> cancelDeletion();
    QCoro::Task<Json> getWorkflowReadiness();
    QCoro::Task<Json> listRecentNotifications();

    // --- Jobs, templates and blocked numbers ---
    QCoro::Task<Json> listJobSummaries(std::optional<QString> status = std::nullopt);
    QCoro::Task<Json> getJob(QString jobId);
    QCoro::Task<Json> createJob(Json jobBody);
    // jobRequestOptions of the id plus "X-Velquin-Job-Id-Mode" = "server".
    static RequestOptions serverJobIdOptions(const std::optional<QString>& requestId);
    QCoro::Task<Json> getJobRequest(QString requestId);
    QCoro::Task<Json> updateJob(QString jobId, Json changes);
    QCoro::Task<void> updateJobStatus(QString jobId, QString status);
    QCoro::Task<void> deleteJob(QString jobId);
    QCoro::Task<void> retryJobTarget(QString jobId, int targetIndex);
    QCoro::Task<Json> rescheduleJobTarget(QString jobId, int targetIndex, Json changes);
    QCoro::Task<QString> exportJobResults(QString jobId);
    QCoro::Task<JobBudgetStatus> getJobBudget(JobBudgetTarget target, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listJobTemplates();
    QCoro::Task<Json> getJobTemplate(QString templateId);
    QCoro::Task<Json> createJobTemplate(Json jobTemplate);
    QCoro::Task<Json> updateJobTemplate(QString templateId, Json jobTemplate);
    QCoro::Task<void> deleteJobTemplate(QString templateId);
    QCoro::Task<Json> getDNCList();
    QCoro::Task<Json> addDNC(QString phone, QString note = QString());
    QCoro::Task<void> removeDNC(QString phone);

    // --- Calls, conversations, text messages and contacts ---
    QCoro::Task<Json> getCallHistory(std::optional<QString> cursor = std::nullopt);
    // Never fails: no value for any failure or an answer without numeric "credits".
    QCoro::Task<std::optional<double>> getRate(QString destination,
                                               std::optional<QString> source = std::nullopt);
    QCoro::Task<CallQuote> getCallQuote(CallQuoteTarget target, CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> getAINumbers();
    QCoro::Task<Json> triggerRecording(QString callId);
    QCoro::Task<Json> pauseRecording(QString callId);
    QCoro::Task<Json> stopRecording(QString callId);
    QCoro::Task<Json> getConversations(std::optional<QString> actor = std::nullopt,
                                       std::optional<QString> cursor = std::nullopt,
                                       std::optional<QString> type = std::nullopt);
    QCoro::Task<Json> getConversation(QString conversationId);
    QCoro::Task<Json> searchConversations(ConversationSearchQuery query);
    QCoro::Task<Json> getLiveTranscript(QString conversationId, qint64 since = 0);
    QCoro::Task<Json> askConversation(QString conversationId, QString question,
                                      std::optional<QString> requestId);
    QCoro::Task<void> deleteConversation(QString conversationId);
    QCoro::Task<Json> getSMSConversations();
    QCoro::Task<Json> getSMSMessages(QString peerPhone, std::optional<QString> cursor = std::nullopt);
    // Throws FormatException "Unconfirmed SMS quote" for an answer that is not a usable quote.
    QCoro::Task<Json> getSMSQuote(QString from, QString text, QString to);
    QCoro::Task<Json> sendSMS(QString messageText, QString from, std::optional<QString> requestId,
                              QString to);
    QCoro::Task<Json> getSMSRequestResult(QString requestId);
    QCoro::Task<Json> getContacts(int limit, std::optional<QString> cursor = std::nullopt,
                                  std::optional<QDateTime> updatedSince = std::nullopt);
    QCoro::Task<Json> getContact(QString contactId);
    QCoro::Task<Json> createContact(QString email, QString firstName, QString lastName, QString phone);
    QCoro::Task<Json> updateContact(QString contactId, QString email, QString firstName, QString lastName,
                                    QString phone);
    QCoro::Task<Json> deleteContact(QString contactId);

    // --- Actions, events, calendars, reminders and chat ---
    QCoro::Task<Json> searchActions(QString category, QString cursor, QString dueDateFrom, QString dueDateTo);
    QCoro::Task<Json> searchEvents(QString category, QString cursor, QString dateFrom, QString dateTo);
    QCoro::Task<Json> searchActionsUnified(UnifiedActionSearchQuery query);
    // Never a type failure: anything but an object reads as an empty object.
    QCoro::Task<Json> getAction(QString actionId);
    QCoro::Task<Json> getEvent(QString eventId);
    QCoro::Task<QStringList> getActors(QString itemType);
    QCoro::Task<QStringList> getCategories();
    QCoro::Task<Json> getHistory(std::optional<QString> cursor = std::nullopt,
                                 std::optional<QString> type = std::nullopt);
    // The object elements of the answer list.
    QCoro::Task<Json> getCalendars();
    QCoro::Task<Json> createCalendar(QString name);
    QCoro::Task<Json> updateCalendar(QString calendarName, std::optional<QString> color = std::nullopt,
                                     std::optional<bool> visible = std::nullopt);
    QCoro::Task<void> updateCalendarSync(QString providerCalendarId, bool enabled);
    QCoro::Task<Json> getReminders();
    // The list under "reminders"; an empty list for an empty answer.
    QCoro::Task<Json> getRemindersByEvent(QString eventId);
    QCoro::Task<Json> createReminder(QString eventId, QString meetingName, QDateTime reminderTime);
    QCoro::Task<void> deleteReminder(QString reminderId);
    QCoro::Task<Json> chat(QString message, QString chatId, std::optional<QString> requestId);
    QCoro::Task<ChatTurnsPage> getChatTurns(QString chatId, std::optional<QString> cursor = std::nullopt);
    QCoro::Task<std::optional<QString>> getLatestChatId();
    QCoro::Task<void> deleteChat(QString chatId);
    // The assistant's tool-server choice of an answer body (null gives none).
    static std::vector<MCPServerSelection> toolChoice(const Json& body);

    // --- Phone numbers and regulatory documents ---
    QCoro::Task<Json> getRegisteredNumbers();
    QCoro::Task<void> sendVerificationCode(QString phone);
    QCoro::Task<Json> addRegisteredNumber(QString code, QString country, QString label, QString phone);
    QCoro::Task<void> deleteRegisteredNumber(QString phone);
    QCoro::Task<void> setPrimaryNumber(QString phone);
    QCoro::Task<Json> startOutboundVerification(QString phone);
    QCoro::Task<Json> completeOutboundVerification(QString phone, QString code);
    QCoro::Task<Json> getNumberCountries();
    QCoro::Task<Json> searchAvailableNumbers(QString contains, QString country, QString endsWith,
                                             QString startsWith);
    QCoro::Task<NumberOrderResult> orderPhoneNumber(NumberOrderRequest request);
    QCoro::Task<std::optional<NumberOrderResult>> getNumberOrderStatus(NumberOrderRequest request);
    QCoro::Task<std::optional<NumberRelease>> getNumberRelease(NumberReleaseTarget target);
    QCoro::Task<NumberReleaseSchedule> getNumberReleaseSchedule(NumberReleaseTarget target);
    QCoro::Task<NumberReleaseSchedule>
    scheduleNumberRelease(NumberReleaseTarget target, NumberReleaseSchedule preview, QString idempotencyKey);
    // Throws FormatException "Missing rental assignment" before sending, and
    // "Unverified number restoration" or "Unknown number restoration status" after.
    QCoro::Task<NumberRestoreStatus> restoreRentedNumber(QString purchaseId, QString generation);
    QCoro::Task<Json> getNumberRequirements(QString country);
    QCoro::Task<Json> getRequirementGroupStatus(QString country);
    QCoro::Task<Json> createRegulatoryAddress(Json address);
    QCoro::Task<Json> uploadRegulatoryDocument(QString filePath, QString fileName);
    QCoro::Task<RegulatoryResult> createRequirementGroup(RegulatoryRequest request, Json values);
    QCoro::Task<std::optional<RegulatoryResult>> getRegulatorySubmission(RegulatoryRequest request);
    QCoro::Task<RegulatoryResult> cancelRegulatorySubmission(RegulatoryRequest request);
    QCoro::Task<RegulatoryResult> resumeRegulatorySubmission(RegulatoryRequest request);

    // --- Plans, credits and payments ---
    QCoro::Task<Json> getSubscriptions();
    QCoro::Task<Json> getPlans();
    QCoro::Task<Json> getBundles();
    QCoro::Task<Json> getCreditPacks();
    QCoro::Task<Json> getCreditRates();
    QCoro::Task<Json> getPrepaidWallet();
    QCoro::Task<BillingReservationStatus> getBillingReservation(BillingReservationTarget target,
                                                                CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> purchaseStripeSubscription(QString billingPeriod, QString cancelUrl, QString productId,
                                                 QString successUrl);
    // The checkout address; the repeat key travels in the body, not as a header.
    QCoro::Task<QString> purchaseStripeCreditPack(QString cancelUrl, QString idempotencyKey, QString packId,
                                                  QString successUrl);
    QCoro::Task<Json> resumeStripeSubscription();
    QCoro::Task<Json> cancelStripeDowngrade();
    QCoro::Task<QString> createStripeSetupSession(QString cancelUrl, QString successUrl);
    QCoro::Task<std::vector<StripeInvoice>> listStripeInvoices();
    QCoro::Task<std::vector<StripePaymentMethod>> listStripePaymentMethods();
    QCoro::Task<void> detachStripePaymentMethod(QString paymentMethodId);
    QCoro::Task<void> setDefaultStripePaymentMethod(QString paymentMethodId);
    // Whether the overlapping plan has ended.
    QCoro::Task<bool> cancelOverlappingStripePlan(QString group,
                                                  std::optional<QString> chainId = std::nullopt);
    QCoro::Task<ChangeOptions> getChangeOptions(QString group);
    QCoro::Task<ChangePreview> previewSubscriptionChange(QString group, ChangePreviewRequest request);
    QCoro::Task<ChangeResult> confirmSubscriptionChange(QString group, ChangeConfirmRequest request);
    QCoro::Task<ChangeAttemptStatus> getSubscriptionChangeAttempt(QString group, QString attemptId);
    QCoro::Task<ChangeResult> continueSubscriptionChange(QString group, QString attemptId);
    QCoro::Task<ChangeResult> undoSubscriptionChange(QString group);
    QCoro::Task<ChangeResult> resumeSubscription(QString group);
    QCoro::Task<NumberKeepResult> keepNumbers(QStringList assignmentIds, QString group);

    // --- Integrations, tool servers, API keys and connected apps ---
    QCoro::Task<Json> getGoogleAuthUrl();
    QCoro::Task<Json> getOutlookAuthUrl();
    QCoro::Task<Json> getNotionAuthUrl();
    QCoro::Task<void> completeIntegrationOAuth(QString state, QString code);
    QCoro::Task<Json> updateGoogleSettings(GoogleSettingsUpdate settings = {});
    QCoro::Task<Json> updateOutlookSettings(OutlookSettingsUpdate settings = {});
    QCoro::Task<Json> updateNotionSettings(std::optional<bool> readEnabled = std::nullopt,
                                           std::optional<bool> saveConversationsEnabled = std::nullopt);
    QCoro::Task<Json> listGoogleCalendars();
    QCoro::Task<Json> listOutlookCalendars();
    QCoro::Task<void> updateOutlookCalendarSync(QString calendarId, bool enabled);
    QCoro::Task<Json> disconnectGoogle();
    QCoro::Task<Json> disconnectOutlook();
    QCoro::Task<Json> disconnectNotion();
    QCoro::Task<Json> listMCPServers();
    QCoro::Task<Json> getMCPServer(QString serverId);
    QCoro::Task<Json> createMCPServer(Json server);
    QCoro::Task<Json> updateMCPServer(QString serverId, Json server);
    QCoro::Task<void> deleteMCPServer(QString serverId);
    QCoro::Task<void> updateMCPServerScopes(QString serverId, QStringList scopes);
    QCoro::Task<Json> startMCPServerOAuth(QString serverId);
    QCoro::Task<Json> discoverMCPServerTools(QString serverId);
    QCoro::Task<Json> getMcpCatalog();
    QCoro::Task<Json> connectMcpCatalog(QString entryId, std::optional<QString> bearerToken = std::nullopt,
                                        std::optional<Json> inputs = std::nullopt,
                                        std::optional<QStringList> scopes = std::nullopt);
    QCoro::Task<Json> getMcpTools();
    QCoro::Task<std::vector<MCPServerSelection>> getAssistantMcpTools();
    QCoro::Task<std::vector<MCPServerSelection>>
    putAssistantMcpTools(std::vector<MCPServerSelection> selections);
    QCoro::Task<Json> listAPIKeys();
    QCoro::Task<Json> createAPIKey(qint64 expiresInDays, QString name, QStringList scopes);
    QCoro::Task<Json> updateAPIKey(QString keyId, QStringList expectedScopes, QStringList scopes);
    QCoro::Task<void> deleteAPIKey(QString keyId);
    QCoro::Task<Json> listOAuthGrants();
    QCoro::Task<void> revokeOAuthGrant(QString grantId);

    // --- Receptionist, voice and voicemail ---
    QCoro::Task<Json> listInboundAgents();
    QCoro::Task<Json> getInboundAgent(QString agentId);
    // No value when the service answers 404.
    QCoro::Task<std::optional<Json>> getInboundAgentByDID(QString phone);
    QCoro::Task<Json> updateInboundAgent(QString agentId, Json update);
    QCoro::Task<void> setInboundAgentEnabled(QString agentId, bool enabled);
    QCoro::Task<void> deleteInboundAgent(QString agentId);
    QCoro::Task<Json> listInboundAgentTemplates(std::optional<QString> category = std::nullopt);
    QCoro::Task<Json> cloneInboundAgentTemplate(QString templateId, QString businessName, QString phone);
    QCoro::Task<QString> regenerateInboundAgentWebhookSecret(QString agentId);
    // HTTP 402 is an answer too: the caller reads its keys.
    QCoro::Task<Json> getReceptionistActivationQuote(QString agentId);
    QCoro::Task<ReceptionistCallResult> getReceptionistCallResult(ReceptionistResultTarget target,
                                                                  CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> listRecordingOptOuts();
    QCoro::Task<void> deleteRecordingOptOut(QString phone);
    QCoro::Task<Json> getAIModels(QString service);
    QCoro::Task<Json> getVoiceRecognitionSample();
    QCoro::Task<Json> uploadVoiceRecognitionSample(QString filePath);
    QCoro::Task<void> deleteVoiceRecognitionSample();
    QCoro::Task<Json> getVoicemailGreeting();
    QCoro::Task<Json> uploadVoicemailGreeting(QString filePath);
    QCoro::Task<Json> generateVoicemailGreeting(std::optional<QString> requestId);
    QCoro::Task<Json> getVoicemailGreetingRequest(QString requestId);
    QCoro::Task<Json> recoverDefaultVoicemailGreeting();

    static inline const QString defaultGreetingRequestId = QStringLiteral("voicemail-default-v1");
    static inline const QString backoffExtra = QStringLiteral("_401_backoff_active");
    static inline const QString noTokenMessage = QStringLiteral("No auth token available");

private:
    class Interceptor;
    ProviderContainer& container_;
    http::HttpClient* http_;
};

extern const Provider<std::shared_ptr<ApiClient>> apiClientProvider;

} // namespace velquin
