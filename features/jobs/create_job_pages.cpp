#include "features/jobs/create_job_pages.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/template_variables.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/linear_progress_bar.h"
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

#include "core/jobs/job_results.h"
#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/services/contacts_cache_service.h"

#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <map>

namespace velquin::jobs {

namespace {

// A row may be the one whose tap led here: it goes once its handler returns.
void discard(QWidget* w) {
    if (w) {
        w->hide();
        w->deleteLater();
    }
}

QString sep() {
    return QStringLiteral(" · ");
}

QMap<QString, std::optional<QString>> optionalValues(const VariableMap& values) {
    QMap<QString, std::optional<QString>> out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// Mission field keys: the job-wide keys, then the recipient fields.
QStringList missionKeys(const CreateJobDraft& d) {
    QStringList keys = d.variableKeys;
    for (const TargetField& f : targetFields(d)) {
        if (!keys.contains(f.key))
            keys << f.key;
    }
    return keys;
}

AppListTile* sectionRow(const QString& title, std::optional<QString> subtitle, char16_t icon,
                        std::function<void()> onTap) {
    auto* row = new AppListTile({.icon = icon,
                                 .title = title,
                                 .subtitle = std::move(subtitle),
                                 .showChevron = true,
                                 .onTap = std::move(onTap)});
    return row;
}

ElidedLabel* textLine(QWidget* context, const QString& text, const AppTextStyle& style, AppColorRole role) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(0);
    Q_UNUSED(context);
    return label;
}

QString timePart(const CreateJobDraft& d, const QWidget* context, const AppLocalizations& t) {
    return d.scheduledAt ? formatDateTime(context, *d.scheduledAt) : t.jobsJobdetailscreenCallNow();
}

// Many numbers stay cheap to show: a list view paints only the visible rows.
class BulkRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppColors& c = AppColors::of(option.widget);
        const QString first = index.data(Qt::DisplayRole).toString();
        const QString second = index.data(Qt::UserRole).toString();
        p->save();
        QRect r = option.rect.adjusted(0, 4, 0, -4);
        // Rows start on the reading side; the number itself always reads left to right.
        const Qt::Alignment start =
            QStyle::visualAlignment(option.direction, Qt::AlignLeading) | Qt::AlignTop;
        p->setPen(c.textPrimary);
        p->setFont(option.font);
        const QFontMetrics fm(option.font);
        p->drawText(r, start,
                    PhoneNumberService::ltrIsolate(fm.elidedText(first, Qt::ElideRight, r.width())));
        if (!second.isEmpty()) {
            p->setPen(c.error);
            p->drawText(r.adjusted(0, fm.lineSpacing(), 0, 0), start,
                        fm.elidedText(second, Qt::ElideRight, r.width()));
        }
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const int lines = index.data(Qt::UserRole).toString().isEmpty() ? 1 : 2;
        return {0, fm.lineSpacing() * lines + 8};
    }
};

QListView* bulkList(QAbstractItemModel* model, int rows) {
    QListView* view = createBulkRowsView(model);
    const int row = QFontMetrics(view->font()).lineSpacing() * 2 + 8;
    view->setFixedHeight(std::min(rows, 8) * row + 4);
    return view;
}

} // namespace

void BulkRowsModel::setRows(std::vector<Row> rows) {
    if (rows == rows_)
        return;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int BulkRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant BulkRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::UserRole:
        return row.reason;
    case Qt::AccessibleTextRole:
        return row.reason.isEmpty() ? row.text : row.text + QLatin1Char('\n') + row.reason;
    default:
        return {};
    }
}

QListView* createBulkRowsView(QAbstractItemModel* model) {
    auto* view = new QListView;
    view->setModel(model);
    view->setItemDelegate(new BulkRowsDelegate(view));
    ensureListRowAccessibility(view);
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    return view;
}

