/*
 * Shows an account's name, e-mail and picture in one row, with a skeleton of the same shape for
 * the time before they are known. The header's setProfile() derives the display text and hands it
 * to the avatar with the picture address; the avatar takes a cached picture or starts a load, and
 * its paintEvent() chooses what to draw from the state at that moment. Button presses leave
 * through the callbacks given at construction, and button texts are set in retranslate() alone.
 */
#include "features/profile/profile_header.h"

#include "core/constants/icon_glyphs.h"
#include "core/services/profile_avatar_image_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velquin {

namespace {
// Used by the header and its skeleton alike, so the row does not jump when one replaces the other.
constexpr int kHeaderAvatar = 56; // radius 28
} // namespace

// A name of spaces only counts as missing and gives way to the e-mail; if both are blank the
// result is empty, and the avatar then draws the person glyph.
QString profileDisplayName(const QString& name, const QString& email) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? email.trimmed() : trimmed;
}

QString profileInitial(const QString& displayName) {
    if (displayName.isEmpty()) {
        return QString();
    }
    // Cutting after one QChar would split an emoji's surrogate pair or drop a combining accent, so
    // the cut is made at the first grapheme boundary. Upper case can be longer than the input: "ß"
    // becomes "SS". Leading spaces are not skipped, so the name should come from
    // profileDisplayName().
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, displayName);
    const qsizetype end = finder.toNextBoundary();
    return displayName.left(end > 0 ? end : 1).toUpper();
}

ProfileAvatar::ProfileAvatar(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The initial is refreshed on every call, but the picture only when the address changes, so
// repeating a profile neither flickers nor loads again. The old picture is cleared first, so it
// cannot stand beside a new name during the load. An address without a source leaves the initial
// in view.
void ProfileAvatar::setProfile(const QString& displayName, const QString& avatarAddress) {
    initial_ = profileInitial(displayName);
    if (avatarAddress != address_) {
        address_ = avatarAddress;
        image_ = QImage();
        const std::optional<ProfileAvatarSource> source = profileAvatarImageProvider(avatarAddress);
        if (source) {
            if (const auto cached = ProfileAvatarLoader::instance().cached(source->location)) {
                image_ = *cached;
            } else {
                QPointer<ProfileAvatar> self(this);
                const QString address = avatarAddress;
                // By the time the load ends the widget may be gone or show another account, hence
                // the QPointer and the copied address. If A is requested and then B, a late
                // picture for A finds B in address_ and is dropped.
                tasks_.start([self, source, address](TaskScope::Guard guard) -> QCoro::Task<void> {
                    const QImage image =
                        co_await ProfileAvatarLoader::instance().load(*source, guard.token());
                    // Only while the profile still has that address.
                    if (!guard || !self || self->address_ != address) {
                        co_return;
                    }
                    self->image_ = image;
                    self->update();
                });
            }
        }
    }
    update();
}

// An unchanged value returns early, so a second call cannot start a second spinner. Where
// motionDuration() gives 0 no animation runs, and paintEvent() draws the ring standing still at
// the last spin_.
void ProfileAvatar::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy_ && DesignTokens::motionDuration(this, 1000) > 0) {
        auto* spinner = new QVariantAnimation(this);
        spinner->setStartValue(0.0);
        spinner->setEndValue(360.0);
        spinner->setDuration(1000);
        spinner->setLoopCount(-1);
        connect(spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            spin_ = v.toReal();
            update();
        });
        spinner_ = spinner;
        // The animation loops until stop(), which then also deletes it; spinner_ is a QPointer and
        // turns null by itself.
        spinner->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (spinner_) {
        spinner_->stop();
    }
    update();
}

