/*
 * Builds three bottom sheets in which a tap on a row or chip makes one choice. The filter sheet
 * reads actionsFilterProvider when it is built, draws categories and actors from two asynchronous
 * lists through FilterSource, and turns a tap into a new filter with the filterAfter functions;
 * choose() then closes the sheet and writes the provider. The jobs and move sheets don't touch
 * that provider: they draw fixed or passed-in rows with checkRow and hand the pick to the caller's
 * callback. Tap handlers hold the sheet's body by QPointer and ask for the close before they
 * report the choice.
 */
#include "features/dashboard/actions_sheets.h"

#include "core/constants/icon_glyphs.h"
#include "core/services/contact_info.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/dashboard/action_display.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

// The braces fill ActionsFilter by position: category, actor, due date. With "work" set, a tap on
// "work" gives an empty filter; with an actor set, the same tap gives {work, none, none}, so the
// actor is dropped. An unset category equals no string, not even an empty one, so a first tap
// can't be taken for a repeat.
ActionsFilter filterAfterCategory(const ActionsFilter& current, const QString& category) {
    if (current.category == category)
        return {};
    return {category, std::nullopt, std::nullopt};
}

// The same toggle on the second slot. The text is compared exactly, so two spellings of one phone
// number count as two actors.
ActionsFilter filterAfterActor(const ActionsFilter& current, const QString& actor) {
    if (current.actor == actor)
        return {};
    return {std::nullopt, actor, std::nullopt};
}

// The third slot: with overdue set, overdue again clears the filter and dueToday replaces it.
ActionsFilter filterAfterDueDate(const ActionsFilter& current, DueDateFilter dueDate) {
    if (current.dueDate == dueDate)
        return {};
    return {std::nullopt, std::nullopt, dueDate};
}

namespace {

// The sheets' rows run to the edges (their fills with them); every other
// line keeps the sheet's content inset, where the rows start their texts.
constexpr int kSideInset = ModalTokens::kContentInset;

// atSheetInset supplies the side inset here, because the sheet itself is opened edge to edge and
// gives none.
QWidget* sectionTitle(const QString& text) {
    auto* header = new AppSectionHeader(text);
    header->setAccessibleName(text);
    return atSheetInset(header);
}

// Stands in for a list that hasn't arrived yet: three bars of uneven width, held at the leading
// edge by the closing stretch.
QWidget* chipSkeleton() {
    auto* row = new QWidget;
    auto* chips = new QHBoxLayout(row);
    chips->setContentsMargins(kSideInset, 0, kSideInset, 0);
    chips->setSpacing(DesignTokens::kSpace8);
    for (int w : {96, 120, 80})
        chips->addWidget(new SkeletonLine(w, 32, 16));
    chips->addStretch(1);
    return row;
}

// The message takes the free width and wraps, so a long translation grows downwards and leaves the
// button its place. The name goes to the button, not to the row.
QWidget* loadFailed(const QString& message, std::function<void()> retry, const QString& name) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kSideInset, 0, kSideInset, 0);
    auto* text = new QLabel(message);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    auto* button = new QPushButton(localizationsOrEnglish(row).commonRetry());
    button->setFlat(true);
    button->setObjectName(name);
    // The row is the connection's context, so the retry can't fire once the row is destroyed.
    QObject::connect(button, &QPushButton::clicked, row, std::move(retry));
    line->addWidget(button);
    return row;
}

// Empties one level of a layout. takeAt() hands the item over, so it has to be deleted here, while
// its widget goes by deleteLater(): a retry may lead back to this function while the button's own
// click is still being handled. Widgets inside a nested layout would stay behind, so what is put
// in a FilterSource column has to be added as widgets.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

// Ends a tap in the filter sheet. When the body is already gone only the provider is written. The
// container is a plain pointer and has to outlive the sheet.
void choose(ProviderContainer* container, QPointer<QWidget> body, ActionsFilter next) {
    if (body)
        closeAppModal(body);
    actionsFilterProvider.set(*container, std::move(next));
}

