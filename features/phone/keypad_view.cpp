/*
 * Runs the dial pad screen: it edits the number, shows a contact name or suggestions for it, picks
 * the caller ID, prices the call and places it. Keys, paste and backspace change raw_ and then
 * refresh the display and the rate, while provider watches feed in numbers, wallet and AI number
 * types. Caller ID state lives in selected_ and savedRefused_, which the selector, the rate and
 * the call step read. Widgets are made once in build(), and arrange() moves the same blocks
 * between layouts as the size changes. Work that waits runs in the task scope, and its guard is
 * checked before members are touched again.
 */
#include "features/phone/keypad_view.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/calling/caller_id_prefs.h"
#include "core/calling/calling_providers.h"
#include "core/calling/outbound_caller_id.h"
#include "core/calling/voip_service.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/server_kit/call_quote_preview.h"
#include "core/services/ai_numbers_cache.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/role_label.h"
#include "core/widgets/tab_order.h"
#include "features/phone/caller_id_selector.h"
#include "features/phone/dial_key.h"
#include "features/phone/keypad_number_display.h"
#include "features/phone/keypad_rate_lookup.h"
#include "features/phone/phone_keypad_request.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("KeypadView");
constexpr int kKeyGap = 12;

// The pre-call microphone check; this desktop grants the microphone at once.
QCoro::Task<bool> microphoneAllowsPhoneCall() {
    co_return true;
}

// Returned without a parent, so the caller has to place it in a layout or give it a parent. The
// content follows the viewport's width, since there is no horizontal bar to reach anything wider.
QScrollArea* plainScroll(const QString& name) {
    auto* s = new QScrollArea;
    s->setObjectName(name);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keypad is the one focus target; its columns only scroll.
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

} // namespace

// No child widgets are made here. Until build() has run, the refresh methods and arrange() return
// early on their null checks.
KeypadView::KeypadView(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("keypad"));
    // The one focus target of the keys typed: a reader hears the keypad and
    // the number on its line.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Grouping);
}

KeypadView::~KeypadView() = default;

