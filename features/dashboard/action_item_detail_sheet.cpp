/*
 * Lets the user create, edit and delete one action item, either in a modal sheet or embedded in a
 * pane beside a list. Edits go through setState, which replaces the state and has refresh redraw
 * the rows and buttons from it. Pickers, confirmations and requests run as coroutines in the
 * widget's task scope, and after a wait they check their guard before touching the editor, which
 * may be gone by then. The result leaves through dismiss, as a callback in a pane or as the
 * modal's result in a sheet; an embedded delete reports through its own callback first.
 */
#include "features/dashboard/action_item_detail_sheet.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chrome/fab_clearance.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/destructive_text_button.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/role_label.h"
#include "features/auth/auth_action_button.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/editor_picker_list.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ActionItem");
constexpr int kRowAvatar = 24;
constexpr int kPickerAvatar = 28;
constexpr int kSaveSpinner = 18;

// The button shows no text, so the label serves as both tool tip and accessible name. It is made
// without a parent; the layout or sheet it is handed to takes it in. The tap area is set apart
// from the icon size.
QToolButton* iconButton(char16_t glyph, const QString& label, const char* name) {
    auto* button = new QToolButton();
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(appIcon(glyph, &AppColors::textSecondary));
    button->setIconSize(QSize(ModalTokens::kCloseIcon, ModalTokens::kCloseIcon));
    button->setAutoRaise(true);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A personal actor has no number to look up, so the avatar gets an empty one and shows the account
// icon.
ContactAvatar* actorAvatar(const QString& actor, const QString& name, bool personal, int size) {
    auto* avatar = new ContactAvatar(personal ? QString() : actor, size);
    avatar->setDisplayName(name);
    if (personal) {
        avatar->setIcon(icon_glyphs::account);
    }
    return avatar;
}

} // namespace

// The initialisers build on each other: state_ reads the moved-in params_, and lastTitle_ copies
// the title from state_. They run in the order of declaration in the class, so the fields must
// stay declared in that order.
ActionItemDetailSheetContent::ActionItemDetailSheetContent(ActionItemDetailParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)),
      state_(ActionItemEditorState::start(params_.action, params_.defaultActor)), lastTitle_(state_.title) {
    setObjectName(QStringLiteral("actionItem.editor"));
}

