/*
 * Checks the rules behind the avatar, the logo and the provider glyph, first as tables of inputs
 * and results, then as painted pixels. The paint tests share a fixture that themes a window for
 * one brightness; each widget becomes a child of that window, renderOn draws it over the page
 * background, and near compares pixels with the theme's colours. The contact name lookup is
 * static, so the fixture whose test installs one clears it afterwards.
 */
#include "core/widgets/contact_avatar.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/widgets/provider_glyph.h"
#include "core/widgets/velquin_logo.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// The limits are tried from both sides: "+123456" has 6 digits and fails where 7 pass, and 16
// digits fail where 15 pass. "tel: 415.555.0134" passes because only 4155550134 is left of it.
TEST(ContactAvatarRules, NumbersThatCountAsE164) {
    const struct {
        const char* text;
        bool e164;
    } rows[] = {
        {"+1 (415) 555-0134", true},
        {"0415 555 0134", false},
        {"4155550134", true},
        {"+123456", false},
        {"+1234567", true},
        {"+1234567890123456", false},
        {"123456789012345", true},
        {"", false},
        {"Ana", false},
        {"+0 415 555 0134", false},
        {"tel: 415.555.0134", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isE164Like(QString::fromUtf8(row.text)), row.e164) << row.text;
    }
}

