// Kit blocks built the way screens build them: before they have a parent,
// while the program shows another theme and language than the page they
// are then placed on. Each must read in its page's colours and words.

#include "core/adaptive/master_detail_layout.h"
#include "core/api/http_types.h"
#include "core/constants/icon_glyphs.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_hero_panel.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/role_label.h"
#include "core/widgets/search_bar_widget.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/text_action.h"
#include "l10n/app_localizations.h"
#include "tools/testing/painted_ink.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace velquin {
namespace {

using lists_testing::settle;
using lists_testing::ThemedWindow;
using testing::paintedInk;
using testing::ScopedProgramLook;

constexpr double kTextContrast = 4.5;

std::exception_ptr timeout() {
    return std::make_exception_ptr(
        http::HttpFailure(http::Request{}, std::nullopt, http::FailureKind::Timeout, QStringLiteral("slow")));
}

// The texts a block shows: its labels', buttons' and painted labels' texts,
// with their tooltips and accessible names (the words a screen reader says).
QStringList wordsOf(QWidget* block) {
    QStringList out;
    QList<QWidget*> all = block->findChildren<QWidget*>();
    all.prepend(block);
    for (QWidget* w : all) {
        if (!w->isVisibleTo(block) && w != block) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            out << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            out << button->text();
        } else if (auto* elided = qobject_cast<ElidedLabel*>(w)) {
            out << elided->text();
        }
        out << w->toolTip();
        if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w)) {
            out << node->text(QAccessible::Name) << node->text(QAccessible::Description);
        }
    }
    out.removeAll(QString());
    return out;
}

// The widgets of a block that show a text: each is measured on its own, so
// one readable part cannot hide an unreadable one.
QList<QWidget*> textParts(QWidget* block) {
    QList<QWidget*> out;
    for (QWidget* w : block->findChildren<QWidget*>()) {
        // Disabled controls are exempt: their faded look is the point.
        if (!w->isVisible() || !w->isEnabled() || w->width() <= 0 || w->height() <= 0) {
            continue;
        }
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* elided = qobject_cast<ElidedLabel*>(w);
        if ((label && !label->text().isEmpty()) || (button && !button->text().isEmpty()) ||
            (elided && !elided->text().isEmpty())) {
            out << w;
        }
    }
    if (out.isEmpty()) {
        out << block; // a block that paints its own text
    }
    return out;
}

// The program's theme and language while the block is built and placed,
// and the page's. The program's theme is the application palette, so a
// page in the same theme sends the block no palette change when it joins.
struct Placement {
    const char* name;
    Brightness program;
    Brightness page;
    const char* pageLocale;
};

const Placement kPlacements[] = {
    {"LightGermanPageInALightEnglishProgram", Brightness::light, Brightness::light, "de"},
    {"DarkArabicPageInALightEnglishProgram", Brightness::light, Brightness::dark, "ar"},
    {"LightGermanPageInADarkEnglishProgram", Brightness::dark, Brightness::light, "de"},
};

struct KitCase {
    const char* name;
    std::function<QWidget*()> build;
    // Words the block takes from the catalogue itself, in the page's language.
    std::function<QStringList(const AppLocalizations&)> ownWords;
};

