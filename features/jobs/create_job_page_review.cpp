// The create-job wizard's review page.

#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_pages_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/jobs/template_variables.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/list_row_accessibility.h"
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

#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

using create_job_pages_parts::discard;
using create_job_pages_parts::fillChooser;
using create_job_pages_parts::recipientChooser;
using create_job_pages_parts::sectionRow;
using create_job_pages_parts::textLine;
using create_job_pages_parts::timePart;

// Wraps each value in an optional, the map form that substituteVariables() is given here. A key
// absent from the input stays absent from the result; no empty optional is added for it.
QMap<QString, std::optional<QString>> optionalValues(const VariableMap& values) {
    QMap<QString, std::optional<QString>> out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// Shows the draft as it reads for one previewed recipient, with rows leading back to the sections
// that edit it. The constructor builds the fixed widgets with blank texts, and refresh() fills
// them and rebuilds the instructions list from the draft.
class ReviewPage : public CreateJobPage {
public:
    explicit ReviewPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const AppLocalizations t = localizationsOrEnglish(screen);
        const AppTextTheme& type = settingsTextTheme(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        // Built even for a single recipient, so refresh() can show or hide it as the number of
        // targets changes without touching the layout.
        chooser_ = recipientChooser(c, t);
        l->addWidget(chooser_);
        // A widget of fixed height stands in for layout spacing here because it can be hidden
        // together with the chooser. Otherwise a blank 16 pixel strip would stay at the top.
        chooserGap_ = new QWidget;
        chooserGap_->setFixedHeight(16);
        l->addWidget(chooserGap_);
        auto* objectiveBody = new QWidget;
        auto* ol = new QVBoxLayout(objectiveBody);
        ol->setContentsMargins(0, 0, 0, 0);
        ol->addWidget(new JobFormLabel(t.jobsCreateJobObjective()));
        objective_ = textLine(this, QString(), type.titleMedium, &AppColors::textPrimary);
        objective_->setObjectName(QStringLiteral("jobs.review.objective"));
        ol->addWidget(objective_);
        l->addWidget(new AppCard(objectiveBody));
        l->addSpacing(16);
        // The subtitles of these three rows are empty until refresh() runs at the end of the
        // constructor. The time and caller rows both open the timing section.
        recipients_ = sectionRow(t.jobsCreateJobAddContact(), QString(), icon_glyphs::accountMultiple,
                                 [c] { c->open(TaskSection::people); });
        when_ = sectionRow(t.jobsCreatejobscreenWhenToCallLabel(), QString(), icon_glyphs::clock,
                           [c] { c->open(TaskSection::timing); });
        caller_ = sectionRow(t.jobsCreatejobscreenCallerIdLabel(), QString(), icon_glyphs::phone,
                             [c] { c->open(TaskSection::timing); });
        l->addWidget(AppCard::group({recipients_, when_, caller_}, 56));
        instructionsBody_ = new QWidget;
        // Kept as a member because refresh() empties and refills this layout while the panel
        // around it stays in place.
        instructionsLayout_ = new QVBoxLayout(instructionsBody_);
        instructionsLayout_->setContentsMargins(16, 0, 16, 12);
        instructions_ = new ExpansionPanel(instructionsBody_, {.title = t.jobsCallInstructions()});
        l->addSpacing(16);
        l->addWidget(instructions_);
        l->addSpacing(24);
        // The request for a quote is stored in the controller, not in this page. refresh() reads
        // it back through quoteRequested(), so a rebuilt page still knows that one was asked for.
        estimate_ = new DraftCostEstimate(
            screen->container(), [c] { c->setQuoteRequested(true); }, this);
        l->addWidget(estimate_);
        l->addSpacing(24);
        // Must come last, since refresh() dereferences the widgets assigned above. The virtual
        // call from the constructor reaches this class's own override.
        refresh();
    }

    void refresh() override {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        // With one target there is nothing to choose between, so chooser and gap are hidden; from
        // two targets on both appear and the chooser is filled again.
        chooser_->setVisible(d.targets.size() >= 2);
        chooserGap_->setVisible(d.targets.size() >= 2);
        if (d.targets.size() >= 2)
            fillChooser(chooser_, d);
        // The first recipient's view: job-wide values under the recipient's own.
        VariableMap values = d.variableValues;
        // Without a preview target only the job-wide values are used.
        if (const CreateJobTarget* target = previewTarget(d)) {
            // insert() overwrites an existing key, so the order of the merge decides who wins.
            // Job-wide city=Oslo and day=Monday, merged with the recipient's city=Bergen, give
            // city=Bergen and day=Monday.
            const VariableMap mine = targetValues(d, *target);
            for (auto it = mine.cbegin(); it != mine.cend(); ++it)
                values.insert(it.key(), it.value());
        }
        // Captures the merged map by reference, so it has to be used after the merge above. The
        // objective and the instruction lines all go through it and thus show the same recipient's
        // values.
        const auto fill = [&](const QString& text) {
            return substituteVariables(text, optionalValues(values));
        };
        objective_->setText(fill(d.objective));
        // Set only for exactly one target, whose label then becomes the subtitle. Zero targets and
        // two or more both leave it null and show the count text instead.
        const CreateJobTarget* single = d.targets.size() == 1 ? &d.targets.front() : nullptr;
        // The full parameter set is passed again, tap handler included, although only the subtitle
        // depends on the draft.
        recipients_->setParams({.icon = icon_glyphs::accountMultiple,
                                .title = t.jobsCreateJobAddContact(),
                                .subtitle = single ? recipientLabel(*single)
                                                   : t.jobsDetailRecipientCount(qint64(d.targets.size())),
                                .showChevron = true,
                                .onTap = [c] { c->open(TaskSection::people); }});
        when_->setParams({.icon = icon_glyphs::clock,
                          .title = t.jobsCreatejobscreenWhenToCallLabel(),
                          .subtitle = timePart(d, screen_, t),
                          .showChevron = true,
                          .onTap = [c] { c->open(TaskSection::timing); }});
        // An unset caller ID shows the automatic label; a set one is shown as stored.
        caller_->setParams({.icon = icon_glyphs::phone,
                            .title = t.jobsCreatejobscreenCallerIdLabel(),
                            .subtitle = d.callerId ? *d.callerId : t.jobsCreatejobscreenCallerIdAuto(),
                            .showChevron = true,
                            .onTap = [c] { c->open(TaskSection::timing); }});
        // takeAt() removes the item from the layout and hands it to the caller, so the item must
        // be deleted here. The widget is a separate object and goes through discard(), which
        // defers its deletion.
        while (QLayoutItem* item = instructionsLayout_->takeAt(0)) {
            discard(item->widget());
            delete item;
        }
        const AppTextTheme& type = settingsTextTheme(screen_);
        // Adds a heading and one label holding the lines joined by newlines. An empty list adds
        // nothing, so no heading stands alone.
        const auto group = [&](const QString& title, const QStringList& lines) {
            if (lines.isEmpty())
                return;
            instructionsLayout_->addWidget(new JobFormLabel(title));
            instructionsLayout_->addWidget(
                textLine(this, lines.join(QLatin1Char('\n')), type.bodyMedium, &AppColors::textPrimary));
        };
        QStringList questions, data, outcomes;
        for (const JobQuestion& q : d.questions)
            questions << fill(q.question);
        // The field's label stands in only when the description is unset. A description that is
        // set but empty is used as it is and gives a blank line. Outcomes follow the same rule.
        for (const JobDataField& f : d.dataFields)
            data << fill(f.description.value_or(fieldLabel(d, f.key)));
        for (const JobOutcome& o : d.outcomes)
            outcomes << fill(o.description.value_or(fieldLabel(d, o.outcome)));
        group(t.jobsTabQuestions(), questions);
        group(t.jobsTabData(), data);
        group(t.jobsTabOutcomes(), outcomes);
        if (hasConstraints(d.constraints))
            instructionsLayout_->addWidget(sectionRow(t.jobsTabConstraints(), std::nullopt,
                                                      icon_glyphs::shield,
                                                      [c] { c->open(TaskSection::limits); }));
        // Repeats the conditions under which something was added above, so the panel is hidden
        // exactly when its body is empty. A new kind of entry has to be added to this test too.
        instructions_->setVisible(!questions.isEmpty() || !data.isEmpty() || !outcomes.isEmpty() ||
                                  hasConstraints(d.constraints));
        // An objective of only spaces counts as no input, because it is trimmed before the test.
        // The request is passed as a function, so the JSON is built when the estimate calls it and
        // not on each refresh. The check on targets guards front(), which is undefined on an empty
        // container.
        estimate_->setInput({.hasInput = !d.targets.empty() && !d.objective.trimmed().isEmpty(),
                             .request = [c] { return c->currentRequestJson(); },
                             .firstRecipient = d.targets.empty() ? QString() : d.targets.front().phone,
                             .requested = c->quoteRequested()});
    }

private:
    // These pointers are set in the constructor and do not own their widgets; the Qt parent tree
    // does.
    AppDropdownField* chooser_;
    QWidget* chooserGap_;
    ElidedLabel* objective_;
    AppListTile* recipients_;
    AppListTile* when_;
    AppListTile* caller_;
    QWidget* instructionsBody_;
    QVBoxLayout* instructionsLayout_;
    ExpansionPanel* instructions_;
    DraftCostEstimate* estimate_;
};

} // namespace

// The base constructor parents the page to the screen, so the caller need not delete it.
CreateJobPage* create_job_pages_parts::newReviewPage(CreateJobScreen* screen) {
    return new ReviewPage(screen);
}

} // namespace velquin::jobs