// The order matters: widgets come first, then the rate lookup, then the watches, whose callbacks
// use both. The closing arrange() and retranslate() give the blocks their first places and texts.
void KeypadView::build() {
    // The secondary block: caller id, then the price area.
    secondary_ = new QWidget;
    secondary_->setObjectName(QStringLiteral("keypad.secondary"));
    auto* secondary = new QVBoxLayout(secondary_);
    secondary->setContentsMargins(0, 0, 0, 0);
    secondary->setSpacing(0);
    selector_ = new CallerIdSelector({
        .retry =
            [this] {
                if (ProviderContainer* c = container()) {
                    c->invalidate(registeredNumbersProvider);
                }
            },
        .openSheet = [this] { tasks().start([this](TaskScope::Guard) { return openCallerIdSheet(); }); },
        .openNumbers = [] { AppRouter::instance().go(QStringLiteral("/profile?tab=2")); },
    });
    connect(selector_, &CallerIdSelector::heightChanged, this, [this](int h) {
        // An unchanged height is dropped, so the keypad is measured again only when the card
        // really grew or shrank.
        if (callerIdHeight_ != h) {
            callerIdHeight_ = h;
            arrange();
        }
    });
    secondary->addWidget(selector_);
    price_ = new QWidget;
    price_->setObjectName(QStringLiteral("keypad.price"));
    auto* price = new QHBoxLayout(price_);
    price->setContentsMargins(DesignTokens::kSpace24, 0, DesignTokens::kSpace24, 0);
    price->addStretch(1);
    rateText_ = new RoleLabel(QString(), &AppTextTheme::bodySmall, &AppColors::textSecondary);
    rateText_->setObjectName(QStringLiteral("keypad.rate"));
    price->addWidget(rateText_);
    rateRing_ = new AuthButtonSpinner(12);
    price->addWidget(rateRing_);
    price->addStretch(1);
    secondary->addWidget(price_);

    // The number and the line under it.
    numberBlock_ = new QWidget;
    auto* number = new QVBoxLayout(numberBlock_);
    number->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace4, DesignTokens::kSpace24, 0);
    number->setSpacing(0);
    numberLine_ = new KeypadNumberLine;
    numberLine_->setOnPaste([this](QPoint at) { showPasteMenu(at); });
    number->addWidget(numberLine_);
    detail_ = new QWidget;
    detail_->setObjectName(QStringLiteral("keypad.numberDetail"));
    auto* detail = new QHBoxLayout(detail_);
    detail->setContentsMargins(0, 0, 0, 0);
    detailNumber_ = new PhoneNumberText(QString(), &AppTextTheme::bodyMedium, TextAlign::center);
    detailNumber_->setColorRole(&AppColors::textSecondary);
    detail->addWidget(detailNumber_, 1);
    suggestions_ = new KeypadSuggestions([this](const KeypadSuggestion& s) { selectSuggestion(s); });
    detail->addWidget(suggestions_, 0, Qt::AlignHCenter);
    number->addWidget(detail_);

    // The keys, left to right in every language.
    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("keypad.grid"));
    for (const DialKeyFace& face : kDialKeys) {
        // keys_ keeps the order of kDialKeys, and arrange() derives row and column from the index,
        // so reordering the table moves the keys. With no focus policy, a clicked key leaves the
        // keyboard with the keypad.
        auto* key = new DialKey(face.character, QString::fromLatin1(face.letters), grid_);
        key->setObjectName(QStringLiteral("keypad.key.") + face.character);
        key->setFocusPolicy(Qt::NoFocus);
        key->setLongPress(keypadLongPressCharacter(face.character));
        key->setOnKey([this](QChar c) { pressKey(c); });
        keys_ << key;
    }
    // Both round buttons are children of the grid but are not in keys_; arrange() places them by
    // hand in the row below.
    call_ = new KeypadRoundButton(KeypadRoundButton::Kind::call, grid_);
    call_->setOnTap([this] { placeCall(); });
    erase_ = new KeypadRoundButton(KeypadRoundButton::Kind::erase, grid_);
    erase_->setOnTap([this] { backspace(); });
    reserve_ = new QWidget;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bodyScroll_ = plainScroll(QStringLiteral("keypad.bodyScroll"));
    bodyContent_ = new QWidget;
    new QVBoxLayout(bodyContent_);
    bodyScroll_->setWidget(bodyContent_);
    // The columns lay no ground of their own over the pad's ring.
    bodyContent_->setAutoFillBackground(false);
    layout->addWidget(bodyScroll_);
    fitted_ = new QWidget;
    auto* fitted = new QVBoxLayout(fitted_);
    fitted->setContentsMargins(0, 0, 0, 0);
    fitted->setSpacing(0);
    secondaryScroll_ = plainScroll(QStringLiteral("keypad.secondaryScroll"));
    // Owned by the fitted column even in the arrangements that leave it out.
    secondaryScroll_->setParent(fitted_);
    auto* secondaryHolder = new QWidget;
    new QVBoxLayout(secondaryHolder);
    secondaryHolder->layout()->setContentsMargins(0, 0, 0, 0);
    secondaryScroll_->setWidget(secondaryHolder);
    secondaryHolder->setAutoFillBackground(false);
    layout->addWidget(fitted_);
    fitted_->hide();
    // These two widgets cover the keypad, so presses on the empty space between blocks reach them
    // first; the filter turns such a press into keyboard focus.
    bodyScroll_->viewport()->installEventFilter(this);
    fitted_->installEventFilter(this);

    // Without a container the lookup answers with no rate. The request carries the token of this
    // view's task scope, which ties it to the life of the view.
    rate_ = new KeypadRateLookup(
        [this](QString digits, std::optional<QString> callerId) -> QCoro::Task<std::optional<double>> {
            ProviderContainer* c = container();
            if (!c) {
                co_return std::nullopt;
            }
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            auto rate = api->getRate(digits, callerId, tasks().token());
            co_return co_await rate;
        },
        [this] { refreshPrice(); }, this);

    watch(registeredNumbersProvider, [this](const AsyncValue<RegisteredNumbersData>& v) { onNumbers(v); });
    watch(subscriptionsProvider, [this](const AsyncValue<SubscriptionsData>& v) {
        // Unlike the registered numbers, nothing is kept from an earlier load: a state without a
        // value counts as not loaded and without a wallet, and the revision falls back to 0.
        subscriptionsLoaded_ = v.value.has_value();
        hasWallet_ = v.value && v.value->billingWallet.has_value();
        walletRevision_ = hasWallet_ ? v.value->billingWallet->revision : 0;
        updateRate();
    });
    // The quote target depends on the AI type of the typed number, so a change in that list can
    // change the price shown.
    watch(aiNumbersProvider, [this](const AsyncValue<AINumbersData>&) { refreshPrice(); });
    arrange();
    retranslate();
    // After the keypad itself: the caller ID (made once the numbers
    // arrive), the number's controls, the keys'.
    setTabBlocks(this, [this] { return QList<QWidget*>{secondary_, numberBlock_, grid_}; });
}