// A list source followed inside the open sheet: skeleton, failure with retry, or its rows.
class FilterSource : public QWidget {
public:
    using Fill = std::function<void(QVBoxLayout*, const QStringList&)>;
    // The container and the provider are kept by reference and must outlive the widget. The
    // subscription is made last because show() uses column_, fill_ and failed_, which have to be
    // ready should a value be delivered at once. The name is also the stem of the retry button's
    // name.
    FilterSource(ProviderContainer& container, const FutureProvider<QStringList>& provider, QString failed,
                 QString name, Fill fill)
        : container_(container), provider_(provider), failed_(std::move(failed)), fill_(std::move(fill)) {
        setObjectName(name);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        subscription_ =
            container_.watch(provider_, this, [this](const AsyncValue<QStringList>& v) { show(v); });
    }

private:
    // Rebuilds the whole column on each change. A reload that still carries its former value skips
    // the skeleton, so the rows don't flicker away; an error wins over a former value; and a value
    // that is missing with neither loading nor error reaches fill_ as an empty list.
    void show(const AsyncValue<QStringList>& value) {
        clearLayout(column_);
        if (value.isLoading() && !value.value) {
            column_->addWidget(chipSkeleton());
            return;
        }
        if (value.hasError()) {
            // The retry captures these two pointers instead of the widget, so it depends on
            // nothing that the rebuild of the column removes.
            ProviderContainer* c = &container_;
            const FutureProvider<QStringList>* p = &provider_;
            column_->addWidget(loadFailed(
                failed_, [c, p] { c->invalidate(*p); }, objectName() + ".retry"));
            return;
        }
        fill_(column_, value.value.value_or(QStringList()));
    }

    ProviderContainer& container_;
    const FutureProvider<QStringList>& provider_;
    QString failed_;
    Fill fill_;
    QVBoxLayout* column_;
    // Declared last, so it is destroyed before the members its callback reads.
    ProviderSubscription subscription_;
};

// Shared by the actor rows, the job statuses and the move targets. The check mark is created just
// for the selected row. An empty subtitle option leaves the row with its title alone.
QWidget* checkRow(const QString& title, bool selected, std::function<void()> onTap, const QString& name,
                  QWidget* leading = nullptr, std::optional<QString> subtitle = std::nullopt) {
    AppListTileParams p;
    p.leading = leading;
    p.title = title;
    p.subtitle = std::move(subtitle);
    p.selected = selected;
    if (selected) {
        auto* mark = new AppIconLabel(icon_glyphs::check, &AppColors::tint, 20);
        p.trailing = mark;
    }
    p.onTap = std::move(onTap);
    p.padding.setLeft(kSideInset);
    p.padding.setRight(kSideInset);
    auto* tile = new AppListTile(p);
    tile->setObjectName(name);
    return tile;
}

} // namespace

