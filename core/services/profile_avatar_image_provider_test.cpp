/*
 * Checks which picture addresses are accepted and what an avatar shows while, after and instead of
 * loading one. The first test calls the address check directly; the others go through
 * showProfileAvatar() on real widgets, with a fake HTTP service giving scripted answers. Loading
 * is asynchronous, so these tests run the event loop until a condition holds, or for a short fixed
 * time where nothing is expected to change. The loader and its cache are shared by the whole
 * process, which is why the fixture empties the cache around each test.
 */
#include "core/services/profile_avatar_image_provider.h"

#include "core/theme/app_theme.h"
#include "core/widgets/contact_avatar.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

TEST(ProfileAvatarImageProvider, AcceptsWebAddressesAndPackagedAssetsOnly) {
    using Kind = ProfileAvatarSource::Kind;
    const struct {
        const char* address;
        std::optional<ProfileAvatarSource> source;
    } rows[] = {
        {"", std::nullopt},
        {"https://cdn.example.com/u/1.png",
         ProfileAvatarSource{Kind::network, "https://cdn.example.com/u/1.png"}},
        {"http://example.com/a.jpg?s=96",
         ProfileAvatarSource{Kind::network, "http://example.com/a.jpg?s=96"}},
        {"HTTPS://Example.com/a.png", ProfileAvatarSource{Kind::network, "https://example.com/a.png"}},
        {"asset://assets/brand/velquin_logo.svg",
         ProfileAvatarSource{Kind::asset, ":/assets/brand/velquin_logo.svg"}},
        // Everything Qt's network layer would also read, and paths out of the packaged assets.
        {"file:///etc/passwd", std::nullopt},
        {"qrc:/assets/brand/velquin_logo.svg", std::nullopt},
        {":/assets/brand/velquin_logo.svg", std::nullopt},
        {"data:image/png;base64,iVBORw0KGgo=", std::nullopt},
        {"ftp://example.com/a.png", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"/home/user/picture.png", std::nullopt},
        {"//example.com/a.png", std::nullopt},
        {"https://", std::nullopt},
        {"asset://", std::nullopt},
        {"asset://fonts/hanken.woff2", std::nullopt},
        {"asset://assets/../fonts/hanken.woff2", std::nullopt},
        {"asset://assets//brand/x.png", std::nullopt},
        {"asset://assets\\brand\\x.png", std::nullopt},
        {"asset:///assets/brand/x.png", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(profileAvatarImageProvider(QString::fromUtf8(row.address)), row.source) << row.address;
    }
}

// Builds a real 4 by 4 PNG in memory, so the loader's decoder has something valid to read without
// a file on disk.
std::string pngOf(const QColor& color) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ProfileAvatarLoadTest : public ::testing::Test {
protected:
    // A picture left by an earlier test would be served without a request and upset the request
    // counts.
    void SetUp() override { ProfileAvatarLoader::instance().clearCache(); }
    void TearDown() override { ProfileAvatarLoader::instance().clearCache(); }
    QString address(const char* path) const {
        return QString::fromStdString(service.origin()) + QLatin1String(path);
    }
    fake::FakeService service;
};

TEST_F(ProfileAvatarLoadTest, LoadsOnceWithoutTheSessionAndShowsThePicture) {
    service.on("GET", "/u/1.png", {200, pngOf(QColor(10, 200, 30)), "image/png"});
    ContactAvatar first(QStringLiteral("Ada Lovelace"), 40);
    showProfileAvatar(&first, address("/u/1.png"));
    // Checked before the event loop runs again, so the answer cannot have been handled yet.
    EXPECT_EQ(first.content(), ContactAvatar::Content::initials) << "initials until the picture is there";
    ASSERT_TRUE(
        velquin::testing::waitUntil([&] { return first.content() == ContactAvatar::Content::image; }));

    ContactAvatar second(QStringLiteral("Ada Lovelace"), 28);
    showProfileAvatar(&second, address("/u/1.png"));
    // There is no wait before this check: a cache hit sets the image inside showProfileAvatar()
    // itself. The request count of 1 below confirms that the second avatar fetched nothing.
    EXPECT_EQ(second.content(), ContactAvatar::Content::image) << "from the cache at once";
    const auto requests = service.requests("GET", "/u/1.png");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].header("authorization").has_value()) << "a picture host never sees the session";
}

