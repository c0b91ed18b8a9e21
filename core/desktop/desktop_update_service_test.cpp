/*
 * Runs update checks against a scripted feed and compares what comes back with what was served.
 * appcastOf turns entries into signed XML, the fake service answers with it, and the tests read
 * the check's result, the events a listener recorded and the captured log lines. Each test gets a
 * fresh key pair from the fixture, and config() gives the updater version 1.4.0 to compare entries
 * with. The answer has to be scripted before run() drives the check, because the feed is requested
 * during it. appcastOf signs through appcastSignedMessage, the same function the tests examine, so
 * one test spells the signed bytes out by hand.
 */
#include "core/desktop/desktop_update_service.h"

#include "core/logging/dev_log.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

namespace velquin {
namespace {

using velquin::testing::run;

// A fresh Ed25519 key pair for the test's feed.
class SigningKey {
public:
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}
    QByteArray publicKey() const {
        QByteArray raw(32, '\0');
        // In and out: the call reads the buffer's size from n and writes back the length used. A
        // raw Ed25519 public key is 32 bytes, the form Config::publicKey takes.
        size_t n = 32;
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &n);
        return raw;
    }
    QByteArray sign(const QByteArray& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // The digest argument stays null because Ed25519 hashes internally; naming a digest here
        // makes the call fail.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        QByteArray sig(64, '\0');
        size_t n = 64;
        // Ed25519 signs in one call over the whole message, with no update steps. The signature is
        // 64 bytes, so n goes in as exactly the buffer's size.
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size()));
        return sig;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

const QString kDownload = QStringLiteral("https://downloads.example.com/Velquin.exe");

// One feed item as a test describes it. The tests fill it by position, so {"1.5.0", "1.5"} sets
// version and display and leaves a good https address, length 1000 and a valid signature. A new
// field belongs at the end, or the existing rows shift.
struct Entry {
    QString version;
    QString display;
    QString url = kDownload;
    qint64 length = 1000;
    // none leaves the signature attribute out, tampered changes one bit of a valid signature, and
    // otherKey signs the right bytes with a key the updater was not given.
    enum class Signature { good, none, tampered, otherKey } signature = Signature::good;
};