namespace {

// ---- draft ------------------------------------------------------------------

class DraftPage : public CreateJobPage {
public:
    explicit DraftPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen);
        const AppTextTheme& type = settingsTextTheme(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        templateName_ = textLine(this, QString(), type.headlineSmall, &AppColors::textPrimary);
        templateName_->setObjectName(QStringLiteral("jobs.draft.template"));
        l->addWidget(templateName_);
        l->addSpacing(16);

        briefText_ = new JobGoalBrief(briefParams(c));
        brief_ = new AppCard(briefText_);
        brief_->setObjectName(QStringLiteral("jobs.draft.brief"));
        l->addWidget(brief_);

        objectiveCtrl_ = new AppTextController(d.objective, this);
        objective_ = new VariableTextField({.controller = objectiveCtrl_,
                                            .variables = missionKeys(d),
                                            .previewValues = previewValues(d),
                                            .label = t.jobsCreateJobObjective(),
                                            .hint = t.jobsCreateJobObjectiveHint(),
                                            .onChanged = [c](const QString& text) {
                                                c->clearObjectiveError();
                                                c->update([&](CreateJobDraft& x) { x.objective = text; });
                                            }});
        objective_->setObjectName(QStringLiteral("jobs.draft.objective"));
        l->addWidget(objective_);
        done_ =
            new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.draft.doneObjective"));
        done_->setLabel(t.glassDatePickerDone());
        connect(done_, &QPushButton::clicked, this, [c] { c->setEditingObjective(false); });
        l->addWidget(done_, 0, Qt::AlignTrailing);
        l->addSpacing(8);

        contextCtrl_ = new AppTextController(d.context, this);
        context_ = new VariableTextField({.controller = contextCtrl_,
                                          .variables = missionKeys(d),
                                          .previewValues = previewValues(d),
                                          .label = t.jobsCreateJobContextOptional(),
                                          .hint = t.jobsCreateJobContextHint(),
                                          .onChanged = [c](const QString& text) {
                                              c->update([&](CreateJobDraft& x) { x.context = text; });
                                          }});
        auto* contextPanel = new ExpansionPanel(
            context_, {.title = t.jobsCreateJobContextOptional(), .headerPadding = QMargins(0, 12, 0, 12)});
        l->addWidget(contextPanel);
        l->addSpacing(8);

        details_ = sectionRow(t.jobsDetailDetailsHeader(), QString(), icon_glyphs::formatListBulleted,
                              [c] { c->open(TaskSection::details); });
        recipients_ = sectionRow(t.jobsCreateJobAddContact(), QString(), icon_glyphs::accountMultiple,
                                 [c] { c->open(TaskSection::people); });
        recipients_->setObjectName(QStringLiteral("jobs.draft.recipients"));
        l->addWidget(AppCard::group({details_, recipients_}, 56));
        l->addWidget(new JobFormSectionHeader(t.jobsCallPlan()));
        when_ = sectionRow(t.jobsCreatejobscreenWhenToCallLabel(), QString(), icon_glyphs::clock,
                           [c] { c->open(TaskSection::timing); });
        voice_ = sectionRow(t.jobsVoiceAndStyle(), QString(), icon_glyphs::voice,
                            [c] { c->open(TaskSection::style); });
        voice_->setObjectName(QStringLiteral("jobs.draft.voice"));
        auto* plan = sectionRow(
            t.jobsCallInstructions(),
            QStringList{t.jobsTabQuestions(), t.jobsTabData(), t.jobsTabOutcomes(), t.jobsTabConstraints()}
                .join(sep()),
            icon_glyphs::playlistCheck, [c] { c->open(TaskSection::plan); });
        l->addWidget(AppCard::group({when_, voice_, plan}, 56));
        // The voice row names the model and voice once the catalogue is in.
        if (ProviderContainer* pc = screen->container()) {
            models_ = pc->watch(aiModelOptionsProvider(QStringLiteral("job_call")), this,
                                [this](const AsyncValue<AIModelsResponse>&) { refresh(); });
        }
        refresh();
    }

