/*
 * Shows a four-field contact form that creates a contact or edits an existing one. The typed texts
 * live in controllers made once, while the widgets around them are thrown away and rebuilt on a
 * language change, so anything that must survive belongs in the controllers or the flags. Saving
 * validates trimmed texts, sends them, writes the answer to the contacts cache and leaves. The
 * back button, Escape and the router's pop guard all lead to one leave check, which asks before
 * changes are dropped. The fields are addressed by index throughout: first name, last name, phone,
 * e-mail.
 */
#include "features/phone/add_contact_screen.h"

#include "core/api/api_client.h"
#include "core/errors/error_utils.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/route_extra_codec.h"
#include "core/router/route_table.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/signup_form_parts.h"
#include "features/inbound_agents/receptionist_page.h"
#include "l10n/app_localizations.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

// The initial texts are read from the member, since the parameter has been moved from by then.
// contact_ must therefore stay declared before initial_. A route entry of 0 means that no pop
// guard is set.
AddContactScreen::AddContactScreen(std::optional<ServerContact> contact, quint64 routeEntry, QWidget* parent)
    : ScreenBase(parent), contact_(std::move(contact)), routeEntry_(routeEntry),
      initial_(contactFormTextsOf(contact_)) {
    setObjectName(QStringLiteral("screen.addContact"));
}

// Takes the guard back from the router, so no callback stays registered for a page that is gone.
AddContactScreen::~AddContactScreen() {
    if (routeEntry_)
        AppRouter::instance().setPopGuard(routeEntry_, nullptr);
}

// Until build has made the controllers nothing can have been typed, so the initial texts stand in.
ContactFormTexts AddContactScreen::texts() const {
    if (!controllers_[0])
        return initial_;
    return {controllers_[0]->text(), controllers_[1]->text(), controllers_[2]->text(),
            controllers_[3]->text()};
}

