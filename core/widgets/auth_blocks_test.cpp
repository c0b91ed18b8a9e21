#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_hero_panel.h"
#include "core/widgets/auth_split_layout.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/text_action.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include "tools/testing/test_support.h"

using namespace velquin;

namespace {

class AuthBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 700);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        new QVBoxLayout(&window);
    }
    void TearDown() override { LegalLinksFooter::setHandler({}); }
    void metrics(qreal width, bool reduceMotion = false) {
        // The window's own metrics follow its width.
        window.resize(qRound(width), 700);
        QApplication::processEvents();
        MediaData m = MediaData::of(&window);
        m.size = QSizeF(width, 700);
        m.disableAnimations = reduceMotion;
        MediaScope::publish(&window, m);
    }
    void show() {
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    QWidget window;
};

TEST_F(AuthBlocksTest, FormMovesIntoTheCardAtTheExpandedBoundary) {
    metrics(839);
    int backs = 0;
    auto* form = new QLineEdit;
    auto* action = new QLabel(QStringLiteral("action"));
    AppPageHeaderParams header;
    header.titleText = QStringLiteral("Sign in");
    header.actions = {action};
    auto* split = new AuthSplitLayout(form, header, [&backs] { ++backs; });
    window.layout()->addWidget(split);
    show();
    EXPECT_FALSE(split->inCard());
    ASSERT_NE(split->header(), nullptr);
    EXPECT_EQ(dynamic_cast<AppBackButton*>(split->header()->leadingContent()) &&
                  static_cast<AppBackButton*>(split->header()->leadingContent())->params().onPressed,
              false)
        << "the narrow page keeps the header's default back";
    QTest::keyClicks(form, QStringLiteral("typed"));

    metrics(840);
    QApplication::processEvents();
    EXPECT_TRUE(split->inCard());
    EXPECT_NE(split->findChild<QWidget*>(QStringLiteral("auth.form.card")), nullptr);
    ASSERT_EQ(split->child(), form);
    EXPECT_EQ(form->text(), QStringLiteral("typed")) << "the same form survives the switch";
    EXPECT_TRUE(form->isVisible());
    EXPECT_LE(form->width(), 440);
    ASSERT_NE(split->header(), nullptr);
    auto* back = dynamic_cast<AppBackButton*>(split->header()->leadingContent());
    ASSERT_NE(back, nullptr) << "onBack becomes the wide header's back button";
    EXPECT_EQ(back->params().fallbackLocation, QStringLiteral("/login"));
    EXPECT_TRUE(back->params().deferToTitleBar);
    back->params().onPressed();
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(action->isVisibleTo(split->header())) << "the screen's header parts move to the new header";

    metrics(600);
    QApplication::processEvents();
    EXPECT_FALSE(split->inCard());
    EXPECT_TRUE(action->isVisibleTo(split->header()));
}

TEST_F(AuthBlocksTest, HeroPanelFadesInOnceOrShowsAtOnceUnderReducedMotion) {
    for (const bool reduce : {true, false}) {
        metrics(1200, reduce);
        auto* hero = new AuthHeroPanel;
        window.layout()->addWidget(hero);
        show();
        EXPECT_TRUE(hero->started());
        if (reduce) {
            EXPECT_DOUBLE_EQ(hero->contentOpacity(), 1.0);
        } else {
            EXPECT_LT(hero->contentOpacity(), 1.0);
            EXPECT_TRUE(velquin::testing::waitUntil([hero] { return hero->contentOpacity() == 1.0; }, 2000));
        }
        auto* headline = hero->findChild<QWidget*>(QStringLiteral("auth.hero.headline"));
        ASSERT_NE(headline, nullptr);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(headline);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Heading);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Your AI assistant and business phone"));
        delete hero;
    }
}

