// Page headers: with and without a back button, actions, overflow and a bottom part.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Stacks three page headers in one column: a plain one, one with a back button, an overlong title
// and an overflow menu, and one whose bottom part holds capsule tabs. A metadata line is slotted
// in under the second. The menu is opened last and made a child of the page, because the picture
// is a grab of the page and its children, which leaves separate windows out.
void buildHeaders(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;

    AppPageHeaderParams plain;
    plain.titleText = l10n.inboundAgentsManageMcpServers();
    plain.glass = false;
    column->addWidget(new AppPageHeader(plain));

    AppPageHeaderParams local;
    // Too long for the toolbar in every language.
    local.titleText =
        l10n.legalConsentUpdatedTitle() + QStringLiteral(" · ") + l10n.recordingResponsibilityIntro();
    local.localBack = true;
    local.overflowActions = {
        {l10n.conversationDetailShareConversation(), icon_glyphs::openInNew, [] {}, false},
        {l10n.commonCopy(), icon_glyphs::noteText, {}, false},
        {l10n.commonDelete(), icon_glyphs::close, [] {}, true}};
    auto* header = new AppPageHeader(local);
    column->addWidget(header);

    AppPageHeaderParams tabs;
    tabs.titleText = l10n.billingTitle();
    tabs.showBack = false;
    tabs.bottom = new AppCapsuleTabs(
        {{l10n.calendarViewModeMonth(), QStringLiteral("billing.cadence.monthly")},
         {l10n.developerNewKeyExpiry1y(), QStringLiteral("billing.cadence.yearly")}},
        1, [](int) {}, QMargins(16, 0, 16, 0));
    column->addWidget(new AppPageHeader(tabs));

    // A status line under the title, lined up with it.
    auto* metadata = new ElidedLabel(l10n.legalConsentItemUpdated(), AppTheme::lightTheme().text.bodySmall,
                                     &AppColors::textSecondary);
    auto* metadataRow = new QWidget;
    auto* metadataBox = new QVBoxLayout(metadataRow);
    const int inset = AppPageHeader::metadataStartInset(page, true, true);
    // Contents margins are physical left and right, and Qt does not mirror them, so the inset
    // changes sides by hand.
    metadataBox->setContentsMargins(rtl ? 0 : inset, 0, rtl ? inset : 0, 0);
    metadataBox->addWidget(metadata);
    // Index 2 lies between the second header (1) and the tabbed one, which moves down to 3.
    column->insertWidget(2, metadataRow);
    // Room for the overflow menu, drawn as it opens.
    column->addSpacing(176);
    column->addStretch();

    header->openOverflowMenu();
    if (QWidget* menu = header->overflowMenu()) {
        menu->hide();
        menu->setWindowFlags(Qt::Widget);
        menu->setParent(page);
        menu->adjustSize();
        menu->resize(std::max(menu->width(), 200), menu->height());
        // No layout places the menu. On a 390 px page a 200 px menu gets x = 390 - 200 - 8 = 182;
        // right to left it gets 8.
        const int x = rtl ? 8 : page->width() - menu->width() - 8;
        menu->move(x, page->sizeHint().height() - menu->height() - 8);
        menu->show();
        menu->raise();
    }
}

// The constructor appends to a function-local static list, so registration works whichever file is
// initialised first.
const SectionRegistration headers{QStringLiteral("headers"), buildHeaders};

} // namespace
} // namespace velquin::kit_preview
