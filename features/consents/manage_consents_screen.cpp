/*
 * Lists the consents found in the user's profile with their version and date, links some of them
 * to their legal document, and lets an accepted biometric consent be withdrawn. The watch on
 * profileProvider is what drives the screen: each new value is kept in profile_ and render()
 * replaces the whole scroll content, with buildBody() making the rows once a profile is there. A
 * withdrawal does not edit the rows itself; it changes the data on the server and invalidates the
 * provider, so the new state comes back through the watch. busy_ outlives such rebuilds, while
 * withdraw_ points to a button of the body built last.
 */
#include "features/consents/manage_consents_screen.h"

#include "core/api/api_client.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/text_action.h"
#include "features/consents/consent_actions.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

// The table's order is the order on screen. It is built once and holds pointers to label methods
// instead of texts, so each rebuild reads the labels in the current language. A row without a
// document cannot be tapped, and only the last one is withdrawable.
const std::vector<ConsentRowSpec>& manageConsentRows() {
    using T = AppLocalizations;
    static const std::vector<ConsentRowSpec> rows{
        {consent_ids::terms, &T::consentLabelTerms, LegalDocument::terms, {}, &T::consentLabelTerms},
        {consent_ids::privacy, &T::consentLabelPrivacy, LegalDocument::privacy, {}, &T::consentLabelPrivacy},
        {consent_ids::eula, &T::consentLabelEula, LegalDocument::eula, {}, &T::consentLabelEula},
        {consent_ids::aiProcessing, &T::consentLabelAiProcessing, LegalDocument::privacy,
         QStringLiteral("ai"), &T::consentLabelPrivacy},
        {consent_ids::age, &T::consentLabelAge, std::nullopt, {}},
        {consent_ids::recordingResponsibility, &T::consentLabelRecordingResponsibility, std::nullopt, {}},
        {consent_ids::outboundCalling, &T::consentLabelOutboundCalling, std::nullopt, {}},
        {consent_ids::biometric,
         &T::consentLabelBiometric,
         LegalDocument::biometricPolicy,
         {},
         &T::consentLabelBiometricPolicy,
         true},
    };
    return rows;
}

// A withdrawn consent keeps its row as long as its version is there; an entry with an empty
// version counts as not recorded.
std::vector<ConsentRowSpec> recordedConsentRows(const BasicProfile& profile) {
    std::vector<ConsentRowSpec> out;
    for (const ConsentRowSpec& row : manageConsentRows()) {
        const ConsentEntry* entry = profile.consent(row.consentId);
        if (entry && !entry->version.isEmpty()) {
            out.push_back(row);
        }
    }
    return out;
}

// The day shown is the user's local one: 23:30 UTC on 1 March reads as 2 March at UTC+2. A missing
// time gives an empty string.
QString formatConsentDate(const std::optional<QDateTime>& time, const QString& localeTag) {
    if (!time) {
        return QString();
    }
    return formatShortDateWithYear(time->toLocalTime(), localeTag);
}

// Only real dates are reformatted. "2026-05-16" becomes a short date, "18" fails the pattern and
// is returned as it is, and "2026-13-40" passes the pattern but is no valid date, so it is
// returned unchanged too.
QString formatConsentVersion(const QString& version, const QString& localeTag) {
    static const QRegularExpression dateForm(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!dateForm.match(version).hasMatch()) {
        return version;
    }
    const QDate date = QDate::fromString(version, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        return version;
    }
    // Noon keeps clear of midnight, which some time zones skip when daylight saving starts, so the
    // day stays the one in the version.
    return formatShortDateWithYear(QDateTime(date, QTime(12, 0)), localeTag);
}

// Withdrawal is tested first, so a withdrawn entry shows its withdrawal date even if it still has
// an acceptance date. The age row leaves the version out and shows just the date.
QString consentDetailText(const AppLocalizations& t, const QString& consentId, const ConsentEntry& entry,
                          const QString& localeTag) {
    const QString version = formatConsentVersion(entry.version, localeTag);
    if (entry.isWithdrawn()) {
        return t.manageConsentsWithdrawnDetail(version, formatConsentDate(entry.withdrawnAt, localeTag));
    }
    const QString accepted = formatConsentDate(entry.acceptedAt, localeTag);
    if (consentId == consent_ids::age) {
        return t.manageConsentsAcceptedOn(accepted);
    }
    return t.manageConsentsAcceptedDetail(version, accepted);
}

ManageConsentsScreen::ManageConsentsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.manageConsents"));
}

void ManageConsentsScreen::build() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    AppPageHeaderParams header;
    header.titleText = l10n().manageConsentsTitle();
    header.primary = false;
    auto* pageHeader = new AppPageHeader(header);
    column_->addWidget(pageHeader);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    column_->addWidget(scroll_, 1);
    // Set up last, because render() returns without doing anything until scroll_ exists.
    watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
        profile_ = value;
        render();
    });
}

