/*
 * Lists the user's own and the built-in job templates and starts edit, copy, duplicate and delete
 * from their rows. Template data arrives through the watch on jobTemplatesProvider, is kept in
 * state_ and is drawn by render(), which rebuilds the column through fillColumn() and puts the
 * keyboard focus back. Changes go through runOperation(), which awaits the notifier and then
 * reports a failure or calls the success step. Coroutines hold the screen through a QPointer,
 * because it can be closed while they wait.
 */
#include "features/jobs/job_templates_screen.h"
#include "features/inbound_agents/receptionist_page.h"

#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/signup_form_parts.h"
#include "features/jobs/edit_job_template_screen.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_placeholders.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin::jobs {

namespace {

// A missing name and one made of spaces both get the untitled text, so a row and the delete
// question always have something to show.
QString nameOf(const AppLocalizations& t, const JobTemplate& jobTemplate) {
    const QString name = jobTemplate.name.value_or(QString()).trimmed();
    return name.isEmpty() ? t.jobsTemplateUntitled() : name;
}

// The placeholder lines carry no information, so they are hidden from accessibility.
QWidget* skeleton(QWidget* context) {
    auto* body = new QWidget;
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(8);
    l->addWidget(new JobsSkeletonLine(settingsTextTheme(context).titleMedium, 0.4));
    l->addWidget(settingsRowsPlaceholder(5, 60));
    l->addStretch(1);
    auto* shimmer = new ShimmerLoading(body);
    shimmer->setObjectName(QStringLiteral("jobTemplates.skeleton"));
    hideChildrenFromAccessibility(shimmer, true);
    return shimmer;
}

} // namespace

JobTemplatesScreen::JobTemplatesScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.jobTemplates"));
}

// Returns null for a template that is not drawn. The pointer holds until the next render(), which
// replaces the rows.
AppListTile* JobTemplatesScreen::rowFor(const QString& templateId) const {
    const auto it = rows_.find(templateId);
    return it == rows_.end() ? nullptr : it->second;
}

void JobTemplatesScreen::build() {
    const AppLocalizations t = l10n();
    QPointer<JobTemplatesScreen> self(this);
    QPushButton* add =
        settingsHeaderIconButton(icon_glyphs::plus, t.jobsNewTemplate(), QStringLiteral("jobTemplates.new"),
                                 [] { AppRouter::instance().push(QStringLiteral("/job-templates/new")); });
    auto* header = new AppPageHeader(
        {.titleText = t.jobsTemplatesTitle(),
         .leading = new AppBackButton({.fallbackLocation = QString::fromLatin1(kBackFallback)}),
         .actions = {add},
         .primary = false});
    auto* column = new QWidget;
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    scroll_ = receptionistPageScroll(column);
    new PullToRefresh(
        [self]() -> QCoro::Task<void> {
            ProviderContainer* c = self ? self->container() : nullptr;
            // The notifier is held in a local of the coroutine, so it stays alive through the
            // await even if the screen closes meanwhile.
            if (auto n = c ? jobTemplatesProvider.notifier(*c) : nullptr)
                co_await n->refresh();
        },
        scroll_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(scroll_, 1);
    installEscapeBack(this, [this] { BackNavigation::popOrGo(this, QString::fromLatin1(kBackFallback)); });

    watch(jobTemplatesProvider, [this](const JobTemplatesState& state) {
        state_ = state;
        render();
    });
    // Draws from state_ as it stands, so the page has a body without waiting for the provider to
    // report a change.
    render();
    // After the first frame: this screen's own refresh.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        ProviderContainer* c = self->container();
        std::shared_ptr<JobTemplatesNotifier> n = c ? jobTemplatesProvider.notifier(*c) : nullptr;
        // The watch draws whatever state the refresh publishes; this task is there to mark the end
        // of the first load and draw once more.
        self->tasks().start([self, n](TaskScope::Guard) -> QCoro::Task<void> {
            if (n)
                co_await n->refresh();
            // The screen may have closed during the await, so the pointer is checked again before
            // any member is used.
            if (!self)
                co_return;
            // Until this is set, an empty list is drawn as the skeleton and not as "no templates",
            // which would be untrue before the first answer.
            self->loadedOnce_ = true;
            self->render();
        });
    });
}