// Builds the fixed widgets once. The three rows are left empty here and are filled by refresh,
// which also sets the save button, so it can only run at the end.
void ActionItemDetailSheetContent::build() {
    const AppLocalizations t = l10n();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);

    const QString heading =
        state_.isEditing() ? t.actionItemEditAction() : t.dashboardConversationdetailscreenNewAction();
    // Only an editor given both callbacks draws its own heading and close button. In a modal sheet
    // the title and close button come from the sheet's options.
    if (params_.onSaved && params_.onClose) {
        auto* header = new QHBoxLayout();
        auto* title = new RoleLabel(heading, &AppTextTheme::titleLarge, &AppColors::textPrimary, this);
        title->setObjectName(QStringLiteral("actionItem.heading"));
        title->setWordWrap(true);
        setAccessibleRole(title, QAccessible::Heading);
        header->addWidget(title, 1);
        heading_ = title;
        QToolButton* close = iconButton(icon_glyphs::close, t.commonClose(), "actionItem.close");
        close_ = close;
        connect(close, &QToolButton::clicked, this, [this] { requestClose(); });
        header->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(header);
    }

    AppTextFieldOptions field;
    field.label = t.dashboardActionitemdetailsheetContentSection();
    field.maxLines = 5;
    field.minLines = 1;
    field.keyboardType = AppKeyboardType::multiline;
    field.capitalization = AppCapitalization::sentences;
    // A sheet or a new item opens on its title; an item shown in the pane
    // beside the list leaves the keyboard with the list.
    field.autofocus = !(params_.onSaved && params_.onClose) || !state_.isEditing();
    // Compares with the last known title, so a change signal without new text does not touch the
    // state. lastTitle_ is updated first, so a repeated signal during the refresh is ignored too.
    field.onChanged = [this](const QString& text) {
        if (text != lastTitle_) {
            lastTitle_ = text;
            setState(state_.withTitle(text));
        }
    };
    // Enter finishes typing by dropping the focus; it does not save.
    field.onSubmitted = [this](const QString&) {
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
    };
    title_ = new AppTextField(std::move(field), this);
    title_->setObjectName(QStringLiteral("actionItem.title"));
    // lastTitle_ already holds this text, so filling the field does not count as an edit by the
    // user.
    title_->controller()->setText(state_.title);
    column->addWidget(title_);

    categoryRow_ = new AppListTile();
    categoryRow_->setObjectName(QStringLiteral("actionItem.category"));
    dueRow_ = new AppListTile();
    dueRow_->setObjectName(QStringLiteral("actionItem.due"));
    actorRow_ = new AppListTile();
    actorRow_->setObjectName(QStringLiteral("actionItem.actor"));
    column->addWidget(AppCard::group({categoryRow_, dueRow_, actorRow_}, DesignTokens::kSpace16, this));

    // A new item has nothing to delete. delete_ then stays null, which is why refresh and
    // retranslate test it.
    if (state_.isEditing()) {
        delete_ = new DestructiveTextButton(t.actionItemDeleteConfirmAction(), std::nullopt, this);
        delete_->setObjectName(QStringLiteral("actionItem.delete"));
        delete_->setOnTap([this] { deleteAction(); });
        column->addWidget(delete_, 0, Qt::AlignLeading);
    }

    // A pane taller than the form keeps its rows together; the spare height
    // goes above the buttons.
    column->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(DesignTokens::kSpace12);
    save_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("actionItem.save"));
    save_->setLabel(t.commonSave());
    // The form's last row: a floating button stays clear of it.
    keepClearOfFloatingButton(save_);
    connect(save_, &QPushButton::clicked, this, [this] { saveChanges(); });
    // In a pane there is no Cancel and the save button sits at the trailing edge; in a sheet the
    // two share the width equally. cancel_ stays null when embedded.
    if (isEmbedded()) {
        buttons->addStretch(1);
        buttons->addWidget(save_);
    } else {
        auto* cancel =
            new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("actionItem.cancel"));
        cancel->setLabel(t.commonCancel());
        cancel_ = cancel;
        connect(cancel_, &QPushButton::clicked, this, [this] { requestClose(); });
        buttons->addWidget(cancel_, 1);
        buttons->addWidget(save_, 1);
    }
    column->addLayout(buttons);
    setFocusProxy(title_);

    // The contact's row names a contact as soon as the cache knows it.
    watch(contactsCacheProvider, [this](const ContactsCacheState&) { refresh(); });
    refresh();
}

// title_ is set by build, so before that there is nothing to translate.
void ActionItemDetailSheetContent::retranslate() {
    if (!title_)
        return;
    const AppLocalizations t = l10n();
    if (heading_)
        heading_->setText(state_.isEditing() ? t.actionItemEditAction()
                                             : t.dashboardConversationdetailscreenNewAction());
    if (close_) {
        close_->setToolTip(t.commonClose());
        close_->setAccessibleName(t.commonClose());
    }
    title_->setLabel(t.dashboardActionitemdetailsheetContentSection());
    if (delete_)
        static_cast<DestructiveTextButton*>(delete_)->setText(t.actionItemDeleteConfirmAction());
    save_->setLabel(t.commonSave());
    if (auto* cancel = qobject_cast<AuthActionButton*>(cancel_))
        cancel->setLabel(t.commonCancel());
    // The rows (and the clear button's tip) are made again in the new language.
    refresh();
}

// Runs each time the editor is shown, so the close button follows the current layout, while the
// look at the categories happens once.
void ActionItemDetailSheetContent::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // In a pane that carries its own close button, that one is the pane's only one.
    if (close_) {
        close_->setVisible(!MasterDetailLayout::closesDetail(this));
    }
    // An existing item keeps what it has, even no category, and a category already chosen is not
    // replaced.
    if (categoriesLooked_ || state_.isEditing() || state_.category) {
        return;
    }
    // A new item takes the first cached category, looked at once.
    categoriesLooked_ = true;
    try {
        // Only a list already read counts; looking must not start a load.
        if (ProviderContainer* c = container(); c && c->exists(categoriesProvider)) {
            // The provider can exist without a value, for instance while it loads. The category
            // then stays unset, and as the look is already marked as done, it is not tried again.
            const AsyncValue<QStringList>& cached = c->read(categoriesProvider);
            if (cached.value) {
                setState(state_.withCachedCategories(*cached.value));
            }
        }
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to read cached categories"), kTag, LogError::of(e));
    }
}

