#include "features/phone/in_call_recording_consent_sheet.h"

#include "core/adaptive/window_size_class.h"

#include "core/api/api_client.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/router/modal_focus_trap.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "features/consents/consent_records.h"
#include "l10n/localization_scope.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("RecordingConsent");

// A small dot level with the first line of its text, then the text.
class BulletRow : public QWidget {
public:
    explicit BulletRow(const QString& text) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(DesignTokens::kSpace8);
        dot_ = new QWidget;
        dot_->setFixedSize(12, 20);
        row->addWidget(dot_, 0, Qt::AlignTop);
        auto* label =
            new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textSecondary);
        label->setMaxLines(0);
        row->addWidget(label, 1);
        dot_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dot_ && event->type() == QEvent::Paint) {
            QPainter p(dot_);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::of(dot_).textSecondary);
            p.drawEllipse(QPointF(5, 10.5), 2.5, 2.5);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* dot_;
};

} // namespace

InCallRecordingConsentSheet::InCallRecordingConsentSheet(std::function<void(bool)> onResult,
                                                         ProviderContainer* container, QWidget* parent)
    : QWidget(parent), onResult_(std::move(onResult)), container_(container) {
    setObjectName(QStringLiteral("inCall.consentSheet"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    const AppLocalizations t = localizationsOrEnglish(parent);
    const AppTextTheme& text = AppTheme::lightTheme().text;

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("inCall.consentSheet.panel"));
    setAccessibleRole(panel_, QAccessible::Dialog);
    panel_->setAccessibleName(t.recordingResponsibilityTitle());
    panel_->installEventFilter(this);
    auto* outer = new QVBoxLayout(panel_);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace24, DesignTokens::kSpace24,
                               DesignTokens::kSpace24);
    column->setSpacing(DesignTokens::kSpace12);
    auto* title = new ElidedLabel(t.recordingResponsibilityTitle(), text.titleLarge, &AppColors::textPrimary);
    title->setMaxLines(0);
    title->setHeading(true);
    column->addWidget(title);
    auto* intro = new ElidedLabel(t.recordingResponsibilityIntro(), text.bodyMedium, &AppColors::textPrimary);
    intro->setMaxLines(0);
    column->addWidget(intro);
    for (const QString& point : {t.recordingResponsibilityPoint1(), t.recordingResponsibilityPoint2(),
                                 t.recordingResponsibilityPoint3(), t.recordingResponsibilityPoint4()}) {
        column->addWidget(new BulletRow(point));
    }
    check_ = new QCheckBox(t.recordingResponsibilityCheckbox());
    check_->setObjectName(QStringLiteral("inCall.consentSheet.check"));
    // Long check box texts wrap: the box's own text is empty, a label carries it.
    check_->setText(QString());
    check_->setAccessibleName(t.recordingResponsibilityCheckbox());
    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(DesignTokens::kSpace8);
    checkRow->addWidget(check_, 0, Qt::AlignTop);
    auto* checkText =
        new ElidedLabel(t.recordingResponsibilityCheckbox(), text.bodyMedium, &AppColors::textPrimary);
    checkText->setMaxLines(0);
    checkRow->addWidget(checkText, 1);
    column->addLayout(checkRow);
    error_ = new ElidedLabel(QString(), text.bodySmall, &AppColors::error);
    error_->setObjectName(QStringLiteral("inCall.consentSheet.error"));
    error_->setMaxLines(0);
    error_->hide();
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(DesignTokens::kSpace12);
    cancel_ = new QPushButton(t.dialogActionCancel());
    cancel_->setObjectName(QStringLiteral("inCall.consentSheet.cancel"));
    cancel_->setProperty("variant", QStringLiteral("outlined"));
    cancel_->setMinimumHeight(DesignTokens::kMinTapTarget);
    accept_ = new QPushButton(t.recordingResponsibilityAcceptContinue());
    accept_->setObjectName(QStringLiteral("inCall.consentSheet.accept"));
    accept_->setMinimumHeight(DesignTokens::kMinTapTarget);
    auto* acceptLayout = new QHBoxLayout(accept_);
    acceptLayout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new AuthButtonSpinner(20);
    spinner_->hide();
    acceptLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(accept_, 1);
    column->addLayout(buttons);
    scroll_->setWidget(content);

    connect(check_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(cancel_, &QPushButton::clicked, this, &InCallRecordingConsentSheet::cancel);
    connect(accept_, &QPushButton::clicked, this, &InCallRecordingConsentSheet::accept);
    setTabOrder(check_, cancel_);
    setTabOrder(cancel_, accept_);
    parent->installEventFilter(this);
    place();
    refresh();
}

InCallRecordingConsentSheet::~InCallRecordingConsentSheet() = default;

bool InCallRecordingConsentSheet::isAcknowledged() const {
    return check_->isChecked();
}

QString InCallRecordingConsentSheet::errorText() const {
    return error_->isVisibleTo(this) ? error_->text() : QString();
}

void InCallRecordingConsentSheet::refresh() {
    check_->setEnabled(!saving_);
    cancel_->setEnabled(!saving_);
    accept_->setEnabled(check_->isChecked() && !saving_);
    spinner_->setVisible(saving_);
    accept_->setText(saving_ ? QString()
                             : localizationsOrEnglish(this).recordingResponsibilityAcceptContinue());
    accept_->setAccessibleName(localizationsOrEnglish(this).recordingResponsibilityAcceptContinue());
}

void InCallRecordingConsentSheet::cancel() {
    if (saving_) {
        return;
    }
    if (onResult_) {
        onResult_(false);
    }
}

void InCallRecordingConsentSheet::accept() {
    if (saving_ || !check_->isChecked()) {
        return;
    }
    saving_ = true;
    error_->hide();
    refresh();
    tasks_.start([this](TaskScope::Guard guard) { return save(guard); });
}

QCoro::Task<void> InCallRecordingConsentSheet::save(TaskScope::Guard guard) {
    ProviderContainer* container = container_;
    try {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        // Never an older version over a newer one already on record.
        const AsyncValue<BasicProfile>& profile = container->read(profileProvider);
        const QString version =
            featureConsentVersionToSave(consent_ids::recordingResponsibility, kVersion, profile.value);
        auto update = api->updateProfile(consentUpdateBody({{consent_ids::recordingResponsibility, version}}),
                                         guard.token());
        co_await update;
        container->invalidate(profileProvider);
        if (!guard) {
            co_return;
        }
        // Saving stays on: the host takes the sheet away.
        if (onResult_) {
            onResult_(true);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        devError(QStringLiteral("Failed to save recording-responsibility consent in call"), kTag,
                 LogError::of(failure));
        if (!guard) {
            co_return;
        }
        saving_ = false;
        error_->setText(localizationsOrEnglish(this).recordingConsentSaveFailed());
        error_->show();
        refresh();
        announceAlert(error_);
    }
}

void InCallRecordingConsentSheet::place() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    setGeometry(host->rect());
    // At the bottom edge in a compact window; elsewhere a card kept clear of
    // every edge, as the kit's sheets are there.
    const bool edge = windowSizeClassOf(this) == WindowSizeClass::compact;
    const int inset = edge ? 0 : ModalTokens::kDialogInset;
    const int width = std::max(0, std::min(kMaxWidth, host->width() - 2 * inset));
    const int limit = std::max(0, host->height() - (edge ? DesignTokens::kSpace24 : 2 * inset));
    const int wanted = scroll_->widget() ? scroll_->widget()->heightForWidth(width) : 0;
    const int height = std::min(limit, wanted > 0 ? wanted : scroll_->widget()->sizeHint().height());
    const int top = edge ? host->height() - height : (host->height() - height) / 2;
    panel_->setGeometry((host->width() - width) / 2, top, width, height);
    atEdge_ = edge;
}

bool InCallRecordingConsentSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    if (watched == panel_ && event->type() == QEvent::Paint) {
        QPainter p(panel_);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF box(panel_->rect());
        // On the bottom edge its lower corners fall below the panel.
        const qreal r = atEdge_ ? ModalTokens::kSheetRadius : ModalTokens::kDialogRadius;
        shape.addRoundedRect(atEdge_ ? box.adjusted(0, 0, 0, r) : box, r, r);
        p.fillPath(shape, AppColors::of(panel_).surfaceRaised);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void InCallRecordingConsentSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).scrim);
}

void InCallRecordingConsentSheet::mousePressEvent(QMouseEvent* event) {
    // The barrier: a click outside the sheet cancels, except while saving.
    if (!panel_->geometry().contains(event->position().toPoint())) {
        cancel();
    }
    event->accept();
}

void InCallRecordingConsentSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InCallRecordingConsentSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
    raise();
    if (!trap_) {
        // The keyboard stays in the sheet; Escape cancels it (not while saving).
        trap_ = new ModalFocusTrap(panel_, true, [this] { cancel(); });
    }
    check_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> InCallConsentPrompt::request() {
    return ask_.request([this] {
        if (sheet_) {
            return;
        }
        sheet_ = new InCallRecordingConsentSheet([this](bool answer) { resolve(answer); }, host_->container(),
                                                 host_);
        sheet_->show();
    });
}

void InCallConsentPrompt::resolve(bool answer) {
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    ask_.resolve(answer);
}

} // namespace velquin
