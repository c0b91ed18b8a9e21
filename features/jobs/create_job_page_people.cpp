// The create-job wizard's recipients page.

#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_pages_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/jobs/template_variables.h"
#include "core/router/app_router.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/list_row_accessibility.h"
#include "features/auth/auth_action_button.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/jobs/create_job_controller.h"
#include "features/jobs/create_job_estimate.h"
#include "features/jobs/create_job_mission_pages.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/dynamic_info_editor.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_goal_brief.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/job_templates_state.h"
#include "features/jobs/variable_text_field.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QListView>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

using create_job_pages_parts::discard;
using create_job_pages_parts::textLine;

// Lets the user gather recipients by searching contacts or pasting many numbers, and remove them
// again through chips. Search text goes to the screen, which supplies suggestions, while pasted
// text goes to the controller, which supplies a preview of accepted and rejected numbers.
// refresh() redraws the page from the controller's draft, error and preview. It rebuilds chips
// only when the recipients changed and suggestion rows only while the search is open. That open
// state belongs to the page itself and not to the draft.
QListView* bulkList(QAbstractItemModel* model, int rows) {
    QListView* view = createBulkRowsView(model);
    // Room for two text lines plus 8 pixels per row, capped at eight rows. With a line spacing of
    // 16 a row is 40 high, so one row gives 44 and eight or more give 324; longer lists scroll.
    const int row = QFontMetrics(view->font()).lineSpacing() * 2 + 8;
    view->setFixedHeight(std::min(rows, 8) * row + 4);
    return view;
}

// Whoever adds a recipient is expected to report it through recipientAdded(), which closes the
// search. Other changes just need refresh().
class PeoplePage : public CreateJobPage {
public:
    explicit PeoplePage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const AppLocalizations t = localizationsOrEnglish(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        toggle_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.people.toggle"),
                                       icon_glyphs::plus);
        connect(toggle_, &QPushButton::clicked, this, [this] { setSearchOpen(!searchOpen_); });
        // The toggle button is handed to the count label and shares its line.
        count_ = new JobFormLabel(QString(), toggle_);
        l->addWidget(count_);
        chips_ = new QWidget;
        chips_->setObjectName(QStringLiteral("jobs.people.chips"));
        chipsLayout_ = new FlowLayout(chips_, 8, 8);
        l->addWidget(chips_);

        searchBox_ = new QWidget;
        auto* sl = new QVBoxLayout(searchBox_);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(4);
        search_ = new AppTextField({.label = t.phoneRecipientsearchfieldNameOrPhoneNumber(),
                                    .clearable = true,
                                    .onChanged = [screen](const QString& q) { screen->onSearchChanged(q); },
                                    .onSubmitted =
                                        [screen](const QString& q) {
                                            // Submitting acts only if the text itself is a phone
                                            // number. For a name nothing happens here, and the
                                            // user picks a suggestion instead.
                                            if (auto number = directNumberOf(q))
                                                screen->applySelection(*number);
                                        },
                                    .autocorrect = false});
        search_->setObjectName(QStringLiteral("jobs.people.search"));
        sl->addWidget(search_);
        rows_ = new QVBoxLayout;
        rows_->setContentsMargins(0, 0, 0, 0);
        sl->addLayout(rows_);
        l->addWidget(searchBox_);
        searchBox_->hide();