    void refresh() override {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        templateName_->setVisible(d.jobTemplate.has_value());
        if (d.jobTemplate)
            templateName_->setText(d.jobTemplate->name && !d.jobTemplate->name->isEmpty()
                                       ? *d.jobTemplate->name
                                       : t.jobsTemplateUntitled());
        const bool brief = d.jobTemplate && !c->editingObjective() && !d.objective.isEmpty();
        brief_->setVisible(brief);
        if (brief)
            briefText_->setParams(briefParams(c));
        objective_->setVisible(!brief);
        done_->setVisible(c->editingObjective() && d.jobTemplate);
        if (objectiveCtrl_->text() != d.objective)
            objectiveCtrl_->setText(d.objective);
        objective_->setVariables(missionKeys(d));
        objective_->setPreviewValues(previewValues(d));
        objective_->setError(c->objectiveError() ? std::optional(t.jobsCreateJobObjectiveRequired())
                                                 : std::nullopt);
        context_->setVariables(missionKeys(d));
        context_->setPreviewValues(previewValues(d));
        details_->setVisible(!targetFields(d).empty() || !d.variableKeys.isEmpty());
        details_->setParams({.icon = icon_glyphs::formatListBulleted,
                             .title = t.jobsDetailDetailsHeader(),
                             .subtitle = detailsSummary(d, t),
                             .showChevron = true,
                             .onTap = [c] { c->open(TaskSection::details); }});
        recipients_->setParams({.icon = icon_glyphs::accountMultiple,
                                .title = t.jobsCreateJobAddContact(),
                                .subtitle = recipientSummary(d, t),
                                .showChevron = true,
                                .onTap = [c] { c->open(TaskSection::people); }});
        const QString caller = d.callerId ? PhoneNumberService::formatForDisplayLtr(*d.callerId)
                                          : t.jobsCreatejobscreenCallerIdAuto();
        when_->setParams({.icon = icon_glyphs::clock,
                          .title = t.jobsCreatejobscreenWhenToCallLabel(),
                          .subtitle = timePart(d, screen_, t) + sep() + caller,
                          .showChevron = true,
                          .onTap = [c] { c->open(TaskSection::timing); }});
        voice_->setParams({.icon = icon_glyphs::voice,
                           .title = t.jobsVoiceAndStyle(),
                           .subtitle = voiceSummary(d, loadedJobCallModels(screen_->container()), t),
                           .showChevron = true,
                           .onTap = [c] { c->open(TaskSection::style); }});
    }

    void focusFirst() override {
        if (objective_->isVisible())
            objective_->editor()->setFocus(Qt::OtherFocusReason);
    }

    QWidget* problemAnchor(DraftAnchor anchor) override {
        return anchor == DraftAnchor::objective ? objective_ : nullptr;
    }

    static JobGoalBriefParams briefParams(CreateJobController* c) {
        const CreateJobDraft& d = c->draft();
        return {.objective = d.objective,
                .values = previewValues(d),
                .labelFor = [jobTemplate =
                                 d.jobTemplate](const QString& key) { return labelIn(jobTemplate, key); },
                .onEdit = [c] { c->setEditingObjective(true); },
                .onEditToken =
                    [c](const QString& key) {
                        c->update([&](CreateJobDraft& x) { editDetail(x, key); });
                        c->open(TaskSection::details, key);
                    }};
    }

    static QString recipientSummary(const CreateJobDraft& d, const AppLocalizations& t) {
        const auto n = d.targets.size();
        if (n == 0)
            return t.jobsAddFromContacts() + sep() + t.jobsBulkImportFieldLabel();
        if (n >= 3)
            return t.jobsDetailRecipientCount(qint64(n));
        QStringList names;
        for (const CreateJobTarget& target : d.targets)
            names << (target.name && !target.name->isEmpty()
                          ? *target.name
                          : PhoneNumberService::formatForDisplayLtr(target.phone));
        return names.join(QStringLiteral(", "));
    }