// The one way to change the state after construction. An equal state returns early, which spares
// the rows a rebuild.
void ActionItemDetailSheetContent::setState(ActionItemEditorState next) {
    if (next == state_) {
        return;
    }
    state_ = std::move(next);
    refresh();
}

// Returns an empty function when there is no container or no contacts service, so callers must
// cope with one. Otherwise the function holds a share of the service and stays usable for as long
// as it is kept.
ActorLookupFn ActionItemDetailSheetContent::lookup() const {
    ProviderContainer* c = container();
    if (!c) {
        return {};
    }
    std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*c);
    if (!contacts) {
        return {};
    }
    return [contacts](const QString& number) { return contacts->lookupByPhone(number); };
}

QString ActionItemDetailSheetContent::actorName(const QString& actor) const {
    return editorActorDisplayName(actor, l10n().dashboardCalendareventdetailsheetActorPersonal(), lookup());
}

// Redraws everything that depends on the state, with fresh parameters for all three rows. It
// returns early while build has not yet made them.
void ActionItemDetailSheetContent::refresh() {
    if (!categoryRow_) {
        return;
    }
    const AppLocalizations t = l10n();
    const QDateTime now = Clock::instance().now();

    AppListTileParams category;
    category.icon = icon_glyphs::tagOutline;
    category.title = t.jobsTemplateCategoryLabel();
    category.subtitle = categoryDisplayName(state_.category, t);
    category.showChevron = true;
    category.onTap = [this] { showCategoryPicker(); };
    categoryRow_->setParams(std::move(category));

    AppListTileParams due;
    due.icon = icon_glyphs::calendar;
    due.title = t.dashboardActionsscreenByDueDate();
    due.onTap = [this] { showDueDatePicker(); };
    // Cleared first, so that no pointer to an earlier button is left when the item has no due
    // date.
    clearDue_ = nullptr;
    if (state_.due) {
        due.subtitle = actionEditorDueText(this, *state_.due, now);
        // Compares days, not times: an item due at 9:00 today is not marked at 10:00, but one due
        // yesterday is.
        if (state_.due->date() < now.toLocalTime().date()) {
            due.iconColor = [](const AppColors& c) { return c.error; };
        }
        clearDue_ = iconButton(icon_glyphs::close, t.actionItemClearDueDate(), "actionItem.clearDue");
        connect(clearDue_, &QToolButton::clicked, this, [this] { clearDueDate(); });
        // The clear button takes the place of the chevron, which is shown only while no date is
        // set.
        due.trailing = clearDue_;
    } else {
        due.subtitle = t.actionItemNoDueDate();
        due.showChevron = true;
    }
    dueRow_->setParams(std::move(due));

    const bool personal = isPersonalActor(state_.actor);
    const QString name = actorName(state_.actor);
    AppListTileParams actor;
    actor.leading = actorAvatar(state_.actor, name, personal, kRowAvatar);
    actor.title = t.dashboardDashboardscreenByActor();
    // A contact without a name appears as a number, which needs isolating to keep its digits and
    // plus sign in order in right-to-left text.
    actor.subtitle = PhoneNumberService::ltrIsolateIfNumber(name);
    actor.showChevron = true;
    actor.onTap = [this] { showActorPicker(); };
    actorRow_->setParams(std::move(actor));

    if (delete_) {
        delete_->setEnabled(!state_.saving);
    }
    // Busy and enabled are set apart, because saving can be impossible without a request under
    // way.
    save_->setBusy(state_.saving);
    save_->setEnabled(state_.canSave());
}

