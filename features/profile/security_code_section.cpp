/*
 * Shows the security card of the profile and lets the user set, change or delete a custom
 * password. SecurityCodeSection watches the status provider and listens to the shared
 * DailyCodeCache; either one leads to render(), which builds a whole new card for the present
 * state and discards the old one. The sheet and the delete dialog run as tasks of their widget,
 * call the service and, on success, invalidate the status provider, so the card changes through
 * the same watch. After each await a task checks its guard and a QPointer before it touches the
 * widget.
 */
#include "features/profile/security_code_section.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/providers/app_providers.h"
#include "core/services/daily_code_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/reading_margins.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kBoxHeight = 48;
// Left free on both sides of a box, so neighbouring boxes stand 8 apart.
constexpr int kBoxGap = 4;
// Shown when a computation ended without a code; its six characters fill the six boxes the size
// hints count on.
const QString kFailedCode = QStringLiteral("------");

// The skeleton, the daily code and the custom password are all wrapped here, so the card has the
// same look and object name in each state.
QWidget* cardOf(QWidget* child) {
    AppCardParams p;
    p.padding = QMargins(16, 16, 16, 16);
    p.radius = 16;
    auto* card = new AppCard(child, p);
    card->setObjectName(QStringLiteral("profile.security.card"));
    return card;
}

// The row has no parent yet; it gets one when the caller adds it to the layout of a widget. The
// label's stretch of 1 gives it the width the glyph leaves.
QWidget* titleRow(char16_t glyph, const QString& title) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace12);
    line->addWidget(new KitGlyph(glyph, 24, iconTone(AppIconTone::green)));
    ElidedLabel* label = profileLabel(title, profileText().titleMedium, &AppColors::textPrimary);
    label->setHeading(true);
    line->addWidget(label, 1);
    return row;
}

// Serves both the expired-password notice on the daily card and the warning at the top of the
// sheet. The glyph is aligned to the top so that it stays beside the first line when the text
// wraps.
QWidget* warningBox(const QString& text) {
    AppCardParams p;
    p.padding = QMargins(12, 12, 12, 12);
    p.radius = 12;
    // Given as functions of AppColors, not as fixed colours, so the choice depends on the palette
    // passed in.
    p.color = [](const AppColors& c) { return c.warningSoft; };
    p.outline = [](const AppColors& c) { return c.warning; };
    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace8);
    line->addWidget(new KitGlyph(icon_glyphs::alert, DesignTokens::kIconMedium,
                                 [](const AppColors& c) { return c.warning; }),
                    0, Qt::AlignTop);
    line->addWidget(profileLabel(text, profileText().bodySmall, &AppColors::textPrimary, 0), 1);
    auto* box = new AppCard(inner, p);
    box->setObjectName(QStringLiteral("profile.security.warning"));
    return box;
}

QPushButton* outlinedButton(char16_t glyph, const QString& text) {
    auto* button = new QPushButton(appIcon(glyph, &AppColors::tint), text);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setMinimumHeight(DesignTokens::kMinTapTarget);
    return button;
}

// The role colours the icon only; the delete action passes the error colour in place of the
// default tint.
QPushButton* textButton(char16_t glyph, const QString& text, AppColorRole role = &AppColors::tint) {
    auto* button = new QPushButton(appIcon(glyph, role), text);
    button->setProperty("variant", QStringLiteral("text"));
    button->setMinimumHeight(DesignTokens::kMinTapTarget);
    return button;
}

} // namespace

// ---- the boxes ----------------------------------------------------------------

DailyCodeBoxes::DailyCodeBoxes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profile.security.code"));
    // The digits are painted and there are no child labels, so a screen reader knows this widget
    // only by its role and the name setCode gives it.
    setAccessibleRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Digits read left to right whatever the page's direction.
    setDigitsLeftToRight(this);
}