// Returns a body without a parent, which the caller has to place in a sheet. The filter is a
// snapshot from this moment: a list that reloads later is drawn against it again, and as a choice
// closes the sheet, the marks need no update while it is open.
QWidget* buildActionsFilterSheetContent(QWidget* context, ProviderContainer& container) {
    const AppLocalizations t = localizationsOrEnglish(context);
    const ActionsFilter filter = container.read(actionsFilterProvider);
    ProviderContainer* c = &container;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("actions.filter"));
    // The handlers copy this weak pointer, so one that runs after the body is destroyed sees null
    // and not a dangling widget.
    QPointer<QWidget> self(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace12);

    column->addWidget(sectionTitle(t.jobsTemplateCategoryLabel()));
    column->addWidget(
        new FilterSource(container, categoriesProvider, t.actionsCategoriesLoadFailed(),
                         QStringLiteral("actions.filter.categories"),
                         [c, self, filter](QVBoxLayout* into, const QStringList& categories) {
                             const AppLocalizations tt = localizationsOrEnglish(self);
                             auto* chips = new QWidget;
                             auto* flow = new FlowLayout(chips, DesignTokens::kSpace8, DesignTokens::kSpace8);
                             flow->setContentsMargins(kSideInset, 0, kSideInset, 0);
                             // An empty list leaves an empty flow without any text, unlike the
                             // actors below.
                             for (const QString& category : categories) {
                                 AppChipParams p;
                                 p.label = categoryDisplayName(category, tt);
                                 p.selected = filter.category == category;
                                 // The category is captured by value, since the loop variable
                                 // refers into a list that is only sure to live for this call.
                                 p.onTap = [c, self, filter, category] {
                                     choose(c, self, filterAfterCategory(filter, category));
                                 };
                                 auto* chip = new AppChip(p);
                                 // Named by the stored category and not by its translated label,
                                 // so the name doesn't change with the language.
                                 chip->setObjectName(QStringLiteral("actions.filter.category.") + category);
                                 flow->addWidget(chip);
                             }
                             into->addWidget(chips);
                         }));
    column->addSpacing(DesignTokens::kSpace12);

    column->addWidget(sectionTitle(t.dashboardDashboardscreenByActor()));
    column->addWidget(new FilterSource(
        container, actionsEventsActorsProvider, t.actionsContactsLoadFailed(),
        QStringLiteral("actions.filter.actors"),
        [c, self, filter](QVBoxLayout* into, const QStringList& actors) {
            const AppLocalizations tt = localizationsOrEnglish(self);
            if (actors.isEmpty()) {
                auto* none = new QLabel(tt.dashboardDashboardscreenNoActorsAvailable());
                none->setWordWrap(true);
                into->addWidget(atSheetInset(none));
                return;
            }
            std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*c);
            for (const QString& actor : actors) {
                // The user's own entry gets a fixed, translated title and no second line, whatever
                // the contacts hold.
                const bool personal = isPersonalActor(actor);
                const ContactInfo info = getContactInfo(actor, *contacts);
                // Isolation keeps a number reading left to right inside right-to-left text, where
                // its leading plus could otherwise end up on the other side.
                const QString title = personal ? tt.dashboardCalendareventdetailsheetActorPersonal()
                                               : PhoneNumberService::ltrIsolateIfNumber(info.displayName);
                // A known contact is titled by its display name, so the number goes below; if the
                // contact info has no number, the actor's own text takes its place. For an unknown
                // actor the line is left out.
                std::optional<QString> subtitle;
                if (!personal && info.isKnownContact)
                    subtitle = PhoneNumberService::ltrIsolate(info.phoneNumber.value_or(actor));
                // Selection compares the raw actor and not the shown title, so two actors with the
                // same display name are still told apart.
                into->addWidget(checkRow(
                    title, filter.actor == actor,
                    [c, self, filter, actor] { choose(c, self, filterAfterActor(filter, actor)); },
                    QStringLiteral("actions.filter.actor.") + actor, new ContactAvatar(actor, 32), subtitle));
            }
        }));
    column->addSpacing(DesignTokens::kSpace12);

    column->addWidget(sectionTitle(t.dashboardActionsscreenByDueDate()));
    auto* dueChips = new QWidget;
    auto* flow = new FlowLayout(dueChips, DesignTokens::kSpace8, DesignTokens::kSpace8);
    flow->setContentsMargins(kSideInset, 0, kSideInset, 0);
    // The order is part of the object names below: overdue becomes actions.filter.due.0 and
    // noDueDate actions.filter.due.4, so an entry put in between renames those after it.
    const std::pair<DueDateFilter, QString> dues[] = {
        {DueDateFilter::overdue, t.dayItemsPanelOverdueLabel()},
        {DueDateFilter::dueToday, t.actionsScreenFilterDueToday()},
        {DueDateFilter::dueThisWeek, t.actionsScreenFilterThisWeek()},
        {DueDateFilter::hasDueDate, t.actionsScreenFilterHasDueDate()},
        {DueDateFilter::noDueDate, t.actionsScreenFilterNoDueDate()},
    };
    int n = 0;
    for (const auto& [value, label] : dues) {
        AppChipParams p;
        p.label = label;
        if (value == DueDateFilter::overdue)
            p.icon = icon_glyphs::alertOutline;
        p.selected = filter.dueDate == value;
        // Captured as a copy, because dues is local and gone by the time a chip is tapped.
        const DueDateFilter v = value;
        p.onTap = [c, self, filter, v] { choose(c, self, filterAfterDueDate(filter, v)); };
        auto* chip = new AppChip(p);
        chip->setObjectName(QStringLiteral("actions.filter.due.") + QString::number(n++));
        flow->addWidget(chip);
    }
    column->addWidget(dueChips);
    // Takes up spare height, so the three sections stay together at the top of a tall sheet.
    column->addStretch(1);
    return body;
}

