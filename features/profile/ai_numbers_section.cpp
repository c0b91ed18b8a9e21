/*
 * Shows dial-in numbers in two sections, assistant and recorder, and swaps between a loading, a
 * loaded and an error view as the provider reports. AINumbersSection watches the provider, and its
 * render() replaces the one child view. Loaded data goes to AINumbersContent, which splits the
 * list by type and builds both sections from the same row and card helpers that the sheet uses.
 * The views keep no link to the provider, so a change of data or language builds a new view rather
 * than updating the old one. The section's constructor only installs the layout; the first view
 * comes after build().
 */
#include "features/profile/ai_numbers_section.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/countries.h"
#include "core/models/velquin_capability.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Dividers start where a row's texts do. With kSpace16 at 16, the left margin, the 28 wide glyph
// box and the gap after it give 16 + 28 + 16 = 60, so a change to the left side of aiNumberRow
// needs a matching change here.
constexpr int kDividerIndent = 60;

// Collects the entries of one type in list order; entries of other types are skipped, so a type
// that matches neither constant reaches no section.
AINumbersGroup groupOf(const std::vector<AINumberEntry>& entries, const QString& type) {
    AINumbersGroup group;
    for (const AINumberEntry& e : entries) {
        if (e.type != type) {
            continue;
        }
        // A second default meets neither branch and is dropped. For A (default), B, C (default)
        // the group holds A as the default and B as its only other.
        if (!e.isDefault) {
            group.others.push_back(e);
        } else if (!group.defaultEntry) {
            group.defaultEntry = e;
        }
    }
    return group;
}

// Callers check that there are entries first, because an empty list would still produce a card,
// only without rows.
QWidget* numbersCard(const std::vector<AINumberEntry>& entries, bool assistant, QWidget* context) {
    QList<QWidget*> rows;
    for (const AINumberEntry& e : entries) {
        rows << aiNumberRow(e, assistant, context);
    }
    return AppCard::group(rows, kDividerIndent);
}

// Builds a section without a parent; the layout it is added to takes it over. withOthers receives
// the compact flag, so on wide windows this leaves the other numbers out and AINumbersContent
// offers them through its button.
QWidget* sectionOf(const AppLocalizations& t, const AINumbersGroup& group, bool assistant, bool withOthers,
                   QWidget* context) {
    auto* section = new QWidget;
    section->setObjectName(assistant ? QStringLiteral("profile.ai_numbers.assistant")
                                     : QStringLiteral("profile.ai_numbers.recorder"));
    QVBoxLayout* column = plainColumn(section);
    column->addWidget(
        new AppSectionHeader(assistant ? t.usageHistoryTypeAiTalk() : t.voipServiceCallerVoiceMemo()));
    // The message depends on the default alone, so it can stand above a filled panel of other
    // countries. It gets its own inset box because, unlike a row in a card, it brings no side
    // margins.
    if (!group.defaultEntry) {
        auto* none = profileLabel(t.profileProfilescreenNoNumberAvailableForYourCoun(),
                                  profileText().bodyMedium, &AppColors::textSecondary, 0);
        none->setObjectName(QStringLiteral("profile.ai_numbers.none"));
        auto* box = new QWidget;
        auto* inset = new QVBoxLayout(box);
        inset->setContentsMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0);
        inset->addWidget(none);
        column->addWidget(box);
    } else {
        column->addWidget(numbersCard({*group.defaultEntry}, assistant, context));
    }
    if (withOthers && !group.others.empty()) {
        column->addSpacing(DesignTokens::kSpace4);
        ExpansionPanelParams p;
        // The count covers this section's group only, whereas the wide form's button shows the sum
        // of both groups.
        p.title = t.profileScreenOtherCountriesCount(qint64(group.others.size()));
        p.titleColor = [](const AppColors& c) { return c.textSecondary; };
        p.headerPadding = QMargins(DesignTokens::kSpace4, DesignTokens::kSpace8, DesignTokens::kSpace4,
                                   DesignTokens::kSpace8);
        auto* panel = new ExpansionPanel(numbersCard(group.others, assistant, context), p);
        panel->setObjectName(QStringLiteral("profile.ai_numbers.others"));
        column->addWidget(panel);
    }
    return section;
}

} // namespace

// The assistant's group comes first, matching the member order of AINumbersSplit; swapping the two
// calls would compile and show each list under the wrong heading.
AINumbersSplit splitAINumbers(const AINumbersData& data) {
    return {groupOf(data.numbers, kSpeakWithAiType), groupOf(data.numbers, kRecordingType)};
}

