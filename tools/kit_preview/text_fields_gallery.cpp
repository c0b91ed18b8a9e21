// Text fields: resting, filled, with hint and supporting text, with an
// error, disabled, a hidden password, a clearable field, a phone number and a
// multi-line field.

#include "tools/kit_preview/gallery.h"

#include "core/widgets/app_text_field.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>

namespace velquin::kit_preview {
namespace {

void buildTextFields(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);
    // Read once during the build, so the number of columns stays fixed after that.
    const bool wide = page->width() >= 600;
    int index = 0;
    // Captures by reference, which holds because it is called just within this function. The
    // running index gives a field its place, so the order of the calls below is the order on the
    // page.
    const auto add = [&](AppTextFieldOptions options, const QString& text = QString()) {
        auto* field = new AppTextField(std::move(options), page);
        if (!text.isEmpty()) {
            field->controller()->setText(text);
        }
        // On a wide page index 3 lands in row 1, column 1; on a compact page in row 3, column 0.
        // The ninth field, index 8, stands alone in row 4 when wide.
        grid->addWidget(field, wide ? index / 2 : index, wide ? index % 2 : 0);
        ++index;
        return field;
    };
    add({.label = l10n.commonFullName()});
    add({.label = l10n.commonFullName()}, QStringLiteral("Ada Lovelace"));
    add({.label = l10n.commonEmail(),
         .hint = QStringLiteral("name@example.com"),
         .supportingText = l10n.commonOpensOutsideApp(),
         .keyboardType = AppKeyboardType::email});
    // The error is passed in as a finished text; it does not come from checking the address
    // entered here.
    add({.label = l10n.commonEmail(), .error = l10n.commonConnectionErrorRetry()}, QStringLiteral("ada@"));
    add({.label = l10n.commonVerificationCode(), .enabled = false}, QStringLiteral("123456"));
    add({.label = l10n.commonShowPassword(), .obscure = true}, QStringLiteral("secret-words"));
    add({.label = l10n.activityCalendarSearchMonth(), .clearable = true}, QStringLiteral("dentist"));
    add({.label = l10n.commonCall(), .keyboardType = AppKeyboardType::phone},
        QStringLiteral("+49 151 2345678"));
    // Designated initializers must follow the order in which the members are declared, so maxLines
    // has to stay before minLines.
    add({.label = l10n.commonDescriptionOptionalHint(), .maxLines = 4, .minLines = 3},
        l10n.actionItemDiscardMessage());
    // Has to come after the last add(), because rowCount() grows with the fields; called earlier,
    // it would stretch a row that a field then takes.
    grid->setRowStretch(grid->rowCount(), 1);
}

const SectionRegistration textFields{QStringLiteral("text_fields"), buildTextFields};

} // namespace
} // namespace velquin::kit_preview