void DailyCodeBoxes::setCode(const QString& code, bool hidden) {
    code_ = code;
    hidden_ = hidden;
    const AppLocalizations t = localizationsOrEnglish(this);
    QStringList spaced;
    for (const QChar c : code) {
        spaced << QString(c);
    }
    // The name must follow the hidden state, or a screen reader would speak a code the screen
    // conceals. When shown, the digits are separated by spaces, so "482913" becomes "4 8 2 9 1 3"
    // and is not taken for one large number.
    setAccessibleName(hidden ? t.profileDailyCodeHiddenSemantics()
                             : t.profileDailyCodeSemantics(spaced.join(' ')));
    update();
}

// Six boxes of 48 with a gap of 4 on both sides: 6 * (48 + 8) = 336 wide. Six is fixed here, while
// paintEvent divides the width by the real length of the code.
QSize DailyCodeBoxes::sizeHint() const {
    return {6 * (kBoxHeight + 2 * kBoxGap), kBoxHeight};
}

// Boxes may shrink to 24, which gives 6 * (24 + 8) = 192.
QSize DailyCodeBoxes::minimumSizeHint() const {
    return {6 * (24 + 2 * kBoxGap), kBoxHeight};
}

void DailyCodeBoxes::paintEvent(QPaintEvent*) {
    // At least 1, so an empty code does not divide by zero below; the loop then draws nothing.
    const int n = std::max<qsizetype>(1, code_.size());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = AppColors::of(this);
    // At a width of 336 with six characters a cell is 56 wide, so the third box starts at 2 * 56 +
    // 4 = 116 and is 48 wide.
    const qreal cell = qreal(width()) / n;
    QFont font = profileText().headlineSmall.font();
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    for (int i = 0; i < code_.size(); ++i) {
        // The inset of half a pixel at top and bottom keeps the outline, which is 1 wide and
        // centred on the path, inside the widget; without it half the line would be cut off.
        const QRectF box(i * cell + kBoxGap, 0.5, cell - 2 * kBoxGap, height() - 1.0);
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        p.fillPath(path, c.surface);
        p.setPen(QPen(c.border, 1));
        p.drawPath(path);
        p.setPen(c.textPrimary);
        // One bullet stands for each character, so hiding the code does not change the number or
        // the size of the boxes.
        p.drawText(box, Qt::AlignCenter, hidden_ ? QStringLiteral("•") : QString(code_.at(i)));
    }
}

// ---- the section ----------------------------------------------------------------

SecurityCodeSection::SecurityCodeSection(DailyCodeCache* codes, bool placeholder, QWidget* parent)
    : ScreenBase(parent), codes_(codes), placeholder_(placeholder) {
    setObjectName(QStringLiteral("profile.security"));
    // Gives the section the layout that render() later puts its cards in.
    plainColumn(this);
}

// Connects the two sources of change. The cache signals when a computation ends, and the watch
// delivers each new state of the status; value_ keeps the latest one, because a signal from the
// cache needs it to draw the card again.
void SecurityCodeSection::build() {
    if (codes_) {
        connect(codes_, &DailyCodeCache::finished, this, [this] { render(); });
    }
    // A placeholder draws its skeleton once and returns before the watch, so it does not ask for
    // the status.
    if (placeholder_) {
        render();
        return;
    }
    watch(securityCodeStatusProvider, [this](const AsyncValue<SecurityCodeStatus>& v) {
        value_ = v;
        render();
    });
}