std::string appcastOf(const std::vector<Entry>& entries, const SigningKey& key, const QString& padding = {}) {
    // Made anew on each call, so what it signs cannot verify against the fixture's key.
    const SigningKey other;
    QString xml =
        QStringLiteral("<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                       "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>");
    // The padding sits in a channel description, outside the items, so it changes the feed's size
    // without touching what is signed.
    if (!padding.isEmpty()) {
        xml += QStringLiteral("<description>") + padding + QStringLiteral("</description>");
    }
    for (const Entry& e : entries) {
        // The signature field is left empty: the item only supplies the fields that
        // appcastSignedMessage joins into the text to sign.
        const AppcastItem item{e.version, e.display, QUrl(e.url), e.length, {}};
        QByteArray sig =
            (e.signature == Entry::Signature::otherKey ? other : key).sign(appcastSignedMessage(item));
        if (e.signature == Entry::Signature::tampered) {
            // Flips the lowest bit of the sixth byte. The signature keeps its 64 bytes and still
            // encodes as base64, so only the verification itself can refuse it.
            sig[5] = static_cast<char>(sig[5] ^ 0x01);
        }
        // Values go into the XML unescaped, so an entry must not hold a quote, an ampersand or an
        // angle bracket. Passing all strings to one arg() call replaces the places in a single
        // pass, so a percent sign inside a value is not taken for another place.
        xml += QStringLiteral(
                   "<item><title>%1</title><enclosure url=\"%2\" length=\"%3\" sparkle:version=\"%4\" "
                   "sparkle:shortVersionString=\"%5\" type=\"application/octet-stream\"")
                   .arg(e.display, e.url, QString::number(e.length), e.version, e.display);
        if (e.signature != Entry::Signature::none) {
            xml += QStringLiteral(" sparkle:edSignature=\"%1\"").arg(QString::fromLatin1(sig.toBase64()));
        }
        xml += QStringLiteral("/></item>");
    }
    xml += QStringLiteral("</channel></rss>");
    return xml.toStdString();
}

// Records the events in order.
class RecordingListener final : public DesktopUpdateListener {
public:
    std::vector<QString> events;
    void onUpdaterError(const QString& m) override { events.push_back(QStringLiteral("error: ") + m); }
    void onCheckingForUpdate() override { events.push_back(QStringLiteral("checking")); }
    void onUpdateAvailable(const AppcastItem& item) override {
        // Both versions are recorded, as in "available 1.5.0/1.5", so a mix-up of the compared
        // version and the shown one fails the test.
        events.push_back(QStringLiteral("available ") + item.version + QLatin1Char('/') +
                         item.displayVersion);
    }
    void onUpdateNotAvailable() override { events.push_back(QStringLiteral("none")); }
    void onUpdateDownloaded(const AppcastItem&) override { events.push_back(QStringLiteral("downloaded")); }
    void onBeforeQuitForUpdate() override { events.push_back(QStringLiteral("quit")); }
};

class DesktopUpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The writer captures this fixture, which is why TearDown must replace it: a line logged
        // later would be written into a destroyed vector.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines.push_back(e.line); });
    }
    void TearDown() override { setLocalDevLogWriter({}); }
    DesktopUpdateService::Config config(QByteArray publicKey) {
        return {
            QUrl(QString::fromStdString(service.origin()) + QStringLiteral("/downloads/linux/appcast.xml")),
            std::move(publicKey), QStringLiteral("1.4.0"), DesktopUpdateService::kCheckIntervalSeconds};
    }
    // Serves the body with status 200, runs one check on a new updater and returns the events in
    // order. Because the status is fixed, a test of a failing request has to script its own
    // answer.
    std::vector<QString> check(const std::string& body, QByteArray publicKey) {
        service.on("GET", "/downloads/linux/appcast.xml",
                   fake::ScriptedResponse{200, body, "application/xml"});
        DesktopUpdateService updater(config(std::move(publicKey)));
        RecordingListener listener;
        updater.addListener(&listener);
        run(updater.checkForUpdates());
        return listener.events;
    }
    // Looks for the text anywhere in a line, so callers need not know what surrounds it.
    bool logged(const QString& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const QString& l) { return l.contains(text); });
    }

    fake::FakeService service;
    SigningKey key;
    std::vector<QString> logLines;
};

TEST_F(DesktopUpdateServiceTest, ListenerEventsForEachKindOfEntry) {
    using S = Entry::Signature;
    // A refused or older entry ends in "none" and not in an error: the feed was read properly, it
    // just offers nothing usable.
    const std::vector<QString> none{QStringLiteral("checking"), QStringLiteral("none")};
    const struct {
        const char* name;
        std::vector<Entry> entries;
        std::vector<QString> events;
    } cases[] = {
        {"newer", {{"1.5.0", "1.5"}}, {QStringLiteral("checking"), QStringLiteral("available 1.5.0/1.5")}},
        {"equal", {{"1.4.0", "1.4"}}, none},
        {"older", {{"1.3.9", "1.3.9"}}, none},
        // Each refused entry is a good one but for its signature.
        {"unsigned", {{"9.0.0", "9", kDownload, 1000, S::none}}, none},
        {"tampered", {{"9.0.0", "9", kDownload, 1000, S::tampered}}, none},
        {"signed by another key", {{"9.0.0", "9", kDownload, 1000, S::otherKey}}, none},
        {"newest good entry wins over a tampered newer one",
         {{"1.6.0", "1.6"}, {"2.0.0", "2", kDownload, 1000, S::tampered}, {"1.5.0", "1.5"}},
         {QStringLiteral("checking"), QStringLiteral("available 1.6.0/1.6")}},
        {"plain http enclosure", {{"9.0.0", "9", "http://downloads.example.com/V.exe"}}, none},
        {"version that is not dotted digits", {{"9.0.0;rm -rf /", "9"}}, none},
    };
    // Every case gets its own updater and listener through check(), so no event carries over from
    // one row to the next. In the mixed row the good 1.6.0 has to beat both the tampered 2.0.0 and
    // the good 1.5.0 listed after it, so neither the highest number nor the last position decides
    // alone. The last two rows are validly signed and are refused for their address and their
    // version.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(appcastOf(c.entries, key), key.publicKey()), c.events);
    }
}

