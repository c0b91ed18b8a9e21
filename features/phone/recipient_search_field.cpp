/*
 * Offers recipients while the user types a name or number, and reports the chosen number through a
 * callback. Text changes run through a pause timer into a search, which asks the contacts cache
 * for matches, or falls back to recent conversations and calls when the text is empty. Either way
 * the rows end in one setter that updates the model, the card's visibility and the list's height
 * together. Choosing a row reports its number at once, or first opens a sheet when the contact has
 * several numbers. The widgets exist only after build() has run, so the steps that touch them
 * depend on it.
 */
#include "features/phone/recipient_search_field.h"

#include "core/constants/icon_glyphs.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/phone/messages_state.h"
#include "features/phone/recents_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

constexpr int kDebounceMs = 300;
constexpr int kRecentMessages = 5;
// A total over both sources, not a limit on calls: after five conversation rows calls can add five
// more, after two they can add eight.
constexpr int kRecentAll = 10;
// Limits the contact rows only. The typed number's row is added after them, so a search can give
// nine rows.
constexpr int kContactRows = 8;
constexpr int kMaxListHeight = 320;

// Counts ASCII digits only. QChar::isDigit also accepts digits of other scripts, which the filters
// below drop, so counting them here could let through a number with too few digits left.
int digitCount(const QString& text) {
    return int(
        std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }));
}

// Leaves phones empty, so selecting the row reports its number directly and never opens the
// picker. Without a named contact the formatted number stands in as the name.
RecipientSuggestion recentRow(const QString& phone, const ContactLookupResult& known,
                              const QString& subtitle) {
    RecipientSuggestion row;
    row.phone = phone;
    row.displayPhone = phone;
    row.name = known.contactId && !known.displayName.isEmpty() ? known.displayName
                                                               : PhoneNumberService::formatForDisplay(phone);
    row.contactId = known.contactId;
    row.matchType = RecipientMatchType::recent;
    row.subtitle = subtitle;
    return row;
}

RichRow richRowOf(const RecipientSuggestion& row, const AppLocalizations& t) {
    RichRow r;
    // The match type is part of the id because the typed number's row may carry the same phone as
    // a contact's row.
    r.id = QString::number(int(row.matchType)) + QLatin1Char(':') + row.phone;
    if (row.matchType == RecipientMatchType::directNumber) {
        r.leadingIcon = icon_glyphs::send;
        r.leadingIconMirrored = true;
        r.leadingTone = RichRowTone::tint;
    } else {
        // Without a contact id the name is just a formatted number, so no initials are taken from
        // it.
        r.avatar = RichRowAvatar{row.contactId ? avatarInitials(row.name) : QString(), QString()};
    }
    r.title = PhoneNumberService::ltrIsolateIfNumber(row.name);
    // A row that brings its own subtitle keeps it. Contacts matched by something other than their
    // name come without one and get their formatted number here; the typed number's row gets none,
    // as its title already holds the number.
    if (row.subtitle) {
        r.subtitle = *row.subtitle;
    } else if (row.matchType != RecipientMatchType::directNumber) {
        r.subtitle = PhoneNumberService::formatForDisplayLtr(row.phone);
    }
    // Uses the same threshold as selectSuggestion(), so the count appears on exactly the rows that
    // open the number picker. It borrows the trailing slot meant for a time.
    if (row.phones.size() >= 2) {
        r.trailing = RichRowTrailing::time;
        r.trailingText = t.phoneRecipientsearchfieldPhoneNumberCount(row.phones.size());
    }
    return r;
}

} // namespace

