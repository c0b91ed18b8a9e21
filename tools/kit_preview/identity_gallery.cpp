// Who or what something is, the sign-in frame and its controls, and the search bar.

#include "tools/kit_preview/gallery.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_hero_panel.h"
#include "core/widgets/auth_split_layout.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/provider_glyph.h"
#include "core/widgets/search_bar_widget.h"
#include "core/widgets/velquin_logo.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Builds two sections. The identity page is a single column in which captions introduce rows of
// avatars, phone numbers, provider glyphs, logos and search bars. The auth page is a row instead:
// a sign-in form inside the split layout, with the hero panel beside it on wide pages. Both
// builders run afresh for each rendered variant and leave their widgets to the page, so they keep
// no state between runs.
ElidedLabel* caption(const QString& text, QWidget* parent) {
    // The text style is read from the light theme in both brightnesses, while the colour goes in
    // as a member pointer, a role rather than a fixed light value.
    return new ElidedLabel(text, AppTheme::lightTheme().text.labelSmall, &AppColors::textSecondary, parent);
}

void buildIdentity(QWidget* page) {
    const AppLocalizations t = AppLocalizations::of(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(
        caption(QStringLiteral("ContactAvatar 20 28 32 36 40 · initials, icon, person, picture"), page));
    auto* avatars = new QHBoxLayout;
    avatars->setSpacing(12);
    const int sizes[] = {20, 28, 32, 36, 40};
    for (int size : sizes) {
        avatars->addWidget(new ContactAvatar(QStringLiteral("ana maria de souza"), size, page));
    }
    // The stretch takes the spare width, so the avatars stay together at the start of the row.
    avatars->addStretch(1);
    column->addLayout(avatars);
    // The first row already belongs to the column, so the pointer can be reused for a second one.
    // This row keeps the size at 40 and varies the content instead.
    avatars = new QHBoxLayout;
    avatars->setSpacing(12);
    avatars->addWidget(new ContactAvatar(QStringLiteral("محمد علي"), 40, page));
    avatars->addWidget(new ContactAvatar(QStringLiteral("李小龙"), 40, page));
    auto* icon = new ContactAvatar(QStringLiteral("x"), 40, page);
    icon->setIcon(icon_glyphs::headset);
    avatars->addWidget(icon);
    avatars->addWidget(new ContactAvatar(QStringLiteral("0415 555 0134"), 40, page));
    auto* picture = new ContactAvatar(QStringLiteral("Ada"), 40, page);
    // The picture comes from the resources compiled into the program, so the page needs neither
    // network nor files on disk.
    QImage image(QStringLiteral(":/assets/brand/velquin_logo.svg"));
    picture->setImage(image);
    avatars->addWidget(picture);
    avatars->addStretch(1);
    column->addLayout(avatars);

    column->addWidget(
        caption(QStringLiteral("PhoneNumberText · NameOrNumberText (start, end, elided)"), page));
    column->addWidget(new PhoneNumberText(QStringLiteral("+1 (415) 555-0134"), &AppTextTheme::bodyLarge,
                                          std::nullopt, 1, page));
    column->addWidget(new PhoneNumberText(QStringLiteral("+44 20 7946 0958"), &AppTextTheme::bodyMedium,
                                          TextAlign::end, 1, page));
    // The string is 136 characters long. A compact page leaves 390 - 2 * 24 = 342 px for it, less
    // than 3 px a character, so the line cannot fit there.
    column->addWidget(new PhoneNumberText(QStringLiteral("+1 415 555 0134 ") + QString(120, QLatin1Char('9')),
                                          &AppTextTheme::bodyMedium, std::nullopt, 1, page));
    // Mixes right-to-left and left-to-right names in one string, so bidirectional ordering shows
    // in either page direction.
    column->addWidget(
        new NameOrNumberText(QStringLiteral("محمد علي · Ana Souza"), &AppTextTheme::titleSmall, 1, page));

    column->addWidget(
        caption(QStringLiteral("ProviderGlyph google microsoft notion apple other · VelquinLogo 92"), page));
    auto* glyphs = new QHBoxLayout;
    glyphs->setSpacing(12);
    // The ids follow the order of the caption's list. " Outlook " keeps its spaces and capital on
    // purpose of the sample, and "slack" stands for the "other" entry.
    for (const char* id : {"gmail", " Outlook ", "notion", "apple", "slack"}) {
        glyphs->addWidget(new ProviderGlyph(QString::fromLatin1(id), page));
    }
    glyphs->addStretch(1);
    column->addLayout(glyphs);
    glyphs = new QHBoxLayout;
    glyphs->setSpacing(12);
    glyphs->addWidget(new VelquinLogo(92, page));
    glyphs->addWidget(new VelquinLogo(40, page));
    glyphs->addStretch(1);
    column->addLayout(glyphs);

    column->addWidget(caption(QStringLiteral("SearchBarWidget · empty, two filters, query"), page));
    SearchBarActions none;
    column->addWidget(new SearchBarWidget(SearchType::conversations, {}, none, {}, page));
    // The middle value is the filter count: 2 with no query here, and 1 together with a query in
    // the bar below.
    column->addWidget(new SearchBarWidget(SearchType::actions, {QString(), 2, true}, none, {}, page));
    column->addWidget(
        new SearchBarWidget(SearchType::actions, {QStringLiteral("invoice march"), 1, true}, none, {}, page));
    (void)t;
    column->addStretch(1);
}

void buildAuth(QWidget* page) {
    const AppLocalizations t = AppLocalizations::of(page);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The page has its final width before the builder runs, so the size class can be decided once,
    // here.
    const bool wide = windowSizeClassOf(page) >= WindowSizeClass::expanded;
    // A still image: the hero panel shows its faded-in state.
    MediaData still = MediaData::of(page);
    still.disableAnimations = true;
    // Published before the hero panel is created, so the panel can find it from the start. Later
    // metrics updates by the preview program also set this flag, so it stays on.
    MediaScope::publish(page, still);
    if (wide) {
        auto* hero = new AuthHeroPanel(page);
        row->addWidget(hero, 5);
    }

    // Has no parent yet; it is handed to the split layout once its fields are in place.
    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setSpacing(16);
    fields->addWidget(new NativeLoginFields(
        t.commonEmail(), t.profileSetpasswordsheetCustomPassword(), [] {}, form));
    AutofillField::Options code;
    code.contentType = NativeTextContentType::oneTimeCode;
    code.label = QStringLiteral("123456");
    code.errorText = QStringLiteral("— 3 —");
    fields->addWidget(new AutofillField(code, form));
    AutofillField::Options secure;
    secure.contentType = NativeTextContentType::newPassword;
    secure.label = t.profileSetpasswordsheetCustomPassword();
    secure.prefixIcon = icon_glyphs::lockOutline;
    secure.secure = true;
    auto* revealed = new AutofillField(secure, form);
    // A field with text and revealed shows what an empty or masked one cannot: the typed
    // characters of a secure field.
    revealed->edit()->setText(QStringLiteral("correct horse"));
    revealed->setRevealed(true);
    fields->addWidget(revealed);
    auto* busy = new QPushButton(form);
    // A push button takes its size hint from its text and icon, not from a layout inside it, so
    // the height for the spinner is set explicitly.
    busy->setMinimumHeight(48);
    auto* spinnerRow = new QHBoxLayout(busy);
    spinnerRow->addStretch(1);
    spinnerRow->addWidget(new AuthButtonSpinner(20, busy));
    spinnerRow->addStretch(1);
    fields->addWidget(busy);
    fields->addWidget(new LegalLinksFooter(true, !wide, form));

    AppPageHeaderParams header;
    header.titleText = t.authForgotTitle();
    auto* split = new AuthSplitLayout(
        form, header, [] {}, page);
    // The preview program sizes the window from the page's layout, so this minimum keeps the
    // picture at least 760 px high.
    split->setMinimumHeight(760);
    // With the hero panel at stretch 5, the form side gets about 4/9 of the width, some 569 of
    // 1280 px, as far as minimum sizes allow. Without the panel it takes the whole row.
    row->addWidget(split, 4);
}

const SectionRegistration identity{QStringLiteral("identity"), buildIdentity};
const SectionRegistration auth{QStringLiteral("auth"), buildAuth};

} // namespace
} // namespace velquin::kit_preview
