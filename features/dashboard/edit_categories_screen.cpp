/*
 * Lists the user's categories and runs each change to them as a coroutine: ask in a dialog, call
 * the service, then invalidate categoriesProvider, which the screen watches to redraw. render()
 * rebuilds the whole list from the provider's current value, leaving out names held in deleting_,
 * and buildRow() ties a row's tap, menu and Delete key to the same rename and delete coroutines. A
 * rename or delete also relabels the items other lists have loaded. The screen can be destroyed
 * while a coroutine waits, so each one holds a QPointer to it and tests that after resuming.
 */
#include "features/dashboard/edit_categories_screen.h"

#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/navigation/external_links.h"
#include "core/services/actions_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/dashboard/action_display.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kMaxWidth = 600;

// Deleting a layout item leaves its widget alive, so the widget is deleted separately.
// deleteLater() lets a row whose own handler is still running finish first. Stretches have no
// widget and just lose their item.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

// Enter renames, Delete asks to delete, as the row's menu does.
class CategoryRowKeys : public QObject {
public:
    // The row owns the filter as its QObject child, so the two go together and the callbacks are
    // not called for a row that is gone.
    CategoryRowKeys(QWidget* row, std::function<void()> rename, std::function<void()> remove)
        : QObject(row), rename_(std::move(rename)), remove_(std::move(remove)) {
        row->installEventFilter(this);
    }

protected:
    // Only a press of Delete is consumed here; returning false passes every other event on to the
    // row.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            remove_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> rename_;
    std::function<void()> remove_;
};

} // namespace

void relabelLoadedCategory(ProviderContainer& container, const QString& from, const QString& to) {
    if (container.exists(actionsFeedProvider)) {
        auto feed = actionsFeedProvider.notifier(container);
        // updateItem() changes the state these items come from, so the loop walks a copy of the
        // list.
        const ActionList items = feed->state().items;
        for (const ActionResponse& item : items) {
            if (item.category == from)
                feed->updateItem(item.copyWith(to));
        }
        // The relabelling above is done by now; the reload is not awaited, so the caller can go on
        // to its notification.
        detach(feed->refresh(), QStringLiteral("Feed reload after a category change"));
    }
    if (container.exists(categorizedActionsProvider)) {
        auto categorized = categorizedActionsProvider.notifier(container);
        const CategorizedActionsState s = categorized->state();
        // The pointers lead into s, the local copy, and stay valid while the notifier's state
        // changes. An item found in two of the lists is updated twice with the same category,
        // which ends in the same result.
        for (const ActionList* list :
             {&s.allItems, &s.futureEvents, &s.pastEvents, &s.pendingActions, &s.completedActions}) {
            for (const ActionResponse& item : *list) {
                if (item.category == from)
                    categorized->updateItem(item.copyWith(to));
            }
        }
        detach(categorized->refresh(), QStringLiteral("Categories reload after a category change"));
    }
}

EditCategoriesScreen::EditCategoriesScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("EditCategoriesScreen"));
}

void EditCategoriesScreen::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The button's handler and the task it starts can both run late, so each tests this pointer
    // before using the screen.
    QPointer<EditCategoriesScreen> self(this);
    // The add button floats over the list's end, clear of its last row.
    fab_ = new GlassFab(icon_glyphs::plus, l10n().dashboardEditcategoriesscreenNewCategory(), [self] {
        if (self)
            self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                if (self)
                    co_await self->addCategory();
            });
    });
    fab_->setObjectName(QStringLiteral("categories.add"));
    header_ = new AppPageHeader({.titleText = l10n().actionsViewModeCategorized()});
    column->addWidget(header_);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                               DesignTokens::kSpace16 + 68);
    auto* inner = new QWidget;
    inner->setMaximumWidth(kMaxWidth);
    body_ = new QVBoxLayout(inner);
    body_->setContentsMargins(0, 0, 0, 0);
    // The 1:100:1 stretches centre the column without narrowing it much on small windows. With
    // 1000 available, inner stops at its maximum of 600 and the sides share the other 400, about
    // 200 each; with 408, inner gets about 400 and each side about 4.
    centre->addStretch(1);
    centre->addWidget(inner, 100);
    centre->addStretch(1);
    area->setWidget(content);
    column->addWidget(area, 1);
    // The button was made without a parent. setParent() leaves a widget hidden, so show() has to
    // follow, and raise() keeps it above the scroll area that covers the same corner.
    fab_->setParent(this);
    placeFab();
    fab_->show();
    fab_->raise();
    // The value passed in is ignored because render() reads the provider itself; that lets it also
    // run when only deleting_ or the language has changed.
    watch(categoriesProvider, [this](const AsyncValue<QStringList>&) { render(); });
}

void EditCategoriesScreen::placeFab() {
    if (fab_)
        fab_->placeAtEndCorner();
}

void EditCategoriesScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    placeFab();
}