// The order matters: retranslate hands the controllers to the fields and returns at once without a
// layout, so both must be there before it is called.
void AddContactScreen::build() {
    const QString initial[4] = {initial_.firstName, initial_.lastName, initial_.phone, initial_.email};
    for (int i = 0; i < 4; ++i)
        controllers_[i] = new AppTextController(initial[i], this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    retranslate();

    QPointer<AddContactScreen> self(this);
    installEscapeBack(this, [this] { attemptLeave(); });
    if (routeEntry_) {
        // Returning true lets the pop through, false holds it. A held pop runs on like this: the
        // timer calls attemptLeave, the user confirms, leave sets leaving_ and pops again, and
        // this time the guard answers true.
        AppRouter::instance().setPopGuard(routeEntry_, [self] {
            if (!self || self->leaving_ || !self->hasChanges())
                return true;
            // The question is put off to the next turn of the event loop, so the router gets its
            // answer before a dialog opens.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->attemptLeave();
            });
            return false;
        });
    }
    // Focus is set once the current event is done, and the first field is checked again because
    // the form may have been rebuilt meanwhile.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->fields_[0])
            return;
        if (!self->isEditing()) {
            self->fields_[0]->editor()->setFocus(Qt::OtherFocusReason);
        } else if (auto* scroll = self->findChild<QScrollArea*>(QStringLiteral("addContact.scroll"))) {
            // An edit starts on the page, not in a field: keys scroll it and Tab enters the form.
            // The area is no Tab stop of its own.
            scroll->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The texts live in the controllers, so the form is simply built again.
void AddContactScreen::retranslate() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (!layout)
        return;
    // Read before the old widgets are hidden, because hiding the focused one takes the focus away
    // from it.
    const bool hadFocus = isAncestorOf(focusWidget());
    // Later, not now: a language change is still being delivered to the old widgets.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the two are released separately.
        // The widget is hidden at once because it lives on until the event loop gets to it.
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const AppLocalizations t = l10n();
    QPointer<AddContactScreen> self(this);
    auto* header = new AppPageHeader({.titleText = isEditing() ? t.contactEditTitle() : t.contactNewTitle(),
                                      .leading = new AppBackButton({.onPressed =
                                                                        [self] {
                                                                            if (self)
                                                                                self->attemptLeave();
                                                                        },
                                                                    .deferToTitleBar = false}),
                                      .primary = false});
    header->setObjectName(QStringLiteral("addContact.header"));

    auto* column = new QWidget;
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                          DesignTokens::kSpace24);
    l->setSpacing(DesignTokens::kSpace16);

    // Enter moves to the following field. The target is looked up when the key is pressed, so it
    // is the field of the latest rebuild. Only indexes 0 to 2 may be passed, since 3 would reach
    // past the last field.
    const auto next = [self](int index) {
        return [self, index](const QString&) {
            if (self && self->fields_[index + 1])
                self->fields_[index + 1]->editor()->setFocus(Qt::TabFocusReason);
        };
    };
    fields_[0] = new AppTextField({.label = t.numberRequirementsAddressFirstName(),
                                   .controller = controllers_[0],
                                   .error = errors_.firstName,
                                   .keyboardType = AppKeyboardType::text,
                                   .capitalization = AppCapitalization::words,
                                   .autofillHints = {QStringLiteral("givenName")},
                                   .onChanged =
                                       [self](const QString&) {
                                           if (!self)
                                               return;
                                           // The first edit clears this field's error and leaves
                                           // those of the other fields until the next save.
                                           if (self->errors_.firstName) {
                                               self->errors_.firstName.reset();
                                               self->fields_[0]->setError(std::nullopt);
                                           }
                                           self->refreshSave();
                                       },
                                   .onSubmitted = next(0)},
                                  column);
    // The last name takes no error: save marks only the first name, phone and e-mail.
    fields_[1] = new AppTextField({.label = t.numberRequirementsAddressLastName(),
                                   .controller = controllers_[1],
                                   .keyboardType = AppKeyboardType::text,
                                   .capitalization = AppCapitalization::words,
                                   .autofillHints = {QStringLiteral("familyName")},
                                   .onChanged =
                                       [self](const QString&) {
                                           if (self)
                                               self->refreshSave();
                                       },
                                   .onSubmitted = next(1)},
                                  column);
    fields_[2] = new AppTextField({.label = t.profileProfilescreenPhoneNumber(),
                                   .controller = controllers_[2],
                                   .error = errors_.phone,
                                   .keyboardType = AppKeyboardType::phone,
                                   .autofillHints = {QStringLiteral("telephoneNumber")},
                                   .onChanged =
                                       [self](const QString&) {
                                           if (!self)
                                               return;
                                           if (self->errors_.phone) {
                                               self->errors_.phone.reset();
                                               self->fields_[2]->setError(std::nullopt);
                                           }
                                           self->refreshSave();
                                       },
                                   .onSubmitted = next(2)},
                                  column);
    fields_[3] = new AppTextField({.label = t.contactEmailLabel(),
                                   .controller = controllers_[3],
                                   .error = errors_.email,
                                   .keyboardType = AppKeyboardType::email,
                                   .autofillHints = {QStringLiteral("email")},
                                   .onChanged =
                                       [self](const QString&) {
                                           if (!self)
                                               return;
                                           if (self->errors_.email) {
                                               self->errors_.email.reset();
                                               self->fields_[3]->setError(std::nullopt);
                                           }
                                           self->refreshSave();
                                       },
                                   .onSubmitted =
                                       [self](const QString&) {
                                           // Enter in the last field saves, under the same
                                           // condition that enables the button.
                                           if (self && self->canSave())
                                               self->save();
                                       }},
                                  column);
    // The names go by index and must keep the order of the fields.
    static const char* const names[4] = {"addContact.firstName", "addContact.lastName", "addContact.phone",
                                         "addContact.email"};
    for (int i = 0; i < 4; ++i) {
        fields_[i]->setObjectName(QString::fromLatin1(names[i]));
        l->addWidget(fields_[i]);
    }
    save_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("addContact.save"));
    save_->setLabel(t.commonSave());
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    l->addSpacing(DesignTokens::kSpace8);
    l->addWidget(save_);
    l->addStretch(1);
    // Tab order is chained in pairs: 0 to 1, 1 to 2, 2 to 3, then the e-mail to the button. This
    // has to come after the widgets are added to the column, as Qt needs both of a pair in the
    // same window.
    for (int i = 0; i < 3; ++i)
        QWidget::setTabOrder(fields_[i]->editor(), fields_[i + 1]->editor());
    QWidget::setTabOrder(fields_[3]->editor(), save_);

    // At most 600 wide, centred, scrolling.
    QScrollArea* scroll = receptionistPageScroll(column);
    scroll->setObjectName(QStringLiteral("addContact.scroll"));
    // Its fields are the stops.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setFocusPolicy(Qt::NoFocus);

    layout->addWidget(header);
    layout->addWidget(scroll, 1);
    // The page's own focus lands on the first field only for a new contact.
    setFocusProxy(isEditing() ? nullptr : fields_[0]->editor());
    // The button is new after each rebuild, so a save still running has to be shown on it again.
    refreshSave();
    // Focus held anywhere in the old form goes to the first name, not to the field that had it.
    if (hadFocus)
        fields_[0]->editor()->setFocus(Qt::OtherFocusReason);
}

// Brings the button in line with the flags and the texts. Code that changes saving_, leaving_ or a
// text has to call it, as nothing else updates the button.
void AddContactScreen::refreshSave() {
    if (!save_)
        return;
    save_->setBusy(saving_);
    save_->setEnabled(canSave());
}

