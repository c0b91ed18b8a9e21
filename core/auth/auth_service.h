#pragma once

#include "core/api/http_client.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/security_models.h"
#include "core/models/auth_token_response.h"
#include "core/providers/provider_container.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace velquin {

enum class LoginReason { recentAuthentication };

// What the session needs from the event stream. By default these reach the
// event-stream service and its bridge; an unset hook is skipped (a hand-over
// without one counts as accepted). The bridge takes no user id.
struct AuthSessionHooks {
    // Forgets the last event id and disconnects the stream.
    std::function<void()> resetEventStreamSession;
    std::function<QCoro::Task<bool>(QString)> bridgeSetAuthToken;
    std::function<QCoro::Task<bool>(QString)> bridgeSetRefreshToken;
    std::function<QCoro::Task<bool>(QString)> bridgeSetUserId;
    std::function<QCoro::Task<bool>()> bridgeClearAuthToken;
};

// The optional parts of an external-identity sign-in.
struct OAuthSignInOptions {
    std::optional<QString> accessToken;
    std::optional<QString> name;
    std::optional<QString> nonce;
};

// The unfinished verification a restart resumes.
struct PendingVerification {
    QString email;
    QString type;
    QString userId;
    QString challengeToken;
};

// The authentication service: its own HTTP client for "/auth/" calls, the
// stored session, the single-flight refresh, the end of a session, and the
// sign-in and account-security flows.
class AuthService : public QObject {
    Q_OBJECT
public:
    explicit AuthService(ProviderContainer& container, QObject* parent = nullptr);
    ~AuthService() override;

    http::HttpClient& httpClient() { return *http_; }
    void setSessionHooks(AuthSessionHooks hooks) { hooks_ = std::move(hooks); }

    // ---- session -----------------------------------------------------------

    // One refresh at a time; for 30 s after a successful one its answer is
    // given again without a call. A refresh still running after
    // refreshTimeoutMs is abandoned so the next caller starts a new one.
    // Never throws.
    QCoro::Task<std::optional<AuthTokenResponse>> refreshSession();
    QCoro::Task<void> handleUnauthorized();
    QCoro::Task<void> forceLogout(QString reason);
    QCoro::Task<void> clearLocalSession();
    QCoro::Task<void> logout();
    void requestRecentAuthentication();
    // Invalidates every user-scoped shared value, in the registry's order.
    static void resetUserScopedProviders(ProviderContainer& container);

    // Stores a new session (every sign-in goes through here); AuthException
    // "auth_request_failed" when a sign-out overtook the save.
    QCoro::Task<void> persistTokens(AuthTokenResponse tokens, std::optional<QString> email = std::nullopt);
    // Writes the three secrets; stops (false, nothing cleared) once `stop` answers true.
    QCoro::Task<bool> persistSecureAuthFields(AuthTokenResponse tokens, std::function<bool()> stop = {});
    QCoro::Task<bool> clearSecureAuthFields(bool logFailures = true);

    // {"Authorization": "Bearer <token>"}; AuthException "invalid_token" when none is stored.
    QCoro::Task<http::Headers> authHeaders();

    // The exception an HTTP failure of an authentication call turns into.
    std::exception_ptr handleHttpFailure(const http::HttpFailure& failure,
                                         std::optional<QString> email = std::nullopt);

    // Advances at every local session teardown; work started under an older
    // value must not store a session.
    quint64 sessionGeneration() const { return sessionGeneration_; }

    // ---- sign-in, sign-up and verification -----------------------------------

    QCoro::Task<AuthTokenResponse> signIn(QString email, QString password);
    QCoro::Task<void> signUp(QString email, QString password, QString name, QString country);
    QCoro::Task<AuthTokenResponse> verifyEmail(QString email, QString code);
    QCoro::Task<void> resendVerification(QString email);
    QCoro::Task<void> forgotPassword(QString email);
    QCoro::Task<void> resetPassword(QString email, QString code, QString newPassword);
    QCoro::Task<AuthTokenResponse> verifyDeviceChallenge(QString email, QString code, QString userId,
                                                         QString challengeToken);
    QCoro::Task<QString> resendDeviceChallenge(QString email, QString userId, QString challengeToken);
    QCoro::Task<AuthTokenResponse> oauthSignIn(QString provider, QString country,
                                               std::optional<QString> idToken,
                                               OAuthSignInOptions options = {});
    QCoro::Task<void> completeOAuthLink(QString linkToken);