// The context serves only to look up the texts while the row is built. The returned row has no
// parent yet, and its copy button later uses the row itself as context.
QWidget* aiNumberRow(const AINumberEntry& entry, bool assistant, QWidget* context) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("profile.ai_number"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace4,
                             DesignTokens::kSpace8);
    line->setSpacing(0);
    auto* glyph = new KitGlyph(
        capabilityIcon(assistant ? VelquinCapability::aiAssistant : VelquinCapability::meetingRecorder),
        DesignTokens::kIconLarge, iconTone(assistant ? AppIconTone::violet : AppIconTone::rose));
    // The fixed 28 wide box keeps the texts of all rows aligned whichever glyph is shown, and the
    // loading row reserves the same width.
    glyph->setBoxSize(QSize(28, DesignTokens::kIconLarge));
    line->addWidget(glyph);
    line->addSpacing(DesignTokens::kSpace16);

    auto* texts = new QWidget;
    QVBoxLayout* column = plainColumn(texts, DesignTokens::kSpace2);
    // An empty number skips the formatter and leaves the label blank. The formatted text is for
    // display only and never reaches the clipboard.
    const QString shown =
        entry.number.isEmpty() ? QString() : PhoneNumberService::formatForDisplay(entry.number);
    auto* number = new PhoneNumberText(shown, &AppTextTheme::titleSmall);
    number->setObjectName(QStringLiteral("profile.ai_number.number"));
    column->addWidget(number);
    column->addWidget(
        profileLabel(countryName(t, entry.country), profileText().bodySmall, &AppColors::textSecondary));
    // The stretch factor gives the texts all spare width, which pushes the copy button to the
    // right edge.
    line->addWidget(texts, 1);

    QToolButton* copy = profileIconButton(icon_glyphs::contentCopy, &AppColors::textSecondary,
                                          t.profileScreenCopyNumberTooltip());
    copy->setObjectName(QStringLiteral("profile.ai_number.copy"));
    // The handler needs its own copy, since entry is a reference that may be gone by the time of a
    // click. With row as the connection's context object, the handler is dropped together with the
    // row.
    const QString raw = entry.number;
    QObject::connect(copy, &QToolButton::clicked, row, [row, raw] { copyAINumber(row, raw); });
    line->addWidget(copy);
    return row;
}

// The context both places the notification and selects its language, so it has to be a live widget
// at the time of the call.
void copyAINumber(QWidget* context, const QString& number) {
    QGuiApplication::clipboard()->setText(number);
    AppNotificationOverlay::show(
        context, localizationsOrEnglish(context).profileProfilescreenNumberCopiedToClipboard(),
        {.isSuccess = true});
}

// A group without others loses its heading as well as its card, so the sheet never shows an empty
// section. The split is read only while the body is built; the rows keep copies of their numbers,
// and the caller's object may go away afterwards.
void showOtherCountriesSheet(QWidget* context, const AINumbersSplit& split) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("profile.other_countries"));
    QVBoxLayout* column = plainColumn(body);
    if (!split.assistant.others.empty()) {
        column->addWidget(new AppSectionHeader(t.usageHistoryTypeAiTalk()));
        column->addWidget(numbersCard(split.assistant.others, true, context));
        column->addSpacing(DesignTokens::kSpace24);
    }
    if (!split.recorder.others.empty()) {
        column->addWidget(new AppSectionHeader(t.voipServiceCallerVoiceMemo()));
        column->addWidget(numbersCard(split.recorder.others, false, context));
        column->addSpacing(DesignTokens::kSpace16);
    }
    AppBottomSheetOptions options;
    options.title = t.profileOtherCountriesTitle();
    // The sheet's result is not awaited: the call returns while the sheet may still be open, and
    // the label names the detached task.
    detach(showAppBottomSheet(context, body, options), QStringLiteral("Other countries sheet"));
}

// The split is taken once, in the initializer list, because both sections and the count below read
// split_. New data means a new AINumbersContent.
AINumbersContent::AINumbersContent(const AINumbersData& data, bool compact, QWidget* parent)
    : QWidget(parent), split_(splitAINumbers(data)) {
    setObjectName(QStringLiteral("profile.ai_numbers.content"));
    const AppLocalizations t = localizationsOrEnglish(parent ? parent : this);
    QVBoxLayout* column = plainColumn(this);
    column->addWidget(sectionOf(t, split_.assistant, true, compact, this));
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(sectionOf(t, split_.recorder, false, compact, this));
    // In the compact form the panels already hold the other numbers, so a button would offer them
    // twice. On wide windows one button stands for both groups: 3 assistant and 2 recorder others
    // give a count of 5. Otherwise others_ stays null.
    if (!compact && split_.otherCount() > 0) {
        column->addSpacing(DesignTokens::kSpace8);
        others_ = new QPushButton(appIcon(icon_glyphs::earth, &AppColors::tint),
                                  t.profileScreenOtherCountriesCount(split_.otherCount()));
        others_->setObjectName(QStringLiteral("profile.ai_numbers.other_countries"));
        others_->setProperty("variant", QStringLiteral("text"));
        others_->setMinimumHeight(DesignTokens::kMinTapTarget);
        const AINumbersSplit split = split_;
        connect(others_, &QPushButton::clicked, this,
                [this, split] { showOtherCountriesSheet(this, split); });
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(others_);
        // The stretch keeps the button at its natural width at the start of the row.
        row->addStretch(1);
        column->addLayout(row);
    }
}

