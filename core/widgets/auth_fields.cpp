#include "core/widgets/auth_fields.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin {

namespace {

// The floating label's type: a smaller bodySmall on the outline's edge.
QFont floatingFont(const QWidget* w) {
    QFont f = scaledFont(AppTheme::lightTheme().text.bodySmall, textScaleOf(w));
    f.setPixelSize(std::max(1, qRound(f.pixelSize() * 0.85)));
    return f;
}

} // namespace

AutofillSetup autofillSetupFor(NativeTextContentType type, bool secure) {
    const Qt::InputMethodHints hiddenKeyboard =
        Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    AutofillSetup s;
    s.plainEntry =
        secure || type == NativeTextContentType::username || type == NativeTextContentType::oneTimeCode;
    switch (type) {
    case NativeTextContentType::username:
        s.autofillHints = {QStringLiteral("username"), QStringLiteral("email")};
        s.keyboard = Qt::ImhEmailCharactersOnly;
        break;
    case NativeTextContentType::password:
        s.autofillHints = {secure ? QStringLiteral("password") : QStringLiteral("username")};
        s.keyboard = secure ? hiddenKeyboard : Qt::ImhNone;
        break;
    case NativeTextContentType::oneTimeCode:
        s.autofillHints = {QStringLiteral("oneTimeCode")};
        s.keyboard = Qt::ImhDigitsOnly;
        break;
    case NativeTextContentType::newPassword:
        s.autofillHints = {QStringLiteral("newPassword")};
        s.keyboard = secure ? hiddenKeyboard : Qt::ImhNone;
        break;
    case NativeTextContentType::none:
        s.keyboard = Qt::ImhNone;
        break;
    }
    if (s.plainEntry) {
        s.keyboard |= Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    }
    return s;
}

AutofillField::AutofillField(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)),
      setup_(autofillSetupFor(options_.contentType, options_.secure)) {
    if (!options_.identifier.isEmpty()) {
        setObjectName(options_.identifier);
    }
    edit_ = new QLineEdit(this);
    edit_->setObjectName(options_.identifier.isEmpty() ? QStringLiteral("field.edit")
                                                       : options_.identifier + QStringLiteral(".edit"));
    edit_->setFrame(false);
    edit_->setInputMethodHints(setup_.keyboard);
    edit_->setProperty("autofillHints", setup_.autofillHints);
    edit_->installEventFilter(this);
    if (options_.contentType == NativeTextContentType::oneTimeCode) {
        edit_->setMaxLength(SignInTokens::oneTimeCodeLength);
        edit_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-9]{0,%1}$").arg(SignInTokens::oneTimeCodeLength)), edit_));
    }
    if (options_.prefixIcon) {
        prefix_ = new AppIconLabel(*options_.prefixIcon, &AppColors::textSecondary,
                                   SignInTokens::fieldIconSize, this);
    }
    if (options_.secure) {
        reveal_ = new QToolButton(this);
        reveal_->setObjectName(edit_->objectName() + QStringLiteral(".reveal"));
        reveal_->setAutoRaise(true);
        reveal_->setIconSize(QSize(SignInTokens::revealIconSize, SignInTokens::revealIconSize));
        reveal_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        reveal_->setCursor(Qt::PointingHandCursor);
        connect(reveal_, &QToolButton::clicked, this, [this] { setRevealed(!revealed_); });
    }
    error_ = new ElidedLabel(QString(), AppTheme::lightTheme().text.bodySmall, &AppColors::error, this);
    error_->setMaxLines(SignInTokens::fieldErrorLines);
    error_->setObjectName(edit_->objectName() + QStringLiteral(".error"));

    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        const QPointer<AutofillField> self(this);
        if (options_.onSubmitted) {
            options_.onSubmitted();
        }
        if (self && options_.textInputAction == TextInputAction::next) {
            // Moves on to the next field, past this field's own reveal button.
            for (QWidget* w = edit_->nextInFocusChain(); w && w != edit_; w = w->nextInFocusChain()) {
                if (w != reveal_ && qobject_cast<QLineEdit*>(w) && w->isEnabled() &&
                    w->isVisibleTo(window())) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    });
    connect(edit_, &QLineEdit::textChanged, this, [this] { update(); });
    setFocusProxy(edit_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRevealed(false);
    followLocalizationScope(this, [this] { retranslate(); });
    retheme();
}

