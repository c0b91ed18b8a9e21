/*
 * Edits what happens with a call's outcome: a text to the owner, an action item, and a webhook
 * with its secret. Edits go through change, which sets a new agent on the host, and refresh draws
 * the result. The owner field also depends on the registered numbers, which arrive through a
 * provider watch, so renderOwner runs from both sides and rebuilds its widgets only when their
 * content differs. The secret row is drawn by renderSecret, also after a reveal or a regeneration.
 * Regeneration is a coroutine that must test its guard after each wait before it touches the
 * section.
 */
#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("inbound_agent_detail_screen");

// Besides the widgets it keeps state that is not in the agent record: the last provider result,
// the key of the owner field as drawn, and whether the secret is revealed or being regenerated.
class OutcomesSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        column_->setSpacing(0);
        sms_ = sectionSwitchRow(
            QString(), [this](bool on) { change([&](OutcomeWiring& w) { w.notifyOwnerSms = on; }); });
        sms_->setObjectName(QStringLiteral("outcome.sms"));
        column_->addWidget(sms_);
        // A lasting container for content that renderOwner clears and builds again. The field is
        // registered under this widget rather than the dropdown, because the dropdown is replaced
        // and would leave a dead pointer behind.
        owner_ = new QWidget;
        owner_->setObjectName(QStringLiteral("smsPhone"));
        ownerColumn_ = sectionColumn(owner_, 8);
        column_->addWidget(owner_);
        addField(QStringLiteral("smsPhone"), owner_);
        actionItem_ = sectionSwitchRow(
            QString(), [this](bool on) { change([&](OutcomeWiring& w) { w.createActionItem = on; }); });
        actionItem_->setObjectName(QStringLiteral("outcome.actionItem"));
        column_->addWidget(actionItem_);
        AppTextFieldOptions hook;
        hook.keyboardType = AppKeyboardType::url;
        webhook_ = sectionErrorField(host_, QStringLiteral("webhook"), hook, [this](const QString& v) {
            change([&](OutcomeWiring& w) { w.webhook = v; });
        });
        addField(QStringLiteral("webhook"), webhook_);
        column_->addWidget(webhook_);
        // Places the secret under the webhook field. It has to run within build, because refresh
        // calls renderSecret, which uses these widgets without null tests.
        buildSecretRow();
        retext(pane_, [this](const AppLocalizations& l) {
            setSectionRowTitle(sms_, l.inboundAgentOutcomeNotifySms());
            setSectionRowTitle(actionItem_, l.inboundAgentOutcomeCreateActionItem());
            webhook_->setLabel(l.inboundAgentOutcomeWebhookLabel());
            webhook_->setHint(l.inboundAgentOutcomeWebhookHint());
            // The owner's field is made again, in the new language, at the next refresh.
            ownerKey_.clear();
        });
        // Without a container there is no watch, and numbers_ keeps its initial state.
        if (ProviderContainer* c = pane_->container()) {
            numbersWatch_ = c->watch(registeredNumbersProvider, pane_,
                                     [this](const AsyncValue<RegisteredNumbersData>& v) {
                                         // Stored before drawing, because renderOwner reads the
                                         // member, as do later calls from refresh.
                                         numbers_ = v;
                                         renderOwner();
                                     });
        }
    }

    // The argument fills the switches, the webhook and the secret, but renderOwner reads the
    // host's agent itself. The two must therefore be the same record when this is called.
    void refresh(const InboundAgent& a) override {
        const OutcomeWiring w = a.outcomeWiring.value_or(OutcomeWiring{});
        sms_->setSwitchValue(w.notifyOwnerSms);
        actionItem_->setSwitchValue(w.createActionItem);
        webhook_->show(w.webhook);
        showFieldError(host_, webhook_, QStringLiteral("webhook"));
        renderOwner();
        renderSecret(w);
    }

    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.outcomeWiring == b.outcomeWiring;
    }