// Chooses the card in a fixed order: skeleton for a placeholder or a first load, then the error
// view, then an active custom password, and the daily code for the rest. The new card is built
// completely before the old one is taken away.
void SecurityCodeSection::render() {
    QWidget* next = nullptr;
    // The old boxes belong to the card that is about to go, so the pointer is cleared first;
    // dailyCodeCard sets it again if the new card has boxes.
    boxes_ = nullptr;
    // A re-read keeps showing the status it had.
    const bool loaded = value_.hasData() || (value_.isLoading() && value_.value && !value_.reloading);
    if (placeholder_ || (!value_.hasError() && !loaded)) {
        next = skeletonCard(true, false);
    } else if (value_.hasError()) {
        auto* column = new QWidget;
        QVBoxLayout* layout = plainColumn(column, DesignTokens::kSpace8);
        ProviderContainer* c = container();
        layout->addWidget(new RecoveryErrorView(
            value_.error,
            [c] {
                if (c)
                    c->invalidate(securityCodeStatusProvider);
            },
            &AppLocalizations::profileSecurityStatusUnknown));
        // Without a status the code can still be had, since initializeAndGetCode then works from
        // this device's secret. The password button is left out because it is unknown whether a
        // password is already set.
        layout->addWidget(dailyCodeCard(std::nullopt, false));
        // An expired password does not count as active: it falls through to the daily card, which
        // then carries a warning.
        next = column;
    } else if (value_.value->hasCustomPassword && !value_.value->customPasswordExpired) {
        next = customPasswordCard(*value_.value);
    } else {
        next = dailyCodeCard(value_.value, true);
    }
    if (shown_) {
        // render() can run inside the click handler of a button in this very card, so deleting the
        // card at once would destroy the sender of the signal in progress. Hiding it takes it out
        // of the layout straight away, and deleteLater frees it once control is back in the event
        // loop.
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = next;
    layout()->addWidget(next);
}

// Stands in both while the status loads and while dailyCodeCard waits for its code. The two flags
// repeat what the coming card will hold, so the page moves less when the real card replaces this
// one.
QWidget* SecurityCodeSection::skeletonCard(bool canSetPassword, bool expiredWarning) {
    const AppLocalizations t = l10n();
    auto* body = new QWidget;
    QVBoxLayout* column = plainColumn(body, DesignTokens::kSpace8);
    if (expiredWarning) {
        column->addWidget(
            new PlaceholderLine(profileText().bodySmall, PlaceholderLine::Bar{40, 1.0, std::nullopt}));
    }
    column->addWidget(
        new PlaceholderLine(profileText().titleMedium, PlaceholderLine::Bar{14, 0.4, std::nullopt}));
    column->addWidget(
        new PlaceholderLine(profileText().bodyMedium, PlaceholderLine::Bar{12, 0.9, std::nullopt}));
    auto* dots = new DailyCodeBoxes;
    // Six bullets give the same six boxes as a real code, and the hidden flag gives them the
    // accessible name of a concealed code.
    dots->setCode(QStringLiteral("••••••"), true);
    column->addWidget(dots);
    auto* note = new QWidget;
    auto* line = new QHBoxLayout(note);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new PlaceholderLine(profileText().bodySmall, PlaceholderLine::Bar{10, 0.5, std::nullopt}),
                    1);
    QPushButton* reveal = textButton(icon_glyphs::eye, t.profileTapToReveal());
    // Disabled, as there is no code to reveal yet; no handler is connected to it either.
    reveal->setEnabled(false);
    line->addWidget(reveal);
    column->addWidget(note);
    if (canSetPassword) {
        QPushButton* set = outlinedButton(icon_glyphs::key, t.profileProfilescreenSetCustomPassword());
        set->setEnabled(false);
        column->addWidget(set);
    }
    auto* shimmer = new ShimmerLoading(body, true);
    shimmer->setObjectName(QStringLiteral("profile.security.skeleton"));
    return cardOf(shimmer);
}