std::vector<KitCase> kitCases() {
    const std::function<QStringList(const AppLocalizations&)> none = [](const AppLocalizations&) {
        return QStringList();
    };
    return {
        {"recovery error view",
         [] {
             return new RecoveryErrorView(
                 timeout(), [] {}, QStringLiteral("Devices"), std::nullopt, QMargins(16, 16, 16, 16));
         },
         [](const AppLocalizations& t) { return QStringList{t.commonRetry()}; }},
        {"recovery error view without a title", [] { return new RecoveryErrorView(timeout(), [] {}); },
         [](const AppLocalizations& t) { return QStringList{t.commonRetry()}; }},
        {"retry button", [] { return retryButton(nullptr); },
         [](const AppLocalizations& t) { return QStringList{t.commonRetry()}; }},
        {"page header with its back button and more",
         [] {
             AppPageHeaderParams p;
             p.titleText = QStringLiteral("Passkeys");
             p.showBack = true;
             p.localBack = true;
             p.overflowActions = {AppHeaderAction{QStringLiteral("Rename"), 0, [] {}},
                                  AppHeaderAction{QStringLiteral("Remove"), 0, [] {}, true}};
             return new AppPageHeader(p);
         },
         [](const AppLocalizations& t) {
             return QStringList{t.commonBack(), t.commonMore()};
         }},
        {"list tile that opens outside",
         [] {
             AppListTileParams p;
             p.icon = icon_glyphs::flash;
             p.title = QStringLiteral("Rates");
             p.subtitle = QStringLiteral("Per minute");
             p.opensExternally = true;
             p.onTap = [] {};
             return new AppListTile(p);
         },
         [](const AppLocalizations& t) { return QStringList{t.commonOpensOutsideApp()}; }},
        {"empty state with an action",
         [] {
             EmptyStateParams p;
             p.title = QStringLiteral("Nothing here");
             p.message = QStringLiteral("Add one to begin");
             p.actionLabel = QStringLiteral("Add");
             p.onAction = [] {};
             return new EmptyState(p);
         },
         none},
        {"section header and footer",
         [] {
             auto* column = new QWidget;
             auto* v = new QVBoxLayout(column);
             v->addWidget(new AppSectionHeader(QStringLiteral("Numbers")));
             v->addWidget(new AppSectionFooter(QStringLiteral("Calls use these numbers.")));
             return column;
         },
         none},
        {"chip", [] { return new AppChip({.label = QStringLiteral("Missed")}); }, none},
        {"status badge", [] { return new AppStatusBadge({.label = QStringLiteral("Active")}); }, none},
        {"elided and role labels",
         [] {
             auto* column = new QWidget;
             auto* v = new QVBoxLayout(column);
             v->addWidget(
                 new ElidedLabel(QStringLiteral("Primary words"), AppTextStyle{}, &AppColors::textPrimary));
             v->addWidget(new RoleLabel(QStringLiteral("Secondary words"), &AppTextTheme::bodyMedium,
                                        &AppColors::textSecondary));
             return column;
         },
         none},
        {"phone number", [] { return new PhoneNumberText(QStringLiteral("+15550100123")); }, none},
        {"text field with hint and helper",
         [] {
             AppTextFieldOptions o;
             o.label = QStringLiteral("Name");
             o.hint = QStringLiteral("Your name");
             o.supportingText = QStringLiteral("Shown to callers");
             return new AppTextField(o);
         },
         none},
        {"drop-down field",
         [] {
             auto* field = new AppDropdownField(QStringLiteral("Call language"));
             field->setEntries({{QStringLiteral("en"), QStringLiteral("English")},
                                {QStringLiteral("de"), QStringLiteral("Deutsch")}},
                               QStringLiteral("de"));
             return field;
         },
         none},
        {"search bar",
         [] {
             return new SearchBarWidget(SearchType::conversations, SearchBarState{.expanded = true},
                                        SearchBarActions{}, [] {});
         },
         [](const AppLocalizations& t) { return QStringList{t.searchBarWidgetSearchConversations()}; }},
        {"capsule tabs",
         [] {
             return new AppCapsuleTabs({{QStringLiteral("Monthly"), QStringLiteral("tab.monthly")},
                                        {QStringLiteral("Yearly"), QStringLiteral("tab.yearly")}},
                                       0, [](int) {});
         },
         none},
        {"extended floating button",
         [] { return new ExtendedFab(icon_glyphs::plus, QStringLiteral("New call"), [] {}); }, none},
        {"text action",
         [] {
             auto* action =
                 new TextAction(AppTextStyle{14, 600, 1.2, 0}, &AppColors::tint, 12, QAccessible::Button);
             action->setText(QStringLiteral("Show all"));
             return action;
         },
         none},
        {"legal links", [] { return new LegalLinksFooter(true, false); },
         [](const AppLocalizations& t) { return QStringList{t.legalLinkPrivacyPolicy()}; }},
        {"card around a label",
         [] {
             return new AppCard(new RoleLabel(QStringLiteral("In a card"), &AppTextTheme::bodyMedium,
                                              &AppColors::textPrimary));
         },
         none},
        {"confirm dialog body",
         [] {
             return buildAppConfirmDialog(nullptr, QStringLiteral("Remove passkey?"),
                                          QStringLiteral("You can add it again later."),
                                          QStringLiteral("Remove"), true);
         },
         [](const AppLocalizations& t) { return QStringList{t.commonCancel()}; }},
        {"permission dialog body",
         [] {
             return buildPermissionSettingsDialog(nullptr, QStringLiteral("Microphone"),
                                                  QStringLiteral("Allow the microphone in the settings."));
         },
         [](const AppLocalizations& t) {
             return QStringList{t.permissionDialogNotNow(), t.commonOpenSettings()};
         }},
        {"text prompt body",
         [] {
             return buildAppTextInputDialog(nullptr, QStringLiteral("Rename"), QStringLiteral("Name"),
                                            QStringLiteral("Save"));
         },
         [](const AppLocalizations& t) { return QStringList{t.commonCancel()}; }},
        {"sign-in hero", [] { return new AuthHeroPanel; },
         [](const AppLocalizations& t) { return QStringList{t.authHeroPanelYourAiPoweredPhoneCompanion()}; }},
        {"contact avatar", [] { return new ContactAvatar(QStringLiteral("Ada Lovelace"), 48); }, none},
        {"master and detail without a detail",
         [] {
             auto* layout = new MasterDetailLayout(new QWidget, MasterDetailLayout::Options{});
             layout->setMinimumSize(1000, 300);
             return layout;
         },
         [](const AppLocalizations& t) {
             return QStringList{t.masterDetailLayoutSelectAnItemToViewDetails()};
         }},
    };
}

