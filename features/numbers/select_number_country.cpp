// The select-number screen's country row and country picker.

#include "features/numbers/select_number_screen.h"

#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/i18n/countries.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/section_labels.h"
#include "features/numbers/numbers_widgets.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

using numbers_ui::clearLayout;

// The fixed width makes flags of different glyph widths take the same room. The label is taken out
// of the accessibility tree as well as drawn.
QWidget* flag(const QString& code) {
    auto* label = profileLabel(flagForCountryCode(code), profileText().titleLarge, &AppColors::textPrimary);
    label->setFixedWidth(28);
    // The name beside it says the same.
    hideChildrenFromAccessibility(label);
    label->setAccessibleName(QString());
    return label;
}

// Builds the picker's content: a search field above a list of countries. Tapping a row closes the
// modal with that row's country code, which is the value openCountryPicker() waits for. The sheet
// itself changes nothing on the screen.
QWidget* countryPickerSheet(const std::vector<RentalCountry>& countries, const QString& selected,
                            QWidget* context) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("numbers.country_picker"));
    QVBoxLayout* column = plainColumn(sheet, DesignTokens::kSpace12);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    auto* query = new AppTextController(QString(), sheet);
    auto* field = new AppTextField({.label = t.selectNumberCountrySearchHint(),
                                    .controller = query,
                                    .capitalization = AppCapitalization::words,
                                    .clearable = true,
                                    .autofocus = true,
                                    .autocorrect = false});
    field->setObjectName(QStringLiteral("numbers.country_picker.search"));
    column->addWidget(field);
    auto* listHost = new QWidget;
    QVBoxLayout* list = plainColumn(listHost);
    column->addWidget(listHost);
    // Captures by value because it runs long after this function has returned: the countries, the
    // texts and the selected code are its own copies, and list points into the sheet. Each run
    // throws the old rows away and builds new ones.
    const auto fill = [=](const QString& text) {
        clearLayout(list);
        const std::vector<RentalCountry> shown = pickerCountries(countries, text, t);
        // With no match, one line quoting the trimmed search text takes the place of the rows, so
        // a search for "  Fra " is quoted as "Fra".
        if (shown.empty()) {
            list->addWidget(profileLabel(t.selectNumberCountryNoResults(text.trimmed()),
                                         profileText().bodyMedium, &AppColors::textSecondary, 0));
            return;
        }
        QList<QWidget*> rows;
        for (const RentalCountry& c : shown) {
            AppListTileParams p;
            p.leading = flag(c.code);
            p.title = countryName(t, c.code);
            if (c.requiresDocuments) {
                p.subtitle = t.selectNumberScreenDocsRequiredBadge();
            }
            p.selected = c.code == selected;
            if (p.selected) {
                p.trailing = new KitGlyph(icon_glyphs::check, DesignTokens::kIconMedium,
                                          [](const AppColors& colors) { return colors.tint; });
            }
            // The tap handler outlives this loop and the shown vector, so it holds a copy of the
            // code and no reference to c.
            const QString code = c.code;
            p.onTap = [sheet, code] { closeAppModal(sheet, code); };
            auto* tile = new AppListTile(p);
            tile->setObjectName(QStringLiteral("numbers.country.") + c.code);
            rows << tile;
        }
        list->addWidget(AppCard::group(rows, 60));
    };
    // The connection below reacts to later edits, so the first list has to be built by hand.
    fill(QString());
    // The sheet is the connection's context: once it is destroyed, no rebuild can touch the list
    // layout inside it.
    QObject::connect(query, &AppTextController::textChanged, sheet, fill);
    return sheet;
}

} // namespace

QWidget* SelectNumberScreen::countryPart(const AppLocalizations& t) {
    auto* part = new QWidget;
    QVBoxLayout* column = plainColumn(part, DesignTokens::kSpace12);
    column->addWidget(new AppSectionHeader(t.profileSelectnumberscreenSelectCountry()));
    auto* countryTile = new AppListTile(
        {.leading = flag(country_), .title = countryName(t, country_), .showChevron = true, .onTap = [this] {
             openCountryPicker();
         }});
    countryTile->setObjectName(QStringLiteral("numbers.country"));
    column->addWidget(AppCard::group({countryTile}, 60));
    // The notice follows the chosen country, so it belongs to this part and is rebuilt together
    // with the country row.
    if (requiresDocs()) {
        column->addWidget(docsNotice(t));
    }
    return part;
}

// Runs the picker as a task, because the answer comes when the sheet closes. What the user picked
// is applied through selectCountry().
void SelectNumberScreen::openCountryPicker() {
    if (!countries_) {
        container()->invalidate(rentalCountriesProvider);
    }
    // The sheet and the lookup after it work on this one copy, so a new country list arriving
    // while the sheet is open cannot make the two disagree.
    const std::vector<RentalCountry> countries = countries_.value_or(std::vector<RentalCountry>{});
    QPointer<SelectNumberScreen> self(this);
    tasks().start([self, countries](TaskScope::Guard guard) -> QCoro::Task<void> {
        AppBottomSheetOptions options;
        options.title = self->l10n().profileSelectnumberscreenSelectCountry();
        options.maxHeightFactor = 0.85;
        auto picking =
            showAppBottomSheet<QString>(self, countryPickerSheet(countries, self->country_, self), options);
        const std::optional<QString> code = co_await picking;
        // No code means the sheet was closed without a choice, and the country stays as it was.
        // The guard and the pointer are tested first because the screen may have gone during the
        // wait.
        if (!guard || !self || !code) {
            co_return;
        }
        // The sheet hands back a bare code, so the full country, with its document fields, is
        // looked up here. A code that is not in the list changes nothing.
        for (const RentalCountry& c : countries) {
            if (c.code == *code) {
                self->selectCountry(c);
            }
        }
    });
}

// Switches the screen to a country and starts the document reads it needs. For a country that
// requires documents, is not approved and has no requirements loaded yet, both calls below raise
// docsReads_ for its code, to 2, and the notice shows its placeholder until both reads have ended.
void SelectNumberScreen::selectCountry(const RentalCountry& country) {
    country_ = country.code;
    // The last search answer belongs to the former country. requiresDocs() and docsStatus() read
    // it without comparing countries, so it must go before render().
    answer_.reset();
    searchError_.reset();
    render();
    if (country.requiresDocuments) {
        loadRequirements(country.code);
    }
    // An approved country skips the status read. Its requirements are still loaded above.
    if (country.requiresDocuments && !country.documentsApproved()) {
        refreshDocsStatus(country.code, true);
    }
}

} // namespace velquin