// Used by the error panel's retry. It draws nothing itself; a new state comes back through the
// watch set up in build().
void JobTemplatesScreen::refresh() {
    ProviderContainer* c = container();
    std::shared_ptr<JobTemplatesNotifier> n = c ? jobTemplatesProvider.notifier(*c) : nullptr;
    if (n)
        tasks().start([n](TaskScope::Guard) { return n->refresh(); });
}

// Builds one row and enters it in rows_, which rowFor() and the focus handling in render() read. A
// user row opens the editor on tap and has a menu with duplicate and delete. A built-in row has no
// tap action, just a button that makes a copy and edits that.
QWidget* JobTemplatesScreen::templateRow(const JobTemplate& jobTemplate, bool user) {
    const AppLocalizations t = l10n();
    QPointer<JobTemplatesScreen> self(this);
    AppListTileParams p;
    p.leading = new KitGlyph(iconForTemplate(jobTemplate.icon), 24, &AppColors::textSecondary);
    p.title = nameOf(t, jobTemplate);
    const QString description = jobTemplate.description.value_or(QString()).trimmed();
    if (!description.isEmpty())
        p.subtitle = description;
    if (user) {
        auto* more = new QToolButton;
        more->setObjectName(QStringLiteral("jobTemplates.more"));
        more->setIcon(appIcon(icon_glyphs::dotsVertical, &AppColors::textSecondary));
        more->setIconSize(QSize(24, 24));
        more->setFixedSize(48, 48);
        more->setAutoRaise(true);
        more->setToolTip(t.commonMore());
        more->setAccessibleName(t.commonMore());
        more->setPopupMode(QToolButton::InstantPopup);
        // The button is the menu's parent, so the menu goes away with its row.
        auto* menu = new QMenu(more);
        QAction* dup = menu->addAction(t.commonDuplicate());
        dup->setData(QStringLiteral("duplicate"));
        QAction* del = menu->addAction(t.commonDelete());
        del->setData(QStringLiteral("delete"));
        // The handlers keep their own copy of the template, because state_ may be replaced while
        // the row is still on screen.
        connect(dup, &QAction::triggered, this, [self, jobTemplate] {
            if (self)
                self->duplicate(jobTemplate);
        });
        connect(del, &QAction::triggered, this, [self, jobTemplate] {
            if (self)
                self->confirmDelete(jobTemplate);
        });
        more->setMenu(menu);
        p.trailing = more;
        p.onTap = [self, jobTemplate] {
            if (self)
                self->openEdit(jobTemplate);
        };
    } else {
        auto* copy = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobTemplates.copy"));
        copy->setLabel(t.jobsCustomize());
        connect(copy, &QPushButton::clicked, this, [self, jobTemplate] {
            if (self)
                self->copyAndEdit(jobTemplate);
        });
        p.trailing = copy;
    }
    auto* row = new AppListTile(p);
    row->setObjectName(QStringLiteral("jobTemplates.row.") + jobTemplate.templateId);
    // Keyed by id: should two templates share one, both are drawn and the later row is the one
    // found here.
    rows_[jobTemplate.templateId] = row;
    return row;
}