// Asks the cache for the code that belongs to this status and day, and returns the skeleton until
// there is an answer. A nullopt status means that its read failed. The finished signal of the
// cache leads back here through render(), and the same key then yields the completed result.
QWidget* SecurityCodeSection::dailyCodeCard(const std::optional<SecurityCodeStatus>& status,
                                            bool canSetPassword) {
    const AppLocalizations t = l10n();
    const bool expired = status && status->customPasswordExpired;
    std::optional<QString> code;
    bool done = false;
    // Without a cache nothing can be computed and done stays false, so the skeleton is shown.
    if (codes_) {
        ProviderContainer* c = container();
        // The day is taken from the clock at each render, so the first render after midnight UTC
        // has a new key and starts a new computation.
        const QString key = dailyCodeCacheKey(status, Clock::instance().now());
        std::shared_ptr<DailyCodeService> service = c ? c->read(dailyCodeServiceProvider) : nullptr;
        std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
        QPointer<DailyCodeCache> owner(codes_);
        // The function runs only for a new key; toggling the display renders again but reuses the
        // result. It captures its values by copy, because the computation goes on after this
        // method has returned.
        const DailyCodeCache::Result& result = codes_->ensure(key, [status, service, api, c, owner] {
            // The status is read again only while the screen that asked is there.
            return initializeAndGetCode(status, service, api, [c, owner] {
                if (c && owner)
                    c->invalidate(securityCodeStatusProvider);
            });
        });
        done = result.done;
        code = result.done ? result.code : codes_->lastCode();
        done = done || code.has_value();
    }
    // A failed computation counts as done too: it gets past this check without a code and shows
    // kFailedCode, where testing for a code alone would leave the skeleton up for good.
    if (!done) {
        return skeletonCard(canSetPassword, expired);
    }
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("profile.security.daily"));
    QVBoxLayout* column = plainColumn(body);
    if (expired) {
        column->addWidget(warningBox(t.profileProfilescreenYourCustomPasswordHasExpired()));
        column->addSpacing(DesignTokens::kSpace12);
    }
    column->addWidget(titleRow(icon_glyphs::security, t.profileDailyCodeTitle()));
    column->addSpacing(DesignTokens::kSpace8);
    column->addWidget(profileLabel(t.profileProfilescreenSpeakThisCodeWhenCallingFrom(),
                                   profileText().bodyMedium, &AppColors::textSecondary, 0));
    column->addSpacing(DesignTokens::kSpace16);
    // Created before the note and the buttons, and kept in boxes_ until the next render clears it.
    boxes_ = new DailyCodeBoxes;
    boxes_->setCode(code.value_or(kFailedCode), hidden_);
    column->addWidget(boxes_);
    column->addSpacing(DesignTokens::kSpace8);
    auto* note = new QWidget;
    auto* line = new QHBoxLayout(note);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(profileLabel(t.profileProfilescreenCodeChangesDailyAtMidnightUt(),
                                 profileText().bodySmall, &AppColors::textSecondary, 0),
                    1);
    QPushButton* reveal = textButton(hidden_ ? icon_glyphs::eye : icon_glyphs::eyeOff,
                                     hidden_ ? t.profileTapToReveal() : t.profileTapToHide());
    reveal->setObjectName(QStringLiteral("profile.security.reveal"));
    // The choice is kept in hidden_ on the section, since the card itself does not outlive the
    // click: render() builds a new one with the other icon and text.
    connect(reveal, &QPushButton::clicked, this, [this] {
        hidden_ = !hidden_;
        render();
        if (auto* again = findChild<QPushButton*>(QStringLiteral("profile.security.reveal"))) {
            again->setFocus(Qt::OtherFocusReason);
        }
    });
    line->addWidget(reveal);
    column->addWidget(note);
    // Offered only with a known status; the card under the error view is built without it.
    if (canSetPassword) {
        column->addSpacing(DesignTokens::kSpace8);
        QPushButton* set = outlinedButton(icon_glyphs::key, t.profileProfilescreenSetCustomPassword());
        set->setObjectName(QStringLiteral("profile.security.set_password"));
        connect(set, &QPushButton::clicked, this, [this] { openSetPasswordSheet(); });
        column->addWidget(set, 0, Qt::AlignLeading);
    }
    return cardOf(body);
}

