#include "core/auth/passkey_service.h"

#include "core/auth/session_presence.h"
#include "core/auth/software_authenticator.h"
#include "core/errors/error_messages.h"
#include "core/errors/platform_failures.h"
#include "core/providers/app_providers.h"
#include "l10n/app_localizations.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QCryptographicHash>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <gtest/gtest.h>

#include <mutex>

namespace velquin {
namespace {

using fake::FakeService;
using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::run;

// The little CBOR an attestation object holds.
struct Cbor {
    const std::string& in;
    size_t at = 0;

    quint64 length(int info) {
        if (info < 24) {
            return static_cast<quint64>(info);
        }
        const int bytes = info == 24 ? 1 : info == 25 ? 2 : info == 26 ? 4 : 8;
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = (v << 8) | static_cast<unsigned char>(in.at(at++));
        }
        return v;
    }
    Json item() {
        const auto first = static_cast<unsigned char>(in.at(at++));
        const int major = first >> 5;
        const quint64 n = length(first & 0x1f);
        switch (major) {
        case 0:
            return static_cast<qint64>(n);
        case 1:
            return -1 - static_cast<qint64>(n);
        case 2: {
            Json::binary_t bin(std::vector<std::uint8_t>(in.begin() + static_cast<long>(at),
                                                         in.begin() + static_cast<long>(at + n)));
            at += n;
            return Json::binary(bin);
        }
        case 3: {
            std::string s = in.substr(at, n);
            at += n;
            return s;
        }
        case 5: {
            Json map = Json::object();
            for (quint64 i = 0; i < n; ++i) {
                Json key = item();
                map[key.is_string() ? key.get<std::string>() : key.dump()] = item();
            }
            return map;
        }
        default:
            throw std::runtime_error("unexpected CBOR");
        }
    }
};

std::string bytesOf(const Json& binary) {
    const auto& b = binary.get_binary();
    return std::string(b.begin(), b.end());
}

std::string fromB64Url(const Json& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(text.get<std::string>()),
                                  QByteArray::Base64UrlEncoding)
        .toStdString();
}

std::string b64Url(const std::string& raw) {
    return QByteArray::fromStdString(raw)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::string sha256(const std::string& data) {
    return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Sha256)
        .toStdString();
}

