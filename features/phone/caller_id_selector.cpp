/*
 * Shows the caller id in use as a card and opens a sheet to pick another. setView() stores the
 * state and lets rebuild() replace the content widget with the one for the view's kind; a language
 * change, or being shown under another locale than the texts were built in, rebuilds as well. Taps
 * and the retry leave through the actions given at construction, height changes through a signal.
 * The sheet is a separate coroutine that answers the tapped number and leaves it to its caller to
 * act on it.
 */
#include "features/phone/caller_id_selector.h"

#include "core/calling/outbound_caller_id.h"
#include "core/constants/icon_glyphs.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/phone/blocked_caller_id_list.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Keeps the member, not a colour: the value is looked up in whichever palette is passed at each
// call.
ThemedColor role(QColor AppColors::*r) {
    return [r](const AppColors& c) { return c.*r; };
}

QWidget* skeleton() {
    // One full-width block 48 high with corners of 12.
    auto* line = new SkeletonLine(std::nullopt, 48, 12);
    return new ShimmerLoading(line);
}

} // namespace

CallerIdSelector::CallerIdSelector(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("keypad.callerId"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace4, DesignTokens::kSpace24,
                                DesignTokens::kSpace4);
    rebuild();
}

void CallerIdSelector::setView(CallerIdSelectorView view,
                               std::optional<std::vector<ProfileRegisteredNumber>> numbers,
                               std::exception_ptr error) {
    // Of the row only number and label count, and a missing row compares like one with both empty.
    // Exception pointers are equal only for the same exception object, so a second failure with
    // the same message still rebuilds.
    const bool same =
        view.kind == view_.kind && view.refusedNumber == view_.refusedNumber &&
        (view.row ? view.row->number : QString()) == (view_.row ? view_.row->number : QString()) &&
        (view.row ? view.row->label : QString()) == (view_.row ? view_.row->label : QString()) &&
        error == error_ && content_;
    // Stored even when nothing is rebuilt, so a later rebuild for a language change works from the
    // latest data.
    view_ = std::move(view);
    numbers_ = std::move(numbers);
    error_ = error;
    if (!same) {
        rebuild();
    }
}

QString CallerIdSelector::cardText() const {
    return card_ ? cardText_ : QString();
}

void CallerIdSelector::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts are fixed strings once built, so a new language needs new widgets.
    if (event->type() == QEvent::LanguageChange) {
        rebuild();
    }
}

void CallerIdSelector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (localizationsOrEnglish(this).localeName() != builtLocale_) {
        rebuild();
    }
}

void CallerIdSelector::rebuild() {
    // The card, when there is one, is the content widget itself, so this delete leaves card_
    // dangling until the next line clears it. Each case of the switch below then has to set
    // content_ again, as it is added to the layout at the end.
    delete content_;
    card_ = nullptr;
    cardText_.clear();
    const AppLocalizations t = localizationsOrEnglish(this);
    builtLocale_ = t.localeName();
    using K = CallerIdSelectorView::Kind;
    // Builds the card shared by three of the kinds and records it in card_ and cardText_. It
    // captures the local texts by reference, so it must not outlive this call.
    const auto makeCard = [this, &t](char16_t icon, ThemedColor iconColor, const QString& text,
                                     char16_t trailing, std::function<void()> onTap) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(DesignTokens::kSpace12);
        h->addWidget(new KitGlyph(icon, DesignTokens::kIconMedium, std::move(iconColor)));
        auto* label = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textPrimary);
        label->setMaxLines(0);
        h->addWidget(label, 1);
        auto* end = new KitGlyph(trailing, DesignTokens::kIconMedium, role(&AppColors::textTertiary));
        // Only the chevron points sideways and needs a counterpart for right-to-left layouts; the
        // down arrow reads the same both ways.
        if (trailing == icon_glyphs::chevronRight) {
            end->setMirroredGlyph(icon_glyphs::chevronLeft);
        }
        h->addWidget(end);
        AppCardParams p;
        p.padding = QMargins(16, 12, 16, 12);
        p.radius = 12;
        p.onTap = std::move(onTap);
        card_ = new AppCard(row, p);
        card_->setObjectName(QStringLiteral("keypad.callerId.card"));
        card_->setFocusPolicy(Qt::TabFocus);
        SurfaceSemantics s;
        s.role = QAccessible::Button;
        s.hint = t.phoneKeypadviewChooseCallerId();
        card_->setSemantics(s);
        // The card's visible text sits in a child label, so the card itself is given the same text
        // as its accessible name.
        card_->setAccessibleName(text);
        cardText_ = text;
        return card_;
    };
    switch (view_.kind) {
    case K::skeleton:
        content_ = skeleton();
        break;
    case K::loadFailed:
        content_ =
            new RecoveryErrorView(error_, actions_.retry, &AppLocalizations::phoneKeypadCallerIdLoadFailed);
        break;
    case K::noneSelectable:
        // The one card whose tap leads to the numbers instead of the sheet, as there is nothing
        // here to choose from.
        content_ = makeCard(icon_glyphs::alert, role(&AppColors::warning),
                            noSelectableCallerIdMessage(t.prepaidCallerIdNoneEligible(), numbers_,
                                                        t.phoneKeypadviewNoVerifiedCallerId()),
                            icon_glyphs::chevronRight, actions_.openNumbers);
        break;
    case K::chosen:
        // This kind requires view_.row to be set: it is dereferenced without a check.
        content_ = makeCard(
            icon_glyphs::phone, role(&AppColors::tint),
            t.phoneKeypadviewCallerIdLabelNumber(view_.row->displayLabel(t),
                                                 PhoneNumberService::formatForDisplayLtr(view_.row->number)),
            icon_glyphs::menuDown, actions_.openSheet);
        break;
    case K::refused:
        content_ = makeCard(
            icon_glyphs::alert, role(&AppColors::warning),
            t.prepaidCallerIdSavedRefused(PhoneNumberService::formatForDisplayLtr(view_.refusedNumber)),
            icon_glyphs::menuDown, actions_.openSheet);
        break;
    }
    layout_->addWidget(content_);
}