void KeypadView::retranslate() {
    refreshDisplay();
    refreshPrice();
}

// Returns null when no key carries the character.
DialKey* KeypadView::key(QChar character) const {
    for (DialKey* k : keys_) {
        if (k->character() == character) {
            return k;
        }
    }
    return nullptr;
}

QString KeypadView::displayedNumber() const {
    return raw_.isEmpty() ? QString() : PhoneNumberService::formatForDisplay(raw_);
}

bool KeypadView::canCall() const {
    return keypadCanCall(raw_, numbers_);
}

// ---- entry ----

void KeypadView::pressKey(QChar key) {
    raw_ = keypadAfterKey(raw_, key);
    suggestionTaken_ = false;
    numberChanged();
}

void KeypadView::backspace() {
    if (!raw_.isEmpty()) {
        raw_ = keypadAfterBackspace(raw_);
        suggestionTaken_ = false;
        numberChanged();
    }
    // Focus comes back even when there was nothing to erase.
    ensureFocus();
}

void KeypadView::paste() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty() || !isVisible()) {
        return;
    }
    const QString next = keypadAfterPaste(raw_, text);
    // A paste that leaves the number as it was returns before the flag is cleared, so a chosen
    // suggestion stays chosen.
    if (next == raw_) {
        return;
    }
    raw_ = next;
    suggestionTaken_ = false;
    numberChanged();
}

void KeypadView::showPasteMenu(QPoint globalPos) {
    // A null point, which in Qt is (0, 0), means paste at once without a menu.
    if (globalPos.isNull()) {
        paste();
        return;
    }
    auto* menu = new QMenu(this);
    // The menu is made anew for each request and deletes itself on closing; otherwise they would
    // pile up as children of the keypad until it is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(l10n().commonPaste(), this, [this] { paste(); });
    menu->popup(globalPos);
}

void KeypadView::selectSuggestion(const KeypadSuggestion& suggestion) {
    // The number that matched is taken, not the one displayed: a contact shown as +44 20 7946 0000
    // but matched on 5550100777 puts 5550100777 on the line. The flag must be set before
    // refreshDisplay(), which reads it to decide whether the list is shown.
    raw_ = suggestion.dialNumber;
    suggestionTaken_ = true;
    refreshDisplay();
    updateRate();
}

void KeypadView::numberChanged() {
    refreshDisplay();
    updateRate();
    ensureFocus();
}

