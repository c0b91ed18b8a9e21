/*
 * Builds a sheet whose constructor picks one of three layouts: a confirmation when no number may
 * be kept, a plain message when there are no candidates, or a checkbox per number with a confirm
 * button. A tick goes through toggled() into selected_ and on to refresh(), which locks the
 * remaining rows once target() is reached. The result leaves through closeAppModal and reaches the
 * caller of showNumberKeepSheet as an optional list of ids.
 */
#include "features/billing/number_keep_sheet.h"

#include "core/services/phone_number_service.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/role_label.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/plan_change_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

NumberKeepSheet::NumberKeepSheet(std::vector<NumberKeepCandidate> candidates, std::optional<qint64> keep,
                                 const AppLocalizations& catalogue, QWidget* parent)
    : QWidget(parent), candidates_(std::move(candidates)), keep_(keep) {
    setObjectName(QStringLiteral("billing.keep_numbers"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);
    const auto text = [column](const QString& t) {
        auto* label = new RoleLabel(t, &AppTextTheme::bodyLarge, &AppColors::textPrimary);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    // An unset keep is not 0: only a known value of 0 or less takes this branch. It is tested
    // before the empty list, so keeping none can be confirmed even without candidates.
    const bool keepsNone = keep_ && *keep_ <= 0;
    if (keepsNone) {
        text(catalogue.planChangeKeepNoneBody());
        auto* next =
            new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("billing.keep_numbers.none"));
        next->setLabel(catalogue.changePlanNewConfirm());
        connect(next, &QPushButton::clicked, this, [this] { closeAppModal(this, QVariant(QStringList())); });
        column->addWidget(next);
        // Leaving here, as in the next branch, keeps rows_ empty and confirm_ null, so
        // confirmButton() returns null for both layouts.
        return;
    }
    if (candidates_.empty()) {
        // Never offer to keep none when the numbers could not be read.
        text(catalogue.planChangeKeepNumbersLoadFailed());
        return;
    }
    text(catalogue.planChangeKeepNumbersBody(keep_.value_or(static_cast<qint64>(candidates_.size()))));
    for (const NumberKeepCandidate& c : candidates_) {
        QString title = PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(c.phone));
        if (!c.label.isEmpty()) {
            title += QLatin1Char('\n') + c.label;
        }
        auto* row = new QCheckBox(title);
        row->setObjectName(QStringLiteral("keep-") + c.id);
        row->setMinimumHeight(DesignTokens::kMinRowHeight);
        // The handler runs after this loop has ended, so it captures its own copy of the id.
        const QString id = c.id;
        connect(row, &QCheckBox::toggled, this, [this, id](bool on) { toggled(id, on); });
        rows_.push_back(row);
        column->addWidget(row);
    }
    confirm_ =
        new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("billing.keep_numbers.confirm"));
    confirm_->setLabel(catalogue.planChangeKeepNumbersConfirm(target()));
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // Repeats the condition refresh() uses to enable the button, so the sheet closes with
        // exactly target() ids and not with an empty list.
        if (static_cast<qint64>(selected_.size()) == target() && target() > 0) {
            closeAppModal(this, QVariant(selected()));
        }
    });
    column->addWidget(confirm_);
    refresh();
}

// With 3 candidates, keep 2 gives 2, while keep 5 and an unset keep both give 3.
qint64 NumberKeepSheet::target() const {
    const qint64 count = static_cast<qint64>(candidates_.size());
    return std::clamp<qint64>(keep_.value_or(count), 0, count);
}

// Walks candidates_ because selected_ is in the order of ticking: ticking the third row and then
// the first still returns the first id before the third.
QStringList NumberKeepSheet::selected() const {
    QStringList ordered;
    for (const NumberKeepCandidate& c : candidates_) {
        if (selected_.contains(c.id)) {
            ordered << c.id;
        }
    }
    return ordered;
}

QCheckBox* NumberKeepSheet::rowFor(const QString& id) const {
    for (QCheckBox* row : rows_) {
        if (row->objectName() == QStringLiteral("keep-") + id) {
            return row;
        }
    }
    return nullptr;
}

void NumberKeepSheet::toggled(const QString& id, bool on) {
    // Ids must stay unique in selected_, since its size is compared with target().
    if (on && !selected_.contains(id)) {
        selected_ << id;
    } else if (!on) {
        selected_.removeAll(id);
    }
    refresh();
}

void NumberKeepSheet::refresh() {
    const bool full = static_cast<qint64>(selected_.size()) >= target();
    for (size_t i = 0; i < rows_.size(); ++i) {
        // Ticked rows stay enabled when the target is reached, so the user can clear one and
        // choose another. With target 2 and two of three rows ticked, the third is locked until a
        // tick is removed.
        rows_[i]->setEnabled(rows_[i]->isChecked() || !full);
    }
    if (confirm_) {
        confirm_->setEnabled(static_cast<qint64>(selected_.size()) == target() && target() > 0);
    }
}

QCoro::Task<std::optional<QStringList>> showNumberKeepSheet(QWidget* context,
                                                            std::vector<NumberKeepCandidate> candidates,
                                                            std::optional<qint64> keep) {
    const AppLocalizations catalogue = localizationsOrEnglish(context);
    auto* sheet = new NumberKeepSheet(std::move(candidates), keep, catalogue);
    AppBottomSheetOptions options;
    options.title = catalogue.planChangeKeepNumbersTitle();
    auto shown = showAppBottomSheet<QStringList>(context, sheet, std::move(options));
    std::optional<QStringList> chosen = co_await shown;
    co_return chosen;
}

} // namespace velquin