void showActionsFilterSheet(QWidget* context, ProviderContainer& container) {
    const AppLocalizations t = localizationsOrEnglish(context);
    QWidget* body = buildActionsFilterSheetContent(context, container);
    AppBottomSheetOptions options;
    options.title = t.activityFilter();
    options.edgeToEdge = true; // every line keeps the inset itself
    // The provider is read a second time here, right after the body took its own snapshot. Nothing
    // updates the button later, which is enough because a choice closes the sheet.
    if (!container.read(actionsFilterProvider).isEmpty()) {
        auto* clear = new QPushButton(t.searchBarWidgetClear());
        clear->setFlat(true);
        clear->setObjectName(QStringLiteral("actions.filter.clear"));
        QPointer<QWidget> self(body);
        ProviderContainer* c = &container;
        // An empty filter drops whichever criterion is set, the same result as tapping the chosen
        // chip again.
        QObject::connect(clear, &QPushButton::clicked, clear,
                         [c, self] { choose(c, self, ActionsFilter{}); });
        options.trailing = clear;
    }
    // The sheet's task is not awaited: this function returns while the sheet is open, and the
    // choice arrives through the provider.
    detach(showAppBottomSheet(context, body, options), QStringLiteral("Actions filter sheet"));
}

// nullopt stands for all jobs, so a missing current checks the first row, while a status that
// isn't listed checks none. Unlike in the filter sheet, a tap on the checked row reports the same
// status again and doesn't clear it. chooseStatus is called without a test for an empty function,
// so callers have to pass a real one.
void showJobsFilterSheet(QWidget* context, std::optional<QString> current,
                         std::function<void(std::optional<QString>)> chooseStatus) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("actions.jobs_filter"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<QWidget> self(body);
    // The first of each pair is the value handed back, the second only its label: the in_progress
    // row shows the text for calling.
    const std::pair<std::optional<QString>, QString> rows[] = {
        {std::nullopt, t.jobsFilterAll()},
        {QStringLiteral("scheduled"), t.jobsHomeFilterScheduled()},
        {QStringLiteral("in_progress"), t.jobStatusCalling()},
        {QStringLiteral("completed"), t.jobsHomeFilterCompleted()},
        {QStringLiteral("failed"), t.jobsFilterFailed()},
    };
    for (const auto& [status, label] : rows) {
        const std::optional<QString> s = status;
        column->addWidget(checkRow(
            label, current == s,
            [self, s, chooseStatus] {
                // Only the close depends on the body; the callback runs even when the body is
                // already gone.
                if (self)
                    closeAppModal(self);
                chooseStatus(s);
            },
            QStringLiteral("actions.jobs_filter.") + s.value_or(QStringLiteral("all"))));
    }
    AppBottomSheetOptions options;
    options.title = t.activityFilter();
    options.edgeToEdge = true; // rows
    detach(showAppBottomSheet(context, body, options), QStringLiteral("Jobs filter sheet"));
}

// current is compared with the stored category and not with its display name, and nullopt checks
// no row. count goes into the title alone. A tap on the checked category still calls
// chooseCategory, which must not be an empty function. An empty list gives a sheet with a title
// and no rows.
void showMoveToCategorySheet(QWidget* context, const QStringList& categories, std::optional<QString> current,
                             int count, std::function<void(const QString&)> chooseCategory) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("actions.move_sheet"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<QWidget> self(body);
    for (const QString& category : categories) {
        column->addWidget(checkRow(
            categoryDisplayName(category, t), current == category,
            [self, category, chooseCategory] {
                if (self)
                    closeAppModal(self);
                chooseCategory(category);
            },
            QStringLiteral("actions.move.") + category));
    }
    AppBottomSheetOptions options;
    options.title = t.dashboardActionsscreenMoveItemsToTitle(count);
    options.edgeToEdge = true; // rows
    detach(showAppBottomSheet(context, body, options), QStringLiteral("Move to category sheet"));
}

} // namespace velquin