GlassSearchField::GlassSearchField(const QString& hintText, const QString& closeTooltip,
                                   std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DesignTokens::kSpace16, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    auto* icon = new QLabel;
    icon->setPixmap(appIcon(icon_glyphs::magnify, &AppColors::textSecondary).pixmap(20, 20));
    icon->setAccessibleName(QString());
    row->addWidget(icon);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("search.field"));
    field_->setFrame(false);
    field_->setPlaceholderText(hintText);
    field_->setAccessibleName(hintText);
    field_->setClearButtonEnabled(false);
    // Changes a copy of the field's own palette, so the other colour roles stay as they were. The
    // transparent base lets the glass behind the field show through.
    QPalette p = field_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, AppColors::of(this).textTertiary);
    field_->setPalette(p);
    row->addWidget(field_, 1);
    close_ = new QToolButton;
    close_->setObjectName(QStringLiteral("search.close"));
    close_->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
    close_->setIconSize(QSize(20, 20));
    close_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    close_->setToolTip(closeTooltip);
    close_->setAccessibleName(closeTooltip);
    close_->setFocusPolicy(Qt::StrongFocus);
    close_->setAutoRaise(true);
    // The callback may be empty, and calling an empty std::function throws, hence the test at
    // click time.
    connect(close_, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    row->addWidget(close_);
    // Focus given to the whole widget lands in the text field.
    setFocusProxy(field_);
    setMinimumHeight(DesignTokens::kMinTapTarget);
}

// Lets differently written forms of one number compare equal: "+1 415 555 0134" has eleven digits
// and is cut to "4155550134", the same key as "(415) 555-0134". Shorter numbers keep all their
// digits, so "12345" stays "12345". The key is for comparing only; rows keep the number as it was
// stored.
QString recipientKey(const QString& phone) {
    QString digits;
    for (QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits.size() >= 10 ? digits.right(10) : digits;
}

// "+1 (415) 555-0134" becomes "+14155550134" and "555 0134" becomes "5550134", while "555 013" has
// six digits and gives none. Both the search and the Enter key use this, so they agree on what
// counts as a number.
std::optional<QString> typedRecipientNumber(const QString& text) {
    if (digitCount(text) < 7) {
        return std::nullopt;
    }
    QString number;
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            number.append(c);
    }
    return number;
}

// Keeps the order of the given lists, so the callers decide what counts as most recent. The lookup
// must be callable; it runs only for numbers that become rows.
std::vector<RecipientSuggestion>
defaultRecipientSuggestions(const std::vector<SMSConversation>& conversations,
                            const std::vector<CallHistoryItem>& calls, const RecipientLookup& lookup,
                            const AppLocalizations& l10n) {
    std::vector<RecipientSuggestion> rows;
    // Shared by both loops, so a call from someone already listed by conversation adds no second
    // row. Skipped duplicates don't count towards the limits.
    QSet<QString> taken;
    for (const SMSConversation& c : conversations) {
        if (int(rows.size()) >= kRecentMessages)
            break;
        const QString key = recipientKey(c.phone);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        rows.push_back(recentRow(c.phone, lookup(c.phone), l10n.recipientRecentMessage()));
    }
    for (const CallHistoryItem& call : calls) {
        if (int(rows.size()) >= kRecentAll)
            break;
        const QString& number = call.otherPartyNumber();
        const QString key = recipientKey(number);
        if (number.isEmpty() || taken.contains(key))
            continue;
        taken.insert(key);
        rows.push_back(recentRow(number, lookup(number), l10n.recipientRecentCall()));
    }
    return rows;
}

// Doesn't filter the contacts: they must already match the query. The query is used here only to
// tell a name match from a number match and to find a typed number.
std::vector<RecipientSuggestion> searchedRecipientSuggestions(const QString& query,
                                                              const CachedContactList& contacts,
                                                              const AppLocalizations& l10n) {
    std::vector<RecipientSuggestion> rows;
    QSet<QString> taken;
    const QString lowered = query.toLower();
    for (const CachedContactPtr& contact : contacts) {
        if (int(rows.size()) >= kContactRows)
            break;
        // The first original number represents the contact, with the other number list as a
        // fallback. A contact with neither can't be a recipient and is passed over without using
        // up a row.
        QString number;
        if (!contact->originalPhoneNumbers.isEmpty()) {
            number = contact->originalPhoneNumbers.front();
        } else if (!contact->phoneNumbers.isEmpty()) {
            number = contact->phoneNumbers.front();
        } else {
            continue;
        }
        const QString key = recipientKey(number);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        RecipientSuggestion row;
        row.name = contact->displayName;
        row.phone = number;
        row.displayPhone = number;
        // Stays empty when the number came from the fallback list, in which case selecting the row
        // reports that number directly.
        row.phones = contact->originalPhoneNumbers;
        row.contactId = contact->id;
        // Both sides are lowercased, so the comparison ignores case. Whatever doesn't match by
        // name is taken as a match by number.
        if (contact->displayName.toLower().contains(lowered)) {
            row.matchType = RecipientMatchType::name;
            row.subtitle = PhoneNumberService::formatForDisplayLtr(number);
        } else {
            row.matchType = RecipientMatchType::phone;
        }
        rows.push_back(std::move(row));
    }
    // Not checked against the numbers already taken, so the typed number is offered even when a
    // contact above has it.
    if (const std::optional<QString> typed = typedRecipientNumber(query)) {
        RecipientSuggestion row;
        row.name = l10n.recipientSendToNumber(PhoneNumberService::formatForDisplayLtr(*typed));
        row.phone = *typed;
        row.displayPhone = *typed;
        row.matchType = RecipientMatchType::directNumber;
        rows.push_back(std::move(row));
    }
    return rows;
}