TEST_F(ProfileAvatarLoadTest, BrokenOrMissingPicturesLeaveTheInitials) {
    // Three ways to fail: a body that is no picture despite its content type, an error status, and
    // a redirect to a local file.
    service.on("GET", "/broken.png", {200, "not a picture", "image/png"});
    service.on("GET", "/missing.png", {404, "", "text/plain"});
    service.on("GET", "/redirect.png", {302, "", "text/plain", {{"Location", "file:///etc/hostname"}}});
    for (const char* path : {"/broken.png", "/missing.png", "/redirect.png"}) {
        ContactAvatar avatar(QStringLiteral("Ada Lovelace"), 40);
        showProfileAvatar(&avatar, address(path));
        // Waiting for the request first matters: the avatar shows initials from the start, so the
        // check below would otherwise pass before anything had been tried.
        EXPECT_TRUE(velquin::testing::waitUntil([&] { return service.count("GET", path) == 1; })) << path;
        // Gives the answer time to arrive and be handled, so a picture wrongly shown would be
        // seen.
        QTest::qWait(50);
        EXPECT_EQ(avatar.content(), ContactAvatar::Content::initials) << path;
        EXPECT_EQ(avatar.initials(), QStringLiteral("AL")) << path;
    }
}

TEST_F(ProfileAvatarLoadTest, RefusedAddressesNeverReachTheNetwork) {
    ContactAvatar avatar(QStringLiteral("Ada"), 40);
    const QString refused[] = {QStringLiteral("file:///etc/passwd"),
                               QStringLiteral("data:image/png;base64,AAAA"),
                               QStringLiteral("qrc:/assets/brand/velquin_logo.svg")};
    for (const QString& a : refused) {
        showProfileAvatar(&avatar, a);
        QTest::qWait(20);
        EXPECT_EQ(avatar.content(), ContactAvatar::Content::initials) << a.toStdString();
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ProfileAvatarLoadTest, PackagedAssetsLoadFromTheResources) {
    ContactAvatar avatar(QStringLiteral("Ada"), 40);
    // Needs the logo compiled into the test's resources and Qt's SVG image support at run time.
    showProfileAvatar(&avatar, QStringLiteral("asset://assets/brand/velquin_logo.svg"));
    EXPECT_TRUE(
        velquin::testing::waitUntil([&] { return avatar.content() == ContactAvatar::Content::image; }));
}

TEST_F(ProfileAvatarLoadTest, AnAvatarGoneMidLoadCancelsIt) {
    fake::ScriptedResponse held{200, pngOf(Qt::blue), "image/png"};
    // Holds the answer back, so the avatar can be deleted while its load is surely under way.
    held.stall = true;
    service.on("GET", "/slow.png", held);
    auto* avatar = new ContactAvatar(QStringLiteral("Ada"), 40);
    showProfileAvatar(avatar, address("/slow.png"));
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return service.count("GET", "/slow.png") == 1; }));
    delete avatar;
    service.releaseStalled();
    QTest::qWait(50);
    // A load that had run to its end would have left the decoded picture in the cache.
    EXPECT_FALSE(ProfileAvatarLoader::instance().cached(address("/slow.png")).has_value());

    // A later address replaces an earlier one on the same avatar.
    service.on("GET", "/a.png", {200, pngOf(Qt::red), "image/png"});
    ContactAvatar again(QStringLiteral("Ada"), 40);
    showProfileAvatar(&again, address("/slow.png"));
    // The empty address is refused, so the avatar must return to initials and stay there.
    showProfileAvatar(&again, QString());
    QTest::qWait(50);
    EXPECT_EQ(again.content(), ContactAvatar::Content::initials);
}

} // namespace
