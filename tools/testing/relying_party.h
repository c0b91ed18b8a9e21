/*
 * Plays the server in passkey registration and sign-in and lets a test see afterwards what the
 * client got wrong. Each begin route stores a challenge and names a session, and the matching
 * finish route checks the client's answer against both. A registration is decoded with Cbor twice,
 * first the attestation object and then the key inside its authenticator data, and leaves the id
 * and key that verifyEs256 needs at sign-in. So a registration has to finish before a sign-in can
 * succeed. The handlers share the fields of RelyingParty under its mutex.
 */
#pragma once

// The service's side of the WebAuthn ceremonies for tests: it issues the
// options, reads the attestation object, keeps the credential's public key
// and verifies the ES256 signature of a sign-in, recording every mismatch.

#include "core/utils/json.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquin::testing {

using fake::FakeService;
using fake::RecordedRequest;
using fake::ScriptedResponse;

// The little CBOR an attestation object holds.
struct Cbor {
    // A reference, not a copy: the string has to outlive the reader, so callers keep the bytes in
    // a named local and pass no temporary.
    const std::string& in;
    // Offset of the next unread byte. Nested calls of item() share it, which is how a map's
    // entries are read one after another.
    size_t at = 0;

    // The argument of an item's head: below 24 it is the value itself, otherwise it selects how
    // many bytes hold the value. For 0x58 0x20 info is 24, so one byte follows and the result is
    // 32.
    quint64 length(int info) {
        if (info < 24) {
            return static_cast<quint64>(info);
        }
        const int bytes = info == 24 ? 1 : info == 25 ? 2 : info == 26 ? 4 : 8;
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i) {
            // The most significant byte comes first, so 0x01 0x00 gives 256. at() throws when the
            // input ends early.
            v = (v << 8) | static_cast<unsigned char>(in.at(at++));
        }
        return v;
    }
    // Reads one item and all it contains, and leaves the offset just behind it. The first byte
    // holds the major type in its top three bits and the length information in the other five:
    // 0xA5 is type 5 with 5, a map of five pairs.
    Json item() {
        const auto first = static_cast<unsigned char>(in.at(at++));
        const int major = first >> 5;
        const quint64 n = length(first & 0x1f);
        switch (major) {
        case 0:
            return static_cast<qint64>(n);
        case 1:
            // CBOR stores a negative number as -1 - n, so 0x26 (type 1, n = 6) reads as -7.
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
                // The key is read in its own statement because it stands before its value in the
                // bytes. JSON keys are strings, so an integer key becomes its decimal text: -2 is
                // found under "-2".
                Json key = item();
                map[key.is_string() ? key.get<std::string>() : key.dump()] = item();
            }
            return map;
        }
        default:
            // Arrays, tags, floats and simple values such as true end here.
            throw std::runtime_error("unexpected CBOR");
        }
    }
};

// get_binary throws on any other JSON type, the null that jsonMember gives for a missing member
// included.
inline std::string bytesOf(const Json& binary) {
    const auto& b = binary.get_binary();
    return std::string(b.begin(), b.end());
}

// The text has to be a JSON string, as get throws otherwise. Padding may be absent, and the result
// is raw bytes that can hold zeros.
inline std::string fromB64Url(const Json& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(text.get<std::string>()),
                                  QByteArray::Base64UrlEncoding)
        .toStdString();
}

// WebAuthn's JSON carries base64url without padding: the single byte "a" becomes "YQ", not "YQ==".
inline std::string b64Url(const std::string& raw) {
    return QByteArray::fromStdString(raw)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Gives the 32 raw bytes, not hex, because they are compared with and joined to binary data.
inline std::string sha256(const std::string& data) {
    return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Sha256)
        .toStdString();
}