        bulk_ = new AppTextField({.label = t.jobsBulkImportFieldLabel(),
                                  .hint = t.jobsBulkImportPlaceholder(),
                                  .supportingText = t.jobsBulkImportHint(),
                                  .keyboardType = AppKeyboardType::multiline,
                                  .maxLines = 6,
                                  .minLines = 3,
                                  .onChanged = [c](const QString& text) { c->setBulkText(text); },
                                  .autocorrect = false});
        bulk_->setObjectName(QStringLiteral("jobs.people.bulk"));
        // Pasted text is kept in the draft, so it is there again when the page is rebuilt.
        bulk_->controller()->setText(c->draft().bulkText);
        l->addWidget(bulk_);
        error_ = textLine(this, QString(), settingsTextTheme(screen).bodySmall, &AppColors::error);
        error_->setObjectName(QStringLiteral("jobs.people.error"));
        l->addWidget(error_);
        rejectedModel_ = new BulkRowsModel(this);
        acceptedModel_ = new BulkRowsModel(this);
        // One row is just a starting height, as refreshPreview() resizes this list to its content.
        // The accepted list keeps its eight-row height inside the expansion panel.
        rejected_ = bulkList(rejectedModel_, 1);
        rejected_->setObjectName(QStringLiteral("jobs.people.rejected"));
        l->addWidget(rejected_);
        accepted_ = bulkList(acceptedModel_, 8);
        accepted_->setObjectName(QStringLiteral("jobs.people.accepted"));
        acceptedPanel_ =
            new ExpansionPanel(accepted_, {.title = QString(), .headerPadding = QMargins(0, 12, 0, 12)});
        l->addWidget(acceptedPanel_);
        refresh();
    }

    bool searchOpen() const { return searchOpen_; }
    // Shows or hides the search box and brings the page in line. Closing leaves the query in the
    // field, so opening it again repeats that search.
    void setSearchOpen(bool open) {
        searchOpen_ = open;
        // The box is shown before the focus is set, because a hidden editor cannot take the focus
        // at once.
        searchBox_->setVisible(open);
        if (open) {
            search_->editor()->setFocus(Qt::OtherFocusReason);
            // The search is started before refresh(), which then builds rows from whatever
            // suggestions the screen holds at that point.
            screen_->search(search_->text().trimmed());
        }
        refresh();
    }

    // Clears the query, unlike closing by the toggle, so the next search starts empty.
    void recipientAdded() override {
        search_->controller()->clear();
        // Must be false before refresh(), otherwise the suggestion rows would be rebuilt inside a
        // hidden box and the toggle would still offer to close it.
        searchOpen_ = false;
        searchBox_->hide();
        refresh();
    }

    void focusFirst() override { toggle_->setFocus(Qt::OtherFocusReason); }
    QWidget* problemAnchor(DraftAnchor anchor) override {
        return anchor == DraftAnchor::recipients ? count_ : nullptr;
    }

    void refresh() override {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        count_->setText(t.jobsDetailRecipientCount(qint64(d.targets.size())));
        toggle_->setLabel(searchOpen_ ? t.commonClose() : t.jobsAddFromContacts());
        toggle_->setGlyph(searchOpen_ ? icon_glyphs::close : icon_glyphs::plus);
        refreshChips(d, t);
        // Suggestion rows are rebuilt from nothing each time, so the work is skipped while nobody
        // can see them.
        if (searchOpen_)
            refreshRows(d, t);
        // The field is written only when the draft holds different text, which keeps the cursor in
        // place while typing.
        if (bulk_->text() != d.bulkText)
            bulk_->controller()->setText(d.bulkText);
        const std::optional<QString> error = recipientsMessage(c, t);
        error_->setText(error.value_or(QString()));
        error_->setVisible(error.has_value());
        // The same message goes to the search field and the separate error line, so it can be read
        // while the search box is closed. No message clears both.
        search_->setError(error);
        refreshPreview(c->bulkPreview(), t, targetLimit(d));
    }

    // Turns the controller's recipient problem into text, or nullopt if there is none. The two
    // limit messages take their number from the draft, so they follow whatever limits apply to it.
    static std::optional<QString> recipientsMessage(CreateJobController* c, const AppLocalizations& t) {
        const auto problem = c->recipientsError();
        if (!problem)
            return std::nullopt;
        switch (*problem) {
        case RecipientsProblem::overLimit:
            return t.jobsTargetCapReached(targetLimit(c->draft()));
        case RecipientsProblem::pendingNumbers:
            // Pasted numbers that have not been added yet are answered with the wording of the add
            // action, telling the user what to do next.
            return t.jobsBulkImportAddButton();
        case RecipientsProblem::none:
            return t.jobsCreateJobAddAtLeastOneContact();
        case RecipientsProblem::belowMinimum:
            return t.jobsMinimumRecipients(minimumTargets(c->draft()));
        }
        return std::nullopt;
    }

