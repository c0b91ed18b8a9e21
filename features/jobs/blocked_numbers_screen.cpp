/*
 * Shows the do-not-call list as a settings page with a floating add button, and carries out adding
 * and unblocking. Data flows one way: the watch on dncListProvider stores each value in entries_,
 * and render() rebuilds the page body from it. Both actions end in change(), which calls the
 * service and then invalidates the provider, so the screen never edits its own list. The add form
 * hands its result back through the dialog as a two-string list. Code that resumes after an await
 * tests a QPointer first, because the screen or form may have been destroyed meanwhile.
 */
#include "features/jobs/blocked_numbers_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/navigation/external_links.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/auth/signup_form_parts.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

const QString kUnblock = QStringLiteral("unblock");
// Room under the list for the floating button.
constexpr int kFabClearance = ExtendedFab::kHeight + DesignTokens::kSpace24;

} // namespace

BlockedNumberForm::BlockedNumberForm(const QWidget* context, BlockedNumberNormalizer normalize,
                                     QWidget* parent)
    : QWidget(parent), normalize_(std::move(normalize)) {
    setObjectName(QStringLiteral("blockedNumbers.form"));
    // The form may have no parent yet, so its language comes from the context widget rather than
    // from itself.
    const AppLocalizations t = localizationsOrEnglish(context);
    setAccessibleName(t.blockedNumbersAddButton());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogTitle(t.blockedNumbersAddButton(), this));
    column->addSpacing(DesignTokens::kSpace16);
    // note_ is created after this field. The submit callback reads it through this when Return is
    // pressed, by which time it is set.
    phone_ = new AppTextField({.label = t.profileProfilescreenPhoneNumber(),
                               .hint = t.blockedNumbersPhoneHint(),
                               .keyboardType = AppKeyboardType::phone,
                               .autofillHints = {QStringLiteral("telephoneNumber")},
                               .autofocus = true,
                               .onChanged =
                                   [this](const QString&) {
                                       // hasError_ mirrors what the field shows, so ordinary
                                       // typing does not reset the error on each keystroke.
                                       if (hasError_)
                                           setError(std::nullopt);
                                   },
                               .onSubmitted = [this](const QString&) { note_->editor()->setFocus(); },
                               .autocorrect = false,
                               .enableSuggestions = false},
                              this);
    phone_->setObjectName(QStringLiteral("blockedNumbers.phone"));
    column->addWidget(phone_);
    column->addSpacing(DesignTokens::kSpace12);
    note_ = new AppTextField({.label = t.blockedNumbersNoteLabel(),
                              .hint = t.blockedNumbersNoteHint(),
                              .capitalization = AppCapitalization::sentences,
                              .onSubmitted = [this](const QString&) { submit(); }},
                             this);
    note_->setObjectName(QStringLiteral("blockedNumbers.note"));
    column->addWidget(note_);
    column->addSpacing(DesignTokens::kSpace24);
    auto* actions = new DialogActionRow(this);
    auto* cancel = new MutedTextButton(t.commonCancel());
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    submit_ = new QPushButton(t.blockedNumbersBlockAction());
    submit_->setObjectName(QStringLiteral("appDialogConfirm"));
    submit_->setProperty("variant", QStringLiteral("filled"));
    submit_->setAutoDefault(true);
    actions->addButton(cancel);
    actions->addButton(submit_);
    column->addWidget(actions);
    connect(cancel, &QPushButton::clicked, this, [cancel] { closeAppModal(cancel); });
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    // Focus given to the form goes on to the phone field.
    setFocusProxy(phone_);
}

void BlockedNumberForm::setError(std::optional<QString> error) {
    hasError_ = error.has_value();
    phone_->setError(std::move(error));
}

void BlockedNumberForm::submit() {
    // Return in the note field calls submit() directly, so disabling the button would not by
    // itself stop a second run while the first is waiting.
    if (submitting_)
        return;
    const QString phone = phone_->text().trimmed();
    // The count ignores punctuation: "555-1234" has seven digits and goes on, "12345" has five and
    // stops here without starting a task.
    if (phoneDigitCount(phone) < kMinBlockedNumberDigits) {
        setError(localizationsOrEnglish(this).blockedNumbersInvalidPhone());
        return;
    }
    setError(std::nullopt);
    submitting_ = true;
    submit_->setEnabled(false);
    detach(normalizeAndClose(phone), QStringLiteral("Blocked number form"));
}

