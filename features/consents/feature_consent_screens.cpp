/*
 * Shows a feature consent as a page with statements, a check box and an accept button, and hands
 * the screen's caller true or false when it closes. One base class does the work from a spec; the
 * three screens at the end supply their consent id, version, fallback route and texts. State lives
 * in ticked_ and busy_, and sync() carries it over to the widgets, so code that changes either one
 * calls sync() afterwards. Saving posts the version, drops the held profile and then leaves with
 * true; other ways out give false.
 */
#include "features/consents/feature_consent_screens.h"

#include "core/api/api_client.h"
#include "core/errors/error_utils.h"
#include "core/navigation/external_links.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_page_header.h"
#include "features/consents/consent_actions.h"
#include "features/consents/consent_page.h"
#include "features/consents/consent_records.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace velquin {

FeatureConsentScreen::FeatureConsentScreen(FeatureConsentSpec spec, QWidget* parent)
    : ScreenBase(parent), spec_(std::move(spec)) {}

// Creates the widgets once and without texts; sync() at the end fills them in. The policy and
// decline buttons exist for the biometric spec alone, so later code has to test them for null.
void FeatureConsentScreen::build() {
    AppBackButtonParams back;
    back.result = false;
    back.fallbackLocation = spec_.fallbackLocation;
    // Goes through leave(), so the header's button obeys the busy check just as Escape and decline
    // do.
    back.onPressed = [this] { leave(); };
    back_ = new AppBackButton(back);
    AppPageHeaderParams header;
    header.leading = back_;
    header.primary = false;
    auto* pageHeader = new AppPageHeader(header);

    card_ = new ConsentStatementsCard({}, this);
    QList<QWidget*> body{card_};
    if (spec_.biometric) {
        // Reading the policy stays possible while a save runs.
        policy_ = new QPushButton;
        policy_->setProperty("variant", QStringLiteral("text"));
        connect(policy_, &QPushButton::clicked, this, [this] {
            ProviderContainer* c = container();
            if (!c) {
                return;
            }
            // Runs as a task of this screen, apart from busy_, which is why the policy can be
            // opened while a save is under way.
            tasks().start([this, c](TaskScope::Guard) {
                return openLegalDocument(QPointer<QWidget>(this), c, LegalDocument::biometricPolicy);
            });
        });
        body << policy_;
    }
    accept_ = new BusyButton;
    connect(accept_, &QPushButton::clicked, this, [this] { save(); });
    QList<QWidget*> actions{accept_};
    if (spec_.biometric) {
        decline_ = new QPushButton;
        decline_->setProperty("variant", QStringLiteral("text"));
        connect(decline_, &QPushButton::clicked, this, [this] { leave(); });
        actions << decline_;
    }
    page_ = new ConsentPage({pageHeader, QString(), QString(), body, actions}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape counts while the focus is on this screen or inside it, so the key does not close it
    // from elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { leave(); });
    sync();
}

void FeatureConsentScreen::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // Keyboard first: the check box takes focus, so Space ticks and Escape goes back.
    if (card_ && !isAncestorOf(QApplication::focusWidget())) {
        card_->tile()->box()->setFocus(Qt::OtherFocusReason);
    }
}

// Sets texts and enabled states from the spec and the two flags. The texts are asked for anew on
// each call, so a call after a language change shows the new language.
void FeatureConsentScreen::sync() {
    // There is nothing to fill before build() has created the page.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(spec_.title(t), spec_.intro(t));
    ConsentStatementsCardParams p;
    p.statements = spec_.statements(t);
    p.checkboxLabel = spec_.checkbox(t);
    p.ticked = ticked_;
    // During a save the card gets no change callback, so ticked_ cannot change under the running
    // request.
    if (!busy_) {
        p.onChanged = [this](bool value) {
            ticked_ = value;
            sync();
        };
    }
    card_->setParams(std::move(p));
    back_->setEnabled(!busy_);
    if (policy_) {
        policy_->setText(t.biometricConsentViewPolicy());
    }
    if (decline_) {
        decline_->setText(t.biometricConsentDecline());
        decline_->setEnabled(!busy_);
    }
    accept_->setLabel(spec_.accept(t));
    accept_->setBusy(busy_);
    // Needs the tick and no running save. save() tests the same again, so the rule does not rest
    // on the button alone.
    accept_->setEnabled(ticked_ && !busy_);
}

// Does nothing during a save: leaving then would answer false although the consent may yet be
// recorded.
void FeatureConsentScreen::leave() {
    if (busy_) {
        return;
    }
    BackNavigation::popOrGo(this, spec_.fallbackLocation, QVariant(false));
}

