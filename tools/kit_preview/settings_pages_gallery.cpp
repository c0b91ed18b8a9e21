// The rows of the notification, device, recording and billing pages in
// their states, with the values the pages' rules give.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/section_labels.h"
#include "features/settings/billing_rules.h"
#include "features/settings/device_notification_settings_screen.h"
#include "features/settings/notification_settings_screen.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// A row with a fixed switch: the handler is empty, so a press stores nothing. Icon and subtitle
// are optional, and nullopt leaves them out.
AppListTile* switchRow(std::optional<char16_t> icon, const QString& title, std::optional<QString> subtitle,
                       bool on, bool enabled) {
    AppListTileParams p;
    p.icon = icon;
    p.title = title;
    p.subtitle = std::move(subtitle);
    p.switchValue = on;
    p.enabled = enabled;
    p.onSwitchChanged = [](bool) {};
    auto* row = new AppListTile(p);
    if (!enabled) {
        // Only records the state. The row is disabled through p.enabled, and the passes that apply
        // hover, press and focus do not look for this mark.
        markState(row, PreviewState::disabled);
    }
    return row;
}

// Adding a part to the layout makes it a child of the box, which itself has no parent until the
// page's grid takes it. Margins and spacing are zero, so the distances seen are those of the parts
// themselves.
QWidget* column(const QList<QWidget*>& parts) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (QWidget* part : parts) {
        v->addWidget(part);
    }
    return box;
}

QWidget* notifications(QWidget* page, const AppLocalizations& t) {
    // A stored time goes through the page's own parser, and an empty one shows the text for a time
    // not set. The date of 1 January 2000 is only a carrier, since the formatter wants a
    // QDateTime. The calls below give it 7:5, without leading zeros, and an empty string.
    auto timeRow = [page, &t](const QString& title, const QString& stored) {
        AppListTileParams p;
        p.title = title;
        p.trailing = new ElidedLabel(
            stored.isEmpty()
                ? t.notificationSettingsScreenTimeNotSet()
                : formatClockTime(page, QDateTime(QDate(2000, 1, 1), parseQuietHoursTime(stored))),
            AppTheme::lightTheme().text.bodyMedium, &AppColors::textSecondary);
        p.onTap = [] {};
        return new AppListTile(p);
    };
    return column({
        AppCard::group({switchRow(std::nullopt, t.settingsNotificationsettingsscreenAllNotifications(),
                                  std::nullopt, true, true)},
                       60),
        new AppSectionHeader(t.notificationSettingsScreenSectionNotificationTypes()),
        AppCard::group(
            {switchRow(icon_glyphs::phone, t.notificationSettingsScreenTypeCallsTitle(), std::nullopt, true,
                       true),
             switchRow(icon_glyphs::alertCircleOutline, t.notificationSettingsScreenTypeSystemTitle(),
                       t.notificationSettingsScreenTypeSystemSubtitle(), false, false)},
            60),
        new AppSectionHeader(t.settingsNotificationsettingsscreenEnableQuietHours()),
        AppCard::group({switchRow(icon_glyphs::clock, t.settingsNotificationsettingsscreenEnableQuietHours(),
                                  std::nullopt, true, true),
                        timeRow(t.settingsNotificationsettingsscreenStartTime(), QStringLiteral("7:5")),
                        timeRow(t.settingsNotificationsettingsscreenEndTime(), QString())},
                       16),
        new AppSectionFooter(t.settingsNotificationsettingsscreenDuringQuietHoursIncomingCall()),
    });
}

QWidget* devices(const AppLocalizations& t) {
    // The raw answer goes through the page's own functions for order, title and subtitle, so the
    // rows follow its rules. The second device has neither a name nor a device_muted key, and it
    // is the current one although it is listed last.
    const Json answer = Json::parse(R"({"devices": [
        {"device_id": "a", "platform": "ios", "device_name": "Phone", "active": true, "device_muted": true},
        {"device_id": "b", "platform": "windows", "active": true, "is_current": true}]})");
    QList<QWidget*> rows;
    bool first = true;
    for (const Json& device : activeDevicesInOrder(answer)) {
        // The switch shows the opposite of muted, and a missing key counts as not muted: device a
        // has true and is off, device b has no key and is on. The last argument disables whichever
        // row the ordering puts first, which shows an enabled and a disabled row side by side.
        rows << switchRow(icon_glyphs::laptop, deviceRowTitle(device, t), deviceRowSubtitle(device, t),
                          !device.value("device_muted", false), !first);
        first = false;
    }
    return column({new AppSectionHeader(t.settingsDevicenotificationsettingsscreenDeviceNotifications()),
                   AppCard::group(rows, 60)});
}