// A listener that closes another's window on an event: the other, removed
// and gone, is not told of it.
TEST_F(DesktopUpdateServiceTest, AListenerRemovedByAnEarlierOneIsNotTold) {
    service.on("GET", "/downloads/linux/appcast.xml",
               fake::ScriptedResponse{200, appcastOf({{"1.5.0", "1.5"}}, key), "application/xml"});
    DesktopUpdateService updater(config(key.publicKey()));
    auto second = std::make_unique<RecordingListener>();
    struct Closer final : DesktopUpdateListener {
        std::function<void()> onChecking;
        void onUpdaterError(const QString&) override {}
        void onCheckingForUpdate() override { onChecking(); }
        void onUpdateAvailable(const AppcastItem&) override {}
        void onUpdateNotAvailable() override {}
        void onUpdateDownloaded(const AppcastItem&) override {}
        void onBeforeQuitForUpdate() override {}
    } closer;
    // Runs inside the updater's own round of telling "checking": the listener is taken off the
    // list and destroyed while that round is still going on.
    closer.onChecking = [&] {
        updater.removeListener(second.get());
        second.reset();
    };
    RecordingListener third;
    // The order matters. The closer has to come before the second listener, so that the second is
    // removed before its turn.
    updater.addListener(&closer);
    updater.addListener(second.get());
    updater.addListener(&third);
    run(updater.checkForUpdates());
    // Shows that the closer really ran; otherwise the test would pass without removing anything.
    EXPECT_EQ(second, nullptr);
    // The third listener still gets both events, although the list shrank from three to two during
    // the first.
    EXPECT_EQ(third.events,
              (std::vector<QString>{QStringLiteral("checking"), QStringLiteral("available 1.5.0/1.5")}));
}

// What a release's signature covers is a contract with the release tooling:
// the bytes are written out here, so any change to the signed text fails.
TEST_F(DesktopUpdateServiceTest, TheSignatureCoversTheseExactBytes) {
    // Address, version, shown version and length, each on its own line, with no line break after
    // the last. The length is plain decimal digits.
    const QByteArray signedText = "https://downloads.example.com/Velquin-2.1.0.exe\n"
                                  "2.1.0\n"
                                  "2.1 beta\n"
                                  "48213377";
    // Signed over the literal text and not over appcastSignedMessage, so the verification below
    // succeeds only if the code rebuilds the same bytes.
    const AppcastItem item{QStringLiteral("2.1.0"), QStringLiteral("2.1 beta"),
                           QUrl(QStringLiteral("https://downloads.example.com/Velquin-2.1.0.exe")), 48213377,
                           key.sign(signedText)};
    EXPECT_EQ(appcastSignedMessage(item), signedText);
    EXPECT_TRUE(verifyAppcastItem(item, key.publicKey()));
    // Each change starts again from the valid item, so exactly one field differs from what was
    // signed. Here the length is off by one.
    AppcastItem changed = item;
    changed.length = 48213378;
    EXPECT_FALSE(verifyAppcastItem(changed, key.publicKey())) << "the length is covered";
    changed = item;
    changed.displayVersion = QStringLiteral("2.1");
    EXPECT_FALSE(verifyAppcastItem(changed, key.publicKey())) << "the shown version is covered";
    changed = item;
    changed.url = QUrl(QStringLiteral("https://downloads.example.com/Velquin-2.1.1.exe"));
    EXPECT_FALSE(verifyAppcastItem(changed, key.publicKey())) << "the address is covered";
}