// Runs detached from submit(), which has already locked the form. It either closes the dialog with
// the result or unlocks the form and shows the error.
QCoro::Task<void> BlockedNumberForm::normalizeAndClose(QString phone) {
    QPointer<BlockedNumberForm> self(this);
    std::optional<QString> e164;
    // With no normalizer e164 stays empty, and the input is treated like a number that could not
    // be read.
    if (normalize_) {
        auto normalizing = normalize_(phone);
        e164 = co_await normalizing;
    }
    // Must come before any member is touched: the dialog can be dismissed while the normalizer is
    // working.
    if (!self)
        co_return;
    // Only this path unlocks the form. On success submitting_ stays true and the button stays
    // disabled, so nothing can be submitted again while the dialog closes.
    if (!e164) {
        submitting_ = false;
        submit_->setEnabled(true);
        setError(localizationsOrEnglish(this).blockedNumbersInvalidPhone());
        co_return;
    }
    const BlockedNumberInput input{*e164, note_->text().trimmed()};
    // The order is phone, then note; addNumber() reads the values back by position.
    closeAppModal(this, QVariant::fromValue(QStringList{input.phone, input.note}));
}

BlockedNumbersScreen::BlockedNumbersScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.blockedNumbers"));
}

// The model is created in build(), so before that the count is zero.
int BlockedNumbersScreen::entryCount() const {
    return model_ ? model_->itemCount() : 0;
}

BlockedNumberNormalizer BlockedNumbersScreen::normalizer() {
    std::optional<QString> country;
    ProviderContainer* c = container();
    // The profile is used only if its provider already exists and holds a value. Otherwise country
    // stays empty and the region comes from the locale.
    if (c && c->exists(profileProvider)) {
        const auto& profile = c->read(profileProvider);
        if (profile.value)
            country = profile.value->country;
    }
    return strictE164In(blockedNumberRegion(country, localeTagOf(this)));
}

void BlockedNumbersScreen::build() {
    QPointer<BlockedNumbersScreen> self(this);
    SettingsPageParams params{.title = l10n().settingsRowBlockedNumbers(),
                              .backFallback = QStringLiteral("/settings")};
    params.refresh = [self]() -> QCoro::Task<void> {
        if (!self || !self->container())
            co_return;
        ProviderContainer* c = self->container();
        // Invalidating first makes the future below belong to a new read, so the refresh lasts
        // until that read has finished or failed.
        c->invalidate(dncListProvider);
        try {
            auto reading = dncListProvider.future(*c);
            co_await reading;
        } catch (...) {
            // The list's own state shows the failure.
        }
    };
    page_ = new SettingsPage(params);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    installEscapeBack(this, [this] { BackNavigation::popOrGo(this, QStringLiteral("/settings")); });

    PagedListAdapter<DNCEntry>::Presenter presenter;
    // The phone number is the row's identity: the delegate hands it back as rowId, and rowOfId()
    // finds the entry by it.
    presenter.id = [](const DNCEntry& e) { return e.phone; };
    presenter.rich = [self](const DNCEntry& e) {
        // The presenter belongs to the model and may be called without a live screen, so it falls
        // back to English and an empty locale tag.
        const AppLocalizations t = localizationsOrEnglish(self.data());
        const QString tag = self ? localeTagOf(self) : QString();
        RichRow row;
        row.id = e.phone;
        row.title = PhoneNumberService::formatForDisplayLtr(e.phone);
        row.subtitle = dncEntrySubtitle(t, e, tag);
        // The note on its own line, under the reason.
        if (!e.note.trimmed().isEmpty())
            row.chips = {{e.note.trimmed(), std::nullopt}};
        // While a change runs, rows carry no unblock action. Since busy_ is not part of the entry,
        // render() has to announce the rows as changed when it flips.
        if (!self || !self->busy_)
            row.actions = {{kUnblock, icon_glyphs::close, t.blockedNumbersUnblock()}};
        return row;
    };
    model_ = new PagedListAdapter<DNCEntry>(presenter, this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("blockedNumbers.list"));
    list_->setModel(model_);
    list_->setFrameShape(QFrame::NoFrame);
    // render() fixes the list's height to the sum of its rows, so the list has nothing to scroll
    // by itself.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    // Thousands of numbers: the first rows show at once, the rest are laid
    // out a batch per turn of the event loop.
    list_->setLayoutMode(QListView::Batched);
    RichRowDelegate* delegate = RichRowDelegate::attach(list_);
    connect(delegate, &RichRowDelegate::actionTriggered, this,
            [self](const QString& rowId, const QString& actionId) {
                if (!self || self->busy_ || actionId != kUnblock)
                    return;
                // The list can have been reloaded since the row was painted, so the entry is
                // looked up by id; a number no longer in the list is ignored.
                const int row = self->model_->rowOfId(rowId);
                const DNCEntry* e = row >= 0 ? self->model_->itemAt(row) : nullptr;
                if (!e)
                    return;
                // A copy is needed because e points into the model, whose items a reload can
                // replace while the confirmation is open.
                const DNCEntry entry = *e;
                self->tasks().start([self, entry](TaskScope::Guard) { return self->unblock(entry); });
            });
    // The card starts as a hidden child of the screen; render() moves it into the page body when
    // there are rows to show.
    card_ = new AppCard(list_, AppCardParams{.padding = {}}, this);
    card_->setObjectName(QStringLiteral("blockedNumbers.card"));
    card_->hide();
    fab_ = new ExtendedFab(
        icon_glyphs::blockHelper, l10n().blockedNumbersAddButton(),
        [self] {
            if (self && !self->busy_)
                self->tasks().start([self](TaskScope::Guard) { return self->addNumber(); });
        },
        this);
    fab_->setObjectName(QStringLiteral("blockedNumbers.add"));
    if (ProviderContainer* c = container()) {
        // Read anew on every visit once nothing else follows the list.
        dropWhenUnwatched(*c, dncListProvider);
        watch(dncListProvider, [this](const AsyncValue<std::vector<DNCEntry>>& value) {
            entries_.set(value);
            render();
        });
    }
    // Without a container nothing is watched, and this call still gives the page its title and
    // placeholder rows.
    render();
}

void BlockedNumbersScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    placeFab();
}

// Called on resize and from render(), because a new label changes the button's width. It sits at
// the bottom on the trailing side: on a 390 wide screen a 150 wide button gets x = 240 - kSpace16
// left to right, and x = kSpace16 right to left. A resize can arrive before build() has made the
// button.
void BlockedNumbersScreen::placeFab() {
    if (!fab_)
        return;
    const QSize s = fab_->sizeHint();
    const int x = layoutDirection() == Qt::RightToLeft ? DesignTokens::kSpace16
                                                       : width() - s.width() - DesignTokens::kSpace16;
    fab_->setGeometry(x, height() - s.height() - DesignTokens::kSpace16, s.width(), s.height());
    fab_->raise();
}

// Rendering again is what removes the unblock actions from the rows, or brings them back.
void BlockedNumbersScreen::setBusy(bool busy) {
    busy_ = busy;
    if (fab_)
        fab_->setEnabled(!busy);
    render();
}

// Builds a new body on each call, for new data, busy changes, language and theme alike. The card
// with its list is the exception: it is moved from body to body, so each path must leave it with a
// parent.
void BlockedNumbersScreen::render() {
    if (!page_)
        return;
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsRowBlockedNumbers());
    if (list_)
        list_->setAccessibleName(t.settingsRowBlockedNumbers());
    fab_->setLabel(t.blockedNumbersAddButton());
    fab_->setEnabled(!busy_);
    placeFab();
    ProviderContainer* c = container();
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    const std::optional<std::vector<DNCEntry>>& data = entries_.data();
    // The error view replaces the page only when there is no data to show; if entries_ still holds
    // a list, that list stays.
    if (!data && entries_.hasError()) {
        auto* error = new RecoveryErrorView(
            entries_.error(),
            [c] {
                if (c)
                    c->invalidate(dncListProvider);
            },
            &AppLocalizations::blockedNumbersLoadError, std::nullopt,
            QMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0));
        error->setObjectName(QStringLiteral("blockedNumbers.error"));
        column->addWidget(error);
        // This branch returns early, so it takes the card out of the old body itself before
        // setBody() replaces that body.
        if (card_) {
            card_->hide();
            card_->setParent(this);
        }
        page_->setBody(body);
        return;
    }
    const AppTextTheme& text = settingsTextTheme(this);
    auto* intro = new ElidedLabel(t.blockedNumbersIntro(), text.bodyMedium, &AppColors::textSecondary);
    intro->setMaxLines(0);
    intro->setContentsMargins(4, 0, 4, 0);
    intro->setObjectName(QStringLiteral("blockedNumbers.intro"));
    column->addWidget(intro);
    column->addSpacing(DesignTokens::kSpace16);
    // Takes the card out of the previous body before that one is replaced. The null parent also
    // serves as a mark, read further down, that no branch has placed the card yet.
    if (card_)
        card_->setParent(nullptr);
    if (!data) {
        column->addWidget(new SettingsPlaceholder(settingsRowsPlaceholder(4, DesignTokens::kSpace16)));
    } else if (data->empty()) {
        EmptyStateParams e;
        e.title = t.blockedNumbersEmptyTitle();
        auto* empty = new EmptyState(e);
        empty->setObjectName(QStringLiteral("blockedNumbers.empty"));
        column->addWidget(empty);
    } else {
        PagedListState<DNCEntry> s;
        s.items = *data;
        model_->setState(s);
        // Rows are presented again for the busy flag (their unblock action).
        if (model_->rowCount() > 0)
            Q_EMIT model_->dataChanged(model_->index(0), model_->index(model_->rowCount() - 1));
        // Rows with a note are a line taller and otherwise all alike: one row
        // of each kind gives the height, without presenting every number.
        int height = 0;
        // -1 means that this kind of row has not been measured yet.
        int plainHeight = -1;
        int noteHeight = -1;
        for (int row = 0; row < model_->rowCount(); ++row) {
            const DNCEntry* entry = model_->itemAt(row);
            // A row without an entry fits neither kind, so it is measured by itself and not
            // remembered.
            if (!entry) {
                height += list_->sizeHintForRow(row);
                continue;
            }
            // The reference picks which of the two heights to use and fill. With three plain rows
            // of 60 and two noted rows of 80, two measurements give 3 * 60 + 2 * 80 = 340. The
            // test for a note must match the presenter's, or the list is cut short or left with a
            // gap.
            int& known = entry->note.trimmed().isEmpty() ? plainHeight : noteHeight;
            if (known < 0)
                known = list_->sizeHintForRow(row);
            height += known;
        }
        list_->setFixedHeight(height);
        column->addWidget(card_);
        card_->show();
    }
    column->addSpacing(kFabClearance);
    // Still without a parent means the placeholder or the empty state was shown. The screen takes
    // the card back, since otherwise nothing would own it.
    if (card_ && !card_->parent()) {
        // Kept, with its list's scroll and focus, for the next time it shows.
        card_->hide();
        card_->setParent(this);
    }
    page_->setBody(body);
}