// Does nothing before build() has made the column. When the focus is outside the content the
// column is simply refilled; otherwise the focused control is about to be deleted, and the focus
// has to be handed to a control of the new content.
void JobTemplatesScreen::render() {
    if (!column_)
        return;
    QWidget* content = column_->parentWidget();
    QWidget* focused = window()->focusWidget();
    if (!content || !focused || !content->isAncestorOf(focused)) {
        fillColumn();
        return;
    }
    // Name and position are read before fillColumn(), which hides the old control and schedules
    // its deletion.
    const QString name = focused->objectName();
    const QRect place = shownPlace(focused);
    // Parked on the screen meanwhile: hiding the old rows would pass it on
    // to the next control of the window (the header's New).
    setFocus(Qt::OtherFocusReason);
    fillColumn();
    // New content in a shown layout shows on a later turn; the keyboard
    // goes to it now, before a navigation remembers where it was left.
    for (int i = 0; i < column_->count(); ++i) {
        // Widgets whose visibility was set explicitly are passed over, so one that was hidden on
        // purpose stays hidden.
        if (QWidget* w = column_->itemAt(i)->widget(); w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
    }
    // A control outside the rows (the error panel's Retry) is found by its
    // name; a row's, whose row may now stand elsewhere (a copy added above
    // it), gives way to the control standing where it stood.
    const auto inRow = [this](const QWidget* w) {
        // fillColumn() has already filled rows_ again, so this tests against the new rows.
        return std::any_of(rows_.begin(), rows_.end(),
                           [w](const auto& row) { return row.second == w || row.second->isAncestorOf(w); });
    };
    QWidget* again = nullptr;
    // A focused control without a name skips the search, as an empty name would match any child.
    // The replaced widgets are hidden but remain children of the content until the event loop
    // deletes them, so they can turn up here beside the new ones.
    for (QWidget* w : name.isEmpty() ? QList<QWidget*>() : content->findChildren<QWidget*>(name)) {
        if (!again && takesKeyboard(w) && !inRow(w))
            again = w;
    }
    if (!again)
        again = nearestControl(this, place);
    // With no control to take it, the focus stays parked on the screen itself.
    if (again)
        again->setFocus(Qt::OtherFocusReason);
}

// Picks one of four bodies: skeleton, error, empty or list. The order of the checks matters.
// Loading with nothing to show comes first, so a retry on an empty list shows the skeleton even if
// the state still holds the earlier error.
void JobTemplatesScreen::fillColumn() {
    const AppLocalizations t = l10n();
    // Cleared before the widgets go, so neither rowFor() nor errorPanel_ can hand out a control
    // that is waiting to be deleted.
    rows_.clear();
    errorPanel_ = nullptr;
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deleted later, because the redraw may have been set off by a control inside this
            // very widget, such as the retry button.
            w->deleteLater();
        }
        delete item;
    }
    const bool none = state_.templates.empty();
    // A refresh over an existing list does not get here: with 3 templates and isLoading set, the
    // rows stay on screen.
    if (none && (!loadedOnce_ || state_.isLoading)) {
        body_ = Body::skeleton;
        column_->addWidget(skeleton(this));
        column_->addStretch(1);
        return;
    }
    QPointer<JobTemplatesScreen> self(this);
    // An error does not hide templates that are already known. With 3 templates the panel stands
    // above the list and body_ ends up as list; with none the panel is the whole body.
    if (state_.error) {
        auto* panel = new RecoveryErrorView(
            state_.error,
            [self] {
                if (self)
                    self->refresh();
            },
            &AppLocalizations::jobsTemplatesLoadErrorTitle, std::nullopt, QMargins(16, 16, 16, 16));
        panel->setObjectName(QStringLiteral("jobTemplates.error"));
        errorPanel_ = panel;
        column_->addWidget(panel);
        if (none) {
            body_ = Body::error;
            column_->addStretch(1);
            return;
        }
    }
    if (none) {
        body_ = Body::empty;
        auto* empty =
            new EmptyState({.title = t.jobsTemplatesEmptyTitle(), .message = t.jobsTemplatesEmptyBody()});
        empty->setObjectName(QStringLiteral("jobTemplates.empty"));
        column_->addWidget(empty);
        column_->addStretch(1);
        return;
    }
    body_ = Body::list;
    auto* list = new QWidget;
    auto* l = new QVBoxLayout(list);
    l->setContentsMargins(16, 16, 16, 24);
    l->setSpacing(0);
    const std::vector<JobTemplate> mine = state_.userTemplates();
    const std::vector<JobTemplate> builtIn = state_.systemTemplates();
    // A group without templates leaves out its heading too, so no title stands above nothing.
    if (!mine.empty()) {
        l->addWidget(new AppSectionHeader(t.jobsMyTemplates()));
        QList<QWidget*> rows;
        for (const JobTemplate& jt : mine)
            rows << templateRow(jt, true);
        l->addWidget(AppCard::group(rows, 60));
        l->addSpacing(24);
    }
    if (!builtIn.empty()) {
        l->addWidget(new AppSectionHeader(t.jobsSystemTemplates()));
        QList<QWidget*> rows;
        for (const JobTemplate& jt : builtIn)
            rows << templateRow(jt, false);
        l->addWidget(AppCard::group(rows, 60));
    }
    column_->addWidget(list);
    column_->addStretch(1);
}

void JobTemplatesScreen::openEdit(const JobTemplate& jobTemplate) {
    // The template travels with the route next to its id in the path.
    AppRouter::instance().push(QStringLiteral("/job-templates/edit/") + jobTemplate.templateId,
                               QVariant::fromValue(jobTemplate));
}