// Takes the two raw coordinates of a P-256 key, the unhashed data and a DER-encoded signature. The
// key is built anew on each call, and a failure to build it gives false just as a wrong signature
// does.
inline bool verifyEs256(const std::string& x, const std::string& y, const std::string& data,
                        const std::string& signature) {
    // 0x04 marks an uncompressed point: with coordinates of 32 bytes the whole is 65 bytes long.
    const std::string point = std::string(1, '\x04') + x + y;
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    // The builder keeps only pointers to what was pushed until this call copies it, so point has
    // to live up to here.
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    bool ok =
        EVP_PKEY_fromdata_init(pctx) == 1 && EVP_PKEY_fromdata(pctx, &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // Runs only once the key exists. Each result is compared with 1 because OpenSSL can report
    // errors as negative numbers, which would count as true.
    ok = ok && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    // There is one way out, so everything is freed after a failure too; these functions accept a
    // null pointer.
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(pctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return ok;
}

// The service's side of the WebAuthn ceremonies, verifying what the client sends.
struct RelyingParty {
    // Taken by each handler for its whole run. fail and checkClientData do not take it, since
    // their callers hold it and a second lock by the same thread would hang. A test that reads the
    // fields while requests may arrive needs it as well.
    std::mutex mutex;
    std::string rpId = "velquin.example";
    // Raw bytes of the latest begin, shared by both ceremonies: a new begin of either kind
    // replaces it.
    std::string challenge;
    // Raw id from the latest registration, the one id a sign-in is checked against, even when
    // registered holds several.
    std::string credentialId;
    std::string x, y;
    std::string userHandle = "user-handle-1";
    std::vector<std::string> failures;
    // Every credential registered and not removed, oldest first.
    struct Registered {
        std::string credentialId;
        std::string displayName;
        std::string createdAt;
    };
    std::vector<Registered> registered;
    int registerBegins = 0;
    int registerFinishes = 0;
    // Whether a registration comes from a signed-in session.
    std::function<bool(const RecordedRequest&)> authorized = [](const RecordedRequest& r) {
        // The default, which a test can replace. It is called with the mutex held, so a
        // replacement must not lock it.
        return r.header("authorization") == "Bearer acc-1";
    };

    void fail(const std::string& why) { failures.push_back(why); }

    // The type keeps the two ceremonies apart: client data made for "webauthn.create" is refused
    // where "webauthn.get" is expected. The challenge is compared after decoding, as raw bytes.
    bool checkClientData(const RecordedRequest& request, const std::string& type) {
        const Json credential = request.json();
        const Json clientData = Json::parse(
            fromB64Url(jsonMember(jsonMember(credential, "response"), "clientDataJSON")), nullptr, false);
        if (clientData.value("type", "") != type ||
            fromB64Url(clientData.value("challenge", Json(""))) != challenge) {
            fail("client data of " + type);
            return false;
        }
        return true;
    }

    // GET and DELETE "/auth/passkeys" over the registered credentials.
    void installList(FakeService& service) {
        service.onHandler("GET", "/api/v1/auth/passkeys", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            Json list = Json::array();
            for (const Registered& r : registered) {
                list.push_back({{"credential_id", b64Url(r.credentialId)},
                                {"display_name", r.displayName},
                                {"created_at", r.createdAt},
                                {"last_used_at", nullptr}});
            }
            return ScriptedResponse::json(200, {{"passkeys", list}});
        });
        service.onHandler("DELETE", "/api/v1/auth/passkeys", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            const Json body = r.json();
            // fromB64Url throws on anything but a string, so the type is tested first and other
            // bodies go on with an empty id.
            const std::string id = body.is_object() && body.contains("credential_id") &&
                                           jsonMember(body, "credential_id").is_string()
                                       ? fromB64Url(jsonMember(body, "credential_id"))
                                       : std::string();
            const auto before = registered.size();
            std::erase_if(registered, [&](const Registered& c) { return c.credentialId == id; });
            // An unchanged size means that no entry had this id.
            if (registered.size() == before) {
                return ScriptedResponse::json(404, {{"code", "passkey_not_found"}});
            }
            // Once the current key is removed, a sign-in with it fails at the comparison of ids; x
            // and y stay as they were.
            if (id == credentialId) {
                credentialId.clear();
            }
            return ScriptedResponse::json(200, Json::object());
        });
    }

    void install(FakeService& service) {
        service.onHandler("POST", "/api/v1/auth/passkey/register/begin", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            if (!authorized(r)) {
                return ScriptedResponse::json(401, {{"code", "invalid_token"}});
            }
            // Counted after the session check, so refused begins are left out, whereas
            // registerFinishes counts each finish, refused ones too.
            ++registerBegins;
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
            // The finish route accepts the answer only when the client sends this value back in
            // the same header.
            answer.headers = {{"x-webauthn-session", "reg-1"}};
            return answer;
        });
        service.onHandler("POST", "/api/v1/auth/passkey/register/finish", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            ++registerFinishes;
            // Client data is checked only when the session fits. When the client data is wrong,
            // two entries are recorded: its own and "register session".
            if (r.header("x-webauthn-session") != "reg-1" || !checkClientData(r, "webauthn.create")) {
                fail("register session");
                return ScriptedResponse::json(400, {{"code", "invalid_session"}});
            }
            const Json credential = r.json();
            const std::string attestationBytes =
                fromB64Url(jsonMember(jsonMember(credential, "response"), "attestationObject"));
            Cbor reader{attestationBytes};
            const Json attestation = reader.item();
            const std::string authData = bytesOf(jsonMember(attestation, "authData"));
            // The authenticator data starts with the 32-byte hash of the relying party id, then a
            // byte of flags. Bit 0x40 says that a credential follows; without it there would be no
            // id or key to read below.
            if (authData.substr(0, 32) != sha256(rpId) || (authData[32] & 0x40) == 0) {
                fail("authData");
                return ScriptedResponse::json(400, {{"code", "passkey_registration_failed"}});
            }
            // Bytes 33 to 54 hold the counter (4), the authenticator's id (16) and this length
            // (2), high byte first: 0x00 0x20 means an id of 32 bytes, with the key from offset
            // 87. The casts keep a byte above 0x7F from turning negative.
            const size_t idLength =
                (static_cast<unsigned char>(authData[53]) << 8) | static_cast<unsigned char>(authData[54]);
            credentialId = authData.substr(55, idLength);
            const std::string keyBytes = authData.substr(55 + idLength);
            Cbor keyReader{keyBytes};
            const Json cose = keyReader.item();
            // In a COSE key -2 and -3 are the coordinates and 3 is the algorithm, where -7 is
            // ES256, the only one the begin route offers.
            x = bytesOf(jsonMember(cose, "-2"));
            y = bytesOf(jsonMember(cose, "-3"));
            if (credentialId != fromB64Url(jsonMember(credential, "rawId")) || jsonMember(cose, "3") != -7) {
                fail("credential");
                return ScriptedResponse::json(400, {{"code", "passkey_registration_failed"}});
            }
            registered.push_back({credentialId, "Security key " + std::to_string(registered.size() + 1),
                                  "2026-03-02T09:15:00Z"});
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
            // A sign-in has to name its device and platform and must carry no authorization
            // header, as there is no session yet.
            if (r.header("x-webauthn-session") != "login-1" || !r.header("x-device-id") ||
                r.header("x-client-platform") != "windows" || r.header("authorization") ||
                !checkClientData(r, "webauthn.get")) {
                fail("login headers");
                return ScriptedResponse::json(400, {{"code", "invalid_session"}});
            }
            const std::string authData =
                fromB64Url(jsonMember(jsonMember(credential, "response"), "authenticatorData"));
            const std::string clientData =
                fromB64Url(jsonMember(jsonMember(credential, "response"), "clientDataJSON"));
            const std::string signature =
                fromB64Url(jsonMember(jsonMember(credential, "response"), "signature"));
            // The signature covers the authenticator data followed by the hash of the client data.
            // The hash is taken over the bytes as received, because JSON written out again could
            // differ from what was signed.
            if (fromB64Url(jsonMember(credential, "rawId")) != credentialId ||
                !verifyEs256(x, y, authData + sha256(clientData), signature)) {
                fail("signature");
                return ScriptedResponse::json(401, {{"code", "unknown_credential"}});
            }
            // A wrong user handle is recorded but still answered with 200, so a test sees it only
            // in failures.
            if (fromB64Url(jsonMember(jsonMember(credential, "response"), "userHandle")) != userHandle) {
                fail("user handle");
            }
            return ScriptedResponse::json(200, {{"access_token", "acc-passkey"},
                                                {"refresh_token", "ref-passkey"},
                                                {"user_id", "u1"},
                                                {"expires_in", 900}});
        });
    }
};

} // namespace velquin::testing