bool verifyEs256(const std::string& x, const std::string& y, const std::string& data,
                 const std::string& signature) {
    const std::string point = std::string(1, '\x04') + x + y;
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    bool ok =
        EVP_PKEY_fromdata_init(pctx) == 1 && EVP_PKEY_fromdata(pctx, &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ok = ok && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(pctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return ok;
}

// The service's side of the WebAuthn ceremonies, verifying what the client sends.
struct RelyingParty {
    std::mutex mutex;
    std::string rpId = "velquin.example";
    std::string challenge;
    std::string credentialId;
    std::string x, y;
    std::string userHandle = "user-handle-1";
    std::vector<std::string> failures;

    void fail(const std::string& why) { failures.push_back(why); }

    bool checkClientData(const RecordedRequest& request, const std::string& type) {
        const Json credential = request.json();
        const Json clientData =
            Json::parse(fromB64Url(credential["response"]["clientDataJSON"]), nullptr, false);
        if (clientData.value("type", "") != type ||
            fromB64Url(clientData.value("challenge", Json(""))) != challenge) {
            fail("client data of " + type);
            return false;
        }
        return true;
    }

    void install(FakeService& service) {
        service.onHandler("POST", "/api/v1/auth/passkey/register/begin", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            if (r.header("authorization") != "Bearer acc-1") {
                return ScriptedResponse::json(401, {{"code", "invalid_token"}});
            }
            challenge = "register-challenge-bytes";
            Json options{
                {"publicKey",
                 {{"challenge", b64Url(challenge)},
                  {"rp", {{"id", rpId}, {"name", "Velquin"}}},
                  {"user", {{"id", b64Url(userHandle)}, {"name", "me@example.com"}, {"displayName", "Me"}}},
                  {"pubKeyCredParams", Json::array({{{"type", "public-key"}, {"alg", -7}}})},
                  {"authenticatorSelection", {{"userVerification", "required"}}},
                  {"timeout", 60000}}}};
            ScriptedResponse answer = ScriptedResponse::json(200, options);
            answer.headers = {{"x-webauthn-session", "reg-1"}};
            return answer;
        });
        service.onHandler("POST", "/api/v1/auth/passkey/register/finish", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            if (r.header("x-webauthn-session") != "reg-1" || !checkClientData(r, "webauthn.create")) {
                fail("register session");
                return ScriptedResponse::json(400, {{"code", "invalid_session"}});
            }
            const Json credential = r.json();
            const std::string attestationBytes = fromB64Url(credential["response"]["attestationObject"]);
            Cbor reader{attestationBytes};
            const Json attestation = reader.item();
            const std::string authData = bytesOf(attestation["authData"]);
            if (authData.substr(0, 32) != sha256(rpId) || (authData[32] & 0x40) == 0) {
                fail("authData");
                return ScriptedResponse::json(400, {{"code", "passkey_registration_failed"}});
            }
            const size_t idLength =
                (static_cast<unsigned char>(authData[53]) << 8) | static_cast<unsigned char>(authData[54]);
            credentialId = authData.substr(55, idLength);
            const std::string keyBytes = authData.substr(55 + idLength);
            Cbor keyReader{keyBytes};
            const Json cose = keyReader.item();
            x = bytesOf(cose["-2"]);
            y = bytesOf(cose["-3"]);
            if (credentialId != fromB64Url(credential["rawId"]) || cose["3"] != -7) {
                fail("credential");
            }
            return ScriptedResponse::json(200, Json::object());
        });
        service.onHandler("POST", "/api/v1/auth/passkey/login/begin", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            challenge = "login-challenge-bytes";
            ScriptedResponse answer = ScriptedResponse::json(
                200,
                {{"challenge", b64Url(challenge)},
                 {"rpId", rpId},
                 {"allowCredentials", Json::array({{{"type", "public-key"}, {"id", b64Url(credentialId)}}})},
                 {"userVerification", "preferred"}});
            answer.headers = {{"x-webauthn-session", "login-1"}};
            return answer;
        });
        service.onHandler("POST", "/api/v1/auth/passkey/login/finish", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            const Json credential = r.json();
            if (r.header("x-webauthn-session") != "login-1" || !r.header("x-device-id") ||
                r.header("x-client-platform") != "windows" || r.header("authorization") ||
                !checkClientData(r, "webauthn.get")) {
                fail("login headers");
                return ScriptedResponse::json(400, {{"code", "invalid_session"}});
            }
            const std::string authData = fromB64Url(credential["response"]["authenticatorData"]);
            const std::string clientData = fromB64Url(credential["response"]["clientDataJSON"]);
            const std::string signature = fromB64Url(credential["response"]["signature"]);
            if (fromB64Url(credential["rawId"]) != credentialId ||
                !verifyEs256(x, y, authData + sha256(clientData), signature)) {
                fail("signature");
                return ScriptedResponse::json(401, {{"code", "unknown_credential"}});
            }
            if (fromB64Url(credential["response"]["userHandle"]) != userHandle) {
                fail("user handle");
            }
            return ScriptedResponse::json(200, {{"access_token", "acc-passkey"},
                                                {"refresh_token", "ref-passkey"},
                                                {"user_id", "u1"},
                                                {"expires_in", 900}});
        });
    }
};

// Counts ceremonies and otherwise refuses.
class SpyAuthenticator final : public WebAuthnAuthenticator {
public:
    int calls = 0;
    QCoro::Task<WebAuthnAssertion> getAssertion(Json) override {
        ++calls;
        throw PasskeyAuthenticatorException(PasskeyFailureKind::noCredentialsOrCancelled);
        co_return {};
    }
    QCoro::Task<WebAuthnAttestation> makeCredential(Json) override {
        ++calls;
        throw PasskeyAuthenticatorException(PasskeyFailureKind::timedOut);
        co_return {};
    }
};