    static QString detailsSummary(const CreateJobDraft& d, const AppLocalizations& t) {
        const VariableMap values = previewValues(d);
        QStringList candidates;
        for (const QString& k : d.variableKeys) {
            if (needsValue(d, k))
                candidates << k;
        }
        for (const TargetField& f : targetFields(d)) {
            if (f.required)
                candidates << f.key;
        }
        for (const QString& k : candidates) {
            if (values.value(k).isEmpty())
                return t.jobsCreateJobFillDynamicInfo(fieldLabel(d, k));
        }
        QStringList labels;
        for (const QString& k : d.variableKeys)
            labels << fieldLabel(d, k);
        for (const TargetField& f : targetFields(d))
            labels << fieldLabel(d, f.key);
        return labels.join(sep());
    }

private:
    ElidedLabel* templateName_;
    AppCard* brief_;
    JobGoalBrief* briefText_;
    AppTextController* objectiveCtrl_;
    VariableTextField* objective_;
    AuthActionButton* done_;
    AppTextController* contextCtrl_;
    VariableTextField* context_;
    AppListTile* details_;
    AppListTile* recipients_;
    AppListTile* when_;
    AppListTile* voice_;
    ProviderSubscription models_;
};

// ---- templates --------------------------------------------------------------

class TemplatesPage : public CreateJobPage {
public:
    explicit TemplatesPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        const AppLocalizations t = localizationsOrEnglish(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        auto* manage = sectionRow(t.jobsManageTemplatesShort(), std::nullopt, icon_glyphs::cog,
                                  [] { AppRouter::instance().push(QStringLiteral("/job-templates")); });
        auto* blank = new AppListTile({.icon = icon_glyphs::noteOutline,
                                       .title = t.jobsTemplateBlank(),
                                       .onTap = [screen] { screen->selectTemplate(std::nullopt); }});
        blank->setObjectName(QStringLiteral("jobs.templates.blank"));
        l->addWidget(AppCard::group({manage, blank}, 56));
        progress_ = new LinearProgressBar;
        l->addWidget(progress_);
        retry_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.templates.retry"));
        retry_->setLabel(t.commonRetry());
        connect(retry_, &QPushButton::clicked, this, [screen] {
            if (ProviderContainer* pc = screen->container()) {
                if (auto n = jobTemplatesProvider.notifier(*pc))
                    screen->tasks().start([n](TaskScope::Guard) { return n->refresh(); });
            }
        });
        l->addWidget(retry_, 0, Qt::AlignLeading);
        rowsHost_ = new QVBoxLayout;
        rowsHost_->setContentsMargins(0, 0, 0, 0);
        l->addLayout(rowsHost_);
        refresh();
    }

    void refresh() override {
        ProviderContainer* pc = screen_->container();
        JobTemplatesState s;
        if (pc) {
            if (auto n = jobTemplatesProvider.notifier(*pc))
                s = n->state();
        }
        progress_->setVisible(s.isLoading);
        retry_->setVisible(s.error != nullptr);
        if (s.templates == shown_)
            return;
        shown_ = s.templates;
        while (QLayoutItem* item = rowsHost_->takeAt(0)) {
            discard(item->widget());
            delete item;
        }
        if (s.templates.empty())
            return;
        const AppLocalizations t = localizationsOrEnglish(screen_);
        const std::optional<JobTemplate>& chosen = screen_->controller()->draft().jobTemplate;
        QList<QWidget*> rows;
        for (const JobTemplate& tpl : s.templates) {
            auto* row = new AppListTile(
                {.icon = iconForTemplate(tpl.icon),
                 .title = tpl.name && !tpl.name->isEmpty() ? *tpl.name : t.jobsTemplateUntitled(),
                 .subtitle = tpl.description,
                 .onTap = [screen = screen_, tpl] { screen->selectTemplate(tpl); },
                 .selected = chosen && chosen->templateId == tpl.templateId});
            row->setObjectName(QStringLiteral("jobs.templates.") + tpl.templateId);
            rows << row;
        }
        rowsHost_->addWidget(AppCard::group(rows, 56));
    }

private:
    LinearProgressBar* progress_;
    AuthActionButton* retry_;
    QVBoxLayout* rowsHost_;
    std::vector<JobTemplate> shown_;
};

