// Sheets: in a compact window the sheet with its handle (with and without a
// title), in larger windows the dialog form (title and close, close alone).

#include "tools/kit_preview/gallery.h"
#include "tools/kit_preview/modal_stage.h"

#include "core/adaptive/window_size_class.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/role_label.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// A short choice list, as a picker would show.
QWidget* choices(const AppLocalizations& l10n) {
    // Built afresh for each sheet, because a widget can have just one parent and buildSheets()
    // shows two sheets at a time.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const QString& text : {l10n.commonCountryGermany(), l10n.commonCountryJapan(),
                                l10n.commonCountryUnitedStates(), l10n.commonCountryTurkiye()}) {
        auto* row = new RoleLabel(text, &AppTextTheme::bodyLarge, &AppColors::textPrimary, list);
        // A floor, not a fixed height: a row whose text needs more than 48 can still grow.
        row->setMinimumHeight(48);
        column->addWidget(row);
    }
    auto* done = new QPushButton(l10n.glassDatePickerDone(), list);
    done->setProperty("variant", QStringLiteral("filled"));
    column->addWidget(done);
    return list;
}

// A template because the two sheet classes share no base here. What it asks of Sheet is a
// placeIn() that takes the area and returns a QRect.
template <typename Sheet> QWidget* stage(Sheet* sheet, QWidget* page, int height) {
    // The callback is stored in the stage and may be called when the sheet is already gone. The
    // QPointer is null by then, and the callback answers with an empty rectangle instead of
    // following a dangling pointer.
    QPointer<Sheet> s(sheet);
    return new ModalStage(
        sheet, [s](const QRect& area) { return s ? s->placeIn(area) : QRect(); }, height, true, page);
}

void buildSheets(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Decided once per build; the stages do not change form when the window is resized afterwards.
    if (isCompact(page)) {
        column->addWidget(
            stage(new AppBottomSheet(choices(l10n), {.title = l10n.calendarCalendarsTitle()}), page, 520));
        // Empty options leave the title at its default, which gives the form without one.
        column->addWidget(stage(new AppBottomSheet(choices(l10n), {}), page, 540));
    } else {
        column->addWidget(
            stage(new AppDialogSheet(choices(l10n), {.title = l10n.calendarCalendarsTitle()}), page, 520));
        column->addWidget(stage(new AppDialogSheet(choices(l10n), {}), page, 540));
    }
}

const SectionRegistration sheets{QStringLiteral("sheets"), buildSheets};

} // namespace
} // namespace velquin::kit_preview
