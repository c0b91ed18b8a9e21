#include "features/phone/in_call_keypad.h"

#include "core/i18n/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/text_action.h"
#include "features/phone/dial_key.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The call view builds its keypad before the view joins the window.
TEST(InCallKeypadTest, SpeaksTheWindowsLanguageAndSendsEveryKeyOnce) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::forBrightness(Brightness::light));
    const AppLocalizations de = lookupAppLocalizations(AppLocale{QStringLiteral("de")});
    installLocalizationScope(&window, de);
    QString sent;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* keypad = new InCallKeypad([&](QChar key) { sent += key; }, [] {});
    column->addWidget(keypad);
    (new QVBoxLayout(&window))->addWidget(holder);
    window.resize(390, 700);
    window.show();
    QApplication::processEvents();

    auto* hide = keypad->findChild<TextAction*>(QStringLiteral("inCall.keypad.hide"));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->text(), de.phoneActivecallviewHide());

    for (const QChar key : QStringLiteral("5#*0")) {
        ASSERT_NE(keypad->key(key), nullptr) << QString(key).toStdString();
        QTest::keyClick(keypad->key(key), Qt::Key_Space);
    }
    EXPECT_EQ(sent, QStringLiteral("5#*0"));
}

} // namespace
} // namespace velquin
