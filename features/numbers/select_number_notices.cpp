// The select-number screen's notices and the country's document requirements behind them.

#include "features/numbers/select_number_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/i18n/countries.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/numbers/number_slot_texts.h"
#include "features/numbers/numbers_widgets.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

using numbers_ui::button;

} // namespace

// Two sources can demand documents: the country list and the last search answer. Either is enough,
// so a listed country with requiresDocuments false still returns true when the answer says so.
// Without the list, or when the country is not in it, the answer alone decides, and with neither
// the result is false.
bool SelectNumberScreen::requiresDocs() const {
    if (countries_) {
        for (const RentalCountry& c : *countries_) {
            if (c.code == country_) {
                return c.requiresDocuments || (answer_ && answer_->requiresDocuments);
            }
        }
    }
    return answer_ && answer_->requiresDocuments;
}

// Takes the first non-empty status in this order: the one refreshDocsStatus() read, the one in the
// search answer, the one in the country list. If docsStatus_ holds "pending-approval" while the
// list says "approved", the result is "pending-approval". An empty string means that no source has
// a status, and docsNotice() then asks for documents.
QString SelectNumberScreen::docsStatus() const {
    if (auto it = docsStatus_.find(country_); it != docsStatus_.end() && !it->second.isEmpty()) {
        return it->second;
    }
    if (answer_ && !answer_->documentsStatus.isEmpty()) {
        return answer_->documentsStatus;
    }
    if (countries_) {
        for (const RentalCountry& c : *countries_) {
            if (c.code == country_) {
                return c.documentsStatus;
            }
        }
    }
    return QString();
}

// Shows one notice at most, and the order of the tests is the order of importance: ordering being
// unavailable hides the slot status, which hides the purchase limits. Returns null when there is
// nothing to say, so the caller must test the result before placing it.
QWidget* SelectNumberScreen::noticesPart(const AppLocalizations& t) {
    std::optional<QString> text;
    QPushButton* plans = nullptr;
    if (!numbersAvailable_) {
        text = t.selectNumberOrderingUnavailable();
    } else if (numbers_ && (numbers_->didCoolingSlots >= 1 || numbers_->didPurchaseAvailabilityUnavailable)) {
        text = numberRentalSlotStatus(this, *numbers_);
    } else if (numbers_ && !numbers_->canBuyDID()) {
        // Created in this branch alone, which also sets text, so the button is sure to be handed
        // to the notice below and is not left without an owner.
        plans = button(t.prepaidRefusalViewPlans(), "text", QStringLiteral("numbers.notice.plans"));
        connect(plans, &QPushButton::clicked, this,
                [] { AppRouter::instance().push(QStringLiteral("/profile?tab=1")); });
        // A monthly attempt limit and a limit on numbers both end in canBuyDID() being false, so
        // the sentence has to tell them apart.
        text = numbers_->attemptLimitedThisMonth() ? t.selectNumberScreenErrorMonthlyAttemptLimit()
                                                   : t.selectNumberScreenErrorNumberLimit();
    }
    if (!text) {
        return nullptr;
    }
    auto* notice = new jobs::PrepaidNotice(*text, icon_glyphs::alertCircleOutline, plans,
                                           QStringLiteral("numbers.notice.text"));
    notice->setObjectName(QStringLiteral("numbers.notice"));
    return notice;
}