void AddContactScreen::save() {
    // Checked here as well, since Enter in the e-mail field comes this way without the button.
    if (!canSave() || !fields_[0])
        return;
    // The trimmed copy is both validated and sent, while the fields keep what was typed.
    const ContactFormTexts sent = texts().trimmed();
    errors_ = validateContactForm(sent, l10n());
    // Setting all three also clears marks left from an earlier attempt.
    fields_[0]->setError(errors_.firstName);
    fields_[2]->setError(errors_.phone);
    fields_[3]->setError(errors_.email);
    if (errors_.any()) {
        // Focus goes to the topmost field in error: with a bad phone and a bad e-mail, it is the
        // phone.
        AppTextField* first = errors_.firstName ? fields_[0] : errors_.phone ? fields_[2] : fields_[3];
        first->editor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    ProviderContainer* c = container();
    if (!c)
        return;
    // The client and the cache are held by shared pointers, so the task does not depend on the
    // page for either of them.
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    std::shared_ptr<ContactsCacheService> cache = contactsCacheProvider.notifier(*c);
    // An empty id means create. It is copied now, so the task need not read contact_ from a page
    // that may be gone.
    const std::optional<QString> editedId =
        isEditing() ? std::optional<QString>(contact_->contactId) : std::nullopt;
    saving_ = true;
    refreshSave();
    QPointer<AddContactScreen> self(this);
    tasks().start([self, api, cache, sent, editedId](TaskScope::Guard guard) -> QCoro::Task<void> {
        // The failure is kept and handled after the block, so an exception from reading the answer
        // or updating the cache is reported just like one from the request.
        std::exception_ptr failure;
        try {
            // An empty phone or e-mail is left out of the request.
            Json answer;
            if (editedId) {
                auto request = api->updateContact(*editedId, sent.email, sent.firstName, sent.lastName,
                                                  sent.phone, guard.token());
                answer = co_await std::move(request);
            } else {
                auto request =
                    api->createContact(sent.email, sent.firstName, sent.lastName, sent.phone, guard.token());
                answer = co_await std::move(request);
            }
            const SavedContact saved = savedContactOf(answer);
            // The cache is written before the page is checked, so a contact saved while the page
            // was going away can still reach it.
            if (editedId)
                cache->updateServerContact(saved.contact, saved.version);
            else
                cache->addServerContact(saved.contact, saved.version);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // After a failure the form stays open with its texts, and the button is refreshed so that
        // the user can try again.
        self->saving_ = false;
        if (failure) {
            self->refreshSave();
            showApiErrorNotification(self, failure);
            co_return;
        }
        const AppLocalizations t = self->l10n();
        AppNotificationOverlay::show(self, editedId ? t.contactUpdated() : t.contactCreated(),
                                     {.isSuccess = true});
        // This calls leave and not attemptLeave, which would put the texts just saved through the
        // check for unsaved changes.
        self->leave();
    });
}

// Leaves at once without changes. Otherwise it asks, and the page stays as it is when the user
// keeps editing.
void AddContactScreen::attemptLeave() {
    if (leaving_ || !hasChanges()) {
        leave();
        return;
    }
    // A second Escape or back press while the dialog is open must not open another one.
    if (askingDiscard_)
        return;
    askingDiscard_ = true;
    QPointer<AddContactScreen> self(this);
    const AppLocalizations t = l10n();
    tasks().start([self, t](TaskScope::Guard) -> QCoro::Task<void> {
        const bool discard =
            co_await showAppConfirmDialog(self.data(), t.commonDiscardChangesTitle(), t.contactDiscardBody(),
                                          t.commonDiscard(), true, t.commonKeepEditing());
        // The page may have been destroyed while the dialog was open, so no member is touched
        // before this check.
        if (!self)
            co_return;
        self->askingDiscard_ = false;
        if (discard)
            self->leave();
    });
}

void AddContactScreen::leave() {
    // Must be set before the pop below, or the guard would hold it back and ask again.
    leaving_ = true;
    refreshSave();
    // After this frame, so a dialog that just closed is gone and the guard lets the pop through.
    QPointer<AddContactScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            BackNavigation::popOrGo(self, QString::fromLatin1(kBackFallback));
    });
}

void registerAddContactScreen() {
    const auto builder = [](const RouteState& state) -> QWidget* {
        // Finds the id of the route entry this page is built for. There is no break, so if two
        // entries share a location the later one in the stack wins. Without a match it stays 0 and
        // the page runs without a pop guard.
        quint64 entry = 0;
        for (const RouteEntry& e : AppRouter::instance().stack()) {
            if (e.state.location == state.location)
                entry = e.id;
        }
        std::optional<ServerContact> contact;
        // Only the edit route reads a contact from the extra. The add route starts empty whatever
        // was passed along.
        if (state.matchedPattern == QLatin1String("/contacts/edit"))
            contact = routeExtraOf<ServerContact>(state.extra);
        return new AddContactScreen(std::move(contact), entry);
    };
    bindRouteBuilder(QStringLiteral("/contacts/add"), builder);
    bindRouteBuilder(QStringLiteral("/contacts/edit"), builder);
}

} // namespace velquin