void AutofillField::setRevealed(bool revealed) {
    revealed_ = revealed;
    const bool hidden = options_.secure && !revealed_;
    edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (reveal_) {
        reveal_->setIcon(appIcon(hidden ? icon_glyphs::eye : icon_glyphs::eyeOff, &AppColors::textSecondary));
        retranslate();
    }
}

void AutofillField::setErrorText(std::optional<QString> errorText) {
    options_.errorText = std::move(errorText);
    retheme();
    updateGeometry();
    place();
    update();
}

void AutofillField::setLabel(const QString& label) {
    options_.label = label;
    edit_->setAccessibleName(label);
    update();
}

bool AutofillField::labelFloats() const {
    return focused_ || !edit_->text().isEmpty();
}

QRectF AutofillField::outlineRect() const {
    const qreal top = QFontMetricsF(floatingFont(this)).height() / 2;
    const qreal height = std::max<qreal>(SignInTokens::fieldHeight,
                                         edit_->sizeHint().height() + 2 * SignInTokens::fieldPadding);
    return QRectF(1, top, width() - 2, height);
}

QSize AutofillField::sizeHint() const {
    const QRectF box = outlineRect();
    int h = qCeil(box.bottom()) + 1;
    if (hasError()) {
        h += SignInTokens::fieldLabelGap +
             error_->heightForWidth(std::max(1, width() - 2 * SignInTokens::fieldPadding));
    }
    return QSize(280, h);
}

void AutofillField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AutofillField::place() {
    const QRectF box = outlineRect();
    const Qt::LayoutDirection dir = layoutDirection();
    const QRect area = box.toRect();
    int start = SignInTokens::fieldPadding;
    int end = SignInTokens::fieldPadding;
    if (prefix_) {
        const QRect r(area.left() + SignInTokens::fieldPadding,
                      area.center().y() - SignInTokens::fieldIconSize / 2, SignInTokens::fieldIconSize,
                      SignInTokens::fieldIconSize);
        prefix_->setGeometry(QStyle::visualRect(dir, area, r));
        start += SignInTokens::fieldIconSize + SignInTokens::fieldPadding;
    }
    if (reveal_) {
        const QRect r(area.right() - DesignTokens::kMinTapTarget,
                      area.center().y() - DesignTokens::kMinTapTarget / 2, DesignTokens::kMinTapTarget,
                      DesignTokens::kMinTapTarget);
        reveal_->setGeometry(QStyle::visualRect(dir, area, r));
        end = DesignTokens::kMinTapTarget + 4;
    }
    const int editHeight = edit_->sizeHint().height();
    const QRect editRect(area.left() + start, area.center().y() - editHeight / 2, area.width() - start - end,
                         editHeight);
    edit_->setGeometry(QStyle::visualRect(dir, area, editRect));
    error_->setVisible(hasError());
    if (hasError()) {
        const int w = std::max(1, width() - 2 * SignInTokens::fieldPadding);
        error_->setGeometry(SignInTokens::fieldPadding, qCeil(box.bottom()) + SignInTokens::fieldLabelGap, w,
                            error_->heightForWidth(w));
    }
}

void AutofillField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = AppColors::of(this);
    const bool highContrast = MediaData::of(this).highContrast;
    const QRectF box = outlineRect();
    const qreal radius = SignInTokens::fieldRadius;

    QColor stroke = highContrast ? c.textPrimary : c.textTertiary;
    qreal width = 1;
    if (hasError()) {
        stroke = c.error;
        width = 2;
    } else if (focused_) {
        stroke = c.tint;
        width = 2;
    }
    if (!isEnabled()) {
        stroke = c.textDisabled;
        width = 1;
    }

    const bool floats = labelFloats() && !options_.label.isEmpty();
    QRectF labelBox;
    if (floats) {
        const QFont f = floatingFont(this);
        const QFontMetricsF fm(f);
        const qreal textWidth = fm.horizontalAdvance(options_.label);
        const qreal x = box.left() + SignInTokens::fieldPadding - SignInTokens::fieldLabelGap;
        labelBox = QRectF(x, 0, textWidth + 2 * SignInTokens::fieldLabelGap, fm.height());
        labelBox = QRectF(QStyle::visualRect(layoutDirection(), rect(), labelBox.toAlignedRect()));
        QPainterPath outside;
        outside.addRect(QRectF(rect()).adjusted(-2, -2, 2, 2));
        QPainterPath gap;
        gap.addRect(labelBox);
        p.setClipPath(outside.subtracted(gap));
    }
    p.setPen(QPen(stroke, width));
    p.setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.setClipping(false);

    if (!options_.label.isEmpty()) {
        p.setPen(isEnabled() ? c.textSecondary : c.textDisabled);
        if (floats) {
            p.setFont(floatingFont(this));
            p.drawText(labelBox, Qt::AlignCenter, options_.label);
        } else {
            // Resting inside the field where the text will go.
            p.setFont(edit_->font());
            drawTextIn(&p, QRectF(edit_->geometry()), Qt::AlignVCenter | Qt::AlignLeading, options_.label,
                       layoutDirection());
        }
    }
}