    void savePendingVerification(const QString& email);
    void savePendingDeviceChallenge(const QString& email, const QString& userId,
                                    const QString& challengeToken);
    void clearPendingVerification();
    // The stored record when both its type and e-mail are there.
    std::optional<PendingVerification> pendingVerification() const;

    // ---- second factor, passkeys and credential changes ---------------------

    QCoro::Task<MFAStatusResponse> mfaStatus();
    QCoro::Task<MFASetupResponse> mfaSetup();
    QCoro::Task<QStringList> mfaVerifySetup(QString code);
    QCoro::Task<AuthTokenResponse> mfaVerify(QString challengeToken, QString code);
    QCoro::Task<AuthTokenResponse> mfaVerifyBackup(QString challengeToken, QString backupCode);
    QCoro::Task<void> mfaDisable(MFAChangeProof proof);
    QCoro::Task<QStringList> mfaRegenerateBackupCodes(MFAChangeProof proof);
    QCoro::Task<Json> passkeyLoginBegin();
    QCoro::Task<AuthTokenResponse> passkeyLoginFinish(Json assertion, QString sessionId);
    QCoro::Task<Json> passkeyRegisterBegin();
    QCoro::Task<void> passkeyRegisterFinish(Json attestation, QString sessionId);
    QCoro::Task<std::vector<PasskeyInfo>> getPasskeys();
    QCoro::Task<void> deletePasskey(QString credentialId);
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<void> changeEmail(QString newEmail, QString password);
    QCoro::Task<bool> confirmEmailChange(QString code);
    QCoro::Task<bool> emailChangeAvailable();

    // ---- account deletion and data export -----------------------------------

    QCoro::Task<Json> deleteAccount(bool acknowledgeCreditLoss = false);
    QCoro::Task<void> cancelDeletion();
    QCoro::Task<QVariantMap> getDeletionStatus();
    QCoro::Task<Json> requestDataExport();
    QCoro::Task<Json> getDataExportStatus();
    QCoro::Task<std::optional<QString>> getDataExportDownloadUrl();

    static constexpr qint64 refreshCooldownMs = 30000;
    static constexpr qint64 refreshTimeoutMs = 30000;

private:
    struct RefreshFlight {
        std::shared_ptr<CancelToken> cancel;
        qint64 startMs = 0;
        bool finished = false;
        std::optional<AuthTokenResponse> result;
        std::vector<std::coroutine_handle<>> waiters;
        Clock::TimerId timer = 0;
    };

    QCoro::Task<std::optional<AuthTokenResponse>> doRefreshSession(std::shared_ptr<CancelToken> cancel);
    void finishFlight(std::shared_ptr<RefreshFlight> flight, std::optional<AuthTokenResponse> result);
    void abandonStalledFlight(std::shared_ptr<RefreshFlight> flight);
    // Persists unless a teardown began after `generation` or `cancel` fired; false when superseded.
    QCoro::Task<bool> persistForGeneration(AuthTokenResponse tokens, std::optional<QString> email,
                                           quint64 generation, std::shared_ptr<CancelToken> cancel = nullptr);
    // Sends through the service's own client; an HTTP failure is raised mapped.
    QCoro::Task<http::Response> send(http::Request request, std::optional<QString> email = std::nullopt);
    // Reads a sign-in answer and stores it as the session, unless the service went away meanwhile.
    static QCoro::Task<AuthTokenResponse> persistAnswer(QPointer<AuthService> service,
                                                        http::Response response,
                                                        std::optional<QString> email = std::nullopt);
    QCoro::Task<http::Request> authed(QString method, QString path, std::optional<Json> body = std::nullopt);
    QCoro::Task<QString> deviceId();
    QCoro::Task<Json> identityStatus();
    AuthTokens& tokens();
    PreferencesStore& preferences();

    ProviderContainer& container_;
    // Expires with the container: a caller can keep this service past it.
    std::weak_ptr<bool> containerLife_;
    http::HttpClient* http_;
    AuthSessionHooks hooks_;
    std::shared_ptr<RefreshFlight> flight_;
    std::optional<qint64> lastRefreshStartMs_;
    std::optional<AuthTokenResponse> lastRefreshAnswer_;
    bool handlingUnauthorized_ = false;
    quint64 sessionGeneration_ = 0;
    int teardownsRunning_ = 0;
};

extern const Provider<std::shared_ptr<AuthService>> authServiceProvider;
// Whether the account may change its e-mail address (GET "/auth/identities").
extern const FutureProvider<bool> emailChangeAvailableProvider;

} // namespace velquin