RecipientSearchField::RecipientSearchField(std::function<void(const QString&)> onSelected,
                                           std::function<void()> onClose, QWidget* parent)
    : ScreenBase(parent), onSelected_(std::move(onSelected)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("phone.recipientField"));
}

RecipientSearchField::~RecipientSearchField() = default;

// Null until build() has created the search widget.
QLineEdit* RecipientSearchField::field() const {
    return search_ ? search_->field() : nullptr;
}

void RecipientSearchField::build() {
    const AppLocalizations t = l10n();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace8);
    QPointer<RecipientSearchField> self(this);
    // The callbacks hold a guarded pointer, so a late call after this widget is gone does nothing.
    search_ = new GlassSearchField(t.phoneRecipientsearchfieldNameOrPhoneNumber(), t.commonClose(), [self] {
        if (self && self->onClose_)
            self->onClose_();
    });
    auto* pill = new AppGlassContainer({.inset = QMargins(0, 0, 0, 0), .radius = 24});
    pill->setChild(search_);
    column->addWidget(pill);
    connect(search_->field(), &QLineEdit::returnPressed, this, [this] { submit(); });

    PagedListAdapter<RecipientSuggestion>::Presenter presenter;
    presenter.id = [](const RecipientSuggestion& r) { return QString::number(int(r.matchType)) + r.phone; };
    presenter.rich = [self](const RecipientSuggestion& r) {
        return richRowOf(r, localizationsOrEnglish(self.data()));
    };
    model_ = new PagedListAdapter<RecipientSuggestion>(std::move(presenter), this);
    model_->setMessageContext(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("phone.recipientField.suggestions"));
    list_->setModel(model_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(false);
    list_->setAccessibleName(t.phoneRecipientsearchfieldNameOrPhoneNumber());
    RichRowDelegate::attach(list_);
    const auto open = [self](const QModelIndex& index) {
        if (!self)
            return;
        if (const RecipientSuggestion* row = self->model_->itemAt(index.row()))
            self->selectSuggestion(*row);
    };
    connect(list_, &QListView::activated, this, open);
    connect(list_, &QListView::clicked, this, open);
    auto* card = new AppGlassContainer({.inset = QMargins(0, 4, 0, 4), .radius = 16});
    card->setChild(list_);
    card_ = card;
    card_->hide();
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
    cardRow->addWidget(card_);
    column->addLayout(cardRow, 1);
    column->addStretch();
    setFocusProxy(search_->field());
    // Tab goes from the field to the suggestions and then to the close button. By creation order
    // the close button, built along with the field, would come before the list.
    QWidget::setTabOrder(search_->field(), list_);
    QWidget::setTabOrder(list_, search_->closeButton());

    debounce_ = new ClockTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(kDebounceMs);
    connect(debounce_, &ClockTimer::timeout, this, [this] { search(search_->field()->text().trimmed()); });
    // Each change starts the single-shot timer again, so a search runs once typing has rested for
    // 300 ms.
    connect(search_->field(), &QLineEdit::textChanged, this, [this] { debounce_->start(); });

    // Queued, so focus and the first suggestions wait until build() has returned and control is
    // back in the event loop.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->search_->field()->setFocus(Qt::OtherFocusReason);
            self->buildDefaults();
        },
        Qt::QueuedConnection);
}