// As the root lays out an Arabic program.
void mirrorForArabic(ThemedWindow& page) {
    if (AppLocalizations::of(&page.window).localeName() == QLatin1String("ar")) {
        page.window.setLayoutDirection(Qt::RightToLeft);
    }
}

class KitPlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(KitPlacementTest, ABlockBuiltBeforeItIsPlacedReadsInItsPagesColoursAndWords) {
    const Placement& at = GetParam();
    ScopedProgramLook program(AppTheme::forBrightness(at.program), lookupAppLocalizations(AppLocale{}));
    lists_testing::ScopedAppearance still(lists_testing::reducedMotion());
    for (const KitCase& kit : kitCases()) {
        SCOPED_TRACE(kit.name);
        ThemedWindow page(at.page, QSize(1100, 700), AppLocale{QString::fromLatin1(at.pageLocale)});
        mirrorForArabic(page);
        auto* column = new QVBoxLayout(&page.window);
        // As a sheet's or a section's body: the block goes into a column of
        // its own, which is placed later, so no event reaches the block itself
        // until it is shown.
        auto* body = new QWidget;
        auto* inner = new QVBoxLayout(body);
        QWidget* block = kit.build();
        inner->addWidget(block);
        column->addWidget(body);
        column->addStretch(1);
        page.window.show();
        settle();
        const AppLocalizations t = AppLocalizations::of(&page.window);
        const QStringList words = wordsOf(block);
        for (const QString& own : kit.ownWords(t)) {
            EXPECT_TRUE(words.contains(own)) << "missing \"" << own.toStdString() << "\" in "
                                             << words.join(QStringLiteral(" | ")).toStdString();
        }
        for (QWidget* part : textParts(block)) {
            const testing::PaintedInk ink = paintedInk(part);
            EXPECT_GE(ink.contrast, kTextContrast)
                << part->metaObject()->className() << " '" << wordsOf(part).value(0).toStdString() << "' ink "
                << ink.ink.name().toStdString() << " on " << ink.ground.name().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, KitPlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement>& info) { return info.param.name; });

} // namespace
} // namespace velquin