// ---- recipients -------------------------------------------------------------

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
        bulk_->controller()->setText(c->draft().bulkText);
        l->addWidget(bulk_);
        error_ = textLine(this, QString(), settingsTextTheme(screen).bodySmall, &AppColors::error);
        error_->setObjectName(QStringLiteral("jobs.people.error"));
        l->addWidget(error_);
        rejectedModel_ = new BulkRowsModel(this);
        acceptedModel_ = new BulkRowsModel(this);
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
    void setSearchOpen(bool open) {
        searchOpen_ = open;
        searchBox_->setVisible(open);
        if (open) {
            search_->editor()->setFocus(Qt::OtherFocusReason);
            screen_->search(search_->text().trimmed());
        }
        refresh();
    }

    void recipientAdded() override {
        search_->controller()->clear();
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
        if (searchOpen_)
            refreshRows(d, t);
        if (bulk_->text() != d.bulkText)
            bulk_->controller()->setText(d.bulkText);
        const std::optional<QString> error = recipientsMessage(c, t);
        error_->setText(error.value_or(QString()));
        error_->setVisible(error.has_value());
        search_->setError(error);
        refreshPreview(c->bulkPreview(), t, targetLimit(d));
    }

    static std::optional<QString> recipientsMessage(CreateJobController* c, const AppLocalizations& t) {
        const auto problem = c->recipientsError();
        if (!problem)
            return std::nullopt;
        switch (*problem) {
        case RecipientsProblem::overLimit:
            return t.jobsTargetCapReached(targetLimit(c->draft()));
        case RecipientsProblem::pendingNumbers:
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
        const QString signature = targetsSignature(d);
        if (signature == chipsSignature_)
            return;
        chipsSignature_ = signature;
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
            auto* chip = new AppChip(
                {.label = label,
                 .onRemove = [c, i] { c->removeRecipient(i); },
                 .semanticLabel = t.commonRemoveLabel(PhoneNumberService::ltrIsolateIfNumber(label))});
            chip->setToolTip(t.commonRemoveLabel(PhoneNumberService::ltrIsolateIfNumber(label)));
            chipsLayout_->addWidget(chip);
        }
        chips_->setVisible(!d.targets.empty());
    }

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
            ContactsCacheState cache;
            if (auto n = contactsCacheProvider.notifier(*pc))
                cache = n->state();
            rows = contactChoices(cache, screen_->suggestions());
        }
        if (rows.empty()) {
            rows_->addWidget(textLine(
                this, query ? t.searchBarWidgetNoContactsFound() : t.phoneContactsviewNoContactsAvailable(),
                settingsTextTheme(screen_).bodyMedium, &AppColors::textSecondary));
            return;
        }
        for (const RecipientSuggestion& s : rows)
            rows_->addWidget(tile(s, d, t));
    }

    QWidget* tile(const RecipientSuggestion& s, const CreateJobDraft& d, const AppLocalizations& t) {
        const QStringList numbers = s.numbers.isEmpty() ? QStringList{s.number} : s.numbers;
        bool added = true;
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
            if (s.matchType != RecipientMatchType::directNumber)
                subtitle = PhoneNumberService::formatForDisplayLtr(s.number);
            break;
        }
        QWidget* trailing = nullptr;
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
        if (!preview) {
            rejectedModel_->setRows({});
            acceptedModel_->setRows({});
            return;
        }
        const QString duplicate = t.jobsBulkImportDuplicateCount(1);
        const QString overLimit = t.jobsTargetCapReached(limit);
        const QString invalid = t.jobsCreateJobInvalidPhone();
        std::vector<BulkRowsModel::Row> rejected;
        rejected.reserve(preview->rejected.size());
        for (const BulkRejectedRow& r : preview->rejected) {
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
    QString chipsSignature_ = QStringLiteral("\x01");
    QWidget* searchBox_;
    AppTextField* search_;
    QVBoxLayout* rows_;
    AppTextField* bulk_;
    ElidedLabel* error_;
    BulkRowsModel* rejectedModel_;
    BulkRowsModel* acceptedModel_;
    QListView* rejected_;
    QListView* accepted_;
    ExpansionPanel* acceptedPanel_;
    bool searchOpen_ = false;
};

// ---- details ----------------------------------------------------------------

AppDropdownField* recipientChooser(CreateJobController* c, const AppLocalizations& t) {
    auto* chooser = new AppDropdownField(t.jobsCreateJobAddContact());
    chooser->setObjectName(QStringLiteral("jobs.recipientChooser"));
    chooser->setOnChanged([c](const QString& phone) {
        c->update([&](CreateJobDraft& d) {
            d.focusRecipient = phone;
            d.focusKey.reset();
            d.missingKey.reset();
        });
    });
    return chooser;
}

