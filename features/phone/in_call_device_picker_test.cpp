#include "features/phone/in_call_device_picker.h"

#include "core/i18n/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_list_tile.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(InCallDevicePickerTest, ListsBothKindsWithTheOneInUseCheckedAndSpaceChoosesARow) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::forBrightness(Brightness::light));
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    QStringList chosen;
    InCallDevicePickerParams params;
    params.outputs = std::vector<AudioOutputDevice>{{QStringLiteral("spk"), QStringLiteral("Speakers")},
                                                    {QStringLiteral("hp"), QStringLiteral("Headphones")}};
    params.selectedOutputId = QStringLiteral("hp");
    params.onOutputSelected = [&](const QString& id) { chosen << QStringLiteral("out:") + id; };
    params.inputs = std::vector<AudioInputDevice>{{QStringLiteral("mic"), QStringLiteral("Built-in")}};
    params.selectedInputId = QStringLiteral("mic");
    params.onInputSelected = [&](const QString& id) { chosen << QStringLiteral("in:") + id; };
    auto* picker = new InCallDevicePicker(params, &window);
    window.resize(420, 600);
    window.show();
    QApplication::processEvents();

    const QList<AppListTile*> rows = picker->rows();
    ASSERT_EQ(rows.size(), 3);
    const bool checked[] = {false, true, true};
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->params().selected, checked[i]) << rows[i]->params().title.toStdString();
        EXPECT_EQ(rows[i]->trailing(),
                  checked[i] ? AppListTile::Trailing::custom : AppListTile::Trailing::none);
    }
    QTest::keyClick(rows[0], Qt::Key_Space);
    QTest::keyClick(rows[2], Qt::Key_Space);
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("out:spk"), QStringLiteral("in:mic")}));
}

} // namespace
} // namespace velquin