// Shared course of the clone and delete actions: get the notifier, await the operation, then show
// the failure or call done. Without a container or notifier nothing is started and no message
// appears. done receives the screen as an argument, so it needs no pointer of its own.
void JobTemplatesScreen::runOperation(Operation operation, QString failurePrefix, Done done) {
    ProviderContainer* c = container();
    std::shared_ptr<JobTemplatesNotifier> n = c ? jobTemplatesProvider.notifier(*c) : nullptr;
    if (!n)
        return;
    QPointer<JobTemplatesScreen> self(this);
    // The operation is captured by value: it may be a coroutine lambda, whose captures live in the
    // callable and not in the coroutine it returns, so the callable is needed until the await
    // ends.
    tasks().start([self, n, operation, failurePrefix, done](TaskScope::Guard) -> QCoro::Task<void> {
        std::optional<JobTemplate> result;
        std::exception_ptr failure;
        try {
            // Called inside the try, so an exception thrown before the first suspension is handled
            // like one from the await.
            auto work = operation(n);
            result = co_await std::move(work);
        } catch (...) {
            // Kept for later instead of being reported here, so the check for a closed screen
            // covers failure and success alike.
            failure = std::current_exception();
        }
        // Results for a closed screen are dropped.
        if (!self)
            co_return;
        if (failure)
            showApiErrorNotification(self, failure, {.prefix = failurePrefix});
        else
            done(self, result);
    });
}

namespace {

// The one clone request behind both copying a built-in template and duplicating a user's own; the
// callers differ in their failure text and in what follows.
JobTemplatesScreen::Operation cloneOf(QString id) {
    return [id](std::shared_ptr<JobTemplatesNotifier> n) -> QCoro::Task<std::optional<JobTemplate>> {
        auto request = n->clone(id);
        co_return co_await std::move(request);
    };
}

} // namespace

void JobTemplatesScreen::copyAndEdit(const JobTemplate& jobTemplate) {
    // The editor opens on the copy, so the built-in template itself is left as it was.
    runOperation(
        cloneOf(jobTemplate.templateId), l10n().jobsFailedToCloneTemplate(),
        [](JobTemplatesScreen* screen, const std::optional<JobTemplate>& copy) { screen->openEdit(*copy); });
}

void JobTemplatesScreen::duplicate(const JobTemplate& jobTemplate) {
    // Stays on the list and confirms with a notification. The new row is not added here; it
    // appears when the provider's state includes the copy.
    runOperation(cloneOf(jobTemplate.templateId), l10n().jobsFailedToDuplicateTemplate(),
                 [](JobTemplatesScreen* screen, const std::optional<JobTemplate>&) {
                     AppNotificationOverlay::show(
                         screen, AppLocalizations::of(screen).jobsTemplateDuplicated(), {.isSuccess = true});
                 });
}

void JobTemplatesScreen::confirmDelete(const JobTemplate& jobTemplate) {
    QPointer<JobTemplatesScreen> self(this);
    // Id, texts and name are taken before the dialog opens, since the row and the screen may be
    // gone by the time it is answered.
    const QString id = jobTemplate.templateId;
    const AppLocalizations t = l10n();
    const QString name = nameOf(t, jobTemplate);
    tasks().start([self, id, t, name](TaskScope::Guard) -> QCoro::Task<void> {
        const bool yes = co_await showAppConfirmDialog(self.data(), t.jobsDeleteTemplateTitle(),
                                                       t.jobsDeleteTemplateBody(name),
                                                       t.jobsDeleteTemplateConfirm(), true, t.commonCancel());
        // The screen is checked along with the answer: if it closed while the question was open,
        // nothing is deleted even after a yes.
        if (!self || !yes)
            co_return;
        self->runOperation(
            [id](std::shared_ptr<JobTemplatesNotifier> n) -> QCoro::Task<std::optional<JobTemplate>> {
                auto request = n->deleteTemplate(id);
                co_await std::move(request);
                // A deletion yields no template. The empty result still counts as success, because
                // failures arrive as exceptions, and the step below ignores it.
                co_return std::nullopt;
            },
            t.jobsFailedToDeleteTemplate(),
            [](JobTemplatesScreen* screen, const std::optional<JobTemplate>&) {
                AppNotificationOverlay::show(screen, AppLocalizations::of(screen).jobsTemplateDeleted(),
                                             {.isSuccess = true});
            });
    });
}

void registerJobTemplatesScreen() {
    // The builder makes a new screen on each call, so loadedOnce_ starts unset and the first load
    // runs again.
    bindRouteBuilder(QStringLiteral("/job-templates"),
                     [](const RouteState&) { return new JobTemplatesScreen; });
}

} // namespace velquin::jobs