void fillChooser(AppDropdownField* chooser, const CreateJobDraft& d) {
    std::vector<AppDropdownEntry> entries;
    for (const CreateJobTarget& target : d.targets)
        entries.push_back({target.phone, recipientLabel(target)});
    const CreateJobTarget* preview = previewTarget(d);
    chooser->setEntries(std::move(entries), preview ? preview->phone : QString());
}

class DetailsPage : public CreateJobPage {
public:
    explicit DetailsPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const AppLocalizations t = localizationsOrEnglish(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        editor_ = new DynamicInfoEditor(params(), this);
        l->addWidget(editor_);
        recipientLabel_ = new JobFormLabel(QString());
        l->addWidget(recipientLabel_);
        chooser_ = recipientChooser(c, t);
        l->addWidget(chooser_);
        fieldsHost_ = new QVBoxLayout;
        fieldsHost_->setContentsMargins(0, 0, 0, 0);
        fieldsHost_->setSpacing(12);
        l->addLayout(fieldsHost_);
        refresh();
    }

    DynamicInfoEditorParams params() const {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        const std::optional<JobTemplate> tpl = d.jobTemplate;
        DynamicInfoEditorParams p;
        p.keys = d.variableKeys;
        p.values = d.variableValues;
        p.onChanged = [c](const QStringList& keys, const QMap<QString, QString>& values) {
            c->update([&](CreateJobDraft& x) {
                x.variableKeys = keys;
                x.variableValues = values;
                x.missingKey.reset();
            });
        };
        p.missionText = missionSearchableText(d);
        p.errorKey = d.missingKey;
        if (d.missingKey)
            p.errorText = t.jobsCreateJobFillDynamicInfo(fieldLabel(d, *d.missingKey));
        p.focusKey = d.focusKey;
        p.manageKeys = c->manageKeys();
        p.reservedKeys = targetFieldKeys(d);
        p.labelFor = [tpl](const QString& key) { return labelIn(tpl, key); };
        p.variableFor = [tpl](const QString& key) -> std::optional<JobTemplateVariable> {
            return tpl ? tpl->variable(key) : std::nullopt;
        };
        return p;
    }

    void refresh() override {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        editor_->setParams(params());
        const std::vector<TargetField> fields = targetFields(d);
        const CreateJobTarget* target = previewTarget(d);
        recipientLabel_->setVisible(!fields.empty() && d.targets.size() < 2 && target);
        if (target)
            recipientLabel_->setText(recipientLabel(*target));
        chooser_->setVisible(!fields.empty() && d.targets.size() >= 2);
        if (d.targets.size() >= 2)
            fillChooser(chooser_, d);
        const QString phone = target ? target->phone : QString();
        const VariableMap values = target ? targetValues(d, *target) : d.recipientValues.value(QString());
        for (auto& [key, field] : fields_)
            field->setVisible(key.first == phone);
        for (const TargetField& f : fields) {
            AppTextField*& field = fields_[{phone, f.key}];
            if (!field) {
                const auto variable = d.jobTemplate ? d.jobTemplate->variable(f.key) : std::nullopt;
                const QString type = f.type.value_or(QString());
                const bool area = type == QLatin1String("textarea");
                field = new AppTextField(
                    {.label = fieldLabel(d, f.key),
                     .hint = variable && variable->example ? variable->example : f.placeholder,
                     .supportingText = variable ? variable->description : std::nullopt,
                     .keyboardType = type == QLatin1String("email")
                                         ? AppKeyboardType::email
                                         : (area ? AppKeyboardType::multiline : AppKeyboardType::text),
                     .maxLines = area ? 3 : 1,
                     .onChanged = [c, phone, key = f.key](const QString& text) {
                         c->update([&](CreateJobDraft& x) {
                             x.recipientValues[phone].insert(key, text.trimmed());
                             x.missingKey.reset();
                         });
                     }});
                field->setObjectName(QStringLiteral("jobs.details.") + f.key);
                field->controller()->setText(values.value(f.key));
                fieldsHost_->addWidget(field);
                if (d.focusKey == f.key)
                    field->editor()->setFocus(Qt::OtherFocusReason);
            }
            field->setError(d.missingKey == f.key
                                ? std::optional(t.jobsCreateJobFillDynamicInfo(fieldLabel(d, f.key)))
                                : std::nullopt);
        }
    }