void KeypadView::ensureFocus() {
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

// ---- display ----

void KeypadView::refreshDisplay() {
    if (!numberLine_) {
        return;
    }
    const AppLocalizations t = l10n();
    const QString digits = keypadRateDigits(raw_);
    ProviderContainer* c = container();
    // From seven digits on, the suggestions for the number are also used to find a contact's name.
    // With 555010 there is no watch; one more digit opens it.
    if (c && digits.size() >= 7) {
        if (digits != nameDigits_) {
            // The digits are stored before the watch is opened, so a refreshDisplay() coming from
            // its callback sees them as current and does not open another one.
            nameDigits_ = digits;
            nameWatch_.close();
            nameWatch_ = c->watch(keypadSuggestionsProvider(digits), this,
                                  [this](const std::vector<KeypadSuggestion>& list) {
                                      nameSuggestions_ = list;
                                      refreshDisplay();
                                  });
        }
    } else {
        // All three are reset together. If nameDigits_ stayed, typing the same seven digits again
        // would look like no change and no watch would be opened.
        nameWatch_.close();
        nameDigits_.clear();
        nameSuggestions_.clear();
    }
    const std::optional<QString> name = keypadContactName(digits, nameSuggestions_);
    const QString formatted = displayedNumber();
    if (raw_.isEmpty()) {
        numberLine_->setLine(KeypadNumberLine::Kind::placeholder, t.phoneKeypadEnterNumber());
    } else if (name) {
        numberLine_->setLine(KeypadNumberLine::Kind::name, *name);
    } else {
        numberLine_->setLine(KeypadNumberLine::Kind::number, formatted);
    }
    // When the name takes the main line, the number moves to the line below. That row has a fixed
    // height from arrange(), so the keys do not shift when it fills or empties.
    detailNumber_->setVisible(name.has_value());
    if (name) {
        detailNumber_->setFullText(formatted);
    }
    setAccessibleName(t.phoneScreenTabKeypad());
    // The description holds the number even while the line shows a name, so a screen reader still
    // gets the digits.
    setAccessibleDescription(raw_.isEmpty() ? t.phoneKeypadEnterNumber() : formatted);
    // A known name rules the list out, as the number and the suggestions share the same row.
    const bool suggest = !name && keypadSuggestionsShown(raw_, suggestionTaken_);
    if (suggest) {
        suggestions_->setQuery(c, digits);
    } else {
        suggestions_->hide();
    }
    refreshButtons();
}

void KeypadView::refreshButtons() {
    if (!call_) {
        return;
    }
    // An empty function takes the tap away while no call is possible. This has to run again after
    // a change to the number or the registered numbers, since the handler is chosen here and not
    // at the tap.
    call_->setOnTap(canCall() ? std::function<void()>([this] { placeCall(); }) : std::function<void()>());
    erase_->setVisible(!raw_.isEmpty());
    call_->update();
}

// ---- caller id ----

void KeypadView::onNumbers(const AsyncValue<RegisteredNumbersData>& v) {
    // A reload or a failure keeps showing the numbers loaded before.
    if (v.value) {
        numbers_ = v.value->registeredNumbers;
    }
    numbersFailed_ = v.hasError();
    numbersError_ = v.error;
    applySelector();
    refreshButtons();
}

// Pushes the caller ID state to the selector, then schedules whatever is still needed to reach a
// choice. A load failure is passed on as such only when no earlier numbers are held.
void KeypadView::applySelector() {
    if (!selector_) {
        return;
    }
    selector_->setView(callerIdSelectorView(numbersFailed_ && !numbers_, numbers_, selected_, savedRefused_),
                       numbers_, numbersError_);
    if (!numbers_) {
        return;
    }
    const auto selectable = selectableCallerIds(*numbers_);
    // The flag is up from the scheduling until the load has run, so further calls in between do
    // not queue a second load. The zero timer lets the current callback finish before the
    // selection changes.
    if (!selected_ && !savedRefused_ && !selectable.empty() && !preferenceLoadStarted_) {
        preferenceLoadStarted_ = true;
        QTimer::singleShot(0, this, [this] { loadPreferredCallerId(); });
    }
    if (!selected_ && savedRefused_ && selectableCallerIdRow(selectable, savedRefused_)) {
        // The numbers changed: the saved choice can call now.
        QTimer::singleShot(0, this, [this] {
            // The state is checked again because a choice, or a new set of numbers, may have
            // arrived between the scheduling and this run.
            if (selected_ || !savedRefused_ || !numbers_) {
                return;
            }
            if (const auto row = selectableCallerIdRow(selectableCallerIds(*numbers_), savedRefused_)) {
                selected_ = row->number;
                savedRefused_.reset();
                updateRate();
                applySelector();
            }
        });
    }
}

void KeypadView::loadPreferredCallerId() {
    std::optional<QString> stored;
    if (ProviderContainer* c = container()) {
        stored = c->read(preferencesProvider)->getString(caller_id_keys::preferredCallerId);
    }
    // A stored value with this prefix is treated as if nothing had been saved;
    // savePreferredCallerId() refuses to write one for the same reason.
    if (stored && stored->startsWith(QLatin1String("gencred"))) {
        devLog(QStringLiteral("Rejecting gencred from preferred_caller_id"), kTag,
               {.payload = {{QStringLiteral("preferred"), *stored}}});
        stored.reset();
    } else {
        devLog(QStringLiteral("Loaded preferred_caller_id"), kTag,
               {.payload = {{QStringLiteral("preferred"), stored ? QVariant(*stored) : QVariant()}}});
    }
    preferenceLoadStarted_ = false;
    // A caller ID chosen before the timer fired wins over the saved one.
    if (selected_ || !numbers_) {
        return;
    }
    // The outcome gives a number to select, or a saved number that cannot be used now. The latter
    // is kept in savedRefused_, so applySelector() can take it up once it becomes selectable.
    const CallerIdPreferenceOutcome outcome = callerIdFromPreference(*numbers_, stored);
    selected_ = outcome.select;
    savedRefused_ = outcome.savedRefused;
    updateRate();
    applySelector();
}

// An explicit choice replaces a refused saved one, so the reset must come before applySelector();
// otherwise the card would be given the old refusal along with the new number.
void KeypadView::chooseCallerId(const QString& number) {
    selected_ = number;
    savedRefused_.reset();
    applySelector();
    savePreferredCallerId(number);
    updateRate();
    refreshButtons();
}

// Stores the choice in three places: the preferences, the calling service and the backend. The
// first is written directly, while the other two run as tasks, so the caller does not wait for
// them.
void KeypadView::savePreferredCallerId(const QString& id) {
    if (id.startsWith(QLatin1String("gencred"))) {
        devLog(QStringLiteral("Refusing to save gencred as preferred_caller_id"), kTag);
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    devLog(QStringLiteral("Saving preferred_caller_id"), kTag);
    c->read(preferencesProvider)->setValue(caller_id_keys::preferredCallerId, id);
    std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(*c);
    // Started in the service's own scope and not the view's, so closing the keypad does not end
    // it; the captured pointer keeps the service alive meanwhile.
    voip->tasks().start([voip, id](TaskScope::Guard) { return voip->setPreferredCallerId(id); });
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    tasks().start([api, id](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto update = api->setPrimaryNumber(id, guard.token());
            co_await update;
        } catch (...) {
            // The preference and the engine already hold the choice.
            devLog(QStringLiteral("Failed to sync primary number to backend"), kTag,
                   {.payload = {{QStringLiteral("error"), LogError::of(std::current_exception()).text}}});
        }
    });
}

QCoro::Task<void> KeypadView::openCallerIdSheet() {
    if (!numbers_) {
        co_return;
    }
    // Taken before the wait, so it can tell afterwards whether the view's scope is still alive.
    TaskScope::Guard guard = tasks().guard();
    auto sheet =
        velquin::chooseCallerId(this, selectableCallerIds(*numbers_), blockedCallerIds(*numbers_), selected_);
    const std::optional<QString> chosen = co_await sheet;
    // The guard is tested first, and nothing of the view is touched when it fails. An empty result
    // leaves the selection as it was.
    if (!guard || !chosen) {
        co_return;
    }
    chooseCallerId(*chosen);
}

// ---- calling ----

void KeypadView::placeCall() {
    if (callInFlight_) {
        return;
    }
    tasks().start([this](TaskScope::Guard) { return call(); });
}

// Acts on the step worked out from the number, the registered numbers and the selection. Choosing
// a caller ID in the sheet does not go on to call: the step ends there and the user taps call
// again.
QCoro::Task<void> KeypadView::call() {
    TaskScope::Guard guard = tasks().guard();
    switch (keypadCallStep(raw_, numbers_, selected_)) {
    case KeypadCallStep::nothing:
        co_return;
    case KeypadCallStep::openCallerIdSheet: {
        auto sheet = openCallerIdSheet();
        co_await sheet;
        co_return;
    }
    case KeypadCallStep::noCallerIdNotice: {
        const AppLocalizations t = l10n();
        AppNotificationOverlay::show(
            this, noSelectableCallerIdMessage(t.prepaidCallerIdNoneEligible(), numbers_,
                                              t.phoneRecentsviewPleaseVerifyANumberForOutbou()));
        co_return;
    }
    case KeypadCallStep::placeCall:
        break;
    }
    // Raised across the wait, so a second tap or key press is turned away by placeCall() while the
    // microphone check is pending.
    callInFlight_ = true;
    auto allowed = microphoneAllowsPhoneCall();
    const bool mayCall = co_await allowed;
    if (!guard) {
        co_return;
    }
    callInFlight_ = false;
    ProviderContainer* c = container();
    if (!mayCall || !c) {
        co_return;
    }
    // The number and the caller ID are read after the wait, so an edit made during it counts.
    startPhoneCall(*c, raw_, this, selected_);
}

// ---- rate and price ----

void KeypadView::updateRate() {
    if (rate_) {
        // The whole input is handed over at once, so callers need not say what changed.
        rate_->update(raw_, selected_, subscriptionsLoaded_, hasWallet_);
    }
}

CallQuotePreview* KeypadView::quotePreview() const {
    return quote_;
}

QString KeypadView::priceText() const {
    // Visibility is asked relative to the keypad, so the text is also reported while the keypad
    // itself is hidden, as long as nothing between the two is hidden.
    return rateText_ && rateText_->isVisibleTo(this) ? rateText_->text() : QString();
}

bool KeypadView::priceLoading() const {
    return rateRing_ && rateRing_->isVisibleTo(this);
}

// Shows one of two things: without a loaded wallet, a rate per minute or a spinner; with one, the
// quote preview. Both keep at least the same reserved height, rounded up to whole pixels, so the
// blocks below stay put as prices come and go.
void KeypadView::refreshPrice() {
    if (!price_) {
        return;
    }
    const int reserve = static_cast<int>(std::ceil(CallQuotePreview::reservedHeight(this, true)));
    if (!subscriptionsLoaded_ || !hasWallet_) {
        if (quote_) {
            quote_->hide();
        }
        price_->setFixedHeight(reserve);
        const bool rate = subscriptionsLoaded_ && rate_ && rate_->rate();
        rateText_->setVisible(rate);
        if (rate) {
            rateText_->setText(l10n().phoneKeypadviewCreditsPerMinute(keypadRoundedRate(*rate_->rate())));
        }
        // The spinner needs a lookup in progress and no rate at hand, so a rate already known is
        // not replaced by it.
        rateRing_->setVisible(subscriptionsLoaded_ && rate_ && !rate && rate_->isLoading());
        return;
    }
    rateText_->hide();
    rateRing_->hide();
    std::optional<QString> aiType;
    if (ProviderContainer* c = container(); c && !raw_.isEmpty()) {
        aiType = c->read(aiNumbersCacheProvider)->getTypeForNumber(raw_);
    }
    CallQuotePreviewParams params;
    params.target = keypadQuoteTarget(raw_, selected_, aiType);
    params.compact = true;
    params.walletRevision = walletRevision_;
    // Made on first need, then updated in place, so switching between numbers keeps one preview
    // widget.
    if (!quote_) {
        quote_ = new CallQuotePreview(params);
        quote_->setObjectName(QStringLiteral("keypad.quote"));
        price_->layout()->addWidget(quote_);
    } else {
        quote_->setParams(params);
    }
    quote_->show();
    price_->setMinimumHeight(reserve);
    // The other branch fixes the height, which sets the maximum too. It has to be lifted here, or
    // a quote taller than the reserve would be cut off.
    price_->setMaximumHeight(QWIDGETSIZE_MAX);
}

// ---- layout ----

void KeypadView::arrange() {
    if (!grid_) {
        return;
    }
    const bool compact = isCompact(this);
    const MediaData media = MediaData::of(this);
    const AppThemeData* theme = AppTheme::of(this);
    const AppTextStyle& body = (theme ? theme->text : AppTheme::lightTheme().text).bodyMedium;
    KeypadMetrics m;
    m.textScale = media.textScale;
    m.bodySize = body.size;
    m.bodyHeight = body.height;
    m.callerIdHeight = callerIdHeight_;
    m.quoteReserve = CallQuotePreview::reservedHeight(this, true);
    // The compact form also leaves room for the island at the bottom; the other adds a plain
    // margin of 24 to the view padding.
    m.bottomReserve = compact ? media.viewPadding.bottom() + DesignTokens::islandFootprint(this) + 8
                              : media.viewPadding.bottom() + 24;
    // A height of zero means there is none to fit into yet, so it is passed as unknown and not as
    // a limit.
    const KeypadLayout next =
        keypadLayoutFor(compact, width(), height() > 0 ? std::optional<qreal>(height()) : std::nullopt, m);

    // Keys at their size, placed by hand left to right.
    const int d = next.keyDiameter;
    grid_->setFixedSize(keypadGridSize(d));
    for (int i = 0; i < keys_.size(); ++i) {
        keys_[i]->setDiameter(d);
        // Three to a row: with a diameter of 64 the step is 76, so index 5 is column 2, row 1, at
        // (152, 76).
        keys_[i]->move((i % 3) * (d + kKeyGap), (i / 3) * (d + kKeyGap));
    }
    call_->setDiameter(d);
    // Row index 4, below four rows of keys: with the same step of 76, call sits at (76, 304) and
    // erase at (152, 304).
    call_->move(d + kKeyGap, 4 * (d + kKeyGap));
    erase_->setDiameter(d);
    erase_->move(2 * (d + kKeyGap), 4 * (d + kKeyGap));
    numberLine_->setFixedHeight(static_cast<int>(40 * m.textScale));
    detail_->setFixedHeight(static_cast<int>(28 * m.textScale));
    suggestions_->setFixedHeight(static_cast<int>(28 * m.textScale));
    reserve_->setFixedHeight(static_cast<int>(m.bottomReserve));

    const bool arrangementChanged = !arranged_ || next.arrangement != layout_.arrangement;
    layout_ = next;
    if (!arrangementChanged) {
        return;
    }
    arranged_ = true;
    // The same four blocks in every arrangement, so the caller-id card and the
    // price keep their state across a resize.
    const auto clear = [](QLayout* l) {
        while (QLayoutItem* item = l->takeAt(0)) {
            delete item;
        }
    };
    auto* content = static_cast<QVBoxLayout*>(bodyContent_->layout());
    auto* fitted = static_cast<QVBoxLayout*>(fitted_->layout());
    auto* holder = static_cast<QVBoxLayout*>(secondaryScroll_->widget()->layout());
    clear(content);
    clear(fitted);
    clear(holder);
    if (next.arrangement == KeypadArrangement::fittedColumn) {
        // The stretch above pushes the caller ID and price down against the number, while the
        // scroll area takes the spare height and scrolls when there is too little.
        holder->addStretch(1);
        holder->addWidget(secondary_);
        fitted->addWidget(secondaryScroll_, 1);
        fitted->addWidget(numberBlock_);
        fitted->addSpacing(8);
        fitted->addWidget(grid_, 0, Qt::AlignHCenter);
        fitted->addWidget(reserve_);
        bodyScroll_->hide();
        fitted_->show();
        return;
    }
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    const bool centred = next.arrangement == KeypadArrangement::centredColumn;
    if (centred) {
        content->addStretch(1);
    }
    // Adding a widget to a layout also gives it that layout's parent, which is how the blocks move
    // out of the fitted column.
    content->addWidget(secondary_);
    content->addWidget(numberBlock_);
    content->addSpacing(8);
    content->addWidget(grid_, 0, Qt::AlignHCenter);
    content->addWidget(reserve_);
    if (centred) {
        content->addStretch(1);
    }
    fitted_->hide();
    bodyScroll_->show();
}

void KeypadView::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    arrange();
}

