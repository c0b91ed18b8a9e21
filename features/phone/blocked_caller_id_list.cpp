/*
 * Shows phone numbers that can't be picked as three-line rows: label, number and reason. The list
 * view owns a flat model and a painting delegate, and passes new numbers and translated texts down
 * to the model. The delegate reads the lines back through the model's roles and draws them itself.
 * Row height is computed in the delegate and multiplied by the row count in the view's size hint,
 * so what is measured and what is painted must stay in step.
 */
#include "features/phone/blocked_caller_id_list.h"

#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/phone_number_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace velquin {

namespace {

// Rounds up so a fractional line height never cuts a line short: 19.5 takes 20 pixels. Measuring
// and painting both use it, which keeps their sums equal.
int lineOf(const AppTextStyle& style) {
    return qCeil(style.lineHeight());
}

} // namespace

void BlockedCallerIdModel::setTexts(QString defaultLabel, QString reason) {
    defaultLabel_ = std::move(defaultLabel);
    reason_ = std::move(reason);
    // With no rows the last index would be row -1, so nothing is announced. No roles are named in
    // the signal, which tells views that all of them may have changed.
    if (!numbers_.empty()) {
        Q_EMIT dataChanged(index(0), index(int(numbers_.size()) - 1));
    }
}

void BlockedCallerIdModel::setNumbers(std::vector<ProfileRegisteredNumber> numbers) {
    beginResetModel();
    numbers_ = std::move(numbers);
    endResetModel();
}

int BlockedCallerIdModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : int(numbers_.size());
}

QVariant BlockedCallerIdModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(numbers_.size())) {
        return {};
    }
    const ProfileRegisteredNumber& n = numbers_[size_t(index.row())];
    // The default is chosen at read time, so a later change of language also reaches rows without
    // a label of their own.
    const QString label = n.label.isEmpty() ? defaultLabel_ : n.label;
    switch (role) {
    case Qt::DisplayRole:
        return label;
    case NumberRole:
        return PhoneNumberService::formatForDisplay(n.number);
    case ReasonRole:
        return reason_;
    case Qt::AccessibleTextRole:
        // Joins all three lines into one text, since a screen reader would otherwise get only the
        // label.
        return label + QStringLiteral(", ") + PhoneNumberService::formatForDisplayLtr(n.number) +
               QStringLiteral(", ") + reason_;
    default:
        return {};
    }
}

Qt::ItemFlags BlockedCallerIdModel::flags(const QModelIndex&) const {
    return Qt::NoItemFlags;
}

QSize BlockedCallerIdDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const AppTextTheme& t = textThemeOf(option.widget);
    // Mirrors the lines painted below: two medium, one small, with two gaps between them. A line
    // added there needs its height and gap added here.
    const int lines = lineOf(t.bodyMedium) + lineOf(t.bodyMedium) + lineOf(t.bodySmall);
    const int height = 2 * DesignTokens::kSpace12 + lines + 2 * DesignTokens::kSpace2;
    return {option.rect.width(), std::max(DesignTokens::kMinRowHeight, height)};
}

void BlockedCallerIdDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const QWidget* view = option.widget;
    const AppTextTheme& t = textThemeOf(view);
    const AppColors& colors = AppColors::of(view);
    const QRect inner = option.rect.adjusted(DesignTokens::kSpace16, DesignTokens::kSpace12,
                                             -DesignTokens::kSpace16, -DesignTokens::kSpace12);
    const Qt::Alignment leading = Qt::AlignLeading;
    painter->save();
    int y = inner.top();
    // Each call draws at y and then moves it down, so the order of the calls is the order on
    // screen.
    const auto line = [&](const QString& text, const AppTextStyle& style, const QColor& colour,
                          Qt::Alignment align) {
        const QFont font = style.font();
        painter->setFont(font);
        painter->setPen(colour);
        const int h = lineOf(style);
        const QRect r(inner.left(), y, inner.width(), h);
        // Text direction is taken from the full text below, not from this shortened one, so
        // eliding can't change it.
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width());
        drawTextIn(painter, r, align | Qt::AlignVCenter, shown, option.direction,
                   textDirectionIn(text, option.direction));
        y += h + DesignTokens::kSpace2;
    };
    line(index.data(Qt::DisplayRole).toString(), t.bodyMedium, colors.textSecondary, leading);
    // The number keeps its left-to-right order in right-to-left text.
    line(PhoneNumberService::ltrIsolate(index.data(BlockedCallerIdModel::NumberRole).toString()),
         t.bodyMedium, colors.textSecondary, ltrTextAlign(view, TextAlign::start));
    line(index.data(BlockedCallerIdModel::ReasonRole).toString(), t.bodySmall, colors.textTertiary, leading);
    painter->restore();
}

BlockedCallerIdList::BlockedCallerIdList(std::vector<ProfileRegisteredNumber> numbers, QWidget* parent)
    : QListView(parent), model_(new BlockedCallerIdModel(this)) {
    // The model and texts are set before the numbers, so the first rows already have their default
    // label and reason.
    setModel(model_);
    setItemDelegate(new BlockedCallerIdDelegate(this));
    ensureListRowAccessibility(this);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    refreshTexts();
    setNumbers(std::move(numbers));
}

void BlockedCallerIdList::setNumbers(std::vector<ProfileRegisteredNumber> numbers) {
    model_->setNumbers(std::move(numbers));
    // The size hint depends on the row count, so the parent layout must ask for it again.
    updateGeometry();
}

QSize BlockedCallerIdList::sizeHint() const {
    const int rows = model_->rowCount();
    if (rows == 0) {
        return {0, 0};
    }
    QStyleOptionViewItem option;
    option.widget = this;
    option.rect = QRect(0, 0, width(), 0);
    // Measures the first row only, which suffices because height comes from the theme and not from
    // the row's content. Three rows of 64 pixels give 192; no frame is added, as the view has
    // none.
    const int rowHeight = itemDelegate()->sizeHint(option, model_->index(0)).height();
    return {QListView::sizeHint().width(), rows * rowHeight};
}

void BlockedCallerIdList::changeEvent(QEvent* event) {
    // Placed under a scope, or its language changed: the texts follow.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::ParentChange) {
        refreshTexts();
    }
    QListView::changeEvent(event);
}

void BlockedCallerIdList::refreshTexts() {
    const AppLocalizations l10n = localizationsOrEnglish(this);
    model_->setTexts(l10n.profileRegisteredNumberDefaultLabel(), l10n.prepaidCallerIdNotEligibleReason());
}

} // namespace velquin
