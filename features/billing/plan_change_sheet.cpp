#include "features/billing/plan_change_sheet.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/providers/app_providers.h"
#include "core/router/router_view.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/role_label.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/number_keep_sheet.h"
#include "features/billing/plan_change_details.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

RoleLabel* wrappingLabel(RoleLabel::StyleOf style, AppColorRole role, const char* id) {
    auto* label = new RoleLabel(QString(), style, role);
    label->setWordWrap(true);
    label->setObjectName(QString::fromLatin1(id));
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    return label;
}

void setShownText(RoleLabel* label, const std::optional<QString>& text, bool announce) {
    const bool changed = label->text() != text.value_or(QString());
    label->setText(text.value_or(QString()));
    label->setAccessibleName(text.value_or(QString()));
    label->setVisible(text.has_value());
    if (announce && changed && text) {
        announceAlert(label);
    }
}

// A line of the preview, or a label with its value at the end.
QWidget* detailRowWidget(const PlanChangeDetailRow& row) {
    using Kind = PlanChangeDetailKind;
    const bool strong = row.kind == Kind::strongRow;
    if (row.kind == Kind::row || strong) {
        auto* box = new QWidget();
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = wrappingLabel(strong ? &AppTextTheme::titleMedium : &AppTextTheme::bodyMedium,
                                    &AppColors::textPrimary, "");
        label->setText(row.text);
        auto* value = wrappingLabel(strong ? &AppTextTheme::headlineSmall : &AppTextTheme::bodyMedium,
                                    &AppColors::textPrimary, "");
        value->setText(row.value);
        value->setObjectName(row.id);
        value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        line->addWidget(label, 1);
        line->addWidget(value, 0);
        box->setAccessibleName(row.text + QStringLiteral(": ") + row.value);
        return box;
    }
    const auto role = row.kind == Kind::error     ? &AppColors::error
                      : row.kind == Kind::warning ? &AppColors::warningForeground
                                                  : &AppColors::textSecondary;
    auto* label = wrappingLabel(
        row.kind == Kind::caption ? &AppTextTheme::bodySmall : &AppTextTheme::bodyMedium, role, "");
    label->setText(row.text);
    label->setObjectName(row.id);
    return label;
}

} // namespace