void KeypadView::paintEvent(QPaintEvent* event) {
    ScreenBase::paintEvent(event);
    // The keys typed go to the whole pad: the kit's ring goes round it once
    // the keyboard moves the focus.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        return;
    }
    QPainter p(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
    AppStyle::paintFocusRing(&p, shape, AppColors::of(this));
}

void KeypadView::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // The keypad takes the keyboard when it is shown, but not from a field
    // being typed in beside it (a conversation's composer).
    QTimer::singleShot(0, this, [this] {
        // The keypad may have been hidden again before the timer fired.
        if (!isVisible()) {
            return;
        }
        const QWidget* focused = QApplication::focusWidget();
        // Input method support is the mark of a text field here. A field that is hidden or in
        // another window does not hold the focus back.
        if (focused && focused != this && focused->window() == window() && focused->isVisible() &&
            focused->testAttribute(Qt::WA_InputMethodEnabled)) {
            return;
        }
        setFocus(Qt::OtherFocusReason);
    });
}

// The press is observed, not consumed: the event still goes on to the base class and the widget.
bool KeypadView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == bodyScroll_->viewport() || watched == fitted_)) {
        ensureFocus();
    }
    return ScreenBase::eventFilter(watched, event);
}

void KeypadView::mousePressEvent(QMouseEvent* event) {
    // A tap anywhere on the keypad, between keys too, gives it the keyboard.
    ensureFocus();
    ScreenBase::mousePressEvent(event);
}

void KeypadView::keyPressEvent(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        ScreenBase::keyPressEvent(event);
        return;
    }
    // canCall() goes in with the key, so whether a key may start a call is settled together with
    // the other outcomes.
    const KeypadKeyOutcome outcome =
        keypadKeyOutcome(event->key(), event->modifiers(), event->text(), canCall());
    switch (outcome.action) {
    case KeypadKeyAction::backspace:
        backspace();
        break;
    case KeypadKeyAction::call:
        placeCall();
        break;
    case KeypadKeyAction::paste:
        paste();
        break;
    case KeypadKeyAction::character:
        pressKey(outcome.character);
        break;
    case KeypadKeyAction::ignore:
        // Keys the pad has no use for go to the base class and are not accepted here, so shortcuts
        // elsewhere can still get them.
        ScreenBase::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace velquin