// The answer has to be given at once, but asking the user takes time. So with unsaved edits it
// returns false, starts the question and, if the user agrees, closes the sheet later through
// dismiss. While a save is running it refuses without asking. An embedded editor never holds its
// pane back.
bool ActionItemDetailSheetContent::mayDismiss() const {
    if (isEmbedded() || (!state_.dirty && !state_.saving)) {
        return true;
    }
    if (state_.dirty && !state_.saving && !askingDiscard_) {
        auto* self = const_cast<ActionItemDetailSheetContent*>(this);
        // Set before the dialog opens, so further attempts to close do not stack a second question
        // on the first.
        self->askingDiscard_ = true;
        self->tasks().start([self](TaskScope::Guard guard) -> QCoro::Task<void> {
            auto asking = self->confirmDiscard();
            const bool discard = co_await asking;
            // The editor may have been destroyed during the wait, so the guard is tested before
            // self is used again.
            if (!guard) {
                co_return;
            }
            // Reset whatever the answer, so a user who keeps editing is asked again at the next
            // attempt.
            self->askingDiscard_ = false;
            if (discard) {
                self->dismiss(false);
            }
        });
    }
    return false;
}

QCoro::Task<bool> ActionItemDetailSheetContent::confirmDiscard() {
    const AppLocalizations t = l10n();
    auto asking = showAppConfirmDialog(this, t.commonDiscardChangesTitle(), t.actionItemDiscardMessage(),
                                       t.commonDiscard(), true, t.commonKeepEditing());
    co_return co_await asking;
}

// With a result, the pane gets onSaved and the sheet closes with true; without one, the pane gets
// onClose and the sheet closes with no value. In a pane the editor may be gone when the callback
// returns, so nothing may follow it.
void ActionItemDetailSheetContent::dismiss(bool withResult) {
    if (isEmbedded()) {
        // A copy: the pane may destroy this editor, and the callback with it.
        const std::function<void()> done = withResult ? params_.onSaved : params_.onClose;
        if (done) {
            done();
        }
        return;
    }
    if (withResult) {
        closeAppModal(this, true);
    } else {
        closeAppModal(this);
    }
}

// Used by the close and Cancel buttons. It asks only when there are unsaved edits and otherwise
// goes straight to dismiss.
void ActionItemDetailSheetContent::requestClose() {
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        if (state_.dirty) {
            auto asking = confirmDiscard();
            const bool discard = co_await asking;
            if (!guard || !discard) {
                co_return;
            }
        }
        dismiss(false);
    });
}

void ActionItemDetailSheetContent::clearDueDate() {
    setState(state_.withDue(std::nullopt));
}

void ActionItemDetailSheetContent::showDueDatePicker() {
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        // The range is worked out from the current due date and the time of opening, so it is
        // fresh for each picker.
        const DuePickerRange range = duePickerRange(state_.due, Clock::instance().now());
        auto picking = showGlassDateTimePicker(this, range.initial, range.maximum, range.minimum,
                                               l10n().actionItemDetailSheetDueDateTitle());
        const std::optional<QDateTime> chosen = co_await picking;
        // Leaving the picker without a choice keeps the old date; removing it is left to the clear
        // button.
        if (!guard || !chosen) {
            co_return;
        }
        // The state keeps the due date in local time, because the due text and the overdue colour
        // read its date and clock fields directly.
        setState(state_.withDue(chosen->toLocalTime()));
    });
}

void ActionItemDetailSheetContent::showCategoryPicker() {
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        // The current category and the catalogue are copied into the row builder, which therefore
        // needs nothing from the editor when the list calls it.
        const std::optional<QString> current = state_.category;
        auto rows = [current, t](const QStringList& names) { return categoryPickerRows(names, current, t); };
        auto* list = new EditorPickerList(categoriesProvider, rows, {}, false,
                                          &AppLocalizations::actionsCategoriesLoadFailed);
        AppBottomSheetOptions options;
        options.title = t.dashboardActionitemdetailsheetSelectCategory();
        options.edgeToEdge = true; // rows
        auto picking = showAppBottomSheet<QString>(this, list, options);
        const std::optional<QString> chosen = co_await picking;
        // A sheet closed without a choice leaves the category as it was.
        if (!guard || !chosen) {
            co_return;
        }
        setState(state_.withCategory(*chosen));
    });
}