bool AutofillField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool now = event->type() == QEvent::FocusIn;
        if (now != focused_) {
            focused_ = now;
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AutofillField::mousePressEvent(QMouseEvent* event) {
    edit_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

bool AutofillField::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // Made before it had a themed parent, it takes the roles (and the
        // text scale, which sizes its box) of the one it now has.
        retheme();
        updateGeometry();
        place();
        MediaData::depend(this, [this] {
            retheme();
            updateGeometry();
            place();
            update();
        });
    }
    if (event->type() == QEvent::LayoutDirectionChange) {
        place();
    }
    return QWidget::event(event);
}

void AutofillField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
        retheme();
        update();
        break;
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
}

void AutofillField::retranslate() {
    edit_->setAccessibleName(options_.label);
    edit_->setAccessibleDescription(hasError() ? *options_.errorText : QString());
    if (reveal_) {
        const AppLocalizations t = localizationsOrEnglish(this);
        const QString tip = revealed_ ? t.commonHidePassword() : t.commonShowPassword();
        reveal_->setToolTip(tip);
        reveal_->setAccessibleName(tip);
    }
}

void AutofillField::retheme() {
    const AppColors& c = AppColors::of(this);
    QPalette p = edit_->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Text, c.textPrimary);
        p.setColor(g, QPalette::Base, Qt::transparent);
    }
    edit_->setPalette(p);
    edit_->setFont(scaledFont(AppTheme::lightTheme().text.bodyLarge, textScaleOf(this)));
    error_->setText(hasError() ? *options_.errorText : QString());
    edit_->setAccessibleDescription(hasError() ? *options_.errorText : QString());
}

NativeLoginFields::NativeLoginFields(QString emailLabel, QString passwordLabel,
                                     std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SignInTokens::fieldGap);
    AutofillField::Options email;
    email.contentType = NativeTextContentType::username;
    email.label = std::move(emailLabel);
    email.prefixIcon = icon_glyphs::emailOutline;
    email.textInputAction = TextInputAction::next;
    email.identifier = QStringLiteral("auth.login.email");
    email_ = new AutofillField(std::move(email), this);
    AutofillField::Options password;
    password.contentType = NativeTextContentType::password;
    password.label = std::move(passwordLabel);
    password.prefixIcon = icon_glyphs::lockOutline;
    password.secure = true;
    password.textInputAction = TextInputAction::done;
    password.identifier = QStringLiteral("auth.login.password");
    password.onSubmitted = std::move(onSubmit);
    password_ = new AutofillField(std::move(password), this);
    column->addWidget(email_);
    column->addWidget(password_);
    setTabOrder(email_->edit(), password_->edit());
}

QLineEdit* NativeLoginFields::email() const {
    return email_->edit();
}

QLineEdit* NativeLoginFields::password() const {
    return password_->edit();
}

AuthButtonSpinner::AuthButtonSpinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size_, size_);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AuthButtonSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!timer_ && DesignTokens::motionDuration(this) > 0) {
        timer_ = startTimer(16);
    }
}

void AuthButtonSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
}

void AuthButtonSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_) {
        angle_ = (angle_ + 8) % 360;
        update();
    }
}

void AuthButtonSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = SignInTokens::spinnerStroke;
    p.setPen(QPen(AppColors::of(this).textSecondary, stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // A three-quarter arc; still under reduced motion.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

} // namespace velquin