// Words between the first and the last add nothing, so "ana maria de souza" gives AS. A hyphen
// does not split a word, and a word without letters is passed over: "jean-luc 42 picard" gives JP,
// and the 7 after "quoted" leaves a single Q.
TEST(ContactAvatarRules, InitialsOfNames) {
    const struct {
        const char* name;
        const char* initials;
    } rows[] = {
        {"  ana   maria de  souza ", "AS"},
        {"(bob)", "B"},
        {"Émile", "É"},
        {"E\xCC\x81mile zola", "E\xCC\x81Z"}, // a decomposed É stays one letter
        {"12-34 !?", ""},
        {"", ""},
        {"   ", ""},
        {"محمد علي", "مع"},
        {"李小龙", "李"},
        {"jean-luc 42 picard", "JP"},
        {"\"quoted\" 7 ", "Q"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(avatarInitials(QString::fromUtf8(row.name)), QString::fromUtf8(row.initials)) << row.name;
    }
}

class ContactAvatarTest : public ::testing::Test {
protected:
    // The lookup installed by a test captures a local of that test by reference, so it must not
    // stay installed once the test body has returned.
    void TearDown() override { ContactAvatar::setContactNameLookup({}); }
};

TEST_F(ContactAvatarTest, WhatTheAvatarShows) {
    // The contacts cache: one known number; every other number resolves to its display form.
    int lookups = 0;
    ContactAvatar::setContactNameLookup([&lookups](const QString& number) -> std::optional<QString> {
        ++lookups;
        if (number == QStringLiteral("+1 (415) 555-0134")) {
            return QStringLiteral("Ada Lovelace");
        }
        // A display form without letters yields no initials, which is why the row of "+1 212 555
        // 0199" looks up a name and still ends at the person icon.
        return QStringLiteral("+1 212-555-0199");
    });
    const struct {
        const char* numberOrName;
        std::optional<QString> displayName;
        std::optional<char16_t> icon;
        ContactAvatar::Content content;
        const char* initials;
        // Whether the lookup is consulted at all: a display name or an icon settles the content
        // before it, and "0415 555 0134" does not count as a number to look up.
        bool looksUp;
    } rows[] = {
        {"+1 (415) 555-0134", std::nullopt, std::nullopt, ContactAvatar::Content::initials, "AL", true},
        {"+1 212 555 0199", std::nullopt, std::nullopt, ContactAvatar::Content::person, "", true},
        {"0415 555 0134", std::nullopt, std::nullopt, ContactAvatar::Content::person, "", false},
        {"+1 (415) 555-0134", QStringLiteral("Zed"), std::nullopt, ContactAvatar::Content::initials, "Z",
         false},
        {"+1 (415) 555-0134", std::nullopt, icon_glyphs::headset, ContactAvatar::Content::icon, "", false},
        {"grace hopper", std::nullopt, std::nullopt, ContactAvatar::Content::initials, "GH", false},
        {"", std::nullopt, std::nullopt, ContactAvatar::Content::person, "", false},
        {"", QStringLiteral("  "), std::nullopt, ContactAvatar::Content::person, "", false},
    };
    for (const auto& row : rows) {
        ContactAvatar avatar(QString::fromUtf8(row.numberOrName), 40);
        avatar.setDisplayName(row.displayName);
        avatar.setIcon(row.icon);
        // Reset after the setters, so only lookups made by content() and initials() count. Either
        // may look up, hence the check below for more than zero and not for an exact number.
        lookups = 0;
        EXPECT_EQ(avatar.content(), row.content) << row.numberOrName;
        EXPECT_EQ(avatar.initials(), QString::fromUtf8(row.initials)) << row.numberOrName;
        EXPECT_EQ(lookups > 0, row.looksUp) << row.numberOrName;
    }
}

QImage renderOn(QWidget& window, QWidget& w) {
    QApplication::processEvents();
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(AppColors::of(&window).background);
    // DrawChildren without DrawWindowBackground keeps the widget's own background out of the
    // image, so pixels it does not paint keep the colour filled in above.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares channel by channel and ignores alpha; the tolerance absorbs rounding in the blending.
bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// hoverFill drawn over the page background.
QColor over(const QColor& top, const QColor& below) {
    // Blends as the painter does over an opaque colour: with alpha 0.25, a channel of 1.0 over 0.6
    // gives 0.25 + 0.45 = 0.70.
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

class IdentityPaintTest : public ::testing::TestWithParam<Brightness> {
protected:
    void SetUp() override {
        window.resize(400, 300);
        AppTheme::apply(&window, AppTheme::forBrightness(GetParam()));
        installWindowMetrics(&window);
    }
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam()).colors; }
    QWidget window;
};

TEST_P(IdentityPaintTest, AvatarFillsItsCircleAndShowsAPictureUntilItBreaks) {
    auto* avatar = new ContactAvatar(QStringLiteral("grace hopper"), 40, &window);
    avatar->resize(40, 40);
    QImage shot = renderOn(window, *avatar);
    // The circle has radius 20 around the middle of the widget. This point lies near its top edge,
    // above the initials, so it shows the bare fill, while the corner lies about 28 from the
    // centre.
    EXPECT_TRUE(near(shot.pixelColor(20, 3), over(colors().hoverFill, colors().background)));
    EXPECT_TRUE(near(shot.pixelColor(0, 0), colors().background)) << "outside the circle";

    QImage picture(8, 8, QImage::Format_RGB32);
    // One flat colour, so the pixel read below does not depend on how the picture is scaled.
    picture.fill(QColor(200, 30, 40));
    avatar->setImage(picture);
    EXPECT_EQ(avatar->content(), ContactAvatar::Content::image);
    shot = renderOn(window, *avatar);
    EXPECT_TRUE(near(shot.pixelColor(20, 20), QColor(200, 30, 40)));
    // About 26 from the centre: inside the widget's square but outside the circle, so a picture
    // drawn without clipping would show here.
    EXPECT_TRUE(near(shot.pixelColor(1, 1), colors().background)) << "the picture is round";

    avatar->setImage(QImage());
    EXPECT_EQ(avatar->content(), ContactAvatar::Content::initials);
    shot = renderOn(window, *avatar);
    EXPECT_TRUE(near(shot.pixelColor(20, 3), over(colors().hoverFill, colors().background)));
}

TEST_P(IdentityPaintTest, LogoFollowsTheThemeInItsOwnProportions) {
    auto* logo = new VelquinLogo(92, &window);
    EXPECT_NEAR(logo->logoHeight(), 88.3, 0.05);
    // The height of about 88.3 is rounded up to 89, so whole pixels hold the entire drawing.
    EXPECT_EQ(logo->sizeHint(), QSize(92, 89));
    EXPECT_EQ(logo->assetPath(),
              GetParam() == Brightness::dark ? VelquinLogo::kDarkAsset : VelquinLogo::kLightAsset);
    logo->resize(logo->sizeHint());
    const QImage shot = renderOn(window, *logo);
    // Here the pixel has to differ, so the tolerance is small: one channel more than 2 away from
    // the background is enough.
    EXPECT_FALSE(near(shot.pixelColor(46, 20), colors().background, 2)) << "the packaged drawing is painted";
}

TEST_P(IdentityPaintTest, ProviderGlyphDrawsInTextPrimary) {
    auto* glyph = new ProviderGlyph(QStringLiteral("gmail"), &window);
    glyph->resize(glyph->sizeHint());
    const QImage shot = renderOn(window, *glyph);
    bool inked = false;
    for (int y = 0; y < shot.height() && !inked; ++y) {
        for (int x = 0; x < shot.width() && !inked; ++x) {
            // The wide tolerance accepts strokes whose edges are blended with the background. Both
            // loops stop at the first match, so a later pixel cannot overwrite it.
            inked = near(shot.pixelColor(x, y), colors().textPrimary, 24);
        }
    }
    EXPECT_TRUE(inked);
}

INSTANTIATE_TEST_SUITE_P(Themes, IdentityPaintTest, ::testing::Values(Brightness::light, Brightness::dark));

// Case and outer spaces do not matter, as "GMAIL" and " Outlook " show, but a space inside does:
// "google_calendar" is known and "google calendar" is not.
TEST(ProviderGlyphRules, ProvidersByTheirIds) {
    const struct {
        const char* id;
        std::optional<AppProvider> provider;
    } rows[] = {
        {"google", AppProvider::google},
        {"GMAIL", AppProvider::google},
        {"google_calendar", AppProvider::google},
        {"gcal", AppProvider::google},
        {" Outlook ", AppProvider::microsoft},
        {"office365", AppProvider::microsoft},
        {"microsoft_todo", AppProvider::microsoft},
        {"onenote", AppProvider::microsoft},
        {"Notion", AppProvider::notion},
        {"apple", AppProvider::apple},
        {"slack", std::nullopt},
        {"", std::nullopt},
        {"google calendar", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(appProviderFromId(QString::fromUtf8(row.id)), row.provider) << row.id;
    }
    EXPECT_EQ(ProviderGlyph(QStringLiteral("slack")).glyph(), icon_glyphs::apps);
    EXPECT_EQ(ProviderGlyph(QStringLiteral(" Outlook ")).glyph(), appProviderIcon(AppProvider::microsoft));
    // Each provider has a mark of its own, none the generic one.
    for (AppProvider p :
         {AppProvider::google, AppProvider::microsoft, AppProvider::notion, AppProvider::apple}) {
        EXPECT_NE(appProviderIcon(p), icon_glyphs::apps);
    }
}

} // namespace

#include <QAccessible>

namespace {
TEST(ProviderGlyphRules, HiddenFromAccessibility) {
    ProviderGlyph glyph(QStringLiteral("google"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&glyph);
    // An assertion that ends the test, since the lines below dereference the node.
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->state().invisible);
    EXPECT_EQ(node->role(), QAccessible::NoRole);
}
} // namespace