void FeatureConsentScreen::save() {
    ProviderContainer* c = container();
    if (!ticked_ || busy_ || !c) {
        return;
    }
    // Every control is off while the save runs: the screen keeps the
    // keyboard meanwhile, and a failure gives it back where it was.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // isAncestorOf() is false for null and for the screen itself, so what is kept here is a
    // control inside the screen or nothing.
    if (!isAncestorOf(focused))
        focused = nullptr;
    // Set before the task starts, so that a second press finds the screen busy and cannot post
    // twice.
    busy_ = true;
    sync();
    // Disabling the focused control makes it lose the focus. The screen takes it over unless it
    // has already gone to another control inside.
    if (focused && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    tasks().start([this, c, focused](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            // The profile held now, if any: a later version on record stays.
            std::optional<BasicProfile> held;
            const AsyncValue<BasicProfile>& current = c->read(profileProvider);
            if (current.value) {
                // A copy, so the choice of version does not depend on the provider keeping its
                // value. With no value, still loading or failed, held stays empty and the built-in
                // version is saved.
                held = *current.value;
            }
            const QString version = featureConsentVersionToSave(spec_.consentId, spec_.version, held);
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            auto update = api->updateProfile(consentUpdateBody({{spec_.consentId, version}}), guard.token());
            co_await std::move(update);
        } catch (...) {
            // The task may resume after the screen has gone, so past the wait its members are
            // touched only behind the guard.
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
                busy_ = false;
                sync();
                // Comes after sync(), because a disabled control cannot take the focus. The
                // hasFocus() test leaves the focus alone if the user has moved it meanwhile, for
                // example to the policy button.
                if (focused && focused->isEnabled() && hasFocus())
                    focused->setFocus(Qt::OtherFocusReason);
            }
            co_return;
        }
        // Dropped before the screen leaves, so that a caller resumed with true does not find the
        // profile from before the save. It is dropped even if the screen is gone, as the save went
        // through.
        c->invalidate(profileProvider);
        if (guard) {
            // Leaves directly and not through leave(), which would refuse because busy_ is still
            // set.
            BackNavigation::popOrGo(this, spec_.fallbackLocation, QVariant(true));
        }
    });
}

// The spec is filled by position: id, version, fallback route, then title, intro, check box,
// accept label, statements and the biometric flag. The four single texts have the same form, so
// swapping two would still compile and show them in the wrong places.
JobCallingConsentScreen::JobCallingConsentScreen(QWidget* parent)
    : FeatureConsentScreen({consent_ids::outboundCalling, kOutboundCallingVersion, QStringLiteral("/actions"),
                            [](const AppLocalizations& t) { return t.jobCallingConsentTitle(); },
                            [](const AppLocalizations& t) { return t.jobCallingConsentIntro(); },
                            [](const AppLocalizations& t) { return t.jobCallingConsentCheckbox(); },
                            [](const AppLocalizations& t) { return t.jobCallingConsentAccept(); },
                            [](const AppLocalizations& t) {
                                return QStringList{t.jobCallingConsentPoint1(), t.jobCallingConsentPoint2(),
                                                   t.jobCallingConsentPoint3(), t.jobCallingConsentPoint4()};
                            },
                            false},
                           parent) {
    setObjectName(QStringLiteral("screen.jobCallingConsent"));
}

// Falls back to "/settings" where job calling uses "/actions", and saves the default version.
RecordingResponsibilityScreen::RecordingResponsibilityScreen(QWidget* parent)
    : FeatureConsentScreen(
          {consent_ids::recordingResponsibility, kDefaultConsentVersion, QStringLiteral("/settings"),
           [](const AppLocalizations& t) { return t.recordingResponsibilityTitle(); },
           [](const AppLocalizations& t) { return t.recordingResponsibilityIntro(); },
           [](const AppLocalizations& t) { return t.recordingResponsibilityCheckbox(); },
           [](const AppLocalizations& t) { return t.recordingResponsibilityAcceptContinue(); },
           [](const AppLocalizations& t) {
               return QStringList{t.recordingResponsibilityPoint1(), t.recordingResponsibilityPoint2(),
                                  t.recordingResponsibilityPoint3(), t.recordingResponsibilityPoint4()};
           },
           false},
          parent) {
    setObjectName(QStringLiteral("screen.recordingResponsibility"));
}

// The closing true is what adds the policy and decline buttons in build().
BiometricConsentScreen::BiometricConsentScreen(QWidget* parent)
    : FeatureConsentScreen({consent_ids::biometric, kDefaultConsentVersion, QStringLiteral("/settings"),
                            [](const AppLocalizations& t) { return t.biometricConsentTitle(); },
                            [](const AppLocalizations& t) { return t.biometricConsentIntro(); },
                            [](const AppLocalizations& t) { return t.biometricConsentCheckbox(); },
                            [](const AppLocalizations& t) { return t.biometricConsentAgree(); },
                            [](const AppLocalizations& t) {
                                return QStringList{t.biometricConsentPoint1(), t.biometricConsentPoint2(),
                                                   t.biometricConsentPoint3()};
                            },
                            true},
                           parent) {
    setObjectName(QStringLiteral("screen.biometricConsent"));
}

} // namespace velquin