private:
    void refreshChips(const CreateJobDraft& d, const AppLocalizations& t) {
        // Chips are rebuilt only when the signature differs from the last one. This method runs on
        // every refresh, and replacing the chips each time would lose focus and hover for no
        // change.
        const QString signature = targetsSignature(d);
        if (signature == chipsSignature_)
            return;
        chipsSignature_ = signature;
        // takeAt() passes ownership of the layout item to the caller, but deleting the item does
        // not delete its widget, so the two are disposed of separately.
        while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
            discard(item->widget());
            delete item;
        }
        CreateJobController* c = screen_->controller();
        for (int i = 0; i < int(d.targets.size()); ++i) {
            const CreateJobTarget& target = d.targets[size_t(i)];
            const QString label = target.name && !target.name->isEmpty()
                                      ? *target.name
                                      : PhoneNumberService::formatForDisplayLtr(target.phone);
            // The callback holds the recipient's position, which is right only until the list
            // changes. After removing position 0 of three, the former 1 is the new 0, so all chips
            // must be built again with fresh positions.
            auto* chip = new AppChip(
                {.label = label,
                 .onRemove = [c, i] { c->removeRecipient(i); },
                 .semanticLabel = t.commonRemoveLabel(PhoneNumberService::ltrIsolateIfNumber(label))});
            chip->setToolTip(t.commonRemoveLabel(PhoneNumberService::ltrIsolateIfNumber(label)));
            chipsLayout_->addWidget(chip);
        }
        chips_->setVisible(!d.targets.empty());
    }

    // Replaces all suggestion rows. With a query the screen's suggestions are used as they are;
    // without one they are combined with the cached contacts.
    void refreshRows(const CreateJobDraft& d, const AppLocalizations& t) {
        while (QLayoutItem* item = rows_->takeAt(0)) {
            discard(item->widget());
            delete item;
        }
        std::vector<RecipientSuggestion> rows;
        const bool query = !search_->text().trimmed().isEmpty();
        if (query) {
            rows = screen_->suggestions();
        } else if (ProviderContainer* pc = screen_->container()) {
            // If there is no notifier, a default cache state is used and the choices come from the
            // suggestions alone. Without a container the list stays empty.
            ContactsCacheState cache;
            if (auto n = contactsCacheProvider.notifier(*pc))
                cache = n->state();
            rows = contactChoices(cache, screen_->suggestions());
        }
        if (rows.empty()) {
            // An empty list gets a line of text, which differs between a search without matches
            // and no contacts to offer.
            rows_->addWidget(textLine(
                this, query ? t.searchBarWidgetNoContactsFound() : t.phoneContactsviewNoContactsAvailable(),
                settingsTextTheme(screen_).bodyMedium, &AppColors::textSecondary));
            return;
        }
        for (const RecipientSuggestion& s : rows)
            rows_->addWidget(tile(s, d, t));
    }

    QWidget* tile(const RecipientSuggestion& s, const CreateJobDraft& d, const AppLocalizations& t) {
        // A suggestion without a number list falls back to its single number, so the list is never
        // empty and the starting value of added below cannot stand unchecked.
        const QStringList numbers = s.numbers.isEmpty() ? QStringList{s.number} : s.numbers;
        bool added = true;
        // Added means that every number of the contact is already a recipient. With two numbers
        // and one of them added, the row stays enabled so the other can still be chosen.
        for (const QString& n : numbers)
            added = added && hasTargetDigits(d, n);
        QString title = s.matchType == RecipientMatchType::directNumber
                            ? t.recipientUseNumber(PhoneNumberService::formatForDisplayLtr(s.number))
                            : PhoneNumberService::ltrIsolateIfNumber(s.name);
        std::optional<QString> subtitle;
        switch (s.note) {
        case RecipientNote::recentMessage:
            subtitle = t.recipientRecentMessage();
            break;
        case RecipientNote::recentCall:
            subtitle = t.recipientRecentCall();
            break;
        default:
            // For a number typed directly the title already shows it, so it is not repeated as a
            // subtitle.
            if (s.matchType != RecipientMatchType::directNumber)
                subtitle = PhoneNumberService::formatForDisplayLtr(s.number);
            break;
        }
        QWidget* trailing = nullptr;
        // The check mark takes precedence over the number count, so a fully added contact with
        // three numbers shows the mark.
        if (added) {
            auto* check = new KitGlyph(icon_glyphs::check, 20, &AppColors::success);
            check->setAccessibleName(t.jobsCreatejobscreenContactAlreadyAdded());
            check->setToolTip(t.jobsCreatejobscreenContactAlreadyAdded());
            trailing = check;
        } else if (numbers.size() >= 2) {
            trailing = new ElidedLabel(t.jobsCreatejobscreenPhoneNumberCount(numbers.size()),
                                       settingsTextTheme(screen_).bodySmall, &AppColors::textSecondary);
        }
        CreateJobScreen* screen = screen_;
        // The callback copies the suggestion because the list it comes from is gone once
        // refreshRows() returns. An added contact gets an empty callback and a disabled row.
        auto* row = new AppListTile(
            {.icon = s.matchType == RecipientMatchType::directNumber
                         ? icon_glyphs::phone
                         : (s.matchType == RecipientMatchType::recent ? icon_glyphs::history
                                                                      : icon_glyphs::account),
             .title = title,
             .subtitle = subtitle,
             .trailing = trailing,
             .onTap = added ? std::function<void()>() : [screen, s] { screen->chooseSuggestion(s); },
             .enabled = !added});
        row->setObjectName(QStringLiteral("jobs.people.suggestion"));
        return row;
    }

    // Runs on every change of the page: rows that did not change are not shown again.
    void refreshPreview(const std::optional<BulkPreview>& preview, const AppLocalizations& t, int limit) {
        rejected_->setVisible(preview && !preview->rejected.empty());
        acceptedPanel_->setVisible(preview && !preview->accepted.isEmpty());
        // Without a preview both models are emptied, so no old rows are left behind in the hidden
        // lists.
        if (!preview) {
            rejectedModel_->setRows({});
            acceptedModel_->setRows({});
            return;
        }
        // The reason texts are made once before the loop, as a long paste can repeat them many
        // times. Each rejected row stands for one duplicate, hence the count of 1.
        const QString duplicate = t.jobsBulkImportDuplicateCount(1);
        const QString overLimit = t.jobsTargetCapReached(limit);
        const QString invalid = t.jobsCreateJobInvalidPhone();
        std::vector<BulkRowsModel::Row> rejected;
        rejected.reserve(preview->rejected.size());
        for (const BulkRejectedRow& r : preview->rejected) {
            // There is no default branch: a new rejection reason needs its own case, or its rows
            // would be left out while still counting towards the height below.
            switch (r.reason) {
            case BulkRejection::duplicate:
                rejected.push_back({r.input, duplicate});
                break;
            case BulkRejection::overLimit:
                rejected.push_back({r.input, overLimit});
                break;
            case BulkRejection::invalid:
                rejected.push_back({r.input, invalid});
                break;
            }
        }
        rejectedModel_->setRows(std::move(rejected));
        const int row = QFontMetrics(rejected_->font()).lineSpacing() * 2 + 8;
        // Grows with the number of rejected rows up to six. At a line spacing of 16, three rows
        // give 124 and ten give 244, the rest being reached by scrolling.
        rejected_->setFixedHeight(std::min(int(preview->rejected.size()), 6) * row + 4);
        std::vector<BulkRowsModel::Row> accepted;
        accepted.reserve(size_t(preview->accepted.size()));
        for (const QString& number : preview->accepted)
            accepted.push_back({PhoneNumberService::formatForDisplay(number), QString()});
        acceptedModel_->setRows(std::move(accepted));
        acceptedPanel_->setTitle(t.jobsDetailRecipientCount(preview->accepted.size()));
    }

    AuthActionButton* toggle_;
    JobFormLabel* count_;
    QWidget* chips_;
    FlowLayout* chipsLayout_;
    // Starts non-empty so that even an empty first signature counts as a change, and the first
    // refresh sets the visibility of the chip area.
    QString chipsSignature_ = QStringLiteral("\x01");
    QWidget* searchBox_;
    AppTextField* search_;
    QVBoxLayout* rows_;
    AppTextField* bulk_;
    ElidedLabel* error_;
    // Both models are children of the page, and the list views below only display them.
    BulkRowsModel* rejectedModel_;
    BulkRowsModel* acceptedModel_;
    QListView* rejected_;
    QListView* accepted_;
    ExpansionPanel* acceptedPanel_;
    bool searchOpen_ = false;
};

} // namespace

// The page class is local to this translation unit, so this is how the wizard obtains it.
CreateJobPage* create_job_pages_parts::newPeoplePage(CreateJobScreen* screen) {
    return new PeoplePage(screen);
}

} // namespace velquin::jobs