// Builds the document card for the chosen country: a placeholder while reads are counted in
// docsReads_, then a card whose title, banner and button follow docsStatus().
QWidget* SelectNumberScreen::docsNotice(const AppLocalizations& t) {
    // Until the reads end, the status at hand may be out of date, and the card would flash one
    // state and then another. The placeholder has a disabled button, so nothing can be submitted
    // from it.
    if (docsReadsInFlight(country_) > 0) {
        auto* shape = new QWidget;
        QVBoxLayout* lines = plainColumn(shape, DesignTokens::kSpace8);
        lines->addWidget(new SkeletonLine(std::nullopt, 16));
        lines->addWidget(new SkeletonLine(std::nullopt, 12));
        auto* add = button(t.selectNumberScreenDocsProvideButton(), "filled", QString());
        add->setEnabled(false);
        auto* line = new QHBoxLayout;
        line->addWidget(add);
        line->addStretch(1);
        lines->addLayout(line);
        auto* shimmer = new ShimmerLoading(shape, true);
        auto* card = new AppCard(shimmer);
        card->setObjectName(QStringLiteral("numbers.docs.checking"));
        // The placeholder's inner widgets are hidden from accessibility, so the card's own name is
        // what tells a screen reader that a check is going on.
        card->setAccessibleName(t.workflowChecking());
        hideChildrenFromAccessibility(shimmer, true);
        return card;
    }
    const QString status = docsStatus();
    // These three are the starting values for a status that no branch below names, the empty one
    // included: documents are required and can be provided.
    QString title = t.selectNumberScreenDocsRequiredTitle();
    std::optional<QString> banner = t.selectNumberScreenDocsRequiredBanner();
    std::optional<QString> action = t.selectNumberScreenDocsProvideButton();
    if (status == QStringLiteral("approved")) {
        title = t.selectNumberScreenDocsApprovedTitle();
        banner.reset();
        // Clearing action also drops the list of requirements, since both are built under the same
        // test further down. The same holds for documents in review.
        action.reset();
    } else if (status == QStringLiteral("pending-approval") || status == QStringLiteral("unapproved")) {
        title = t.selectNumberScreenDocsInReviewTitle();
        banner = t.selectNumberScreenDocsPendingBanner();
        action.reset();
    } else if (status == QStringLiteral("expired") || status == QStringLiteral("declined")) {
        title = status == QStringLiteral("expired") ? t.selectNumberScreenDocsExpiredTitle()
                                                    : t.selectNumberScreenDocsDeclinedTitle();
        banner.reset();
        action = t.selectNumberScreenDocsResubmitButton();
    }
    auto* body = new QWidget;
    QVBoxLayout* lines = plainColumn(body, DesignTokens::kSpace8);
    auto* head = new QHBoxLayout;
    const bool approved = status == QStringLiteral("approved");
    head->addWidget(new KitGlyph(approved ? icon_glyphs::checkCircleOutline : icon_glyphs::alertCircleOutline,
                                 DesignTokens::kIconMedium, [approved](const AppColors& c) {
                                     return approved ? c.success : c.warning;
                                 }));
    auto* titleLabel = profileLabel(title, profileText().titleSmall, &AppColors::textPrimary, 0);
    titleLabel->setObjectName(QStringLiteral("numbers.docs.title"));
    head->addWidget(titleLabel, 1);
    lines->addLayout(head);
    if (banner) {
        lines->addWidget(profileLabel(*banner, profileText().bodySmall, &AppColors::textSecondary, 0));
    }
    // The requirements are shown only together with a button to act on them. If they could not be
    // loaded, the list is left out and the button still appears.
    if (action) {
        if (auto it = requirements_.find(country_); it != requirements_.end()) {
            for (const NumberRequirement& r : it->second) {
                auto* item = new QHBoxLayout;
                auto* bullet = profileLabel(QStringLiteral("\u2022  "), profileText().bodySmall,
                                            &AppColors::textSecondary);
                hideChildrenFromAccessibility(bullet);
                bullet->setAccessibleName(QString());
                item->addWidget(bullet, 0, Qt::AlignTop);
                item->addWidget(profileLabel(r.name, profileText().bodySmall, &AppColors::textPrimary, 0), 1);
                lines->addLayout(item);
            }
        }
        auto* add = button(*action, "filled", QStringLiteral("numbers.docs.action"));
        // The code is copied because country_ may change before the task ends. The page opened and
        // the status read afterwards must both be for the country this button was built for.
        const QString code = country_;
        QPointer<SelectNumberScreen> self(this);
        connect(add, &QPushButton::clicked, this, [self, code] {
            self->tasks().start([self, code](TaskScope::Guard guard) -> QCoro::Task<void> {
                // What the page returns is ignored. Documents may have been sent however it was
                // left, so the status is read again in each case.
                auto pushing = AppRouter::instance().pushForResult(
                    QStringLiteral("/profile/select-number/requirements/") + code);
                (void)co_await pushing;
                if (!guard || !self) {
                    co_return;
                }
                // The answer and the country list both carry a documents status that may now be
                // old. The answer is dropped, the list is invalidated, and the read below fills
                // docsStatus_, which docsStatus() prefers to both.
                self->answer_.reset();
                self->container()->invalidate(rentalCountriesProvider);
                // Called without settling, so the card keeps its present state during this read
                // and does not turn into the placeholder.
                self->refreshDocsStatus(code);
            });
        });
        auto* line = new QHBoxLayout;
        line->addWidget(add);
        line->addStretch(1);
        lines->addLayout(line);
    }
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("numbers.docs"));
    return card;
}