void CallerIdSelector::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = height();
    // Changes of width alone are not reported. reported_ starts at -1, which no height equals, so
    // the first resize is.
    if (h != reported_) {
        reported_ = h;
        // Reported after the frame, as a layout must not change what laid it out.
        QTimer::singleShot(0, this, [this, h] { emit heightChanged(h); });
    }
}

// The lists and the selection are taken by value because a coroutine outlives the call expression:
// references to temporaries would dangle once it suspends in the sheet.
QCoro::Task<std::optional<QString>> chooseCallerId(QWidget* context,
                                                   std::vector<ProfileRegisteredNumber> selectable,
                                                   std::vector<ProfileRegisteredNumber> blocked,
                                                   std::optional<QString> selected) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("keypad.callerIdSheet"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const ProfileRegisteredNumber& n : selectable) {
        AppListTileParams p;
        p.title = n.displayLabel(t);
        // Compared with sameCallerNumber() rather than as plain text. Without a selection no row
        // is marked.
        const bool isSelected = selected && sameCallerNumber(*selected, n.number);
        p.selected = isSelected;
        auto* number = new PhoneNumberText(PhoneNumberService::formatForDisplay(n.number),
                                           &AppTextTheme::bodySmall, TextAlign::start);
        number->setColorRole(&AppColors::textSecondary);
        auto* middle = new QWidget;
        auto* lines = new QVBoxLayout(middle);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(DesignTokens::kSpace2);
        auto* title =
            new ElidedLabel(p.title, AppTheme::lightTheme().text.bodyLarge, &AppColors::textPrimary);
        lines->addWidget(title);
        lines->addWidget(number);
        // The two-line block of label and number takes the place of the tile's own title, which is
        // cleared only after the label above has been made from it.
        p.leading = middle;
        p.title.clear();
        if (isSelected) {
            p.trailing = new KitGlyph(icon_glyphs::check, DesignTokens::kIconMedium, role(&AppColors::tint));
        }
        const QString value = n.number;
        // The tap handler needs a widget inside the sheet to close it from, but the tile takes its
        // handler at construction and so cannot be that widget. The holder is made first for this
        // and wraps the tile afterwards.
        auto* holder = new QWidget;
        QPointer<QWidget> anchor(holder);
        // Holds a guarded pointer and a copy of the number, so a tap that arrives after the row is
        // gone does nothing. Closing with the value is what gives the awaiting coroutine its
        // answer.
        p.onTap = [anchor, value] {
            if (anchor) {
                closeAppModal(anchor, value);
            }
        };
        auto* tile = new AppListTile(p);
        tile->setObjectName(QStringLiteral("keypad.callerIdSheet.row"));
        // The tile has no title left to be read out, so label and number are joined here, for
        // example "Office, " and then the formatted number.
        tile->setAccessibleName(n.displayLabel(t) + QStringLiteral(", ") +
                                PhoneNumberService::formatForDisplayLtr(n.number));
        auto* wrap = new QVBoxLayout(holder);
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->addWidget(tile);
        column->addWidget(holder);
    }
    if (!blocked.empty()) {
        column->addWidget(new BlockedCallerIdList(blocked));
    }
    AppBottomSheetOptions options;
    options.title = t.phoneKeypadviewSelectOutboundCallerId();
    options.edgeToEdge = true; // rows
    auto sheet = showAppBottomSheet<QString>(context, list, options);
    co_return co_await sheet;
}

} // namespace velquin