// Layers go from back to front: tinted disc, picture, ring. While busy, the ring replaces the
// initial and the glyph but lies over a picture.
void ProfileAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = AppColors::of(this);
    const QRectF circle(0, 0, diameter_, diameter_);
    p.setPen(Qt::NoPen);
    p.setBrush(c.tintSoft);
    p.drawEllipse(circle);
    if (!image_.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        // Scales the picture to cover the circle and centres it: 200 x 100 in a 56 circle becomes
        // 112 x 56 starting at x = -28, so 28 pixels are clipped on either side.
        const QSizeF scaled = QSizeF(image_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(circle.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        p.save();
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
        p.restore();
    }
    if (busy_) {
        const qreal side = diameter_ * 0.4;
        const QRectF ring(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.tint, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus sign turns the
        // ring clockwise. The span of 270 degrees leaves a quarter open, which makes the turning
        // visible.
        p.drawArc(ring, int(-spin_ * 16), 270 * 16);
        return;
    }
    if (!image_.isNull()) {
        return;
    }
    if (!initial_.isEmpty()) {
        QFont font = profileText().titleLarge.font();
        // A diameter of 56 gives 23.52, rounded to 24. The floor of 1 is there because Qt rejects
        // a pixel size of 0.
        font.setPixelSize(std::max(1, qRound(diameter_ * 0.42)));
        p.setFont(font);
        p.setPen(c.accentText()); // on the soft tint
        p.drawText(circle, Qt::AlignCenter, initial_);
        return;
    }
    const qreal side = diameter_ * 0.5;
    paintGlyph(&p, QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
               icon_glyphs::account, c.tint);
}

// The gear needs both flags: with actions off neither button is made, and edit_ and settings_ stay
// null, which editButton() and settingsButton() then return. Either callback may be empty.
ProfileUserHeader::ProfileUserHeader(ProfileHeaderButtons buttons, std::function<void()> onEdit,
                                     std::function<void()> onSettings, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("profile.header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace16);
    avatar_ = new ProfileAvatar(kHeaderAvatar);
    avatar_->setObjectName(QStringLiteral("profile.header.avatar"));
    row->addWidget(avatar_);
    auto* texts = new QWidget;
    QVBoxLayout* column = plainColumn(texts, DesignTokens::kSpace2);
    // This stretch and the one after the e-mail centre the texts vertically, also when the e-mail
    // is hidden and the name stands alone.
    column->addStretch(1);
    name_ = profileLabel(QString(), profileText().titleLarge, &AppColors::textPrimary);
    name_->setObjectName(QStringLiteral("profile.header.name"));
    name_->setHeading(true);
    column->addWidget(name_);
    email_ = profileLabel(QString(), profileText().bodyMedium, &AppColors::textSecondary);
    email_->setObjectName(QStringLiteral("profile.header.email"));
    column->addWidget(email_);
    column->addStretch(1);
    row->addWidget(texts, 1);
    if (buttons.actions) {
        edit_ = profileIconButton(icon_glyphs::pencil, &AppColors::textPrimary, QString());
        edit_->setObjectName(QStringLiteral("profile.edit"));
        connect(edit_, &QToolButton::clicked, this, [onEdit] {
            if (onEdit)
                onEdit();
        });
        row->addWidget(edit_);
        if (buttons.settingsGear) {
            settings_ = profileIconButton(icon_glyphs::cog, &AppColors::textPrimary, QString());
            settings_->setObjectName(QStringLiteral("profile.settings"));
            connect(settings_, &QToolButton::clicked, this, [onSettings] {
                if (onSettings)
                    onSettings();
            });
            row->addWidget(settings_);
        }
    }
    // Has to come after the buttons exist, as they were made with empty texts.
    retranslate();
}

void ProfileUserHeader::setProfile(const BasicProfile& profile) {
    const QString display = profileDisplayName(profile.name, profile.email);
    name_->setText(display);
    const QString email = profile.email.trimmed();
    // The e-mail line appears only beside a real name. Without one the e-mail already stands in
    // the name line and would show twice.
    const bool showEmail = !profile.name.trimmed().isEmpty() && !email.isEmpty();
    email_->setText(showEmail ? email : QString());
    email_->setVisible(showEmail);
    avatar_->setProfile(display, profile.avatarUrl);
}

void ProfileUserHeader::changeEvent(QEvent* event) {
    // Localizations are looked up from this widget, so a new parent can change the language just
    // as a locale change can.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void ProfileUserHeader::retranslate() {
    const AppLocalizations t = localizationsOrEnglish(this);
    if (edit_) {
        edit_->setToolTip(t.profileEditTitle());
        edit_->setAccessibleName(t.profileEditTitle());
    }
    if (settings_) {
        settings_->setToolTip(t.settingsTitle());
        settings_->setAccessibleName(t.settingsTitle());
    }
}

ProfileHeaderSkeleton::ProfileHeaderSkeleton(ProfileHeaderButtons buttons, QWidget* parent)
    : ShimmerLoading(nullptr, true, parent) {
    setObjectName(QStringLiteral("profile.header.skeleton"));
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace16);
    row->addWidget(new SkeletonCircle(kHeaderAvatar));
    auto* texts = new QWidget;
    QVBoxLayout* column = plainColumn(texts, DesignTokens::kSpace4);
    column->addWidget(new PlaceholderLine(profileText().titleLarge, 0.5));
    column->addWidget(new PlaceholderLine(profileText().bodyMedium, 0.7));
    row->addWidget(texts, 1);
    // Follows the header's nesting: settingsGear without actions gives 0 circles, not 1.
    const int circles = buttons.actions ? (buttons.settingsGear ? 2 : 1) : 0;
    for (int i = 0; i < circles; ++i) {
        auto* room = new QWidget;
        // The 36 circle sits in a box of the real button's size, so the text column keeps its
        // width when the header takes over.
        room->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        auto* centre = new QHBoxLayout(room);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(new SkeletonCircle(36), 0, Qt::AlignCenter);
        row->addWidget(room);
    }
    setChild(body);
}

} // namespace velquin