    QWidget* problemAnchor(DraftAnchor anchor) override {
        return anchor == DraftAnchor::details ? editor_ : nullptr;
    }

    // The field a check found missing takes the focus; else the first value.
    void focusFirst() override {
        const CreateJobDraft& d = screen_->controller()->draft();
        if (d.focusKey) {
            const CreateJobTarget* target = previewTarget(d);
            const auto own = fields_.find({target ? target->phone : QString(), *d.focusKey});
            AppTextField* field = own != fields_.end() ? own->second : editor_->fieldFor(*d.focusKey);
            if (field && field->isVisibleTo(this)) {
                field->editor()->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (!editor_->keys().isEmpty() && editor_->fieldFor(editor_->keys().front()))
            editor_->fieldFor(editor_->keys().front())->editor()->setFocus(Qt::OtherFocusReason);
    }

private:
    DynamicInfoEditor* editor_;
    JobFormLabel* recipientLabel_;
    AppDropdownField* chooser_;
    QVBoxLayout* fieldsHost_;
    std::map<std::pair<QString, QString>, AppTextField*> fields_;
};

// ---- plan, its sub-pages, timing and style -----------------------------------

class PlanPage : public CreateJobPage {
public:
    explicit PlanPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(AppCard::group(
            {sectionRow(t.jobsTemplateQuestionsTitle(), formatCount(screen, qint64(d.questions.size())),
                        icon_glyphs::helpCircleOutline, [c] { c->open(TaskSection::questions); }),
             sectionRow(t.jobsTemplateDataFieldsTitle(), formatCount(screen, qint64(d.dataFields.size())),
                        icon_glyphs::formatListBulleted, [c] { c->open(TaskSection::data); }),
             sectionRow(t.jobsTemplateOutcomesTitle(), formatCount(screen, qint64(d.outcomes.size())),
                        icon_glyphs::checkCircleOutline, [c] { c->open(TaskSection::outcomes); }),
             sectionRow(t.jobsTabConstraints(), std::nullopt, icon_glyphs::shield,
                        [c] { c->open(TaskSection::limits); })},
            56));
        l->addSpacing(16);
        tools_ = new IntegrationToolsTile({.choice = d.toolSelections, .onTap = [this] { openToolPicker(); }},
                                          this);
        tools_->setObjectName(QStringLiteral("call-task-integration-tools"));
        tools_->setContainer(screen->container());
        l->addWidget(new AppCard(tools_, {.padding = QMargins()}));
    }

    void refresh() override { tools_->setChoice(screen_->controller()->draft().toolSelections); }

private:
    void openToolPicker() {
        if (QWidget* focused = screen_->focusWidget())
            focused->clearFocus();
        QPointer<CreateJobScreen> screen(screen_);
        ConnectedToolsPickerParams params;
        params.initialChoice = screen_->controller()->draft().toolSelections;
        params.audience = ConnectedToolsAudience::callTask;
        params.backRoute = QStringLiteral("/job/create");
        params.onSave = [screen](std::vector<MCPServerSelection> choice) -> QCoro::Task<void> {
            if (screen)
                screen->controller()->update([&](CreateJobDraft& d) { d.toolSelections = choice; });
            co_return;
        };
        pushConnectedToolsPicker(std::move(params));
    }

    IntegrationToolsTile* tools_;
};

// ---- review -----------------------------------------------------------------

class ReviewPage : public CreateJobPage {
public:
    explicit ReviewPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const AppLocalizations t = localizationsOrEnglish(screen);
        const AppTextTheme& type = settingsTextTheme(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        chooser_ = recipientChooser(c, t);
        l->addWidget(chooser_);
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
        recipients_ = sectionRow(t.jobsCreateJobAddContact(), QString(), icon_glyphs::accountMultiple,
                                 [c] { c->open(TaskSection::people); });
        when_ = sectionRow(t.jobsCreatejobscreenWhenToCallLabel(), QString(), icon_glyphs::clock,
                           [c] { c->open(TaskSection::timing); });
        caller_ = sectionRow(t.jobsCreatejobscreenCallerIdLabel(), QString(), icon_glyphs::phone,
                             [c] { c->open(TaskSection::timing); });
        l->addWidget(AppCard::group({recipients_, when_, caller_}, 56));
        instructionsBody_ = new QWidget;
        instructionsLayout_ = new QVBoxLayout(instructionsBody_);
        instructionsLayout_->setContentsMargins(16, 0, 16, 12);
        instructions_ = new ExpansionPanel(instructionsBody_, {.title = t.jobsCallInstructions()});
        l->addSpacing(16);
        l->addWidget(instructions_);
        l->addSpacing(24);
        estimate_ = new DraftCostEstimate(
            screen->container(), [c] { c->setQuoteRequested(true); }, this);
        l->addWidget(estimate_);
        l->addSpacing(24);
        refresh();
    }