TEST_F(DesktopUpdateServiceTest, FeedBounds) {
    using Kind = UpdateCheckResult::Kind;
    std::vector<Entry> items256(256, Entry{"1.0.0", "1.0"});
    // The only entry newer than 1.4.0 is the last one, so "available" shows that all 256 items
    // were read.
    items256.back() = {"1.5.0", "1.5"};
    std::vector<Entry> items257 = items256;
    // Item 257 is valid and newer still, yet the expected result is a failure: a feed over the
    // limit is refused as a whole and not cut down to its first 256 items.
    items257.push_back({"1.6.0", "1.6"});
    const std::string small = appcastOf({{"1.5.0", "1.5"}}, key);
    const auto padded = [&](qint64 total) {
        // The 27 bytes are the opening tag's 13 plus the closing tag's 14. The fill is therefore
        // total - small - 27, and as each "a" is one byte, the body comes out at exactly the
        // total. Signatures have a fixed length, so the second feed differs from the small one
        // only by the padding.
        const qint64 fill = total - static_cast<qint64>(small.size()) - 27; // the description element
        return appcastOf({{"1.5.0", "1.5"}}, key, QString(fill, QLatin1Char('a')));
    };
    const struct {
        const char* name;
        std::string body;
        Kind kind;
    } rows[] = {
        {"256 items", appcastOf(items256, key), Kind::available},
        {"257 items", appcastOf(items257, key), Kind::failed},
        {"exactly 1 MiB", padded(1 << 20), Kind::available},
        {"one byte over 1 MiB", padded((1 << 20) + 1), Kind::failed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name).find("MiB") != std::string::npos) {
            // Checks the padding arithmetic first. If the XML template changes, this stops the
            // test before a body of the wrong size can pass or fail for the wrong reason.
            ASSERT_EQ(row.body.size(), row.kind == Kind::available ? size_t(1 << 20) : size_t((1 << 20) + 1));
        }
        service.on("GET", "/downloads/linux/appcast.xml",
                   fake::ScriptedResponse{200, row.body, "application/xml"});
        DesktopUpdateService updater(config(key.publicKey()));
        EXPECT_EQ(run(updater.checkForUpdates()).kind, row.kind);
    }
    // Too large is found by the bounded read, before the feed is read whole.
    const std::vector<QString> events = check(padded((1 << 20) + 1), key.publicKey());
    ASSERT_EQ(events.size(), 2u);
    // The prefix is the one a failed request gives, which sets this apart from a feed that arrived
    // but could not be parsed.
    EXPECT_TRUE(events[1].startsWith(QStringLiteral("error: appcast request failed")))
        << events[1].toStdString();
}

TEST_F(DesktopUpdateServiceTest, OnlyHttpsFeedsOrOnesOnThisMachine) {
    const struct {
        const char* feed;
        bool accepted;
    } rows[] = {
        {"https://velquin.example/downloads/linux/appcast.xml", true},
        {"http://velquin.example/downloads/linux/appcast.xml", false},
        {"http://127.0.0.1:8080/appcast.xml", true},
        {"http://[::1]:8080/appcast.xml", true},
        {"http://localhost/appcast.xml", true},
        {"ftp://velquin.example/appcast.xml", false},
        {"https:///appcast.xml", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DesktopUpdateService::acceptableFeed(QUrl(QString::fromLatin1(row.feed))), row.accepted)
            << row.feed;
    }
    // The interval is left out and takes its default. The feed address is well formed and refused
    // only for being http to another host.
    DesktopUpdateService plain({QUrl(QStringLiteral("http://velquin.example/appcast.xml")), key.publicKey(),
                                QStringLiteral("1.0.0")});
    EXPECT_EQ(run(plain.checkForUpdates()).kind, UpdateCheckResult::Kind::failed);
    EXPECT_FALSE(plain.initialized());
}