// The end corner changes sides with the layout direction, and such a switch need not come with a
// resize, so the button is placed again here.
void EditCategoriesScreen::changeEvent(QEvent* event) {
    ScreenBase::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeFab();
}

void EditCategoriesScreen::retranslate() {
    if (header_) {
        auto* header = new AppPageHeader({.titleText = l10n().actionsViewModeCategorized()});
        // replaceWidget() keeps the header's place in the column and returns the old layout item,
        // which the caller must delete. The old header widget is not deleted with it, hence the
        // deleteLater() below.
        delete layout()->replaceWidget(header_, header);
        header_->deleteLater();
        header_ = header;
    }
    if (fab_) {
        fab_->setToolTip(l10n().dashboardEditcategoriesscreenNewCategory());
        fab_->setAccessibleName(l10n().dashboardEditcategoriesscreenNewCategory());
    }
    // Row menus, tooltips and the empty state hold translated text, so the list is built again.
    render();
}

QStringList EditCategoriesScreen::shownNames() const {
    return shown_;
}

void EditCategoriesScreen::render() {
    ProviderContainer* c = container();
    if (!body_ || !c)
        return;
    clearLayout(body_);
    // shown_ is refilled only by the names callback below, so shownNames() is empty when that
    // callback does not run.
    shown_.clear();
    const AsyncValue<QStringList> value = c->read(categoriesProvider);
    const AppLocalizations t = l10n();
    // The names callback captures t by reference, so it must be used within this call and not kept
    // for later.
    QWidget* shown = recoverableWhen<QStringList>(
        value, nullptr,
        [this, &t](const QStringList& names, QWidget*) -> QWidget* {
            // A name being deleted is left out at once, before the service answers: Home, Work,
            // Trips with Work in deleting_ shows Home, Trips. The emptiness test comes after this
            // filter, so hiding the last name brings up the empty state.
            for (const QString& name : names) {
                if (!deleting_.contains(name))
                    shown_.push_back(name);
            }
            if (shown_.isEmpty()) {
                EmptyStateParams params;
                params.title = t.dashboardEditcategoriesscreenNoCategoriesYet();
                params.message = t.editCategoriesEmptyBody();
                return new EmptyState(params);
            }
            QList<QWidget*> rows;
            for (const QString& name : shown_)
                rows.push_back(buildRow(name));
            return AppCard::group(rows, 16);
        },
        {},
        [](QWidget*) -> QWidget* {
            QList<QWidget*> rows;
            for (int i = 0; i < 5; ++i)
                rows.push_back(new PlaceholderListRow(new SkeletonLine(48, 48, 8)));
            return new SettingsPlaceholder(new PlaceholderGroup(rows, 16));
        },
        [c] { c->invalidate(categoriesProvider); }, &AppLocalizations::actionsCategoriesLoadFailed);
    body_->addWidget(shown);
    body_->addStretch(1);
}

QWidget* EditCategoriesScreen::buildRow(const QString& name) {
    const AppLocalizations t = l10n();
    QPointer<EditCategoriesScreen> self(this);
    // Starts a coroutine among the screen's own tasks. The screen is handed to it as an argument,
    // so the row's callbacks need no raw pointer of their own.
    auto run = [self](std::function<QCoro::Task<void>(EditCategoriesScreen*)> what) {
        if (self)
            self->tasks().start([self, what](TaskScope::Guard) -> QCoro::Task<void> {
                if (self)
                    co_await what(self);
            });
    };
    // The name is captured by value because render() may delete this row while the dialog it
    // opened is still up.
    auto rename = [run, name] { run([name](EditCategoriesScreen* s) { return s->renameCategory(name); }); };
    auto remove = [run, name] { run([name](EditCategoriesScreen* s) { return s->confirmAndDelete(name); }); };
    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("categories.more.") + name);
    more->setText(QString(QChar(icon_glyphs::dotsVertical)));
    more->setToolTip(t.commonMore());
    more->setAccessibleName(t.commonMore());
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the menu is given the button as its parent and is
    // deleted with it.
    auto* menu = new QMenu(more);
    QAction* renameAction = menu->addAction(t.commonRename());
    renameAction->setObjectName(QStringLiteral("rename"));
    QAction* deleteAction = menu->addAction(t.commonDelete());
    deleteAction->setObjectName(QStringLiteral("delete"));
    QObject::connect(renameAction, &QAction::triggered, more, rename);
    QObject::connect(deleteAction, &QAction::triggered, more, remove);
    more->setMenu(menu);
    AppListTileParams p;
    // A name the user gave reads in the direction of its own first letter.
    p.title = QChar(0x2068) + categoryDisplayName(name, t) + QChar(0x2069);
    p.trailing = more;
    p.onTap = rename;
    auto* tile = new AppListTile(p);
    // The object name uses the raw name, not the displayed title with its direction marks, so a
    // row can be found by the name shownNames() returns.
    tile->setObjectName(QStringLiteral("categories.row.") + name);
    new CategoryRowKeys(tile, rename, remove);
    return tile;
}

