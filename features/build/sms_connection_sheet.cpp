/*
 * Builds the sheet that helps a user connect an outside client to the SMS endpoint: the sender
 * numbers, instructions for the chosen client, the address to copy, the state of existing grants,
 * and ways into the developer settings. Two watched providers and the chosen tab are its whole
 * input. Each change stores the new value and calls render(), which replaces the entire body
 * instead of updating single widgets. Closing the sheet comes before any move to another route.
 */
#include "features/build/sms_connection_sheet.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/reading_margins.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_flow.h"
#include "features/build/workflow_step_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

constexpr qreal kSheetHeightFactor = 0.9;

ElidedLabel* paragraph(const QString& text, const AppTextStyle& style, AppColorRole role,
                       const QString& name) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(0);
    label->setObjectName(name);
    return label;
}

// An icon of 0 means a button without one. Auto-default is off so that Enter pressed elsewhere in
// a dialog does not click it.
QPushButton* textButton(const QString& label, char16_t icon, const QString& name) {
    auto* button = new QPushButton(label);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    if (icon) {
        button->setIcon(appIcon(icon, &AppColors::tint));
    }
    button->setMinimumHeight(DesignTokens::kMinTapTarget);
    return button;
}

// Rows that only show: names and numbers come from others and stay plain text.
AppCard* plainRows(const QList<QWidget*>& rows) {
    return AppCard::group(rows, DesignTokens::kSpace16);
}

} // namespace

// Both the label and the clipboard take the address from here, so what is shown and what is copied
// cannot differ.
QString smsConnectionEndpoint() {
    return ApiClient::apiBaseUrl() + QStringLiteral("/mcp/sms");
}

SMSConnectionSheet::SMSConnectionSheet(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("workflow.sms.sheet"));
}

// The layout comes before the watches because render() returns at once without it. The closing
// render() draws the sheet from whatever state is held by then, so it is not blank while the
// providers load.
void SMSConnectionSheet::build() {
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    // The whole AsyncValue is kept, not just its data, so that later renders can tell loading and
    // failure from an empty result.
    watch(workflowReadinessProvider, [this](const AsyncValue<WorkflowReadiness>& value) {
        readiness_ = value;
        render();
    });
    watch(oauthGrantsProvider, [this](const AsyncValue<std::vector<OAuthGrant>>& value) {
        grants_ = value;
        render();
    });
    render();
}

// Choosing the current tab again returns early, which spares a full rebuild.
void SMSConnectionSheet::selectClient(SmsClient client) {
    if (client == client_) {
        return;
    }
    client_ = client;
    render();
}

void SMSConnectionSheet::copyEndpoint() {
    QApplication::clipboard()->setText(smsConnectionEndpoint());
    AppNotificationOverlay::show(this, l10n().workflowUrlCopied(), {.isSuccess = true, .atBottom = true});
}

// The sheet is closed before the route is pushed, so the new page does not open beneath it. After
// the close nothing here uses the sheet; the router was fetched beforehand.
void SMSConnectionSheet::openSettings(const QString& route) {
    AppRouter& router = AppRouter::instance();
    closeAppModal(this);
    router.push(route);
}

