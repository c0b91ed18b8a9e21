// The notification overlay: in larger windows three stacked toasts (plain,
// success, an error that wraps); in a compact window the bar above the island.

#include "tools/kit_preview/gallery.h"

#include "core/adaptive/media_data.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

void buildNotifications(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    // Rendered at rest: the motion would still be running at the grab.
    MediaData media = MediaData::of(page);
    media.disableAnimations = true;
    MediaScope::publish(page, media);
    auto* column = new QVBoxLayout(page);
    auto* room = new QWidget(page);
    // Room for the stack, whose toasts grow with the text scale.
    room->setFixedHeight(static_cast<int>(320 * media.textScale));
    column->addWidget(room);
    if (page->width() < 600) {
        AppNotificationOverlay::show(page, l10n.actionsDeleteCampaignFailed(), {.isError = true});
        AppNotificationOverlay::show(page, l10n.chatAichatscreenMessageCopiedToClipboard()); // waits its turn
        return;
    }
    AppNotificationOverlay::show(page, l10n.commonNotificationCodeResent());
    AppNotificationOverlay::show(page, l10n.editCategoriesScreenCategoryRenamed(), {.isSuccess = true});
    AppNotificationOverlay::show(
        page, l10n.calendarActionItemUpdateFailed() + u' ' + l10n.commonConnectionErrorRetry(),
        {.isError = true});
}

const SectionRegistration notifications{QStringLiteral("notifications"), buildNotifications};

} // namespace
} // namespace velquin::kit_preview
