// Dialogs: the confirmation (plain and destructive), the text prompt and the
// permission dialog, each in its frame over the scrim.

#include "tools/kit_preview/gallery.h"
#include "tools/kit_preview/modal_stage.h"

#include "core/widgets/app_confirm_dialog.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Shows four dialogs at once by drawing each on its own stage in the page instead of opening it.
// The helper wraps a dialog body in its frame and gives the stage a function that asks the frame
// where it belongs in a given area. The builder makes each body, passes it through the helper and
// stacks the results without gaps.
QWidget* stage(QWidget* body, QWidget* page) {
    auto* frame = new AppDialogFrame(body);
    // The placing function can outlive the frame; the guarded pointer then reads as null and the
    // function returns an empty rectangle instead of using a deleted widget.
    QPointer<AppDialogFrame> f(frame);
    return new ModalStage(
        frame, [f](const QRect& area) { return f ? f->placeIn(area) : QRect(); }, 360, true, page);
}

void buildDialogs(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        stage(buildAppConfirmDialog(page, l10n.commonDiscardChangesTitle(), l10n.actionItemDiscardMessage(),
                                    l10n.commonDiscard(), false, l10n.commonKeepEditing()),
              page));
    // The same count goes to the title and the button so that their plural forms agree. The flag
    // is true for the destructive look, and no cancel label is passed, so the default applies.
    column->addWidget(stage(buildAppConfirmDialog(page, l10n.actionsScreenBulkDeleteTitle(3),
                                                  l10n.actionsScreenBulkDeleteMessage(),
                                                  l10n.actionsBulkDeleteConfirm(3), true),
                            page));
    column->addWidget(stage(buildAppTextInputDialog(page, l10n.dashboardEditcategoriesscreenRenameCategory(),
                                                    l10n.commonFullName(), l10n.commonRename(),
                                                    l10n.inboundAgentServiceNotes()),
                            page));
    column->addWidget(stage(buildPermissionSettingsDialog(page, l10n.loopbackScreenRecordingPermissionTitle(),
                                                          l10n.onboardingNotifPermissionRequiredBody()),
                            page));
}

const SectionRegistration dialogs{QStringLiteral("dialogs"), buildDialogs};

} // namespace
} // namespace velquin::kit_preview