PlanChangeSheet::PlanChangeSheet(ProviderContainer& container, PlanChangeSheetArgs args,
                                 AppLocalizations catalogue, QString tag, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue), tag_(tag),
      flow_(new PlanChangeFlow(container, std::move(args), catalogue, tag, this)) {
    setObjectName(QStringLiteral("billing.change_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);

    auto* header = new QHBoxLayout();
    title_ = wrappingLabel(&AppTextTheme::titleLarge, &AppColors::textPrimary, "billing.change_sheet.title");
    title_->setAccessibleName(QString());
    header->addWidget(title_, 1);
    close_ = new QToolButton();
    close_->setObjectName(QStringLiteral("billing.change_sheet.dismiss"));
    close_->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
    close_->setIconSize(QSize(ModalTokens::kCloseIcon, ModalTokens::kCloseIcon));
    close_->setAutoRaise(true);
    close_->setToolTip(catalogue_.commonCancel());
    close_->setAccessibleName(catalogue_.commonCancel());
    close_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    close_->setFocusPolicy(Qt::StrongFocus);
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);

    progress_ = new QProgressBar();
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(DesignTokens::kSpace4);
    column->addWidget(progress_);

    message_ =
        wrappingLabel(&AppTextTheme::bodyLarge, &AppColors::textPrimary, "billing.change_sheet.message");
    column->addWidget(message_);

    lines_ = new QWidget();
    lines_->setObjectName(QStringLiteral("billing.change_sheet.lines"));
    auto* linesColumn = new QVBoxLayout(lines_);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(DesignTokens::kSpace8);
    column->addWidget(lines_);
    detailsToggle_ = new AuthActionButton(AuthActionButton::Kind::outlined,
                                          QStringLiteral("billing.change_sheet.details"));
    detailsToggle_->setMinimumHeight(DesignTokens::kMinTapTarget);
    detailsToggle_->setCheckable(true);
    detailsToggle_->setLabel(catalogue_.planChangeDetailsLabel());
    column->addWidget(detailsToggle_);
    details_ = new QWidget();
    details_->setObjectName(QStringLiteral("billing.change_sheet.details_rows"));
    auto* detailsColumn = new QVBoxLayout(details_);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(DesignTokens::kSpace8);
    column->addWidget(details_);

    notice_ =
        wrappingLabel(&AppTextTheme::bodyMedium, &AppColors::textSecondary, "billing.change_sheet.notice");
    column->addWidget(notice_);
    refusal_ = wrappingLabel(&AppTextTheme::bodyMedium, &AppColors::error, "billing.change_sheet.refusal");
    column->addWidget(refusal_);

    primary_ =
        new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("billing.change_sheet.confirm"));
    column->addWidget(primary_);
    secondary_ = new AuthActionButton(AuthActionButton::Kind::text,
                                      QStringLiteral("billing.change_sheet.switch_at_renewal"));
    secondary_->setLabel(catalogue_.planChangeSwitchAtRenewal());
    column->addWidget(secondary_, 0, Qt::AlignRight);
    keep_ =
        new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("billing.change_sheet.dismiss"));
    keep_->setLabel(catalogue_.billingKeepSubscription());
    column->addWidget(keep_, 0, Qt::AlignHCenter);
    legal_ = new LegalLinksFooter(true, true);
    column->addWidget(legal_, 0, Qt::AlignHCenter);

    connect(close_, &QToolButton::clicked, this, [this] {
        if (mayDismiss()) {
            flow_->close();
            closeAppModal(this);
        }
    });
    connect(keep_, &QPushButton::clicked, this, [this] {
        if (mayDismiss()) {
            flow_->close();
            closeAppModal(this);
        }
    });
    connect(detailsToggle_, &QPushButton::clicked, this,
            [this] { flow_->setDetailsExpanded(!flow_->state().detailsExpanded); });
    connect(primary_, &QPushButton::clicked, this, [this] {
        const PlanChangeSheetState& s = flow_->state();
        if (s.choosingNumbers) {
            flow_->chooseNumbers();
        } else if (s.previewFailed) {
            flow_->retry();
        } else if (s.offerAtRenewal) {
            flow_->switchAtRenewal();
        } else {
            flow_->confirm();
        }
    });
    connect(secondary_, &QPushButton::clicked, this, [this] { flow_->switchAtRenewal(); });
    connect(flow_, &PlanChangeFlow::stateChanged, this, [this] { render(); });
    connect(flow_, &PlanChangeFlow::finished, this, [this](const PlanChangeFlowResult& result) {
        pending_ = result;
        deliver();
    });
    flow_->setNumberPicker([this](std::vector<NumberKeepCandidate> candidates, std::optional<qint64> keep) {
        return pickNumbers(std::move(candidates), keep);
    });
    // A modal above the sheet keeps the result until the sheet is on top again.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] {
        if (pending_) {
            deliver();
        }
    });
    render();
}

PlanChangeSheet::~PlanChangeSheet() {
    disconnect(focusWatch_);
    flow_->close();
}

void PlanChangeSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        flow_->start();
        if (primary_->isVisible() && primary_->isEnabled()) {
            primary_->setFocus(Qt::OtherFocusReason);
        } else {
            close_->setFocus(Qt::OtherFocusReason);
        }
    }
    if (pending_) {
        deliver();
    }
}

void PlanChangeSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter confirms through the same guarded path as the button.
        if (primary_->isVisible()) {
            primary_->click();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PlanChangeSheet::isTopModal() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<RouterView*>(w)) {
            QWidget* top = view->currentModal();
            return top && (top == this || top->isAncestorOf(this));
        }
    }
    return isVisible();
}