namespace {

// One row's skeleton: a circle where the glyph goes, two ghost lines, and
// the room of the copy button.
QWidget* dialInRowSkeleton() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace4,
                             DesignTokens::kSpace8);
    line->setSpacing(0);
    auto* circleBox = new QWidget;
    circleBox->setFixedWidth(28);
    auto* circleLayout = new QHBoxLayout(circleBox);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(new SkeletonCircle(24), 0, Qt::AlignCenter);
    line->addWidget(circleBox);
    line->addSpacing(DesignTokens::kSpace16);
    auto* texts = new QWidget;
    QVBoxLayout* column = plainColumn(texts, DesignTokens::kSpace2);
    column->addWidget(
        new PlaceholderLine(profileText().titleSmall, PlaceholderLine::Bar{12, 0.5, std::nullopt}));
    column->addWidget(
        new PlaceholderLine(profileText().bodySmall, PlaceholderLine::Bar{9, 0.3, std::nullopt}));
    line->addWidget(texts, 1);
    // Holds the place of the copy button, so the ghost lines end about where the real texts do.
    line->addSpacing(DesignTokens::kMinTapTarget);
    return new SkeletonContainer(row, QMargins(), QMargins(), 16);
}

} // namespace

// The base is constructed with no child because the body can only be assembled in the
// constructor's own body; setChild() hands it over once it is complete.
AINumbersSkeleton::AINumbersSkeleton(QWidget* parent) : ShimmerLoading(nullptr, true, parent) {
    setObjectName(QStringLiteral("profile.ai_numbers.skeleton"));
    const AppLocalizations t = localizationsOrEnglish(parent ? parent : this);
    auto* body = new QWidget;
    QVBoxLayout* column = plainColumn(body);
    column->addWidget(new AppSectionHeader(t.usageHistoryTypeAiTalk()));
    column->addWidget(dialInRowSkeleton());
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(new AppSectionHeader(t.voipServiceCallerVoiceMemo()));
    column->addWidget(dialInRowSkeleton());
    setChild(body);
}

AINumbersSection::AINumbersSection(bool placeholder, bool compact, QWidget* parent)
    : ScreenBase(parent), placeholder_(placeholder), compact_(compact) {
    setObjectName(QStringLiteral("profile.ai_numbers"));
    // render() adds its view through layout(), which would be null without this call.
    plainColumn(this);
}

// A placeholder section renders once and never watches the provider, so it does not follow any
// data. Otherwise rendering is left to the watch callback.
void AINumbersSection::build() {
    if (placeholder_) {
        render();
        return;
    }
    watch(aiNumbersProvider, [this](const AsyncValue<AINumbersData>& v) {
        value_ = v;
        // Only a value with data replaces kept_, so the last good list survives later loading and
        // error states.
        if (v.hasData()) {
            kept_ = v.value;
        }
        render();
    });
}

// The texts are fixed when the widgets are constructed, so a new language needs a new view; an
// expanded panel starts over collapsed.
void AINumbersSection::retranslate() {
    render();
}

void AINumbersSection::render() {
    QWidget* next = nullptr;
    if (placeholder_) {
        next = new AINumbersSkeleton(this);
    } else {
        // Works on a copy so that value_ stays as the provider delivered it. On an error the copy
        // receives the last good list, which lets the error view keep showing it; if nothing was
        // ever loaded, kept_ is empty and there is no list to show.
        AsyncValue<AINumbersData> value = value_;
        if (value.hasError()) {
            value.value = kept_;
        }
        // Copied to a local so that the builder below captures a plain bool and not the section.
        const bool compact = compact_;
        ProviderContainer* c = container();
        next = recoverableWhen<AINumbersData>(
            value, this,
            [compact](const AINumbersData& data, QWidget* parent) {
                return static_cast<QWidget*>(new AINumbersContent(data, compact, parent));
            },
            nullptr, [](QWidget* parent) { return static_cast<QWidget*>(new AINumbersSkeleton(parent)); },
            [c] {
                if (c)
                    c->invalidate(aiNumbersProvider);
            });
    }
    // The old view may be the one whose retry click led here, so its deletion waits for the event
    // loop. Hiding it at once keeps the two views from showing together in the meantime.
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = next;
    layout()->addWidget(next);
}

} // namespace velquin
