/*
 * Tests the keys module from the app's side, with the real library and with files that cannot
 * serve as one. The fixture collects the log entries of the KeysModule logger, and the tests
 * choose the library file before they touch the module. One test follows a load on first use, the
 * other a failed load and the recovery from it.
 */
#include "core/auth/keys_module.h"

#include "core/errors/platform_failures.h"
#include "core/logging/dev_log.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// RFC 8032, section 7.1, tests 1 and 2.
struct Ed25519Case {
    QByteArray publicKey;
    QByteArray message;
    QByteArray signature;
};

const Ed25519Case kRfcCases[] = {
    {hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"), QByteArray(),
     hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25"
         "bf5f059"
         "5bbe24655141438e7a100b")},
    {hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"), hex("72"),
     hex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387"
         "b2eaeb4"
         "302aeeb00d291612bb0c00")},
};

// The log writer captures this, so TearDown must remove it before the fixture is gone. It also
// restores the normal search for the next test.
class KeysModuleTest : public ::testing::Test {
protected:
    std::vector<LocalLogEntry> logs;

    void SetUp() override {
        setLocalDevLogWriter([this](const LocalLogEntry& e) {
            if (e.loggerName == QLatin1String("KeysModule")) {
                logs.push_back(e);
            }
        });
    }
    void TearDown() override {
        setKeysModuleFileForTesting({});
        setLocalDevLogWriter({});
    }
};

TEST_F(KeysModuleTest, SignaturesAreCheckedThroughTheModuleLoadedOnFirstUse) {
    setKeysModuleFileForTesting({});
    std::shared_ptr<WebAuthnAuthenticator> key = makeModuleSecurityKeyAuthenticator();
    EXPECT_FALSE(isKeysModuleLoaded()) << "making the authenticator loads nothing";

    for (const Ed25519Case& c : kRfcCases) {
        EXPECT_TRUE(verifyEd25519Signature(c.publicKey, c.message, c.signature));
        QByteArray changed = c.signature;
        // Flips a single bit in the signature, which must be enough to have it refused.
        changed[10] = static_cast<char>(changed[10] ^ 0x01);
        EXPECT_FALSE(verifyEd25519Signature(c.publicKey, c.message, changed));
        // For the first case the message changes from empty to "x", for the second from "r" to
        // "rx".
        EXPECT_FALSE(verifyEd25519Signature(c.publicKey, c.message + "x", c.signature));
        EXPECT_FALSE(verifyEd25519Signature(c.publicKey.left(31), c.message, c.signature)) << "a short key";
        EXPECT_FALSE(verifyEd25519Signature(c.publicKey, c.message, c.signature.left(63)))
            << "a short signature";
    }
    EXPECT_TRUE(isKeysModuleLoaded());
    ASSERT_FALSE(logs.empty());
    EXPECT_TRUE(logs.back().line.startsWith(QStringLiteral("Keys module loaded")))
        << logs.back().line.toStdString();
}

TEST_F(KeysModuleTest, AModuleThatCannotLoadFailsEachUseNotTheStart) {
    setKeysModuleFileForTesting(QStringLiteral("/nonexistent/libvelquin_keys.so"));
    std::shared_ptr<WebAuthnAuthenticator> key = makeModuleSecurityKeyAuthenticator();
    ASSERT_TRUE(key);
    // Both ceremonies use the same authenticator, so the second run shows that an earlier failure
    // leaves it failing in the same way.
    for (const bool registering : {false, true}) {
        try {
            if (registering) {
                (void)run(key->makeCredential(Json::object()));
            } else {
                (void)run(key->getAssertion(Json::object()));
            }
            ADD_FAILURE() << "a ceremony ran without the module";
        } catch (const PasskeyAuthenticatorException& e) {
            EXPECT_EQ(e.kind(), PasskeyFailureKind::deviceNotSupported);
        }
    }
    // A signature that cannot be checked is no good one.
    EXPECT_FALSE(
        verifyEd25519Signature(kRfcCases[0].publicKey, kRfcCases[0].message, kRfcCases[0].signature));
    // When the other test ran earlier in this process the module was already loaded, so this also
    // needs the new file setting to drop that load.
    EXPECT_FALSE(isKeysModuleLoaded());
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().line, QStringLiteral("Keys module unavailable"));

    // A library that is no keys module is refused the same way; the search
    // then finds the real one again.
    setKeysModuleFileForTesting(QStringLiteral("libm.so.6"));
    // The math library can be opened, unlike the path above, so here the refusal has to come from
    // the lack of the module's entry symbol.
    EXPECT_THROW(keysModule(), KeysModuleUnavailable);
    setKeysModuleFileForTesting({});
    // Passes only if the two failed loads were not remembered.
    EXPECT_TRUE(verifyEd25519Signature(kRfcCases[0].publicKey, kRfcCases[0].message, kRfcCases[0].signature));
}

} // namespace
} // namespace velquin