bool PlanChangeSheet::eventFilter(QObject* watched, QEvent* event) {
    // A modal above the sheet went: try again once the view has settled.
    if (pending_ && (event->type() == QEvent::ChildRemoved || event->type() == QEvent::Hide)) {
        QTimer::singleShot(0, this, [this] { deliver(); });
    }
    return QWidget::eventFilter(watched, event);
}

void PlanChangeSheet::deliver() {
    if (!pending_) {
        return;
    }
    if (!isVisible() || !isTopModal()) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (qobject_cast<RouterView*>(w)) {
                w->installEventFilter(this);
                break;
            }
        }
        return;
    }
    const PlanChangeFlowResult result = *pending_;
    pending_.reset();
    closeAppModal(this, QVariant::fromValue(result));
}

QCoro::Task<std::optional<QStringList>>
PlanChangeSheet::pickNumbers(std::vector<NumberKeepCandidate> candidates, std::optional<qint64> keep) {
    return showNumberKeepSheet(this, std::move(candidates), keep);
}

void PlanChangeSheet::render() {
    const PlanChangeSheetState& s = flow_->state();
    const PlanChangeFlow& f = *flow_;
    const bool cancellation = f.isCancellation();
    title_->setText(f.title());

    close_->setVisible(!cancellation || s.loading || s.waiting);
    close_->setEnabled(!s.busy);
    progress_->setVisible(s.waiting || (s.loading && !s.choosingNumbers));

    std::optional<QString> message;
    if (s.waiting) {
        message =
            s.invoiceOpened ? catalogue_.planChangeFinishPaymentBody() : catalogue_.planChangeApplying();
        message_->setObjectName(s.invoiceOpened ? QStringLiteral("billing.change_sheet.payment_required")
                                                : QStringLiteral("billing.change_sheet.applying"));
    } else if (s.choosingNumbers) {
        message = s.keepLimit == 0 ? catalogue_.planChangeKeepNoneBody()
                                   : catalogue_.planChangeReasonChooseNumbers();
        message_->setObjectName(QStringLiteral("billing.change_sheet.message"));
    } else if (s.previewFailed && !s.loading) {
        message = s.failureText.value_or(catalogue_.planChangePreviewFailed());
        message_->setObjectName(QStringLiteral("billing.change_sheet.preview_failed"));
    }
    setShownText(message_, message, s.previewFailed);

    const bool body = !s.waiting && !s.choosingNumbers && !s.loading && !s.previewFailed;
    std::vector<PlanChangeDetailRow> rows;
    if (body && s.preview) {
        PlanChangeDetailsInput input;
        input.preview = *s.preview;
        input.kind = f.args().decision.kind;
        input.mode = s.mode;
        input.cadenceOnly = f.cadenceOnly();
        input.targetCadence =
            f.args().decision.option ? f.args().decision.option->target.cadence : std::nullopt;
        input.planName = f.args().planName;
        input.currentPlanName = f.args().currentPlanName;
        input.periodEnd = f.args().periodEnd;
        input.listPrice = f.args().listPrice;
        input.renewalOff = f.args().renewalOff;
        input.use24Hour = use24HourClock(this);
        rows = planChangeDetails(input, catalogue_, tag_);
    }
    const auto fill = [this](QWidget* box, const std::vector<PlanChangeDetailRow>& all, bool section) {
        QLayout* layout = box->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const PlanChangeDetailRow& row : all) {
            if (row.inSection == section) {
                layout->addWidget(detailRowWidget(row));
            }
        }
    };
    const bool hasSection = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.inSection; });
    fill(lines_, rows, false);
    lines_->setVisible(!rows.empty());
    detailsToggle_->setVisible(hasSection);
    detailsToggle_->setChecked(s.detailsExpanded);
    // The caret shows which way a press turns the section.
    detailsToggle_->setGlyph(s.detailsExpanded ? icon_glyphs::chevronUp : icon_glyphs::chevronDown);
    details_->setVisible(hasSection && s.detailsExpanded);
    fill(details_, s.detailsExpanded ? rows : std::vector<PlanChangeDetailRow>(), true);

    const bool noticeAsError = s.choosingNumbers;
    notice_->setRole(noticeAsError ? &AppColors::error : &AppColors::textSecondary);
    setShownText(notice_, (body || s.choosingNumbers || s.waiting) ? s.notice : std::nullopt, true);
    setShownText(refusal_,
                 body && s.refusal ? std::optional(planChangeReasonMessage(*s.refusal, catalogue_))
                                   : std::nullopt,
                 true);
    if (s.refusal) {
        refusal_->setObjectName(BillingIds::sheetRefusal(*s.refusal));
    }

    // The one primary action of the view.
    bool primaryShown = true;
    bool primaryEnabled = !s.busy;
    if (s.waiting || (s.loading && !s.choosingNumbers)) {
        primaryShown = false;
    } else if (s.choosingNumbers) {
        primary_->setObjectName(QStringLiteral("billing.change_sheet.choose_numbers"));
        primary_->setLabel(s.keepLimit == 0 ? catalogue_.changePlanNewConfirm()
                                            : catalogue_.planChangeKeepNumbersChoose());
    } else if (s.previewFailed) {
        primary_->setObjectName(QStringLiteral("billing.change_sheet.retry"));
        primary_->setLabel(catalogue_.commonRetry());
        primaryEnabled = true;
    } else if (s.offerAtRenewal) {
        primary_->setObjectName(QStringLiteral("billing.change_sheet.switch_at_renewal"));
        primary_->setLabel(catalogue_.planChangeSwitchAtRenewal());
    } else {
        primary_->setObjectName(QStringLiteral("billing.change_sheet.confirm"));
        primary_->setLabel(f.confirmLabel());
        primaryEnabled = f.canConfirm();
    }
    // Hidden or disabled with the keyboard while the preview is read again:
    // Qt passes the keyboard on (to the close button); it comes back with the
    // button unless the user has moved it since.
    const bool hiding = (!primaryShown || !primaryEnabled) && primary_->isVisible() && primary_->hasFocus();
    primary_->setVisible(primaryShown);
    primary_->setEnabled(primaryEnabled);
    primary_->setBusy(s.busy);
    if (hiding) {
        primaryAway_ = true;
        primaryPassedTo_ = QApplication::focusWidget();
    } else if (primaryShown && primaryEnabled && primaryAway_) {
        primaryAway_ = false;
        QWidget* focused = QApplication::focusWidget();
        // Where Qt or the modal put it meanwhile: nowhere, the close button.
        if (!focused || focused == primaryPassedTo_.data() || focused == close_ || focused == this)
            primary_->setFocus(Qt::OtherFocusReason);
    }
    secondary_->setVisible(body && f.offersSecondaryAtRenewal());
    secondary_->setEnabled(!s.busy);
    keep_->setVisible(cancellation && primaryShown);
    keep_->setEnabled(!s.busy);
    legal_->setVisible(body && !cancellation);
}

QCoro::Task<std::optional<PlanChangeFlowResult>> showPlanChangeSheet(QWidget* context,
                                                                     PlanChangeSheetArgs args) {
    ProviderContainer* container = appContainer();
    if (!container || !context) {
        co_return std::nullopt;
    }
    auto* sheet = new PlanChangeSheet(*container, std::move(args), localizationsOrEnglish(context),
                                      localeTagOf(context));
    AppBottomSheetOptions options;
    options.maxHeightFactor = 0.9;
    options.showDefaultCloseButton = false;
    auto shown = showAppBottomSheet<PlanChangeFlowResult>(context, sheet, std::move(options));
    std::optional<PlanChangeFlowResult> result = co_await shown;
    co_return result;
}

} // namespace velquin
