#include "features/phone/in_call_device_picker.h"

#include "core/i18n/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_list_tile.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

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

// The computer-audio row is the control (its switch only a picture): Tab
// reaches the row itself, and Space on it asks for the other state.
TEST(InCallDevicePickerTest, TheComputerAudioRowIsATabStopThatSpaceFlips) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::forBrightness(Brightness::light));
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    std::vector<bool> asked;
    InCallDevicePickerParams params;
    params.inputs = std::vector<AudioInputDevice>{{QStringLiteral("mic"), QStringLiteral("Built-in")}};
    params.selectedInputId = QStringLiteral("mic");
    params.computerAudioSupported = true;
    params.onComputerAudioChanged = [&](bool on) { asked.push_back(on); };
    auto* picker = new InCallDevicePicker(params, &window);
    window.resize(420, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    auto* row = picker->findChild<AppListTile*>(QStringLiteral("inCall.picker.computerAudio"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(row->focusProxy(), nullptr) << "its switch takes no focus";
    std::vector<QWidget*> stops;
    QWidget* first = nullptr;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !first)
            first = w;
    }
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && QApplication::focusWidget() != row; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row) << "Tab reaches the row";
    QTest::keyClick(row, Qt::Key_Space);
    EXPECT_EQ(asked, std::vector<bool>{true});
}

// The call's state comes again and again with the same devices: the rows
// stand, the keyboard stays on the row it is on, and a tap reaches the newest
// callback; a device that comes or goes makes the rows anew.
TEST(InCallDevicePickerTest, TheSameDevicesAgainKeepTheRowsAndTheKeyboard) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::forBrightness(Brightness::light));
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    QStringList chosen;
    const auto params = [&](const QString& tag, int microphones) {
        InCallDevicePickerParams p;
        p.outputs = std::vector<AudioOutputDevice>{{QStringLiteral("spk"), QStringLiteral("Speakers")}};
        p.selectedOutputId = QStringLiteral("spk");
        p.onOutputSelected = [&chosen, tag](const QString& id) { chosen << tag + id; };
        p.inputs = std::vector<AudioInputDevice>{};
        for (int i = 0; i < microphones; ++i)
            p.inputs->push_back({QStringLiteral("mic%1").arg(i), QStringLiteral("Microphone %1").arg(i)});
        p.computerAudioSupported = true;
        return p;
    };
    auto* picker = new InCallDevicePicker(params(QStringLiteral("first:"), 1), &window);
    window.resize(420, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPointer<AppListTile> speakers = picker->rows().value(0);
    ASSERT_FALSE(speakers.isNull());
    speakers->setFocus(Qt::TabFocusReason);

    picker->setParams(params(QStringLiteral("again:"), 1));
    QApplication::processEvents();
    ASSERT_FALSE(speakers.isNull()) << "the same devices keep their rows";
    EXPECT_EQ(QApplication::focusWidget(), speakers.data());
    QTest::keyClick(speakers, Qt::Key_Space);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("again:spk")});

    picker->setParams(params(QStringLiteral("more:"), 2));
    QApplication::processEvents();
    EXPECT_TRUE(speakers.isNull()) << "a microphone came: the rows are made anew";
    EXPECT_EQ(picker->rows().size(), 4);
}