// Shown in place of the daily code while a custom password is active. Both actions leave this card
// as it is; it changes only when the status provider delivers a new status.
QWidget* SecurityCodeSection::customPasswordCard(const SecurityCodeStatus& status) {
    const AppLocalizations t = l10n();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("profile.security.custom"));
    QVBoxLayout* column = plainColumn(body, DesignTokens::kSpace8);
    column->addWidget(titleRow(icon_glyphs::key, t.profileCustomPasswordTitle()));
    column->addWidget(profileLabel(t.profileProfilescreenYourCustomPasswordIsSetForSe(),
                                   profileText().bodyMedium, &AppColors::textSecondary, 0));
    QString expiry;
    // 0 days means no expiry, the same value the sheet uses for its "never" choice. A value such
    // as 30 leads to the date, which is converted to local time before it is formatted.
    if (status.expirationDays != 0) {
        const QString date =
            status.customPasswordExpiresAt
                ? formatShortDateWithYear(status.customPasswordExpiresAt->toLocalTime(), localeTagOf(this))
                : t.dashboardCalendarEventDetailSheetUnknownOrganizer();
        expiry = t.profileCustomPasswordExpires(date);
    } else {
        expiry = t.profileCustomPasswordNeverExpires();
    }
    ElidedLabel* expires = profileLabel(expiry, profileText().bodySmall, &AppColors::textSecondary, 0);
    expires->setObjectName(QStringLiteral("profile.security.expires"));
    column->addWidget(expires);
    column->addSpacing(DesignTokens::kSpace8);
    auto* actions = new QWidget;
    auto* line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace8);
    QPushButton* change = outlinedButton(icon_glyphs::key, t.profileCustomPasswordChangeAction());
    change->setObjectName(QStringLiteral("profile.security.change_password"));
    // Changing uses the same sheet as setting a password for the first time.
    connect(change, &QPushButton::clicked, this, [this] { openSetPasswordSheet(); });
    line->addWidget(change);
    QPushButton* remove =
        textButton(icon_glyphs::deleteBin, t.profileCustomPasswordDeleteAction(), &AppColors::error);
    remove->setObjectName(QStringLiteral("profile.security.delete_password"));
    connect(remove, &QPushButton::clicked, this, [this] { confirmDelete(); });
    line->addWidget(remove);
    line->addStretch(1);
    column->addWidget(actions);
    return cardOf(body);
}

// Opens the sheet and waits in a task until it closes. The sheet saves the password and
// invalidates the status by itself; what is left here is the success notice and the keyboard
// focus.
void SecurityCodeSection::openSetPasswordSheet() {
    AppBottomSheetOptions options;
    options.title = l10n().profileCustomPasswordTitle();
    QPointer<SecurityCodeSection> self(this);
    // Noted before the sheet opens, because what the user does in the sheet could change the
    // answer.
    const bool byKeyboard = keyboardInUse();
    tasks().start([self, options, byKeyboard](TaskScope::Guard guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto shown = showAppBottomSheet<bool>(self.data(), new SetPasswordSheet, options);
        const std::optional<bool> saved = co_await std::move(shown);
        // Only a successful save closes the sheet with true. A sheet dismissed without a result
        // counts as false and gives no notice.
        if (guard && self && saved.value_or(false)) {
            AppNotificationOverlay::show(
                self, self->l10n().profileProfilescreenCustomPasswordSetSuccessfull(), {.isSuccess = true});
            if (byKeyboard)
                self->keyboardToReplacement(0, 0);
        }
    });
}

// Polls until the new card has its button. tries counts the calls made so far, held those that
// found the button with no sheet visible. The run ends once held reaches kReplacementHeldTries, or
// when tries reaches its limit on a call where the button is missing or the sheet still shows.
void SecurityCodeSection::keyboardToReplacement(int tries, int held) {
    // The card read again shows "Change password" where "Set custom
    // password" stood: the keyboard goes there, in its own card, and not
    // to the control standing nearest in the next card.
    QPushButton* change = nullptr;
    // An old card waiting for deleteLater is still a child, so several buttons can bear this name;
    // the last one able to take the keyboard is used.
    for (QPushButton* b : findChildren<QPushButton*>(QStringLiteral("profile.security.change_password")))
        change = takesKeyboard(b) ? b : change;
    bool sheetShown = false;
    // Searched from the window, as the sheet is not looked for among this section's own children.
    // While one is visible the focus is left alone.
    for (const QWidget* sheet : window()->findChildren<QWidget*>(QStringLiteral("profile.set_password")))
        sheetShown = sheetShown || sheet->isVisible();
    if (change && !sheetShown) {
        // Set only if the focus is elsewhere, so repeated calls do not hand it to the same button
        // again.
        if (window()->focusWidget() != change)
            change->setFocus(handOverFocusReason());
        // Held a moment, past the window's own hand-back to the sheet's opener.
        if (++held >= kReplacementHeldTries)
            return;
    } else if (tries >= kReplacementTries) {
        return;
    }
    QPointer<SecurityCodeSection> self(this);
    // The next call gets tries + 1 and held as already raised above, so the count carries over
    // between timer shots.
    QTimer::singleShot(kReplacementRetryMs, this, [self, tries, held] {
        if (self)
            self->keyboardToReplacement(tries + 1, held);
    });
}

