/*
 * Draws a rounded pill with an avatar and a name for an actor, and hides it for the user's own.
 * build() creates the two child widgets and watches the contacts cache; setActor() with a new
 * actor and each cache change lead to refresh(), which works out visibility, label and accessible
 * name together. Before build() the children are null, so refresh() settles only the visibility,
 * and build() ends with a refresh that fills in the rest.
 */
#include "features/dashboard/actor_chip.h"

#include "core/services/contacts_cache_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/phone_number_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>

namespace velquin {

namespace {

constexpr int kAvatar = 20;

// Keeps only the digits, then asks for 7 to 15 of them without a leading zero: "+1 555 123 4567"
// becomes 15551234567 and passes, while "020 7946 0958" starts with 0 and fails.
bool isPhoneLike(const QString& actor) {
    static const QRegularExpression pattern(QStringLiteral("^\\+?[1-9]\\d{6,14}$"));
    QString digits;
    for (const QChar c : actor) {
        if (c.isDigit()) {
            digits.append(c);
        }
    }
    return pattern.match(digits).hasMatch();
}

} // namespace

bool actorChipHidden(const std::optional<QString>& actor) {
    return !actor || actor->isEmpty() || actor->toLower() == QLatin1String("personal");
}

// Without a cache even a number comes back as written. The lookup gets the actor with its spaces
// and signs, not the bare digits.
QString actorChipLabel(const QString& actor, const ContactsCacheService* contacts) {
    if (contacts && isPhoneLike(actor)) {
        return contacts->lookupByPhone(actor).displayName;
    }
    return actor;
}

ActorChip::ActorChip(std::optional<QString> actor, QWidget* parent)
    : ScreenBase(parent), actor_(std::move(actor)) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover, false);
    setVisible(!actorChipHidden(actor_));
}

void ActorChip::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DesignTokens::kSpace4, DesignTokens::kSpace4, 10, DesignTokens::kSpace4);
    row->setSpacing(DesignTokens::kSpace6);
    avatar_ = new ContactAvatar(actor_.value_or(QString()), kAvatar, this);
    text_ = new NameOrNumberText(QString(), &AppTextTheme::labelMedium, 1, this);
    row->addWidget(avatar_);
    row->addWidget(text_);
    // The label follows the contacts cache: a contact saved later names the chip.
    watch(contactsCacheProvider, [this](const ContactsCacheState&) { refresh(); });
    refresh();
}

void ActorChip::setActor(std::optional<QString> actor) {
    if (actor == actor_) {
        return;
    }
    actor_ = std::move(actor);
    refresh();
}

void ActorChip::refresh() {
    const bool hidden = actorChipHidden(actor_);
    setVisible(!hidden);
    // A hidden chip keeps the old content in its children; the next visible refresh overwrites it.
    if (hidden || !avatar_) {
        label_.clear();
        return;
    }
    std::shared_ptr<ContactsCacheService> contacts;
    if (ProviderContainer* c = container()) {
        contacts = contactsCacheProvider.notifier(*c);
    }
    label_ = actorChipLabel(*actor_, contacts.get());
    avatar_->setNumberOrName(*actor_);
    avatar_->setDisplayName(label_);
    text_->setNameOrNumber(label_);
    setAccessibleName(label_);
    // A new label changes the layout's hint, so the parent layout has to ask for it again.
    updateGeometry();
}

// There is no layout before build(), so the hint is then 20 + 14 by 20 + 8, that is 34 by 28.
QSize ActorChip::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize(kAvatar + 14, kAvatar + 8);
}

// The width may shrink to 34 even with a layout, so a tight parent squeezes the text and not the
// height.
QSize ActorChip::minimumSizeHint() const {
    return layout() ? QSize(kAvatar + 14, layout()->minimumSize().height()) : sizeHint();
}

void ActorChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = colors();
    // The outline's centre lies half a pixel inside the edge. A chip 28 high gives a box of 27 and
    // a radius of 13.5, so the ends are half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    p.setPen(QPen(c.border, DesignTokens::kHairline));
    p.setBrush(c.surface);
    p.drawRoundedRect(box, radius, radius);
}

} // namespace velquin