private:
    // Copies the host's current wiring, or the defaults if it has none, applies one edit and sets
    // the whole record. Starting from the latest record keeps the settings that the edit does not
    // name.
    void change(const std::function<void(OutcomeWiring&)>& edit) {
        OutcomeWiring w = host_.agent().outcomeWiring.value_or(OutcomeWiring{});
        edit(w);
        host_.set(host_.agent().copyWith({.outcomeWiring = w}));
    }

    // The pointer goes together with the layout's content, so it does not go on naming a dropdown
    // that has been taken out.
    void clearOwner() {
        clearSectionLayout(ownerColumn_);
        ownerDropdown_ = nullptr;
    }

    // What the owner field shows: a retry row, the verify row, or the picker.
    void renderOwner() {
        const OutcomeWiring w = host_.agent().outcomeWiring.value_or(OutcomeWiring{});
        // Set ahead of the key test below, since the switch is not part of the key: turning it on
        // or off shows or hides the field without building it again.
        owner_->setVisible(w.notifyOwnerSms);
        // An error counts as failure only when there is no value. If a reload fails but earlier
        // numbers are still held, the picker stays usable with those.
        const bool failed = !numbers_.value && numbers_.hasError();
        const bool loaded = numbers_.value.has_value();
        const std::vector<ProfileRegisteredNumber> candidates =
            loaded ? ownerTextNumbers(numbers_.value->registeredNumbers)
                   : std::vector<ProfileRegisteredNumber>();
        const QString stored = w.notifyOwnerSMSPhone;
        // Stale means that a number is stored but is not among the owner's candidates. It starts
        // out true and a match clears it. Until the numbers are loaded it stays false, so a stored
        // number is not called unverified merely because the answer is pending.
        bool stale = !stored.isEmpty() && loaded;
        for (const ProfileRegisteredNumber& n : candidates) {
            if (n.phoneE164.value_or(QString()) == stored) {
                stale = false;
            }
        }
        const std::optional<QString> error = host_.fieldError(QStringLiteral("smsPhone"));
        // Everything that decides the content goes in. With numbers loaded, nothing stored, no
        // error and one candidate, the parts are "loaded", three empty strings and that number.
        // Anything new that affects the drawing must be added here, or the field will keep its old
        // content.
        QStringList parts = {failed   ? "failed"
                             : loaded ? "loaded"
                                      : "loading",
                             stored, stale ? "stale" : "", error.value_or(QString())};
        for (const ProfileRegisteredNumber& n : candidates) {
            parts << n.phoneE164.value_or(QString());
        }
        // The field is made again only when what it shows changes.
        const QString key = parts.join(QLatin1Char('\x1f'));
        // An equal key keeps the present widgets and their state. The key has at least three
        // separators, so a cleared ownerKey_ cannot match and forces a rebuild.
        if (key == ownerKey_) {
            return;
        }
        ownerKey_ = key;
        clearOwner();
        const AppLocalizations l = t();
        // Nothing can be picked without the numbers, so only the retry row is built and the stored
        // number is left alone. A tap invalidates the provider, and its next state comes back
        // through the watch set up in build.
        if (failed) {
            AppListTileParams p;
            p.icon = icon_glyphs::refresh;
            p.title = l.inboundAgentOutcomeSmsPhoneLoadFailed();
            p.padding = QMargins(0, 8, 0, 8);
            p.onTap = [this] {
                if (ProviderContainer* c = pane_->container()) {
                    c->invalidate(registeredNumbersProvider);
                }
            };
            auto* retry = new AppListTile(p);
            retry->setObjectName(QStringLiteral("receptionist-owner-number-retry"));
            ownerColumn_->addWidget(retry);
            ownerColumn_->addSpacing(12);
            return;
        }
        // Used in two places: alone when there is nothing to pick, or below the picker. It
        // captures by reference, so it may only be called within this method.
        const auto verifyRow = [&] {
            AppListTileParams p;
            p.icon = icon_glyphs::cellphoneLink;
            p.iconColor = &AppColors::accent;
            p.title = l.inboundAgentOutcomeSmsPhoneNoneTitle();
            p.subtitle = l.inboundAgentOutcomeSmsPhoneNoneBody();
            p.showChevron = true;
            p.padding = QMargins(0, 8, 0, 8);
            p.onTap = [] { AppRouter::instance().push(QStringLiteral("/profile?tab=2")); };
            auto* verify = new AppListTile(p);
            verify->setObjectName(QStringLiteral("receptionist-owner-number-verify"));
            return verify;
        };
        // With a number stored the picker is built even if there are no candidates, so that the
        // user can see the number and switch to the automatic choice.
        if (loaded && candidates.empty() && stored.isEmpty()) {
            ownerColumn_->addWidget(verifyRow());
            ownerColumn_->addSpacing(12);
            return;
        }
        ownerDropdown_ = new AppDropdownField(l.inboundAgentOutcomeSmsPhone());
        ownerDropdown_->setObjectName(QStringLiteral("receptionist-owner-number:") + stored);
        // The automatic choice carries an empty value, which is also what an agent without a
        // stored number has, so it is selected in that case.
        std::vector<AppDropdownEntry> entries = {{QString(), l.inboundAgentOutcomeSmsPhoneAutomatic()}};
        // The selected value needs an entry of its own whenever the candidates cannot supply it:
        // while they are loading, or when the number is stale. Once loaded and matched, the loop
        // below adds it, so it does not appear twice.
        if (!stored.isEmpty() && (!loaded || stale)) {
            const QString shown = PhoneNumberService::formatForDisplayLtr(stored);
            entries.push_back({stored, stale ? l.inboundAgentOutcomeSmsPhoneUnverifiedOption(shown) : shown});
        }
        // The isolate keeps a number's characters in left-to-right order inside right-to-left
        // text.
        for (const ProfileRegisteredNumber& n : candidates) {
            const QString e164 = n.phoneE164.value_or(QString());
            entries.push_back(
                {e164, PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(e164))});
        }
        ownerDropdown_->setEntries(std::move(entries), stored);
        // While loading, the picker shows the stored choice but cannot be changed.
        ownerDropdown_->setEnabled(loaded);
        // Picking the current value again writes nothing. The captured number cannot go out of
        // date, because it is part of the key and a new one rebuilds the picker with a new
        // callback.
        ownerDropdown_->setOnChanged([this, stored](const QString& picked) {
            if (picked == stored) {
                return;
            }
            // Cleared before the change, so that a redraw set off by the new value no longer finds
            // the old error.
            if (host_.fieldError(QStringLiteral("smsPhone"))) {
                host_.clearFieldError(QStringLiteral("smsPhone"));
            }
            change([&](OutcomeWiring& w) { w.notifyOwnerSMSPhone = picked; });
        });
        ownerColumn_->addWidget(ownerDropdown_);
        // An error from the host takes precedence over the notice about an unverified number; the
        // plain helper text shows only when there is neither. Either message gets the error color
        // and a fourth line.
        std::optional<QString> message = error;
        if (!message && stale) {
            message = l.inboundAgentOutcomeSmsPhoneUnverified();
        }
        ElidedLabel* under = sectionHelperText(message.value_or(l.inboundAgentOutcomeSmsPhoneHelper()));
        under->setMaxLines(message ? 4 : 3);
        if (message) {
            under->setColorRole(&AppColors::error);
        }
        under->setObjectName(QStringLiteral("smsPhone.supporting"));
        ownerColumn_->addWidget(under);
        // Reached only with a stored number, since the case without one has returned above. The
        // picker then offers the automatic choice and the unverified number, and this row leads to
        // verifying one.
        if (loaded && candidates.empty()) {
            ownerColumn_->addWidget(verifyRow());
        }
        ownerColumn_->addSpacing(12);
    }

    // Creates the row's widgets once. Their visibility, icon and secret text are left to
    // renderSecret.
    void buildSecretRow() {
        secret_ = new QWidget;
        secret_->setObjectName(QStringLiteral("webhookSecret"));
        QVBoxLayout* v = sectionColumn(secret_, 0);
        v->setContentsMargins(0, 8, 0, 0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        auto* title =
            new ElidedLabel(QString(), AppTheme::lightTheme().text.titleSmall, &AppColors::textPrimary);
        line->addWidget(title, 1);
        // Revealing is a matter of view, not of the agent, so the host is not told and the row is
        // redrawn directly.
        reveal_ = sectionIconButton(icon_glyphs::eye, QString(), [this] {
            visible_ = !visible_;
            renderSecret(host_.agent().outcomeWiring.value_or(OutcomeWiring{}));
        });
        // Reads the secret from the agent, not from the label, so copying works while the label
        // shows dots.
        copy_ = sectionIconButton(icon_glyphs::contentCopy, QString(), [this] {
            const QString secret = host_.agent().outcomeWiring.value_or(OutcomeWiring{}).webhookSecret;
            QGuiApplication::clipboard()->setText(secret);
            message(t().inboundAgentOutcomeWebhookSecretCopied(), false);
        });
        regenerate_ = sectionIconButton(icon_glyphs::refresh, QString(), [this] { confirmRegenerate(); });
        reveal_->setObjectName(QStringLiteral("webhookSecret.reveal"));
        copy_->setObjectName(QStringLiteral("webhookSecret.copy"));
        regenerate_->setObjectName(QStringLiteral("webhookSecret.regenerate"));
        line->addWidget(reveal_);
        line->addWidget(copy_);
        line->addWidget(regenerate_);
        v->addLayout(line);
        ElidedLabel* helper = sectionHelperText(QString());
        v->addWidget(helper);
        v->addSpacing(4);
        secretText_ = new QLabel;
        secretText_->setObjectName(QStringLiteral("webhookSecret.text"));
        secretText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        secretText_->setWordWrap(true);
        v->addWidget(secretText_);
        column_->addWidget(secret_);
        retext(secret_, [this, title, helper](const AppLocalizations& l) {
            title->setText(l.inboundAgentOutcomeWebhookSecret());
            helper->setText(l.inboundAgentOutcomeWebhookSecretHelper());
            copy_->setToolTip(l.inboundAgentOutcomeWebhookSecretCopy());
            copy_->setAccessibleName(l.inboundAgentOutcomeWebhookSecretCopy());
            regenerate_->setToolTip(l.inboundAgentOutcomeWebhookSecretRegenerate());
            regenerate_->setAccessibleName(l.inboundAgentOutcomeWebhookSecretRegenerate());
            // The reveal button's tip follows its state, at the next refresh.
            reveal_->setAccessibleName(QString());
        });
    }

    // The whole row depends on a webhook being set. With a webhook but no secret yet, the title,
    // the helper text and the regenerate button remain, while reveal, copy and the text are
    // hidden.
    void renderSecret(const OutcomeWiring& w) {
        secret_->setVisible(!w.webhook.isEmpty());
        const bool has = !w.webhookSecret.isEmpty();
        reveal_->setVisible(has);
        copy_->setVisible(has);
        secretText_->setVisible(has);
        regenerate_->setEnabled(!regenerating_);
        const AppLocalizations l = t();
        const QString tip =
            visible_ ? l.inboundAgentOutcomeWebhookSecretHide() : l.inboundAgentOutcomeWebhookSecretReveal();
        // The accessible name doubles as a record of the state last drawn. A toggle changes the
        // expected tip and a language change empties the name, and in both cases the icon, the tip
        // and the name are brought up to date together.
        if (reveal_->accessibleName() != tip) {
            // A new icon lays the page out again: only when the state changed.
            reveal_->setIcon(
                appIcon(visible_ ? icon_glyphs::eyeOff : icon_glyphs::eye, &AppColors::textSecondary));
            reveal_->setToolTip(tip);
            reveal_->setAccessibleName(tip);
        }
        // Text can be selected only while the secret itself is shown, so a selection does not pick
        // up the dots.
        secretText_->setText(visible_ ? w.webhookSecret : secretDots(w.webhookSecret));
        secretText_->setTextInteractionFlags(
            visible_ ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::NoTextInteraction);
    }

    // Asks for confirmation, requests a new secret and stores it in the agent. The work runs in
    // the pane's task scope, and without a container there is no API client to use, so it does not
    // start.
    void confirmRegenerate() {
        // Becomes null if the pane is destroyed, unlike the plain member pointer.
        QPointer<ScreenBase> pane(pane_);
        ProviderContainer* c = pane_->container();
        if (!c || regenerating_) {
            return;
        }
        pane_->tasks().start(
            [this, pane, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
                const AppLocalizations l = t();
                auto asking =
                    showAppConfirmDialog(pane, l.inboundAgentOutcomeWebhookSecretRegenerateConfirmTitle(),
                                         l.inboundAgentOutcomeWebhookSecretRegenerateConfirmBody(),
                                         l.inboundAgentOutcomeWebhookSecretRegenerate(), true);
                const bool confirmed = co_await std::move(asking);
                // The guard comes first: once the scope has ended, members must not be touched.
                // Declining the dialog ends here too, before any state has changed.
                if (!guard || !confirmed) {
                    co_return;
                }
                // The flag precedes the redraw, which disables the button from it for the duration
                // of the request.
                regenerating_ = true;
                renderSecret(host_.agent().outcomeWiring.value_or(OutcomeWiring{}));
                // A copy held by the coroutine, so the request keeps its id whatever happens to
                // the host's agent during the wait.
                const QString agentId = host_.agent().agentId;
                try {
                    auto regenerating = api->regenerateInboundAgentWebhookSecret(agentId, guard.token());
                    const QString secret = co_await std::move(regenerating);
                    // The section may have closed during the request. In that case the new secret
                    // is dropped here without touching the record.
                    if (!guard) {
                        co_return;
                    }
                    // Both flags are set before change, so a redraw that it causes finds the
                    // button enabled and shows the new secret in clear.
                    regenerating_ = false;
                    visible_ = true;
                    // In force at the service already; the editor's comparison leaves the secret out.
                    change([&](OutcomeWiring& w) { w.webhookSecret = secret; });
                    message(t().inboundAgentOutcomeWebhookSecretRegenerated(), false);
                } catch (...) {
                    // Logging uses nothing of the section, so it comes before the guard test and a
                    // failure is recorded even after the section has closed.
                    const std::exception_ptr failure = std::current_exception();
                    devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
                    if (!guard) {
                        co_return;
                    }
                    // The stored secret stays as it was. Because the agent does not change, no
                    // refresh can be counted on to enable the button again, so the row is redrawn
                    // here.
                    regenerating_ = false;
                    renderSecret(host_.agent().outcomeWiring.value_or(OutcomeWiring{}));
                    message(getPublicErrorMessage(failure, t()), true);
                }
            });
    }

    void message(const QString& text, bool error) {
        AppNotificationOverlay::show(pane_, text, {.isError = error, .isSuccess = !error, .atBottom = true});
    }

    AppListTile* sms_ = nullptr;
    AppListTile* actionItem_ = nullptr;
    QWidget* owner_ = nullptr;
    QVBoxLayout* ownerColumn_ = nullptr;
    AppDropdownField* ownerDropdown_ = nullptr;
    QString ownerKey_;
    AsyncValue<RegisteredNumbersData> numbers_;
    // Declared after numbers_, so it is destroyed first and the watch ends before the value its
    // callback writes to.
    ProviderSubscription numbersWatch_;
    SectionTextField* webhook_ = nullptr;
    QWidget* secret_ = nullptr;
    QToolButton* reveal_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* regenerate_ = nullptr;
    QLabel* secretText_ = nullptr;
    // Starts hidden and is kept across refreshes; a successful regeneration also sets it.
    bool visible_ = false;
    bool regenerating_ = false;
};
} // namespace

// The caller owns the section. The host is used by its callbacks and by the regeneration task, so
// it must live longer.
std::unique_ptr<InboundAgentSection> makeOutcomesSection(InboundAgentEditorHost& host) {
    return std::make_unique<OutcomesSection>(host);
}

} // namespace velquin
