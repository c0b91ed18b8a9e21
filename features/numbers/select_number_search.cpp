// The select-number screen's search: digit filters, the search row and the results.

#include "features/numbers/select_number_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/section_labels.h"
#include "features/numbers/numbers_widgets.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

using numbers_ui::button;
using numbers_ui::clearLayout;

// A notice card: an attention icon, a text and an optional action.
QWidget* noticeCard(const QString& text, QPushButton* action, const QString& name) {
    // The layout gives the text all the spare width, so the icon keeps to the top left beside a
    // long message. The caller may pass a null action, as the search error does, and the notice
    // then has no button.
    auto* body = new QWidget;
    auto* line = new QHBoxLayout(body);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace12);
    line->addWidget(new KitGlyph(icon_glyphs::alertCircleOutline, DesignTokens::kIconMedium,
                                 [](const AppColors& c) { return c.warning; }),
                    0, Qt::AlignTop);
    auto* label = profileLabel(text, profileText().bodyMedium, &AppColors::textPrimary, 0);
    label->setObjectName(name + QStringLiteral(".text"));
    line->addWidget(label, 1);
    if (action) {
        line->addWidget(action, 0, Qt::AlignVCenter);
    }
    auto* card = new AppCard(body);
    card->setObjectName(name);
    return card;
}

} // namespace

// Rebuilds the filter panel from state held outside it: the typed text lives in the three
// controllers and the refusals in filterRefused_, so both carry over to the new fields. Does
// nothing until filtersHost_ is set.
void SelectNumberScreen::buildDigitFilters() {
    if (!filtersHost_) {
        return;
    }
    const AppLocalizations t = l10n();
    // Read before clearLayout, because filters_ is the panel that call removes. The first build
    // has no earlier panel and starts open.
    const bool expanded = filters_ ? filters_->isExpanded() : true;
    clearLayout(filtersHost_);
    auto* fields = new QWidget;
    QVBoxLayout* column = plainColumn(fields, DesignTokens::kSpace12);
    column->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace16);
    // The index ties a field to its slot in filterRefused_ and filterFields_: 0 starts with, 1
    // ends with, 2 contains. startSearch lists its controllers in the same order, so a change here
    // must be made there too.
    const auto filter = [&](size_t index, const QString& label, std::optional<QString> hint,
                            AppTextController* controller, const char* name) {
        AppTextFieldOptions o;
        o.label = label;
        o.hint = std::move(hint);
        o.controller = controller;
        // A refusal from an earlier search is shown again on the rebuilt field; without this a
        // rebuild would hide it while the flag stayed set.
        if (filterRefused_[index]) {
            o.error = t.selectNumberDigitsOnly();
        }
        o.keyboardType = AppKeyboardType::number;
        o.autocorrect = false;
        o.enableSuggestions = false;
        // The handler outlives this function, so it captures the index by value. The first edit
        // after a refusal clears that field's error alone, and the text is not checked again until
        // the next search.
        o.onChanged = [this, index](const QString&) {
            if (filterRefused_[index]) {
                filterRefused_[index] = false;
                if (filterFields_[index]) {
                    filterFields_[index]->setError(std::nullopt);
                }
            }
        };
        o.onSubmitted = [this](const QString&) { startSearch(); };
        auto* field = new AppTextField(o);
        field->setObjectName(QString::fromLatin1(name));
        filterFields_[index] = field;
        column->addWidget(field);
    };
    filter(0, t.profileSelectNumberStartsWith(), std::nullopt, startsWith_, "numbers.filter.starts_with");
    filter(1, t.profileSelectNumberEndsWith(), t.profileSelectNumberEndsWithHint(), endsWith_,
           "numbers.filter.ends_with");
    filter(2, t.profileSelectNumberContains(), t.profileSelectNumberContainsHint(), contains_,
           "numbers.filter.contains");
    filters_ = new ExpansionPanel(
        fields, {.title = t.profileSelectnumberscreenAdvancedSearch(), .initiallyExpanded = expanded});
    filters_->setObjectName(QStringLiteral("numbers.filters"));
    AppCardParams card;
    // The card has no padding of its own; the margins of the fields' column inset them instead,
    // with none at the top under the panel's title.
    card.padding = QMargins();
    auto* box = new AppCard(filters_, card);
    box->setObjectName(QStringLiteral("numbers.filters.card"));
    filtersHost_->addWidget(box);
}

