/*
 * Gathers five separate ticks, then stores all five consent versions in one profile update and
 * sends the router to "/splash". The screen's state is ticked_, busy_ and profile_; handlers
 * change it and then call sync(), which redraws every text, tick and enabled flag from it. The
 * versions to save are worked out afresh by legalConsentVersionsToRecord() when the user accepts,
 * not taken from profile_, which may still be empty at that point. Work that waits for the network
 * runs in tasks() and checks its guard before touching the screen again.
 */
#include "features/consents/legal_consent_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "features/consents/consent_actions.h"
#include "features/consents/consent_page.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace velquin {

namespace {

// An empty fragment means the document as a whole; row 3 uses "ai" to land on that section of the
// privacy policy.
struct RowDocument {
    LegalDocument document;
    QString fragment;
};

// The document behind each of the five rows; the age row has none.
std::optional<RowDocument> documentOfRow(int row) {
    switch (row) {
    case 0:
        return RowDocument{LegalDocument::terms, {}};
    case 1:
        return RowDocument{LegalDocument::privacy, {}};
    case 2:
        return RowDocument{LegalDocument::eula, {}};
    case 3:
        return RowDocument{LegalDocument::privacy, QStringLiteral("ai")};
    default:
        return std::nullopt;
    }
}

// Row numbers are the shared key here: this switch, documentOfRow(), documentName() and
// mandatoryConsentIds() must all keep the same order.
QString rowText(const AppLocalizations& t, int row) {
    switch (row) {
    case 0:
        return t.legalConsentTos();
    case 1:
        return t.legalConsentPrivacy();
    case 2:
        return t.legalConsentEula();
    case 3:
        return t.legalConsentAi();
    default:
        return t.legalConsentAge();
    }
}

// Rows 1 and 3 both fall to the default because the AI section is part of the privacy policy. Row
// 4 has no button, so sync() does not ask for its name.
QString documentName(const AppLocalizations& t, int row) {
    switch (row) {
    case 0:
        return t.consentLabelTerms();
    case 2:
        return t.consentLabelEula();
    default:
        return t.consentLabelPrivacy();
    }
}

} // namespace

QCoro::Task<std::vector<std::pair<QString, QString>>>
legalConsentVersionsToRecord(ProviderContainer* container) {
    std::optional<BasicProfile> answer;
    try {
        auto profile = profileProvider.future(*container);
        answer = co_await std::move(profile);
    } catch (...) {
        // A failed load is not final yet, so the error is dropped here and the fallbacks below get
        // their turn.
        answer.reset();
    }
    if (!answer) {
        const AsyncValue<BasicProfile>& held = container->read(profileProvider);
        if (held.value) {
            answer = *held.value;
        } else {
            // Without the invalidation the provider could hand back the same failure. This second
            // wait is outside the try, so its error reaches accept(), which reports it and unlocks
            // the screen.
            container->invalidate(profileProvider);
            auto reload = profileProvider.future(*container);
            answer = co_await std::move(reload);
        }
    }
    std::vector<std::pair<QString, QString>> out;
    for (const QString& id : mandatoryConsentIds()) {
        // For example, a profile whose current eula version is "2026-09-01" gives that string,
        // while one that names no version gives the built-in "2026-05-16".
        out.emplace_back(id, answer->consentVersionToRecord(id));
    }
    co_return out;
}

LegalConsentScreen::LegalConsentScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.legalConsent"));
}

void LegalConsentScreen::build() {
    QList<QWidget*> rows;
    for (int row = 0; row < 5; ++row) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, DesignTokens::kSpace8, 0);
        layout->setSpacing(0);
        tiles_[row] = new ConsentCheckboxTile({}, this);
        layout->addWidget(tiles_[row], 1);
        if (documentOfRow(row)) {
            auto* view = new QPushButton;
            view->setProperty("variant", QStringLiteral("text"));
            connect(view, &QPushButton::clicked, this, [this, row] { openDoc(row); });
            layout->addWidget(view, 0, Qt::AlignVCenter);
            // views_[4] stays null, and sync() relies on that to skip the age row.
            views_[row] = view;
        }
        rows << line;
    }
    auto* card = AppCard::group(rows, DesignTokens::kSpace16);
    accept_ = new BusyButton;
    connect(accept_, &QPushButton::clicked, this, [this] { accept(); });
    signOut_ = new QPushButton;
    signOut_->setProperty("variant", QStringLiteral("text"));
    connect(signOut_, &QPushButton::clicked, this, [this] { signOut(); });

    page_ = new ConsentPage({nullptr, QString(), QString(), {card}, {accept_, signOut_}}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    // Registered only after all the widgets exist, because the callback runs sync(), which uses
    // every one of them.
    watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
        profile_ = value.value;
        sync();
    });
    // The tiles and buttons were created without text; this call fills them even if no profile has
    // arrived.
    sync();
}