// Asks first, then deletes. The client is fetched before the task starts and shared with it, so it
// lives as long as the request does.
void SecurityCodeSection::confirmDelete() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    QPointer<SecurityCodeSection> self(this);
    tasks().start([self, api, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = self->l10n();
        auto asking = showAppConfirmDialog(self.data(), t.profileCustomPasswordDeleteTitle(),
                                           t.profileCustomPasswordDeleteBody(),
                                           t.profileCustomPasswordDeleteAction(), true);
        const bool confirmed = co_await std::move(asking);
        // The dialog can stay open for any length of time, so besides a refusal the section itself
        // may be gone by now.
        if (!confirmed || !guard || !self) {
            co_return;
        }
        try {
            auto deleting = api->deleteCustomPassword(guard.token());
            co_await std::move(deleting);
            if (!guard || !self)
                co_return;
            // The new status makes the watch render the card again; nothing is removed from the
            // card by hand.
            c->invalidate(securityCodeStatusProvider);
            AppNotificationOverlay::show(self, t.profileCustomPasswordDeletedSuccess(), {.isSuccess = true});
        } catch (...) {
            // After a failure the status is not invalidated, so the card still shows the password,
            // with the error in a notification. Nothing is shown if the section has gone.
            if (guard && self)
                showApiErrorNotification(self, std::current_exception());
        }
    });
}

// ---- the set-password sheet ------------------------------------------------------

SetPasswordSheet::SetPasswordSheet(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("profile.set_password"));
}

// Builds the warning, the field, the expiry choices and the save button, in that order. The
// handlers refer to members that are assigned further down, so they look them up when they run and
// not while they are being connected.
void SetPasswordSheet::build() {
    const AppLocalizations t = l10n();
    QVBoxLayout* column = plainColumn(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace8);
    column->addWidget(warningBox(t.profileStaticPasswordSecurityWarning()));
    column->addSpacing(DesignTokens::kSpace24);

    auto* done = new QToolButton;
    done->setObjectName(QStringLiteral("profile.set_password.done"));
    done->setText(t.profileSetpasswordsheetDone());
    done->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AppTextFieldOptions o;
    o.label = t.profileSetpasswordsheetCustomPassword();
    o.hint = t.profileSetpasswordsheetK816Digits();
    o.keyboardType = AppKeyboardType::number;
    o.autofillHints = {QStringLiteral("newPassword")};
    o.obscure = true;
    o.autofocus = true;
    o.maxLength = 16;
    o.autocorrect = false;
    o.enableSuggestions = false;
    // Keeps out everything but the digits 0 to 9 and admits any length up to 16. The minimum of 8
    // is left to isValidCustomPassword, which decides whether the button is enabled.
    o.validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,16}")), this);
    // "Done" stands in the field's box, after the show-password button.
    o.trailingAction = done;
    // The first edit after a failed save clears the error, then the counter is updated, for
    // example to "8/16", and the button follows the new text.
    o.onChanged = [this](const QString& text) {
        field_->setError(std::nullopt);
        field_->setSupportingText(QStringLiteral("%1/16").arg(text.size()));
        refreshSave();
    };
    // Enter does not pass through the button, so its disabled state gives no protection here;
    // save() repeats the checks for that reason.
    o.onSubmitted = [this](const QString&) { save(); };
    field_ = new AppTextField(o);
    field_->setObjectName(QStringLiteral("profile.set_password.field"));
    field_->setSupportingText(QStringLiteral("0/16"));
    // "Done" ends the typing: the keyboard goes on to the expiry choice, as
    // Tab would, rather than nowhere.
    connect(done, &QToolButton::clicked, this, [this] {
        // The button group is created below, hence the lookup at the time of the click and the
        // test for null.
        if (QAbstractButton* chosen = choices_ ? choices_->checkedButton() : nullptr)
            chosen->setFocus(Qt::TabFocusReason);
    });
    column->addWidget(field_);
    column->addSpacing(DesignTokens::kSpace16);
    column->addWidget(new AppSectionHeader(t.profileSetpasswordsheetExpiresAfter()));
    choices_ = new QButtonGroup(this);
    // The loop gives the order on screen, with "never" last as 0.
    for (const qint64 days : {qint64(7), qint64(30), qint64(90), qint64(0)}) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(DesignTokens::kSpace4, 0, 0, 0);
        auto* radio =
            new QRadioButton(days == 0 ? t.profileCustomPasswordNeverExpires() : t.profileSecurityDays(days));
        radio->setObjectName(QStringLiteral("profile.set_password.days.") + QString::number(days));
        radio->setMinimumHeight(DesignTokens::kMinTapTarget);
        // Checks the radio for days_, so a value given to setExpirationDays before the build shows
        // up here.
        radio->setChecked(days == days_);
        // The number of days doubles as the button's id, so the click handler needs no table.
        // QButtonGroup reserves -1 for ids it assigns itself, which leaves 0 free for "never".
        choices_->addButton(radio, int(days));
        line->addWidget(radio);
        if (days == 30) {
            line->addWidget(profileLabel(t.profileSetPasswordExpirationRecommended(), profileText().bodySmall,
                                         &AppColors::textSecondary));
        } else if (days == 0) {
            line->addWidget(profileLabel(t.profileSetPasswordExpirationNotRecommended(),
                                         profileText().bodySmall, &AppColors::warning));
        }
        line->addStretch(1);
        column->addWidget(row);
    }
    // idClicked reports the user's clicks but not setChecked, so choosing a radio from code must
    // set days_ separately, as setExpirationDays does.
    connect(choices_, &QButtonGroup::idClicked, this, [this](int id) { days_ = id; });
    column->addSpacing(DesignTokens::kSpace16);
    save_ = new QPushButton(t.profileSetpasswordsheetSetPassword());
    save_->setObjectName(QStringLiteral("profile.set_password.save"));
    save_->setMinimumHeight(DesignTokens::kMinTapTarget);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(save_);
    // The field starts empty, so this disables the button until at least 8 digits are in.
    refreshSave();
}