void RecipientSearchField::keyPressEvent(QKeyEvent* event) {
    // Returning without the base call leaves the key event accepted, so Escape doesn't travel on
    // to a parent. Without a close callback it takes the normal route.
    if (event->key() == Qt::Key_Escape && onClose_) {
        onClose_();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

void RecipientSearchField::searchNow() {
    // Drops the pending timer, which would otherwise repeat the same search shortly afterwards.
    if (debounce_)
        debounce_->stop();
    if (search_)
        search(search_->field()->text().trimmed());
}

// Needs the model, list and card from build(). The model is filled before the height is measured,
// because the measuring loop reads the rows from it.
void RecipientSearchField::setSuggestions(std::vector<RecipientSuggestion> rows) {
    suggestions_ = std::move(rows);
    PagedListState<RecipientSuggestion> state;
    state.items = suggestions_;
    model_->setState(state);
    card_->setVisible(!suggestions_.empty());
    // Rows can differ in height, so each is measured. Five rows of 60 give 302 with the two extra
    // pixels; six would give 362 and are held at 320, leaving the list to scroll.
    int height = 0;
    for (int i = 0; i < model_->rowCount(); ++i) {
        height += list_->sizeHintForRow(i);
    }
    list_->setFixedHeight(std::min(height + 2, kMaxListHeight));
}

void RecipientSearchField::buildDefaults() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*c);
    // Captures the shared pointer by value, so the service lives at least as long as the lookup.
    const RecipientLookup lookup = [contacts](const QString& phone) {
        return contacts->lookupByPhone(phone);
    };
    setSuggestions(defaultRecipientSuggestions(c->read(messagesProvider).conversations,
                                               c->read(recentsProvider).items, lookup, l10n()));
}

// Callers pass trimmed text, so a field holding only spaces shows the recent rows again. Without a
// container the current rows stay.
void RecipientSearchField::search(const QString& query) {
    if (query.isEmpty()) {
        buildDefaults();
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    setSuggestions(searchedRecipientSuggestions(
        query, contactsCacheProvider.notifier(*c)->searchByNameOrPhone(query), l10n()));
}

// Reads the field directly instead of the suggestions, so Enter works before the pause has ended.
// Text with fewer than seven digits does nothing.
void RecipientSearchField::submit() {
    if (const std::optional<QString> number = typedRecipientNumber(search_->field()->text())) {
        if (onSelected_)
            onSelected_(*number);
    }
}

// Recent rows and the typed number have no phones and contacts may have one; these report
// displayPhone straight away.
void RecipientSearchField::selectSuggestion(const RecipientSuggestion& row) {
    if (row.phones.size() < 2) {
        if (onSelected_)
            onSelected_(row.displayPhone);
        return;
    }
    // The row is copied because the reference may point into the model, whose rows a later search
    // replaces while the sheet is open.
    tasks().start([this, row](TaskScope::Guard) { return showPhonePicker(row); });
}

// Takes the row by value, which keeps it in the coroutine's frame across the wait for the sheet.
QCoro::Task<void> RecipientSearchField::showPhonePicker(RecipientSuggestion row) {
    QPointer<RecipientSearchField> self(this);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("phone.recipientField.numbers"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < row.phones.size(); ++i) {
        auto* button = new QPushButton(appIcon(icon_glyphs::phone, &AppColors::textSecondary),
                                       PhoneNumberService::formatForDisplayLtr(row.phones[i]));
        button->setObjectName(QStringLiteral("phone.recipientField.number.%1").arg(i));
        button->setProperty("variant", QStringLiteral("text"));
        button->setMinimumHeight(DesignTokens::kMinTapTarget);
        // Closes the sheet with the button's index as its result. The index is captured by value,
        // as the loop variable moves on.
        connect(button, &QPushButton::clicked, body, [body, i] { closeAppModal(body, i); });
        column->addWidget(button);
    }
    auto shown = showAppBottomSheet<int>(this, body, {.title = row.name});
    const std::optional<int> chosen = co_await shown;
    // This widget may have been destroyed during the wait, so the guarded pointer is tested before
    // any member is used. No choice, or an index outside the list, ends without a selection.
    if (!self || !chosen || *chosen < 0 || *chosen >= row.phones.size()) {
        co_return;
    }
    if (self->onSelected_)
        self->onSelected_(row.phones[*chosen]);
}

} // namespace velquin