// Focus that is already inside the screen is left where it is, so showing the screen again does
// not throw the user back to the first row.
void LegalConsentScreen::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // Keyboard first: the first check box takes focus; Tab walks the rows.
    if (tiles_[0] && !isAncestorOf(QApplication::focusWidget())) {
        tiles_[0]->box()->setFocus(Qt::OtherFocusReason);
    }
}

void LegalConsentScreen::sync() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    // With no profile, nothing counts as outdated, so the plain title shows until the first value
    // arrives and may then change to the "updated" one.
    const QStringList outdated = profile_ ? outdatedMandatoryIds(*profile_) : QStringList();
    if (outdated.isEmpty()) {
        page_->setTitle(t.legalConsentTitle(), t.legalConsentIntro());
    } else {
        page_->setTitle(t.legalConsentUpdatedTitle(), t.legalConsentUpdatedIntro());
    }
    bool all = true;
    for (int row = 0; row < 5; ++row) {
        ConsentCheckboxTileParams p;
        p.label = rowText(t, row);
        p.ticked = ticked_[row];
        if (!busy_) {
            // While busy_ is set the handler stays unset, which locks the tile, so the ticks
            // cannot change under a running save.
            p.onChanged = [this, row](bool value) {
                ticked_[row] = value;
                sync();
            };
        }
        if (outdated.contains(mandatoryConsentIds().at(row))) {
            p.subtitle = t.legalConsentItemUpdated();
        }
        tiles_[row]->setParams(std::move(p));
        if (QPushButton* view = views_[row]) {
            view->setText(t.legalConsentView());
            view->setAccessibleName(t.legalConsentViewDocument(documentName(t, row)));
            view->setEnabled(!busy_);
        }
        all = all && ticked_[row];
    }
    accept_->setLabel(t.legalConsentContinue());
    accept_->setBusy(busy_);
    accept_->setEnabled(all && !busy_);
    signOut_->setText(t.legalConsentSignOut());
    signOut_->setEnabled(!busy_);
}

void LegalConsentScreen::openDoc(int row) {
    const std::optional<RowDocument> doc = documentOfRow(row);
    ProviderContainer* c = container();
    if (!doc || !c) {
        return;
    }
    // The document is copied into the task because the local optional is gone once this method
    // returns.
    tasks().start([this, c, doc = *doc](TaskScope::Guard) {
        return openLegalDocument(QPointer<QWidget>(this), c, doc.document, doc.fragment);
    });
}

void LegalConsentScreen::accept() {
    ProviderContainer* c = container();
    // The same condition as the button's enabled state, tested again so that a save cannot start
    // twice or with a tick missing.
    if (busy_ || !c || !std::all_of(ticked_.begin(), ticked_.end(), [](bool b) { return b; })) {
        return;
    }
    // Locked before the task starts, so a second click finds busy_ already set.
    busy_ = true;
    sync();
    tasks().start([this, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto versions = legalConsentVersionsToRecord(c);
            const auto recorded = co_await std::move(versions);
            // The screen may have gone during the wait; then nothing is sent.
            if (!guard) {
                co_return;
            }
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            auto save = api->updateProfile(consentUpdateBody(recorded), guard.token());
            co_await std::move(save);
        } catch (...) {
            // Only busy_ is reset. The ticks stay, so the user can press the button again at once.
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
                busy_ = false;
                sync();
            }
            co_return;
        }
        // Runs even if the screen is gone, since the stored consents have changed either way. It
        // comes before the route change so that the next reader gets a fresh profile. busy_ stays
        // true on success because the screen is being left.
        c->invalidate(profileProvider);
        if (guard) {
            AppRouter::instance().go(QStringLiteral("/splash"));
        }
    });
}

void LegalConsentScreen::signOut() {
    ProviderContainer* c = container();
    if (busy_ || !c) {
        return;
    }
    std::shared_ptr<AuthService> auth = c->read(authServiceProvider);
    tasks().start([this, auth](TaskScope::Guard) { return signOutToLogin(QPointer<QWidget>(this), auth); });
}

} // namespace velquin