void ManageConsentsScreen::render() {
    if (!scroll_) {
        return;
    }
    ProviderContainer* c = container();
    // Turns the state of profile_ into one widget: the body for a value, the skeleton while
    // loading, or the failure view with its Retry.
    auto* inner = recoverableWhen<BasicProfile>(
        profile_, nullptr,
        [this](const BasicProfile& profile, QWidget* parent) { return buildBody(profile, parent); }, {},
        [](QWidget* parent) -> QWidget* {
            // Five placeholder rows are a fixed guess at the shape; the real number depends on
            // what is recorded.
            GroupedRowsSkeletonSpec spec;
            spec.groupRowCounts = {5};
            spec.leadingDiameter = 0;
            spec.trailingSize = 20;
            spec.dividerIndent = DesignTokens::kSpace16;
            return new GroupedRowsSkeleton(spec, parent);
        },
        [c] {
            // Retry draws nothing itself. The reload it causes reports to the watch, which calls
            // render() again.
            if (c) {
                c->invalidate(profileProvider);
            }
        },
        &AppLocalizations::manageConsentsLoadFailed);
    auto* padded = new QWidget;
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                               DesignTokens::kSpace24);
    layout->addWidget(inner);
    layout->addStretch(1);
    auto* constrained = new ConstrainedContent(padded, 600);
    constrained->setAutoFillBackground(false);
    content_ = constrained;
    // The previous content may hold the Retry whose handler runs this.
    retireWidget(scroll_->takeWidget());
    // QScrollArea deletes a widget it still holds when given a new one. Taking the old one out
    // first leaves its end to retireWidget().
    scroll_->setWidget(constrained);
}

QWidget* ManageConsentsScreen::buildBody(const BasicProfile& profile, QWidget* parent) {
    const AppLocalizations t = l10n();
    const QString tag = localeTagOf(this);
    const std::vector<ConsentRowSpec> rows = recordedConsentRows(profile);
    // The old button belongs to the content being replaced. The pointer is cleared before the
    // early return below, so an empty list leaves none behind.
    withdraw_ = nullptr;
    if (rows.empty()) {
        EmptyStateParams empty;
        empty.title = t.manageConsentsEmpty();
        return new EmptyState(empty, parent);
    }
    ProviderContainer* c = container();
    QList<QWidget*> tiles;
    for (const ConsentRowSpec& row : rows) {
        // Safe to dereference, as recordedConsentRows() kept only rows that have an entry in this
        // same profile.
        const ConsentEntry& entry = *profile.consent(row.consentId);
        AppListTileParams p;
        p.title = (t.*row.label)();
        p.subtitle = consentDetailText(t, row.consentId, entry, tag);
        if (row.document) {
            p.opensExternally = true;
            // Copied out because the tap handler outlives the local list of rows.
            const LegalDocument document = *row.document;
            const QString fragment = row.fragment;
            p.onTap = [this, c, document, fragment] {
                if (!c) {
                    return;
                }
                tasks().start([this, c, document, fragment](TaskScope::Guard) {
                    return openLegalDocument(QPointer<QWidget>(this), c, document, fragment);
                });
            };
        }
        auto* tile = new AppListTile(p);
        if (row.document && row.documentName) {
            tile->setAccessibleDescription(t.legalConsentViewDocument((t.*row.documentName)()));
        }
        // Once the withdrawal is in the profile, the row stays with its withdrawn text but gets no
        // button.
        if (row.withdrawable && entry.isAccepted()) {
            auto* holder = new QWidget;
            auto* v = new QVBoxLayout(holder);
            v->setContentsMargins(0, 0, 0, DesignTokens::kSpace8);
            v->setSpacing(0);
            v->addWidget(tile);
            const AppThemeData* theme = AppTheme::of(this);
            auto* withdraw = new TextAction((theme ? theme : &AppTheme::lightTheme())->text.labelLarge,
                                            &AppColors::error, DesignTokens::kSpace8, QAccessible::Button);
            withdraw->setText(t.manageConsentsWithdraw());
            withdraw->setOnTap([this] { withdrawBiometric(); });
            // The profile can change during a withdrawal and rebuild the rows, so a new button
            // takes over the lock from busy_.
            withdraw->setEnabled(!busy_);
            auto* line = new QHBoxLayout;
            line->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
            line->addWidget(withdraw);
            line->addStretch(1);
            v->addLayout(line);
            withdraw_ = withdraw;
            tiles << holder;
        } else {
            tiles << tile;
        }
    }
    auto* body = new QWidget(parent);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(DesignTokens::kSpace8);
    layout->addWidget(AppCard::group(tiles, DesignTokens::kSpace16));
    layout->addWidget(new AppSectionFooter(t.manageConsentsMandatoryNote()));
    return body;
}

// Handles the button that exists now; one built later reads busy_ in buildBody(). With no button
// on screen only the flag changes.
void ManageConsentsScreen::setBusy(bool busy) {
    busy_ = busy;
    if (withdraw_) {
        withdraw_->setEnabled(!busy);
    }
}

void ManageConsentsScreen::withdrawBiometric() {
    ProviderContainer* c = container();
    if (busy_ || !c) {
        return;
    }
    const AppLocalizations t = l10n();
    tasks().start([this, c, t](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking =
            showAppConfirmDialog(this, t.manageConsentsWithdrawDialogTitle(),
                                 t.manageConsentsWithdrawDialogBody(), t.manageConsentsWithdraw(), true);
        const bool confirmed = co_await std::move(asking);
        // The dialog can stay open for long and busy_ is not yet set meanwhile. The screen may
        // have gone, or another withdrawal may have begun, so both are tested again.
        if (!confirmed || !guard || busy_) {
            co_return;
        }
        setBusy(true);
        try {
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            // The voice sample goes first and the setting is switched off after it. If the
            // deletion fails, the exception skips the update, and the setting is left as it was.
            auto removal = api->deleteVoiceRecognitionSample(guard.token());
            co_await std::move(removal);
            auto update = api->updateProfile(Json{{"voice_recognition_enabled", false}}, guard.token());
            co_await std::move(update);
            // Not tied to the guard, since the profile is shared and is out of date even if this
            // screen has closed.
            c->invalidate(profileProvider);
            if (guard) {
                AppNotificationOverlay::show(this, t.manageConsentsWithdrawnNotice());
            }
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        // Reached after success and failure alike, because the user stays on this screen and must
        // be able to try again.
        if (guard) {
            setBusy(false);
        }
    });
}

} // namespace velquin