QWidget* billing(QWidget* page, const AppLocalizations& t) {
    const QString tag = localeTagOf(page);
    QList<QWidget*> cards;
    StripePaymentMethod visa{
        QStringLiteral("pm_1"), QStringLiteral("visa"), QStringLiteral("4242"), 3, 2031, true};
    // The brand is in capitals here and in small letters above, and the last four digits start
    // with zeros, which is why they are kept as text.
    StripePaymentMethod amex{
        QStringLiteral("pm_2"), QStringLiteral("AMEX"), QStringLiteral("0005"), 11, 2029, false};
    for (const StripePaymentMethod* card : {&visa, &amex}) {
        AppListTileParams p;
        p.icon = icon_glyphs::creditCard;
        p.title = t.billingCardBrandWithLast4(cardBrandName(card->brand, t), card->last4);
        p.subtitle = cardExpiryText(*card, t);
        // The default card shows a spinner, as if a change to it were running, and the other one
        // its menu glyph. The cast is needed because the two branches of ?: are pointers to
        // different classes, and one has to be given the common base first.
        p.trailing = card->isDefault ? static_cast<QWidget*>(new AuthButtonSpinner(18))
                                     : new KitGlyph(icon_glyphs::dotsVertical, 24, &AppColors::textSecondary);
        cards << new AppListTile(p);
    }
    StripeInvoice invoice;
    // Spaces around the number and a status in capitals go in as they are, so that the subtitle
    // function has to deal with them.
    invoice.number = QStringLiteral(" INV-0042 ");
    invoice.status = QStringLiteral("PAID");
    // The yen has no smaller unit, so 1000 is the case where dividing by a hundred would show 10.
    invoice.currency = QStringLiteral("jpy");
    invoice.amountPaid = 1000;
    invoice.created = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    AppListTileParams p;
    p.icon = icon_glyphs::clipboardText;
    p.title = formatShortDateWithYear(invoice.created, tag);
    p.subtitle = invoiceSubtitle(invoice, t);
    // The tile takes a single trailing widget, so the amount and the glyph share a box without
    // margins.
    auto* trailing = new QWidget;
    auto* h = new QHBoxLayout(trailing);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new ElidedLabel(invoiceAmountText(invoice, tag), AppTheme::lightTheme().text.bodyMedium,
                                 &AppColors::textPrimary));
    h->addWidget(new KitGlyph(icon_glyphs::openInNew, 16, &AppColors::textSecondary));
    p.trailing = trailing;
    p.onTap = [] {};
    return column({new AppSectionHeader(t.billingPaymentMethodsTitle()), AppCard::group(cards, 60),
                   new AppSectionHeader(t.billingBillingHistory()),
                   AppCard::group({new AppListTile(p)}, 60)});
}

void buildSettingsPages(QWidget* page) {
    const AppLocalizations t = AppLocalizations::of(page);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(24);
    const QList<QWidget*> blocks{notifications(page, t), devices(t), billing(page, t)};
    // Read once, while the page is built, so the page must already have its width; a later resize
    // does not rearrange the blocks. A width of 900 gives three columns, 899 gives one.
    const int columns = page->width() >= 900 ? 3 : 1;
    for (int i = 0; i < blocks.size(); ++i) {
        // With three columns the blocks get row 0 and columns 0, 1 and 2; with one column they get
        // rows 0, 1 and 2. AlignTop keeps a short block from being stretched to the height of its
        // neighbour.
        grid->addWidget(blocks[i], i / columns, i % columns, Qt::AlignTop);
    }
    // Row 3 lies below the last block in both arrangements, so it takes the spare height and the
    // blocks stay at the top.
    grid->setRowStretch(blocks.size(), 1);
}

const SectionRegistration settingsPages{QStringLiteral("settings_pages"), buildSettingsPages};

} // namespace
} // namespace velquin::kit_preview