QCoro::Task<void> BlockedNumbersScreen::addNumber() {
    QPointer<BlockedNumbersScreen> self(this);
    auto* form = new BlockedNumberForm(this, normalizer());
    const std::optional<QVariant> result = co_await showAppDialogValue(this, form);
    // No result means the dialog was dismissed. The size check below also drops a result that is
    // not the form's phone and note pair.
    if (!self || !result)
        co_return;
    const QStringList values = result->toStringList();
    if (values.size() != 2)
        co_return;
    auto adding = change(true, values[0], values[1], l10n().blockedNumbersBlockedNotice());
    co_await adding;
}

// Shared by addNumber() and unblock(); note is used for adding alone. The early returns come
// before setBusy(true), so they cannot leave the screen locked. The shared pointer in this frame
// keeps the client alive through the call even if the screen goes away.
QCoro::Task<void> BlockedNumbersScreen::change(bool add, QString phone, QString note, QString done) {
    QPointer<BlockedNumbersScreen> self(this);
    ProviderContainer* c = container();
    if (!c)
        co_return;
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    if (!api)
        co_return;
    setBusy(true);
    try {
        if (add) {
            auto adding = api->addDNC(std::move(phone), std::move(note));
            co_await adding;
        } else {
            auto removing = api->removeDNC(std::move(phone));
            co_await removing;
        }
        if (self && self->container()) {
            // Reached only when the service accepted the change. The list is read again rather
            // than patched, so what it shows comes from the service.
            self->container()->invalidate(dncListProvider);
            AppNotificationOverlay::show(self, done, {.isSuccess = true});
        }
    } catch (...) {
        // Refused or unreachable: the list stays as it was.
        if (self)
            showApiErrorNotification(self, std::current_exception());
    }
    // Placed after the try block so that success and failure both unlock the screen.
    if (self)
        self->setBusy(false);
}

QCoro::Task<void> BlockedNumbersScreen::unblock(DNCEntry entry) {
    QPointer<BlockedNumbersScreen> self(this);
    // Kept in this frame because the notice text is needed after the dialog has been answered.
    const AppLocalizations t = l10n();
    // The display form is for the question alone; the request carries entry.phone.
    const QString shown = PhoneNumberService::formatForDisplayLtr(entry.phone);
    auto asking =
        showAppConfirmDialog(this, t.blockedNumbersUnblockDialogTitle(), dncUnblockBody(t, entry, shown),
                             t.blockedNumbersUnblockNumber(), true);
    const bool yes = co_await asking;
    // The answer and the screen are both checked before change() runs, as change() uses the screen
    // straight away.
    if (!yes || !self)
        co_return;
    // The number exactly as the service stored it.
    auto removing = change(false, entry.phone, QString(), t.blockedNumbersUnblockedNotice());
    co_await removing;
}

} // namespace velquin::jobs