// Draws the search button and below it whatever the state holds. An error and an earlier answer
// can appear together, since startSearch resets searchError_ but leaves answer_ in place.
QWidget* SelectNumberScreen::searchPart(const AppLocalizations& t) {
    auto* part = new QWidget;
    QVBoxLayout* column = plainColumn(part, DesignTokens::kSpace12);
    // Missing documents only make the button less prominent: searching still works, while ordering
    // is switched off row by row in results.
    const bool blocked = orderBlockedByDocuments(requiresDocs(), docsStatus());
    auto* search = button(searching_ ? t.profileSelectNumberSearching() : t.profileSelectNumberSearchButton(),
                          blocked ? "outlined" : "filled", QStringLiteral("numbers.search"));
    search->setIcon(appIcon(icon_glyphs::magnify, blocked ? &AppColors::tint : &AppColors::onTint));
    search->setEnabled(!searching_);
    connect(search, &QPushButton::clicked, this, [this] { startSearch(); });
    column->addWidget(search);
    if (searchError_) {
        auto* error = noticeCard(*searchError_, nullptr, QStringLiteral("numbers.search_error"));
        error->setAccessibleName(*searchError_);
        column->addWidget(error);
        // Runs on every build made while searchError_ is set, not just on the one that follows the
        // failure.
        announceAlert(error);
    }
    // results reads answer_ without checking it, so this test is its precondition.
    if (answer_) {
        column->addWidget(results(t));
    }
    return part;
}

// Turns answer_ into a header with either an empty state or a group of rows. The count is built
// only when there are numbers, so an empty answer leaves the header without one.
QWidget* SelectNumberScreen::results(const AppLocalizations& t) {
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("numbers.results"));
    QVBoxLayout* column = plainColumn(part);
    QWidget* count = nullptr;
    if (!answer_->numbers.empty()) {
        count =
            profileLabel(t.selectNumberScreenResultsCount(qint64(answer_->numbers.size()), answer_->total),
                         profileText().bodySmall, &AppColors::textSecondary);
    }
    column->addWidget(new AppSectionHeader(t.profileSelectnumberscreenAvailableNumbers(), count));
    if (answer_->numbers.empty()) {
        // Spaces alone do not count as a filter. The result chooses between advice to change the
        // search and a message that the country has no numbers.
        const bool filtered = !startsWith_->text().trimmed().isEmpty() ||
                              !endsWith_->text().trimmed().isEmpty() ||
                              !contains_->text().trimmed().isEmpty();
        EmptyStateParams p;
        p.title =
            filtered ? t.profileSelectnumberscreenNoNumbersFound() : t.selectNumberNoNumbersInCountryTitle();
        p.message = filtered ? t.profileSelectnumberscreenTryAdjustingYourSearchCriter()
                             : t.selectNumberNoNumbersInCountry();
        if (filtered) {
            p.actionLabel = t.commonClearFilters();
            // The controllers are emptied first because startSearch reads its filters from them.
            p.onAction = [this] {
                startsWith_->clear();
                endsWith_->clear();
                contains_->clear();
                startSearch();
            };
        }
        column->addWidget(new EmptyState(p));
        return part;
    }
    // Worked out once for all rows, so a change in the documents or in canOrder shows only after
    // the results are built again.
    const bool enabled = canOrder() && !orderBlockedByDocuments(requiresDocs(), docsStatus());
    QList<QWidget*> rows;
    for (const AvailableNumber& n : answer_->numbers) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("numbers.result"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace8,
                                 DesignTokens::kSpace12);
        auto* texts = new QWidget;
        QVBoxLayout* lines = plainColumn(texts, DesignTokens::kSpace2);
        lines->addWidget(new PhoneNumberText(displayAvailableNumber(n, country_), &AppTextTheme::titleSmall));
        const QString location = numberLocationLine(n, t);
        if (!location.isEmpty()) {
            lines->addWidget(profileLabel(location, profileText().bodySmall, &AppColors::textSecondary));
        }
        line->addWidget(texts, 1);
        auto* get = button(t.selectNumberRowGetButton(), "text", QStringLiteral("numbers.result.get"));
        get->setEnabled(enabled);
        get->setProperty("phone", n.phoneNumber);
        // Each button keeps its own copy of the number, since a later search replaces answer_ and
        // a reference into it would dangle.
        connect(get, &QPushButton::clicked, this, [this, n] { orderNumber(n); });
        line->addWidget(get);
        rows << row;
    }
    column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
    return part;
}