// The interactive check answers the user as well as the log.
TEST_F(DesktopUpdateServiceTest, TheInteractiveCheckSaysWhatItFound) {
    using Kind = UpdateCheckResult::Kind;
    // An available update carries the shown version, "1.5 beta" and not "1.5.0". A failure carries
    // an empty version, and the comparison covers both fields.
    const struct {
        const char* name;
        fake::ScriptedResponse answer;
        UpdateCheckResult result;
    } rows[] = {
        {"newer",
         {200, appcastOf({{"1.5.0", "1.5 beta"}}, key), "application/xml"},
         {Kind::available, "1.5 beta"}},
        {"none newer",
         {200, appcastOf({{"1.4.0", "1.4"}}, key), "application/xml"},
         {Kind::upToDate, "1.4.0"}},
        {"service down", fake::ScriptedResponse::text(503, "down"), {Kind::failed, {}}},
        {"not a feed", {200, "<html/>", "text/html"}, {Kind::failed, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.on("GET", "/downloads/linux/appcast.xml", row.answer);
        DesktopUpdateService updater(config(key.publicKey()));
        EXPECT_EQ(run(updater.checkForUpdates()), row.result);
    }
}

TEST_F(DesktopUpdateServiceTest, WithoutAKeyNothingIsBelieved) {
    // The entry is newer and correctly signed, so the missing key is the only thing that can hold
    // it back. Listeners hear "none" and not an error; the reason is found in the log.
    EXPECT_EQ(check(appcastOf({{"9.0.0", "9"}}, key), QByteArray()),
              (std::vector<QString>{QStringLiteral("checking"), QStringLiteral("none")}));
    EXPECT_TRUE(logged(QStringLiteral("Desktop updater has no verification key")));
}

TEST_F(DesktopUpdateServiceTest, MalformedFeedsAndFailedRequestsAreErrors) {
    const char* bodies[] = {
        "<rss><channel><item><enclosure url=\"x\"", // cut short
        "<html><body>not a feed</body></html>",     // another document
        "<!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel><title>&a;</title></channel></rss>", // a DTD
        "",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // These bodies arrive with status 200, so the error comes from reading the feed and not
        // from the request. Exactly two events also means that no "none" follows the error.
        const std::vector<QString> events = check(body, key.publicKey());
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], QStringLiteral("checking"));
        EXPECT_TRUE(events[1].startsWith(QStringLiteral("error: ")));
    }
    // Not through check(), which always answers 200: here the request itself fails.
    service.on("GET", "/downloads/linux/appcast.xml", fake::ScriptedResponse::text(500, "down"));
    DesktopUpdateService updater(config(key.publicKey()));
    RecordingListener listener;
    updater.addListener(&listener);
    run(updater.checkForUpdates());
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_TRUE(listener.events[1].startsWith(QStringLiteral("error: appcast request failed")));
    EXPECT_TRUE(logged(QStringLiteral("Desktop updater error")));
}

TEST_F(DesktopUpdateServiceTest, InitializeSchedulesOnceAndRetriesAfterAFailure) {
    // An empty address is no acceptable feed, so initialize() logs the failure and returns
    // normally, leaving the object uninitialized.
    DesktopUpdateService broken({QUrl(), key.publicKey(), QStringLiteral("1.0.0")});
    run(broken.initialize());
    EXPECT_FALSE(broken.initialized());
    EXPECT_TRUE(logged(QStringLiteral("Desktop updater initialization failed")));

    DesktopUpdateService updater(config(key.publicKey()));
    run(updater.initialize());
    run(updater.initialize());
    EXPECT_TRUE(updater.initialized());
    EXPECT_TRUE(updater.scheduled());
    // The timer counts milliseconds: 21'600'000 / 1000 gives 21'600 seconds, which is six hours.
    EXPECT_EQ(updater.intervalSeconds(), 21'600);
    // Two calls, one line. The failure logged by the broken updater above begins "Desktop updater
    // initialization" and so does not match this prefix.
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const QString& l) {
                                return l.startsWith(QStringLiteral("Desktop updater initialized"));
                            }),
              1);
    // Only the check was asked for: nothing is fetched besides the feed.
    service.on("GET", "/downloads/linux/appcast.xml",
               fake::ScriptedResponse{200, appcastOf({{"2.0.0", "2"}}, key), "application/xml"});
    run(updater.checkForUpdates());
    // The count covers the whole test, so it also shows that neither initialize() call had
    // requested the feed by then.
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].path, "/downloads/linux/appcast.xml");
    EXPECT_TRUE(logged(QStringLiteral("Desktop update available")));
}

} // namespace
} // namespace velquin