void ActionItemDetailSheetContent::showActorPicker() {
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        const QString current = state_.actor;
        const QString personal = t.dashboardCalendareventdetailsheetActorPersonal();
        // The lookup is taken once as the picker opens and shares ownership of the contacts
        // service, so the rows can be built without going back to the editor.
        const ActorLookupFn find = lookup();
        auto rows = [current, personal, find](const QStringList& actors) {
            return actorPickerRows(actors, current, personal, find);
        };
        // Gives each picker row an avatar in the larger picker size; the row itself says whether
        // it is the personal one.
        auto leading = [](const EditorPickerRow& row, AppListTileParams& params) {
            params.leading = actorAvatar(row.value, row.title, row.personal, kPickerAvatar);
        };
        auto* list = new EditorPickerList(actionsEventsActorsProvider, rows, leading, true,
                                          &AppLocalizations::actionsContactsLoadFailed);
        AppBottomSheetOptions options;
        options.title = t.dashboardActionitemdetailsheetSelectActor();
        options.edgeToEdge = true; // rows
        auto picking = showAppBottomSheet<QString>(this, list, options);
        const std::optional<QString> chosen = co_await picking;
        if (!guard || !chosen) {
            co_return;
        }
        setState(state_.withActor(*chosen));
    });
}

void ActionItemDetailSheetContent::saveChanges() {
    // The state, not the button, decides: Enter or a second click in the
    // same event-loop turn must not send twice.
    if (!state_.canSave()) {
        return;
    }
    // The saving flag is set before the task starts, so a second call already sees it and the
    // buttons change at once.
    ActionItemEditorState saving = state_;
    saving.saving = true;
    setState(std::move(saving));
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        ProviderContainer* c = container();
        std::shared_ptr<ActionsService> service = c ? c->read(actionsServiceProvider) : nullptr;
        // A failure is kept rather than handled in the catch block, so that success and failure
        // pass through the same guard check and the same reset of the saving flag.
        std::exception_ptr failure;
        try {
            if (!service) {
                throw std::runtime_error("no actions service");
            }
            // An existing item is updated by its id with the changes taken from the state; a new
            // one is created from the state together with the call it belongs to. Both requests
            // carry the guard's token, which ties them to this editor.
            if (state_.isEditing()) {
                auto updating =
                    service->updateAction(state_.action->id, actionChangesOf(state_), guard.token());
                co_await updating;
            } else {
                const NewActionItem item = newActionItemOf(state_, params_.callSid);
                auto creating = service->createAction(item.actor, item.callSid, item.category, item.content,
                                                      item.dueDate, guard.token());
                co_await creating;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) {
            co_return;
        }
        // Starts from the state as it is now, not from the copy made before the request, so
        // anything changed in the meantime is kept.
        ActionItemEditorState done = state_;
        done.saving = false;
        setState(std::move(done));
        // After a failure the form stays open with its contents, so the user can try again.
        if (failure) {
            devError(QStringLiteral("Error saving changes"), kTag, LogError::of(failure));
            ApiErrorNotificationOptions options;
            options.prefix = l10n().actionItemSaveFailed();
            showApiErrorNotification(this, failure, options);
            co_return;
        }
        // Comes last, since closing may destroy the editor.
        dismiss(true);
    });
}