// An empty list says so, its text set in from the card's edge as far as the
// rows' icons are, on either side in a mirrored layout.
TEST(InCallDevicePickerTest, EmptyListTextsStartWhereTheRowsStart) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QWidget window;
        window.setLayoutDirection(direction);
        AppTheme::apply(&window, AppTheme::forBrightness(Brightness::light));
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        InCallDevicePickerParams params;
        params.outputs = std::vector<AudioOutputDevice>{{QStringLiteral("spk"), QStringLiteral("Speakers")}};
        params.inputs = std::vector<AudioInputDevice>{};
        auto* picker = new InCallDevicePicker(params, &window);
        window.resize(420, 600);
        picker->setGeometry(0, 0, 420, 600);
        window.show();
        QApplication::processEvents();
        const AppLocalizations en = lookupAppLocalizations(AppLocale{});
        ASSERT_EQ(picker->emptyTexts(), QStringList{en.phoneAiconversationviewNoMicrophonesDetected()});
        const QList<AppListTile*> rows = picker->rows();
        ASSERT_EQ(rows.size(), 1);
        QWidget* list = rows[0]->parentWidget();
        auto* empty = list->findChild<QWidget*>(QStringLiteral("inCall.picker.empty"));
        ASSERT_NE(empty, nullptr);
        // The columns of the list that carry ink, within the given widget's band.
        const QImage ink = list->grab().toImage();
        const QColor ground = ink.pixelColor(ink.width() / 2, ink.height() - 1);
        const auto inkSpan = [&](QWidget* w) {
            const QRect band(w->mapTo(list, QPoint()), w->size());
            int left = ink.width();
            int right = -1;
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = 0; x < ink.width(); ++x) {
                    if (std::abs(ink.pixelColor(x, y).lightness() - ground.lightness()) > 40) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return std::pair{left, right};
        };
        const auto [rowLeft, rowRight] = inkSpan(rows[0]);
        const auto [textLeft, textRight] = inkSpan(empty);
        ASSERT_GE(textRight, textLeft) << "the empty text is painted";
        if (direction == Qt::LeftToRight) {
            // A row's content starts 16 in; its icon's ink a little further.
            EXPECT_GE(textLeft, 16) << "set in from the edge as a row's content is";
            EXPECT_LE(textLeft, rowLeft);
        } else {
            EXPECT_LE(textRight, list->width() - 1 - 16) << "set in from the edge as a row's content is";
            EXPECT_GE(textRight, rowRight);
        }
    }
}

// Over the call's controls the picker is a surface of its own, as a sheet
// is: opened by key it takes the keyboard, Tab and Backtab go round its
// controls and never to those under it, and Escape closes it with the
// keyboard back on the control that opened it.
TEST(InCallDevicePickerTest, TabStaysInsideWhileItIsOpenAndEscapeGivesTheKeyboardBack) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::forBrightness(Brightness::light));
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* column = new QVBoxLayout(&window);
    auto* mute = new QPushButton(QStringLiteral("Mute"));
    auto* opener = new QPushButton(QStringLiteral("Audio"));
    column->addStretch(1);
    column->addWidget(mute);
    column->addWidget(opener);
    InCallDevicePicker* picker = nullptr;
    InCallDevicePickerParams params;
    params.outputs = std::vector<AudioOutputDevice>{{QStringLiteral("spk"), QStringLiteral("Speakers")},
                                                    {QStringLiteral("hp"), QStringLiteral("Headphones")}};
    params.selectedOutputId = QStringLiteral("spk");
    params.inputs = std::vector<AudioInputDevice>{{QStringLiteral("mic"), QStringLiteral("Built-in")}};
    params.selectedInputId = QStringLiteral("mic");
    params.computerAudioSupported = true;
    int closed = 0;
    params.onClose = [&] {
        ++closed;
        picker->hide();
    };
    picker = new InCallDevicePicker(params, &window);
    picker->hide();
    QObject::connect(opener, &QPushButton::clicked, picker, [&] {
        picker->setGeometry(0, 0, 420, 440);
        picker->show();
        picker->raise();
    });
    window.resize(420, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "opened again");
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        ASSERT_TRUE(picker->isVisible());
        QApplication::processEvents();
        const auto inside = [&](const QWidget* w) { return w && picker->isAncestorOf(w); };
        ASSERT_TRUE(inside(QApplication::focusWidget())) << "the keyboard goes into the picker";
        // Its close button and every row.
        const int stops = static_cast<int>(picker->rows().size()) + 1;
        ASSERT_EQ(stops, 5);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QSet<QWidget*> reached;
            for (int i = 0; i <= stops; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* now = QApplication::focusWidget();
                ASSERT_TRUE(inside(now)) << (key == Qt::Key_Tab ? "Tab " : "Backtab ") << i + 1 << " went to "
                                         << (now ? now->metaObject()->className() : "nothing");
                reached.insert(now);
            }
            EXPECT_EQ(reached.size(), stops) << "round all of its controls";
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(closed, round + 1) << "Escape closes it";
        EXPECT_FALSE(picker->isVisible());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), opener) << "back on the control that opened it";
    }
    // Closed, the keys are the window's again.
    QTest::keyClick(opener, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), mute);
}

} // namespace
} // namespace velquin