class PasskeyServiceTest : public ::testing::Test {
protected:
    FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<SoftwareAuthenticator> authenticator = std::make_shared<SoftwareAuthenticator>();
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure),
         webAuthnAuthenticatorProvider.overrideWithValue(authenticator)}};

    void signIn() {
        secure->values.insert(auth_keys::token, QStringLiteral("acc-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    }
    AuthService& auth() { return *container.read(authServiceProvider); }
    PasskeyService& passkeys() { return *container.read(passkeyServiceProvider); }
};

TEST_F(PasskeyServiceTest, RegisterThenSignInWithASignedAssertion) {
    RelyingParty rp;
    rp.install(service);
    signIn();
    run(passkeys().registerPasskey());
    EXPECT_EQ(authenticator->credentialCount(), 1);
    const Json attestation = service.requests("POST", "/api/v1/auth/passkey/register/finish")[0].json();
    EXPECT_EQ(attestation["type"], "public-key");
    EXPECT_EQ(attestation["response"]["transports"], Json::array({"internal"}));
    EXPECT_EQ(attestation["clientExtensionResults"], Json::object());

    secure->values.clear();
    SessionPresence::instance().set(false);
    const AuthTokenResponse tokens = run(passkeys().login());
    EXPECT_EQ(tokens.accessToken, QStringLiteral("acc-passkey"));
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("acc-passkey"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    std::lock_guard lock(rp.mutex);
    EXPECT_TRUE(rp.failures.empty()) << rp.failures.front();
}

TEST_F(PasskeyServiceTest, ABeginAnswerWithoutASessionFailsBeforeTheAuthenticator) {
    auto spy = std::make_shared<SpyAuthenticator>();
    PasskeyService withSpy(container.read(authServiceProvider), spy);
    service.on("POST", "/api/v1/auth/passkey/login/begin",
               ScriptedResponse::json(200, {{"challenge", "abc"}}));
    // The error display shows the failure's own text.
    const AppLocalizationsEn en;
    try {
        run(withSpy.login());
        ADD_FAILURE();
    } catch (...) {
        EXPECT_EQ(getErrorMessage(std::current_exception(), en),
                  QStringLiteral("Missing session ID from passkey login begin"));
    }
    signIn();
    service.on("POST", "/api/v1/auth/passkey/register/begin",
               ScriptedResponse::json(200, {{"challenge", "abc"}}));
    try {
        run(withSpy.registerPasskey());
        ADD_FAILURE();
    } catch (...) {
        EXPECT_EQ(getErrorMessage(std::current_exception(), en),
                  QStringLiteral("Missing session ID from passkey register begin"));
    }
    EXPECT_EQ(spy->calls, 0);

    // An authenticator failure reaches the caller unchanged.
    ScriptedResponse begin = ScriptedResponse::json(200, {{"challenge", "abc"}, {"rpId", "velquin.example"}});
    begin.headers = {{"x-webauthn-session", "s-1"}};
    service.on("POST", "/api/v1/auth/passkey/login/begin", begin);
    try {
        run(withSpy.login());
        ADD_FAILURE();
    } catch (const PasskeyAuthenticatorException& e) {
        EXPECT_EQ(e.kind(), PasskeyFailureKind::noCredentialsOrCancelled);
    }
    EXPECT_EQ(spy->calls, 1);
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/login/finish"), 0);
}

TEST(PasskeyOptionsTest, AuthenticatorSelectionIsCompletedWithoutOverwriting) {
    struct Case {
        Json selection;
        Json expected;
    };
    const Case cases[] = {
        {{{"userVerification", "required"}},
         {{"userVerification", "required"}, {"requireResidentKey", false}, {"residentKey", "required"}}},
        {Json::object(), {{"requireResidentKey", false}, {"residentKey", "preferred"}}},
        {{{"residentKey", "discouraged"}, {"requireResidentKey", true}, {"userVerification", "required"}},
         {{"residentKey", "discouraged"}, {"requireResidentKey", true}, {"userVerification", "required"}}},
    };
    for (const Case& c : cases) {
        const Json patched =
            PasskeyService::patchAuthenticatorSelection(Json{{"authenticatorSelection", c.selection}});
        EXPECT_EQ(patched["authenticatorSelection"], c.expected) << c.selection.dump();
    }
    EXPECT_EQ(PasskeyService::patchAuthenticatorSelection(Json{{"challenge", "x"}}),
              (Json{{"challenge", "x"}}));

    WebAuthnAssertion assertion{"id", "{}", "ad", "sig", QByteArray()};
    EXPECT_FALSE(assertionToJson(assertion)["response"].contains("userHandle"));
    WebAuthnAttestation attestation{"id", "{}", "att", {}};
    EXPECT_FALSE(attestationToJson(attestation)["response"].contains("transports"));
}

TEST_F(PasskeyServiceTest, SecondFactorAndCredentialChangesSendTheirBodies) {
    signIn();
    service.on(
        "POST", "/api/v1/auth/mfa/verify-backup",
        ScriptedResponse::json(
            200, {{"access_token", "a2"}, {"refresh_token", "r2"}, {"user_id", "u1"}, {"expires_in", 60}}));
    service.on("DELETE", "/api/v1/auth/mfa/totp", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/auth/mfa/backup-codes/regenerate",
               ScriptedResponse::json(200, {{"backup_codes", {"AAAA-1111", "BBBB-2222"}}}));
    service.on("GET", "/api/v1/auth/mfa/status", ScriptedResponse::json(200, {{"totp_enabled", true}}));

    run(auth().mfaVerifyBackup(QStringLiteral("ch-1"), QStringLiteral("abcd-1234")));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/mfa/verify-backup")[0].json(),
              (Json{{"challenge_token", "ch-1"}, {"backup_code", "abcd-1234"}}));
    EXPECT_FALSE(service.requests("POST", "/api/v1/auth/mfa/verify-backup")[0].header("authorization"));
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("a2"));

    run(auth().mfaDisable({QStringLiteral("pw"), QStringLiteral("abcd-1234"), true}));
    EXPECT_EQ(service.requests("DELETE", "/api/v1/auth/mfa/totp")[0].json(),
              (Json{{"password", "pw"}, {"backup_code", "ABCD-1234"}}));
    EXPECT_EQ(run(auth().mfaRegenerateBackupCodes({QStringLiteral("pw"), QStringLiteral("123456"), false})),
              (QStringList{QStringLiteral("AAAA-1111"), QStringLiteral("BBBB-2222")}));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/mfa/backup-codes/regenerate")[0].json(),
              (Json{{"password", "pw"}, {"totp_code", "123456"}}));
    const MFAStatusResponse status = run(auth().mfaStatus());
    EXPECT_TRUE(status.totpEnabled);
    EXPECT_EQ(status.backupCodesRemaining, 0);

    struct Confirm {
        ScriptedResponse answer;
        bool expected;
    };
    const Confirm confirms[] = {
        {ScriptedResponse::text(200, ""), true},
        {ScriptedResponse::json(200, Json::array()), true},
        {ScriptedResponse::json(200, {{"reauthenticate", false}}), false},
        {ScriptedResponse::json(200, {{"reauthenticate", nullptr}}), true},
    };
    for (const Confirm& c : confirms) {
        service.on("POST", "/api/v1/auth/confirm-email-change", c.answer);
        EXPECT_EQ(run(auth().confirmEmailChange(QStringLiteral("123456"))), c.expected) << c.answer.body;
    }

    service.on("GET", "/api/v1/auth/passkeys",
               ScriptedResponse::json(200, {{"passkeys",
                                             {{{"credential_id", "c1"},
                                               {"display_name", "Key"},
                                               {"created_at", "2026-01-10T08:30:00Z"},
                                               {"last_used_at", nullptr}}}}}));
    const auto list = run(auth().getPasskeys());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].lastUsedAtTime().has_value());
    ASSERT_TRUE(list[0].createdAtTime().has_value());
    EXPECT_EQ(list[0].createdAtTime()->toUTC(), QDateTime(QDate(2026, 1, 10), QTime(8, 30), Qt::UTC));

    service.on("POST", "/api/v1/auth/mfa/verify",
               ScriptedResponse::json(400, {{"code", "mfa_invalid_code"}, {"error", "Wrong code"}}));
    try {
        run(auth().mfaVerify(QStringLiteral("ch-1"), QStringLiteral("000000")));
        ADD_FAILURE();
    } catch (const AuthException& e) {
        EXPECT_EQ(e.code, QStringLiteral("mfa_invalid_code"));
    }

    service.on("GET", "/api/v1/auth/identities",
               ScriptedResponse::json(200, {{"email_change_available", true}}));
    EXPECT_TRUE(run(emailChangeAvailableProvider.future(container)));
}

} // namespace
} // namespace velquin