TEST_F(AuthBlocksTest, LoginFieldsMoveOnThenSubmitOnce) {
    int submits = 0;
    auto* fields =
        new NativeLoginFields(QStringLiteral("Email"), QStringLiteral("Password"), [&submits] { ++submits; });
    window.layout()->addWidget(fields);
    show();
    auto* email = window.findChild<QLineEdit*>(QStringLiteral("auth.login.email.edit"));
    auto* password = window.findChild<QLineEdit*>(QStringLiteral("auth.login.password.edit"));
    ASSERT_NE(email, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("auth.login.email")), nullptr);
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("a@b.c"));
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_TRUE(password->hasFocus());
    EXPECT_EQ(submits, 0);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(email->accessibleName(), QStringLiteral("Email"));
}

TEST_F(AuthBlocksTest, RevealButtonFlipsTheHiddenText) {
    AutofillField::Options options;
    options.contentType = NativeTextContentType::newPassword;
    options.label = QStringLiteral("Password");
    options.secure = true;
    options.identifier = QStringLiteral("auth.signup.password");
    auto* field = new AutofillField(options);
    window.layout()->addWidget(field);
    show();
    QToolButton* reveal = field->revealButton();
    ASSERT_NE(reveal, nullptr);
    EXPECT_GE(reveal->width(), 48);
    EXPECT_EQ(reveal->toolTip(), QStringLiteral("Show password"));
    EXPECT_EQ(field->edit()->echoMode(), QLineEdit::Password);
    reveal->click();
    EXPECT_EQ(field->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(reveal->toolTip(), QStringLiteral("Hide password"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(reveal)->text(QAccessible::Name),
              QStringLiteral("Hide password"));

    AutofillField::Options plain;
    plain.contentType = NativeTextContentType::username;
    EXPECT_EQ(AutofillField(plain).revealButton(), nullptr) << "only hidden text can be revealed";
}

TEST_F(AuthBlocksTest, OneTimeCodeTakesSixDigitsOnly) {
    AutofillField::Options options;
    options.contentType = NativeTextContentType::oneTimeCode;
    options.label = QStringLiteral("Code");
    auto* field = new AutofillField(options);
    window.layout()->addWidget(field);
    show();
    field->edit()->setFocus();
    QTest::keyClicks(field->edit(), QStringLiteral("12a34x5678"));
    EXPECT_EQ(field->edit()->text(), QStringLiteral("123456"));
}

TEST_F(AuthBlocksTest, ErrorTextShowsAndIsRead) {
    AutofillField::Options options;
    options.label = QStringLiteral("Email");
    options.errorText = QStringLiteral("Enter a valid email");
    auto* field = new AutofillField(options);
    window.layout()->addWidget(field);
    show();
    auto* error = field->findChild<QWidget*>(QStringLiteral("field.edit.error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(field->edit()->accessibleDescription(), QStringLiteral("Enter a valid email"));
    field->setErrorText(std::nullopt);
    EXPECT_FALSE(error->isVisible());
}

TEST(AutofillRules, HintsAndKeyboardByContentType) {
    const struct {
        NativeTextContentType type;
        bool secure;
        QStringList hints;
        bool plain;
        bool digits;
    } rows[] = {
        {NativeTextContentType::username, false, {"username", "email"}, true, false},
        {NativeTextContentType::password, true, {"password"}, true, false},
        {NativeTextContentType::password, false, {"username"}, false, false},
        {NativeTextContentType::oneTimeCode, false, {"oneTimeCode"}, true, true},
        {NativeTextContentType::newPassword, true, {"newPassword"}, true, false},
        {NativeTextContentType::none, false, {}, false, false},
    };
    for (const auto& row : rows) {
        const AutofillSetup s = autofillSetupFor(row.type, row.secure);
        const int type = static_cast<int>(row.type);
        EXPECT_EQ(s.autofillHints, row.hints) << type;
        EXPECT_EQ(s.plainEntry, row.plain) << type;
        EXPECT_EQ(bool(s.keyboard & Qt::ImhNoPredictiveText), row.plain || row.secure) << type;
        EXPECT_EQ(bool(s.keyboard & Qt::ImhDigitsOnly), row.digits) << type;
        EXPECT_EQ(bool(s.keyboard & Qt::ImhHiddenText), row.secure) << type;
    }
}

TEST_F(AuthBlocksTest, LegalLinksShowShortLabelsAndReadFullOnes) {
    const struct {
        bool showLicense;
        bool shortLabels;
        std::vector<QString> shown;
    } rows[] = {
        {true, true, {"Privacy", "Terms", "License"}},
        {false, true, {"Privacy", "Terms"}},
        {true, false, {"Privacy Policy", "Terms of Service", "End User License Agreement"}},
    };
    const QString full[] = {QStringLiteral("Privacy Policy"), QStringLiteral("Terms of Service"),
                            QStringLiteral("End User License Agreement")};
    for (const auto& row : rows) {
        auto* footer = new LegalLinksFooter(row.showLicense, row.shortLabels);
        window.layout()->addWidget(footer);
        show();
        const LegalLink docs[] = {LegalLink::privacy, LegalLink::terms, LegalLink::eula};
        for (size_t i = 0; i < 3; ++i) {
            TextAction* link = footer->linkFor(docs[i]);
            if (i >= row.shown.size()) {
                EXPECT_EQ(link, nullptr);
                continue;
            }
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->text(), row.shown[i]);
            EXPECT_GE(link->width(), 48);
            EXPECT_GE(link->height(), 48);
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(link);
            EXPECT_EQ(node->role(), QAccessible::Link);
            EXPECT_EQ(node->text(QAccessible::Name), full[i]);
        }
        delete footer;
    }
}

TEST_F(AuthBlocksTest, AFailedLinkIsReportedOnlyWhileTheFooterIsShown) {
    std::vector<LegalLink> opened;
    int failures = 0;
    bool answer = false;
    LegalLinksFooter::setHandler({
        [&](LegalLink doc, QWidget*) -> QCoro::Task<bool> {
            opened.push_back(doc);
            QTimer t;
            t.start(20);
            co_await t;
            co_return answer;
        },
        [&](QWidget*) { ++failures; },
    });
    auto* footer = new LegalLinksFooter(true, false);
    window.layout()->addWidget(footer);
    show();
    footer->linkFor(LegalLink::terms)->click();
    EXPECT_TRUE(velquin::testing::waitUntil([&] { return failures == 1; }, 2000));
    EXPECT_EQ(opened, std::vector<LegalLink>{LegalLink::terms});

    answer = true;
    footer->linkFor(LegalLink::privacy)->click();
    QTest::qWait(80);
    EXPECT_EQ(failures, 1) << "an opened link reports nothing";

    answer = false;
    footer->linkFor(LegalLink::eula)->click();
    delete footer;
    QTest::qWait(80);
    EXPECT_EQ(failures, 1) << "nothing is shown after the footer is gone";
}

} // namespace

#include "core/widgets/kit_test_support.h"

namespace {

class AuthFieldPaintTest : public ::testing::TestWithParam<Brightness> {
protected:
    void SetUp() override {
        window.resize(400, 200);
        AppTheme::apply(&window, AppTheme::forBrightness(GetParam()));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        new QVBoxLayout(&window);
    }
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam()).colors; }
    QColor leftEdge(AutofillField* field) {
        QApplication::processEvents();
        const QImage shot = field->grab().toImage();
        return shot.pixelColor(1, 30);
    }
    QWidget window;
};

TEST_P(AuthFieldPaintTest, OutlineByStateInTheThemeOfItsPlace) {
    AutofillField::Options options;
    options.label = QStringLiteral("Email");
    // Made unparented, as a screen's builder does, then placed.
    auto* field = new AutofillField(options);
    window.layout()->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    EXPECT_EQ(field->edit()->palette().color(QPalette::Text), colors().textPrimary);
    field->edit()->clearFocus(); // an activated window focuses its first field
    EXPECT_LT(kit_testing::colorDistance(leftEdge(field),
                                         kit_testing::over(colors().textTertiary, colors().background)),
              40);

    field->edit()->setFocus();
    EXPECT_LT(kit_testing::colorDistance(leftEdge(field), colors().tint), 40);

    field->setErrorText(QStringLiteral("Enter a valid email"));
    EXPECT_LT(kit_testing::colorDistance(leftEdge(field), colors().error), 40);
}

INSTANTIATE_TEST_SUITE_P(Themes, AuthFieldPaintTest, ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