// Asks first, then deletes in one of two ways. In a sheet the editor stays open until the request
// succeeds. In a pane onDeleted is called before the request, so everything needed afterwards is
// collected while the editor still exists.
void ActionItemDetailSheetContent::deleteAction() {
    if (!state_.isEditing() || state_.saving) {
        return;
    }
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        // A copy, because the id is needed for the request after the editor may have gone.
        const ActionResponse item = *state_.action;
        const ActionDeleteTexts texts = actionDeleteTexts(l10n(), item);
        auto asking = showAppConfirmDialog(this, texts.title, texts.message, texts.confirm, true);
        const bool confirmed = co_await asking;
        if (!guard || !confirmed) {
            co_return;
        }
        ProviderContainer* c = container();
        // Embedded, the pane closes at once; a refusal is then reported on
        // the window that held it and the lists are read again.
        QPointer<QWidget> host = window();
        // Translated now, as the catalogue is reached through the editor, which may not exist when
        // the failure is known.
        const QString failedPrefix = l10n().conversationDetailDeleteActionItemFailed();
        const bool embedded = isEmbedded();
        std::shared_ptr<ActionsService> service = c ? c->read(actionsServiceProvider) : nullptr;
        // Only lists that exist can be stale; weak, as the request may outlive them.
        std::weak_ptr<CategorizedActionsNotifier> categorized;
        std::weak_ptr<ActionsFeedNotifier> feed;
        // The exists test keeps this from creating a list that nobody has opened. In a sheet both
        // pointers stay empty and no list is reloaded from here.
        if (embedded && c && c->exists(categorizedActionsProvider)) {
            categorized = categorizedActionsProvider.notifier(*c);
        }
        if (embedded && c && c->exists(actionsFeedProvider)) {
            feed = actionsFeedProvider.notifier(*c);
        }
        // A copy: the pane may destroy this editor, and the callback with it.
        if (const std::function<void()> onDeleted = params_.onDeleted) {
            // From here on the editor may be destroyed, so the code below uses local copies and
            // touches the editor only after testing the guard.
            onDeleted();
        }
        std::exception_ptr failure;
        try {
            // A missing service takes the same path as a refused request, so the user is told in
            // both cases.
            if (!service) {
                throw std::runtime_error("no actions service");
            }
            // Embedded, the editor may go with the pane: the request must not go with it.
            const CancelTokenPtr token = embedded || !guard ? CancelTokenPtr{} : guard.token();
            // In a pane the token is empty and the deletion runs on after the editor is gone; in a
            // sheet it carries the guard's token.
            auto deleting = service->deleteAction(item.id, token);
            co_await deleting;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // A pane has already been told through onDeleted, so only a sheet still has to close,
            // with true as its result.
            if (guard && !embedded) {
                dismiss(true);
            }
            co_return;
        }
        ApiErrorNotificationOptions options;
        options.prefix = failedPrefix;
        // The sheet is still open and can show the error itself, with the item left in the form.
        if (guard && !embedded) {
            showApiErrorNotification(this, failure, options);
            co_return;
        }
        // lock gives null if the list went away during the request. The reload is detached because
        // nothing here waits for it, and it lets the list show the item again that could not be
        // deleted.
        if (const auto lists = categorized.lock()) {
            detach(lists->refresh(), QStringLiteral("Reload actions"));
        }
        if (const auto lists = feed.lock()) {
            detach(lists->refresh(), QStringLiteral("Reload actions feed"));
        }
        // The window may have closed in the meantime, and then there is nowhere left to show the
        // message.
        if (host) {
            showApiErrorNotification(host, failure, options);
        }
    });
}

// Opens the editor as a modal sheet, for a new item when no action is given. The result is true
// after a save or a delete and empty when the sheet is closed without one. No callbacks are set,
// so the editor leaves out its own heading row.
QCoro::Task<std::optional<bool>> showActionItemDetailSheet(QWidget* context,
                                                           std::optional<ActionResponse> action,
                                                           std::optional<QString> callSid,
                                                           std::optional<QString> defaultActor) {
    const AppLocalizations t = localizationsOrEnglish(context);
    AppBottomSheetOptions options;
    // Read before action is moved into the parameters below.
    options.title = action ? t.actionItemEditAction() : t.dashboardConversationdetailscreenNewAction();
    options.maxHeightFactor = 0.85;
    ActionItemDetailParams params;
    params.action = std::move(action);
    params.callSid = std::move(callSid);
    params.defaultActor = std::move(defaultActor);
    auto* content = new ActionItemDetailSheetContent(std::move(params));
    // The title row's close asks before dropping changes, like Cancel.
    QToolButton* close = iconButton(icon_glyphs::close, t.commonClose(), "actionItem.sheetClose");
    QPointer<ActionItemDetailSheetContent> editor(content);
    // The button belongs to the sheet and not to the editor, so the click goes through a guarded
    // pointer.
    QObject::connect(close, &QToolButton::clicked, content, [editor] {
        if (editor) {
            editor->requestClose();
        }
    });
    options.trailing = close;
    auto shown = showAppBottomSheet<bool>(context, content, options);
    co_return co_await shown;
}

void registerActionItemEditor() {
    // The opener takes an existing item only, so sheets opened this way are always in edit mode.
    setActionItemSheetOpener(
        [](QWidget* context, ActionResponse item) -> QCoro::Task<std::optional<QVariant>> {
            auto shown = showActionItemDetailSheet(context, std::move(item));
            const std::optional<bool> done = co_await shown;
            // Keeps a sheet closed without a result apart from one that returned a value, instead
            // of turning both into false.
            if (!done) {
                co_return std::nullopt;
            }
            co_return QVariant(*done);
        });
}

} // namespace velquin