// Checks the filters, folds them away, draws the waiting state and then starts the request as a
// task. The button and the fields' submit handler both come here, so the first test stops a second
// search even when the disabled button is not the source.
void SelectNumberScreen::startSearch() {
    if (searching_) {
        return;
    }
    // Digits are what a number is searched by: other text is refused at
    // its field, which keeps the keyboard, and nothing is asked.
    const std::array<AppTextController*, 3> typedIn = {startsWith_, endsWith_, contains_};
    // Every field is checked so that each bad one is marked, but only the first gets the focus. If
    // ends with and contains are both refused, slots 1 and 2 show errors and firstRefused stays 1.
    std::optional<size_t> firstRefused;
    for (size_t i = 0; i < typedIn.size(); ++i) {
        filterRefused_[i] = !digitFilterSearchable(typedIn[i]->text());
        if (filterFields_[i]) {
            filterFields_[i]->setError(
                filterRefused_[i] ? std::optional<QString>(l10n().selectNumberDigitsOnly()) : std::nullopt);
        }
        if (filterRefused_[i] && !firstRefused) {
            firstRefused = i;
        }
    }
    if (firstRefused) {
        // Opened before the focus moves, so the refused field is on show when it takes the
        // keyboard.
        if (filters_) {
            filters_->setExpanded(true);
        }
        if (AppTextField* field = filterFields_[*firstRefused]) {
            field->editor()->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // The country this search is for. The task compares it with country_ afterwards, because the
    // user may have switched while waiting.
    const QString code = country_;
    // The keyboard waits on the search, which the folding fields stand
    // above, and takes it again once the search can run again.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        // Found by the object name given in searchPart, so the two strings must match. Focus
        // elsewhere in the application is left alone.
        if (auto* search = findChild<QPushButton*>(QStringLiteral("numbers.search"))) {
            search->setFocus(Qt::OtherFocusReason);
        }
    }
    if (filters_) {
        filters_->setExpanded(false);
    }
    // Both changes come before render, which then draws the disabled searching button and drops
    // the old error.
    searching_ = true;
    searchError_.reset();
    render();
    const auto typed = [](AppTextController* c) { return c->text(); };
    // Copied now, so typing during the request does not alter it.
    const QString startsWith = typed(startsWith_), endsWith = typed(endsWith_), contains = typed(contains_);
    // The screen can be destroyed while the request is pending; this pointer then becomes null.
    QPointer<SelectNumberScreen> self(this);
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start(
        [self, client, code, startsWith, endsWith, contains](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::optional<AvailableNumbersResponse> answer;
            std::exception_ptr failed;
            try {
                // These are all plain strings, so a swap would still compile: contains, country,
                // ends with, starts with.
                auto searching =
                    client->searchAvailableNumbers(contains, code, endsWith, startsWith, guard.token());
                const Json body = co_await searching;
                // Parsed inside the try, so an answer that cannot be read and throws is handled
                // like a failed request.
                answer = AvailableNumbersResponse::fromJson(body);
            } catch (...) {
                failed = std::current_exception();
            }
            // Must come before any use of self, as the wait may have outlasted the screen or the
            // task.
            if (!guard || !self) {
                co_return;
            }
            // Cleared whichever country is now selected; otherwise a switch during the search
            // would leave the button disabled.
            self->searching_ = false;
            if (failed) {
                // The registered numbers are refreshed even if the country has changed, since only
                // the message and the answer belong to one country.
                if (orderErrorCode(failed) == QStringLiteral("did_slot_cooldown")) {
                    self->container()->invalidate(registeredNumbersProvider);
                }
                if (self->country_ == code) {
                    // An unauthorized session sets no message here. For other failures the
                    // order-specific text is preferred over the general one.
                    if (!isSessionUnauthorized(failed)) {
                        self->searchError_ =
                            localizedOrderError(failed, self).value_or(getErrorMessage(failed, self->l10n()));
                    }
                }
            } else if (self->country_ == code) {
                self->answer_ = answer;
            }
            self->render();
            // Without a failure the answer was filled in, so it can be read here; it was copied
            // into answer_, not moved. The results are drawn before the requirements are loaded.
            if (!failed && self->country_ == code && answer->requiresDocuments) {
                self->loadRequirements(code);
            }
        });
}

} // namespace velquin