// Rebuilds everything below root_ from readiness_, grants_ and client_. It can run at any time
// after build(), and the members are the only state it carries over from one pass to the next.
void SMSConnectionSheet::render() {
    if (!root_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    // Lives until the end of the function, so it spans both the removal of the old body and the
    // building of the new one.
    RebuildFocus::Pass keepFocus(focus_);
    // There is no old body on the first pass. Later the old one is retired here, before its
    // successor is added to the layout.
    if (body_) {
        retireWidget(body_);
    }
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(paragraph(t.workflowSmsConnectionBody(), text.bodyMedium, &AppColors::textSecondary,
                                QStringLiteral("workflow.sms.body")));

    // Loading, a failure without data and an account without numbers all give an empty list, and
    // the sender section is then left out, heading included.
    const std::vector<WorkflowNumber> senders =
        readiness_.value ? readiness_.value->dids() : std::vector<WorkflowNumber>{};
    if (!senders.empty()) {
        column->addSpacing(DesignTokens::kSpace16);
        column->addWidget(paragraph(t.workflowSmsSender(), text.titleSmall, &AppColors::textPrimary,
                                    QStringLiteral("workflow.sms.senderTitle")));
        column->addSpacing(DesignTokens::kSpace8);
        QList<QWidget*> rows;
        for (const WorkflowNumber& number : senders) {
            AppListTileParams row;
            row.icon = icon_glyphs::phone;
            // A phone number must keep its left-to-right order inside right-to-left text, hence
            // the isolation around the formatted number.
            row.title = PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(number.phone));
            // Without a label the row has no subtitle, instead of an empty second line.
            if (!number.label.isEmpty()) {
                row.subtitle = number.label;
            }
            auto* tile = new AppListTile(row);
            tile->setObjectName(QStringLiteral("workflow.sms.sender"));
            rows.append(tile);
        }
        column->addWidget(plainRows(rows));
    }

    column->addSpacing(DesignTokens::kSpace24);
    // The tab index is cast to SmsClient and back, so the tabs must stand in the order of the
    // enum's values.
    auto* clients =
        new AppCapsuleTabs({{t.workflowSmsClientClaude(), QStringLiteral("workflow.sms.client.claude")},
                            {t.workflowSmsClientChatGpt(), QStringLiteral("workflow.sms.client.chatGpt")},
                            {t.workflowSmsClientOther(), QStringLiteral("workflow.sms.client.other")}},
                           static_cast<int>(client_), [this](int index) {
                               // The choice is captured by value because the call runs later from
                               // the event loop. With this as its context, Qt drops the queued
                               // call if the sheet is destroyed first.
                               const SmsClient chosen = static_cast<SmsClient>(index);
                               // The tabs are rebuilt with the sheet: leave their own handler first.
                               QMetaObject::invokeMethod(
                                   this, [this, chosen] { selectClient(chosen); }, Qt::QueuedConnection);
                           });
    clients->setObjectName(QStringLiteral("workflow.sms.clients"));
    column->addWidget(clients);

    column->addSpacing(DesignTokens::kSpace16);
    // Anything other than the two named clients gets the general instructions, which is also where
    // a new enum value would land.
    const QString instructions = client_ == SmsClient::claude    ? t.workflowSmsClaudeInstructions()
                                 : client_ == SmsClient::chatGpt ? t.workflowSmsChatGPTInstructions()
                                                                 : t.workflowSmsInstructions();
    column->addWidget(paragraph(instructions, text.bodyMedium, &AppColors::textPrimary,
                                QStringLiteral("workflow.sms.instructions")));

    column->addSpacing(DesignTokens::kSpace16);
    auto* address = new QWidget;
    auto* addressColumn = new QVBoxLayout(address);
    addressColumn->setContentsMargins(0, 0, 0, 0);
    addressColumn->setSpacing(DesignTokens::kSpace8);
    addressColumn->addWidget(paragraph(t.workflowSmsConnectionUrl(), text.labelLarge,
                                       &AppColors::textSecondary, QStringLiteral("workflow.sms.urlLabel")));
    auto* url = new QLabel(smsConnectionEndpoint());
    url->setObjectName(QStringLiteral("workflow.sms.url"));
    // Plain text keeps QLabel from guessing the format and reading the address as markup.
    url->setTextFormat(Qt::PlainText);
    // The address can also be selected by hand, so copying does not depend on the button alone.
    url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    url->setWordWrap(true);
    url->setFont(text.bodyMedium.font());
    // The address reads left to right by its own letters (the marks between
    // them go with them), and stands at the start with its label above it.
    setReadingAlignment(url, Qt::AlignLeading | Qt::AlignVCenter);
    addressColumn->addWidget(url);
    QPushButton* copy =
        textButton(t.workflowCopyUrl(), icon_glyphs::contentCopy, QStringLiteral("workflow.sms.copy"));
    connect(copy, &QPushButton::clicked, this, [this] { copyEndpoint(); });
    addressColumn->addWidget(copy, 0, Qt::AlignLeading);
    column->addWidget(new AppCard(address));

    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(grantsPart());

    // While the grants load, the button loses its label and icon and is disabled, so a second
    // check cannot start over the first. The accessible name takes the place of the missing label
    // for screen readers.
    const bool checking = grants_.isLoading();
    QPushButton* check = textButton(checking ? QString() : t.workflowCheckConnection(),
                                    checking ? char16_t(0) : icon_glyphs::refresh,
                                    QStringLiteral("workflow.sms.checkConnection"));
    // Replaces the "text" variant that textButton() set.
    check->setProperty("variant", QStringLiteral("outlined"));
    check->setEnabled(!checking);
    if (checking) {
        check->setAccessibleName(t.workflowChecking());
    }
    // Invalidating is all the click does: the watch in build() receives the new state and renders
    // the sheet again, with the button disabled while it loads. Without a container the click does
    // nothing.
    connect(check, &QPushButton::clicked, this, [this] {
        if (ProviderContainer* c = container()) {
            c->invalidate(oauthGrantsProvider);
        }
    });
    column->addWidget(check, 0, Qt::AlignLeading);

    column->addSpacing(DesignTokens::kSpace16);
    QPushButton* apps = textButton(t.workflowSmsManageApps(), 0, QStringLiteral("workflow.sms.manageApps"));
    connect(apps, &QPushButton::clicked, this,
            [this] { openSettings(QStringLiteral("/settings/developer")); });
    column->addWidget(apps, 0, Qt::AlignLeading);

    auto* keyBody = new QWidget;
    auto* keyColumn = new QVBoxLayout(keyBody);
    keyColumn->setContentsMargins(0, 0, 0, DesignTokens::kSpace8);
    keyColumn->setSpacing(DesignTokens::kSpace8);
    keyColumn->addWidget(paragraph(t.workflowSmsKeyBody(), text.bodyMedium, &AppColors::textSecondary,
                                   QStringLiteral("workflow.sms.keyBody")));
    QPushButton* newKey =
        textButton(t.developerNewKeyCreateButton(), icon_glyphs::key, QStringLiteral("workflow.sms.newKey"));
    // The query part tells the key page that it was opened for SMS; the plain developer route
    // above carries none.
    connect(newKey, &QPushButton::clicked, this,
            [this] { openSettings(QStringLiteral("/settings/developer/new-key?sms=1")); });
    keyColumn->addWidget(newKey, 0, Qt::AlignLeading);
    auto* key = new WorkflowExpandableSection(t.workflowSmsKey(), keyBody);
    key->setObjectName(QStringLiteral("workflow.sms.key"));
    column->addWidget(key);

    // Remembered so that the next render() can retire it.
    body_ = body;
    root_->addWidget(body);
}