    void refresh() override {
        CreateJobController* c = screen_->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen_);
        chooser_->setVisible(d.targets.size() >= 2);
        chooserGap_->setVisible(d.targets.size() >= 2);
        if (d.targets.size() >= 2)
            fillChooser(chooser_, d);
        // The first recipient's view: job-wide values under the recipient's own.
        VariableMap values = d.variableValues;
        if (const CreateJobTarget* target = previewTarget(d)) {
            const VariableMap mine = targetValues(d, *target);
            for (auto it = mine.cbegin(); it != mine.cend(); ++it)
                values.insert(it.key(), it.value());
        }
        const auto fill = [&](const QString& text) {
            return substituteVariables(text, optionalValues(values));
        };
        objective_->setText(fill(d.objective));
        const CreateJobTarget* single = d.targets.size() == 1 ? &d.targets.front() : nullptr;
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
        caller_->setParams({.icon = icon_glyphs::phone,
                            .title = t.jobsCreatejobscreenCallerIdLabel(),
                            .subtitle = d.callerId ? *d.callerId : t.jobsCreatejobscreenCallerIdAuto(),
                            .showChevron = true,
                            .onTap = [c] { c->open(TaskSection::timing); }});
        while (QLayoutItem* item = instructionsLayout_->takeAt(0)) {
            discard(item->widget());
            delete item;
        }
        const AppTextTheme& type = settingsTextTheme(screen_);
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
        instructions_->setVisible(!questions.isEmpty() || !data.isEmpty() || !outcomes.isEmpty() ||
                                  hasConstraints(d.constraints));
        estimate_->setInput({.hasInput = !d.targets.empty() && !d.objective.trimmed().isEmpty(),
                             .request = [c] { return c->currentRequestJson(); },
                             .firstRecipient = d.targets.empty() ? QString() : d.targets.front().phone,
                             .requested = c->quoteRequested()});
    }

private:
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

// Parented at once, so everything built inside reads the screen's catalogue and theme.
CreateJobPage::CreateJobPage(CreateJobScreen* screen, QWidget* parent)
    : QWidget(parent ? parent : screen), screen_(screen) {
    hide();
}

void CreateJobPage::focusFirst() {
    focusPageStart(this);
}

CreateJobPage* createJobPageFor(TaskSection section, CreateJobScreen* screen) {
    CreateJobPage* page = nullptr;
    switch (section) {
    case TaskSection::draft:
        page = new DraftPage(screen);
        break;
    case TaskSection::templates:
        page = new TemplatesPage(screen);
        break;
    case TaskSection::people:
        page = new PeoplePage(screen);
        break;
    case TaskSection::details:
        page = new DetailsPage(screen);
        break;
    case TaskSection::plan:
        page = new PlanPage(screen);
        break;
    case TaskSection::review:
        page = new ReviewPage(screen);
        break;
    default:
        page = createMissionPage(section, screen);
        break;
    }
    page->setObjectName(QStringLiteral("jobs.create.page.%1").arg(int(section)));
    return page;
}

} // namespace velquin::jobs