// Works before and after the build: without buttons it only stores the value, and build() then
// checks the matching radio.
void SetPasswordSheet::setExpirationDays(qint64 days) {
    days_ = days;
    if (choices_ && choices_->button(int(days))) {
        choices_->button(int(days))->setChecked(true);
    }
}

void SetPasswordSheet::refreshSave() {
    // A change in the field can arrive before the button exists, so a null button is skipped.
    if (save_) {
        save_->setEnabled(!saving_ && isValidCustomPassword(field_->text()));
    }
}

// Reached from the button and from Enter. It sends the password in a task and ends either by
// closing the sheet or by making it usable again with an error at the field.
void SetPasswordSheet::save() {
    if (saving_ || !isValidCustomPassword(field_->text())) {
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // Set before the task starts, so a second Enter during the request returns at the top and does
    // not send the password twice.
    saving_ = true;
    refreshSave();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    // Password and days are copied now, so edits made during the request do not alter what is
    // sent.
    const QString password = field_->text();
    const qint64 days = days_;
    QPointer<SetPasswordSheet> self(this);
    tasks().start([self, api, c, password, days](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto sending = api->setCustomPassword(days, password, guard.token());
            co_await std::move(sending);
            if (!guard || !self)
                co_return;
            // The status is invalidated before the sheet closes, so its new read is already
            // requested when openSetPasswordSheet resumes with the true passed here. saving_ stays
            // set on this path, since the sheet is done.
            c->invalidate(securityCodeStatusProvider);
            closeAppModal(self, true);
        } catch (...) {
            if (!guard || !self)
                co_return;
            // Must be cleared before refreshSave(), which would otherwise keep the button
            // disabled. The typed password stays in the field, so the user can try again at once.
            self->saving_ = false;
            self->field_->setError(getPublicErrorMessage(std::current_exception(), self->l10n()));
            self->refreshSave();
        }
    });
}

} // namespace velquin