// Shows one of three states: an error, a pending text or the list. The returned widget has no
// parent yet; render() adds it to its column.
QWidget* SMSConnectionSheet::grantsPart() {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("workflow.sms.grants"));
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace8);
    column->setSpacing(DesignTokens::kSpace8);
    // An error counts only when there is no value. If a refresh fails while an earlier list is
    // still held, that list stays on show.
    if (grants_.hasError() && !grants_.value) {
        column->addWidget(paragraph(t.integrationsScreenConnectionStatusError(), text.bodyMedium,
                                    &AppColors::error, QStringLiteral("workflow.sms.grantsError")));
        return part;
    }
    // Neither an error nor a value: the first answer has not come.
    if (!grants_.value) {
        auto* pending = paragraph(t.workflowChecking(), text.titleSmall, &AppColors::textSecondary,
                                  QStringLiteral("workflow.sms.grantsPending"));
        pending->setMaximumWidth(160);
        column->addWidget(pending);
        return part;
    }
    const std::vector<OAuthGrant>& grants = *grants_.value;
    QList<QWidget*> rows;
    for (const OAuthGrant& grant : grants) {
        // Grants that reach beyond SMS get no row here; they only bring up the note at the end.
        if (!grant.smsOnly) {
            continue;
        }
        AppListTileParams row;
        row.icon = icon_glyphs::checkCircle;
        row.iconColor = &AppColors::success;
        row.title = grant.displayName();
        auto* tile = new AppListTile(row);
        tile->setObjectName(QStringLiteral("workflow.sms.grant"));
        rows.append(tile);
    }
    // The heading follows the rows, not the number of grants. With one SMS-only grant and one
    // broader grant it says connected, above one row; with the broader grant alone it says there
    // is no SMS connection.
    column->addWidget(paragraph(rows.isEmpty() ? t.workflowNoSmsConnection() : t.workflowSmsConnected(),
                                text.titleSmall, &AppColors::textPrimary,
                                QStringLiteral("workflow.sms.grantsTitle")));
    if (!rows.isEmpty()) {
        column->addWidget(plainRows(rows));
    }
    // Tested apart from the rows, so the note can follow either heading. An empty list of grants
    // never brings it up.
    if (std::any_of(grants.begin(), grants.end(), [](const OAuthGrant& g) { return !g.smsOnly; })) {
        column->addWidget(paragraph(t.workflowSmsBroaderConnection(), text.bodySmall,
                                    &AppColors::textSecondary, QStringLiteral("workflow.sms.broader")));
    }
    return part;
}

// The task finishes when the one from showAppBottomSheet() does, so a caller can await the sheet.
QCoro::Task<void> showSMSConnectionSheet(QWidget* context) {
    auto* sheet = new SMSConnectionSheet;
    // The check button works through this container, so it is set before the sheet is shown.
    sheet->setContainer(workflowContainerNear(context));
    AppBottomSheetOptions options;
    options.title = localizationsOrEnglish(context).workflowSmsConnect();
    options.maxHeightFactor = kSheetHeightFactor;
    auto shown = showAppBottomSheet(context, sheet, std::move(options));
    co_await std::move(shown);
}

} // namespace velquin