// The name is taken by value so that the coroutine keeps its own copy across its waits.
QCoro::Task<void> EditCategoriesScreen::renameCategory(QString name) {
    QPointer<EditCategoriesScreen> self(this);
    const AppLocalizations t = l10n();
    const std::optional<QString> answer =
        co_await showAppTextInputDialog(self, t.dashboardEditcategoriesscreenRenameCategory(),
                                        t.profileEditprofilesheetDisplayName(), t.commonRename(), name);
    if (!self || !answer)
        co_return;
    // Outer spaces do not count as a change: " Work " for Work trims to the same name and sends
    // nothing, while "work" differs and is sent.
    const QString next = answer->trimmed();
    if (next.isEmpty() || next == name)
        co_return;
    ProviderContainer* c = self->container();
    if (!c)
        co_return;
    // The shared pointer keeps the service alive through the call even if the provider drops it
    // meanwhile.
    std::shared_ptr<ActionsService> service = c->read(actionsServiceProvider);
    try {
        co_await service->renameCategory(name, next);
    } catch (...) {
        // Nothing on screen was changed before the call, so a failure only needs its message.
        if (self)
            showApiErrorNotification(self, std::current_exception(),
                                     {.prefix = t.editCategoriesRenameFailed()});
        co_return;
    }
    if (!self)
        co_return;
    // Runs only after the service accepted the new name; a reload asked for earlier could still
    // bring back the old one.
    c->invalidate(categoriesProvider);
    relabelLoadedCategory(*c, name, next);
    AppNotificationOverlay::show(self, t.editCategoriesScreenCategoryRenamed(), {.isSuccess = true});
}

QCoro::Task<void> EditCategoriesScreen::confirmAndDelete(QString name) {
    QPointer<EditCategoriesScreen> self(this);
    const AppLocalizations t = l10n();
    const bool confirmed =
        co_await showAppConfirmDialog(self, t.editCategoriesDeleteTitle(categoryDisplayName(name, t)),
                                      t.editCategoriesDeleteMessage(), t.editCategoriesDeleteConfirm(), true);
    if (confirmed && self)
        co_await self->deleteCategory(name);
}

// Asks nothing itself; confirmAndDelete() is the way in that confirms first.
QCoro::Task<void> EditCategoriesScreen::deleteCategory(QString name) {
    QPointer<EditCategoriesScreen> self(this);
    ProviderContainer* c = container();
    if (!c)
        co_return;
    const AppLocalizations t = l10n();
    // The row disappears before the request is sent. If the request fails, the catch block takes
    // the name out again and redraws, which brings the row back.
    deleting_.insert(name);
    render();
    std::shared_ptr<ActionsService> service = c->read(actionsServiceProvider);
    try {
        co_await service->deleteCategory(name);
    } catch (...) {
        if (self) {
            self->deleting_.remove(name);
            self->render();
            showApiErrorNotification(self, std::current_exception(),
                                     {.prefix = t.editCategoriesDeleteFailed()});
        }
        co_return;
    }
    if (!self)
        co_return;
    c->invalidate(categoriesProvider);
    // This is the category value given to the loaded items, not text for display, so it is not
    // translated.
    relabelLoadedCategory(*c, name, QStringLiteral("Uncategorized"));
    AppNotificationOverlay::show(self, t.editCategoriesScreenCategoryDeleted(), {.isSuccess = true});
}

QCoro::Task<void> EditCategoriesScreen::addCategory() {
    QPointer<EditCategoriesScreen> self(this);
    const AppLocalizations t = l10n();
    const std::optional<QString> answer =
        co_await showAppTextInputDialog(self, t.dashboardEditcategoriesscreenNewCategory(),
                                        t.profileEditprofilesheetDisplayName(), t.editCategoriesAddConfirm());
    // A blank answer is treated like a cancelled dialog.
    if (!self || !answer || answer->trimmed().isEmpty())
        co_return;
    ProviderContainer* c = self->container();
    if (!c)
        co_return;
    std::shared_ptr<ActionsService> service = c->read(actionsServiceProvider);
    try {
        // Only the name is sent; the other two arguments are empty. No loaded item changes
        // category, so there is nothing to relabel afterwards.
        co_await service->bulkUpdateCategory({}, answer->trimmed(), {});
    } catch (...) {
        if (self)
            showApiErrorNotification(self, std::current_exception(), {.prefix = t.editCategoriesAddFailed()});
        co_return;
    }
    if (!self)
        co_return;
    c->invalidate(categoriesProvider);
    AppNotificationOverlay::show(self, t.editCategoriesScreenCategoryAdded(), {.isSuccess = true});
}

} // namespace velquin