// A code without an entry has no reads running. endDocsRead() removes entries that reach zero,
// which keeps the two cases the same.
int SelectNumberScreen::docsReadsInFlight(const QString& code) const {
    const auto it = docsReads_.find(code);
    return it == docsReads_.end() ? 0 : it->second;
}

// Ends one read that was counted with ++docsReads_[code]. With two reads running the first call
// leaves 1 and the second removes the entry, which lets docsNotice() leave the placeholder. Each
// counted read must come here exactly once, whether it succeeded or failed. A code without an
// entry is left alone.
void SelectNumberScreen::endDocsRead(const QString& code) {
    if (auto it = docsReads_.find(code); it != docsReads_.end() && --it->second <= 0) {
        docsReads_.erase(it);
    }
}

// Loads the list of required documents once per country. An empty list is stored too and counts as
// loaded, so such a country is not asked about again.
void SelectNumberScreen::loadRequirements(const QString& code) {
    if (requirements_.count(code)) {
        return;
    }
    requirementsLoading_ = code;
    // Counted before render(), so that this very render already shows the placeholder.
    ++docsReads_[code];
    render();
    QPointer<SelectNumberScreen> self(this);
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start([self, client, code](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<std::vector<NumberRequirement>> list;
        try {
            auto reading = client->getNumberRequirements(code, guard.token());
            const Json body = co_await reading;
            list = NumberRequirement::listFromJson(body);
        } catch (...) {
            // Asked again next time.
        }
        // If the screen is gone, its counters are gone with it, so there is nothing to end here.
        if (!guard || !self) {
            co_return;
        }
        if (list) {
            self->requirements_[code] = std::move(*list);
        }
        // Another country may have been chosen during the read and have put its own code here.
        // That later mark must stay.
        if (self->requirementsLoading_ == code) {
            self->requirementsLoading_.reset();
        }
        // Reached after a failure as well. Were it skipped then, the placeholder would stay up for
        // this country.
        self->endDocsRead(code);
        self->render();
    });
}

// Reads the status of the country's documents into docsStatus_. With settling the read is counted,
// and the notice shows its placeholder until it ends. Without it, the notice changes only when the
// answer arrives.
void SelectNumberScreen::refreshDocsStatus(const QString& code, bool settling) {
    if (settling) {
        ++docsReads_[code];
        render();
    }
    QPointer<SelectNumberScreen> self(this);
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start([self, client, code, settling](TaskScope::Guard guard) -> QCoro::Task<void> {
        QString status;
        try {
            auto reading = client->getRequirementGroupStatus(code, guard.token());
            const Json answer = co_await reading;
            status = wire::optTextAt(answer, "status").value_or(QString());
        } catch (...) {
            // The notice keeps the statuses it has.
        }
        if (!guard || !self) {
            co_return;
        }
        // A failed read and an answer without a status both arrive here as an empty string, and
        // neither may replace a status that is already known.
        if (!status.isEmpty()) {
            self->docsStatus_[code] = status;
        }
        // The count was raised only for a settling read. Lowering it for another one would end the
        // placeholder while a counted read is still running.
        if (settling) {
            self->endDocsRead(code);
        }
        self->render();
    });
}

} // namespace velquin
