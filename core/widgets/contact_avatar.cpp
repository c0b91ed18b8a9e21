/*
 * Paints a round avatar showing a picture, an icon, initials or a person glyph, in that order of
 * preference. The name comes from the display name, then from a contact lookup shared by all
 * avatars, then from the raw text. Name and initials are worked out again at each use, so the
 * setters just store their value and ask for a repaint. Everything but pictures goes through
 * paintAvatarCircle, which needs only a painter and colours; paintEvent draws pictures itself.
 */
#include "core/widgets/contact_avatar.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStringView>

namespace velquin {

namespace {

// One lookup for the whole process, created at first use. It is empty until set, so callers test
// it before calling.
ContactAvatar::NameLookup& nameLookup() {
    static ContactAvatar::NameLookup lookup;
    return lookup;
}

// One code point of text starting at i, and its length in UTF-16 units.
char32_t codePointAt(const QString& text, qsizetype i, qsizetype* length) {
    const QChar c = text.at(i);
    // An unpaired surrogate falls through as a single unit. It is not a letter, and the caller's
    // loop still moves on.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *length = 1;
    return c.unicode();
}

// The first letter of the word with the combining marks that follow it (so a
// decomposed "É" stays one letter), or empty when the word has none.
QString firstLetterOf(const QString& word) {
    // Skips whatever comes before the first letter: "(Ann)" gives "A", and "42" gives nothing.
    for (qsizetype i = 0; i < word.size();) {
        qsizetype n = 1;
        if (QChar::isLetter(codePointAt(word, i, &n))) {
            qsizetype end = i + n;
            while (end < word.size()) {
                qsizetype m = 1;
                if (!QChar::isMark(codePointAt(word, end, &m))) {
                    break;
                }
                end += m;
            }
            return word.mid(i, end - i);
        }
        i += n;
    }
    return QString();
}

} // namespace

bool isE164Like(const QString& text) {
    // Accepts 7 to 15 digits, the first not 0, with an optional plus in front.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[1-9][0-9]{6,14}$"));
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // Separators are dropped before matching, so "+1 (555) 010-0199" is tested as
        // "+15550100199". Only ASCII digits are kept.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) {
            kept.append(c);
        }
    }
    return pattern.match(kept).hasMatch();
}

QString avatarInitials(const QString& name) {
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QStringList letters;
    // Words without a letter add nothing: "Ann Mary Lee" gives "AL", and "Ann 42" gives just "A".
    for (const QString& word : name.trimmed().split(space, Qt::SkipEmptyParts)) {
        const QString letter = firstLetterOf(word);
        if (!letter.isEmpty()) {
            letters.append(letter);
        }
    }
    if (letters.isEmpty()) {
        return QString();
    }
    // With one letter, first and last are the same, and joining them would show it twice.
    if (letters.size() == 1) {
        return letters.first().toUpper();
    }
    return (letters.first() + letters.last()).toUpper();
}

ContactAvatar::ContactAvatar(QString numberOrName, int size, QWidget* parent)
    : QWidget(parent), numberOrName_(std::move(numberOrName)), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // Decoration: the name beside it carries the meaning.
    setAccessibleName(QString());
}

void ContactAvatar::setNumberOrName(QString numberOrName) {
    if (numberOrName != numberOrName_) {
        numberOrName_ = std::move(numberOrName);
        update();
    }
}

void ContactAvatar::setDisplayName(std::optional<QString> displayName) {
    // An empty display name differs from none: it hides the number or name and leads to the person
    // glyph.
    if (displayName != displayName_) {
        displayName_ = std::move(displayName);
        update();
    }
}

void ContactAvatar::setIcon(std::optional<char16_t> glyph) {
    if (glyph != icon_) {
        icon_ = glyph;
        update();
    }
}

void ContactAvatar::setImage(QImage image) {
    // A null image takes the picture away, and content() falls back to the icon or the name.
    image_ = std::move(image);
    update();
}

void ContactAvatar::setAvatarSize(int size) {
    if (size != size_) {
        size_ = size;
        // Has the parent layout measure the widget again; update() alone would just repaint it at
        // the old size.
        updateGeometry();
        update();
    }
}

void ContactAvatar::setContactNameLookup(NameLookup lookup) {
    // Avatars already on screen are not repainted here; they use the new lookup the next time they
    // paint.
    nameLookup() = std::move(lookup);
}

QString ContactAvatar::resolvedName() const {
    if (displayName_) {
        return *displayName_;
    }
    // The lookup runs on every use, so a contact added meanwhile shows up at
    // the next paint.
    if (!icon_ && isE164Like(numberOrName_) && nameLookup()) {
        // When the lookup finds nothing, the number itself is returned, and initials() then turns
        // it into the person glyph.
        if (std::optional<QString> found = nameLookup()(numberOrName_)) {
            return *found;
        }
    }
    return numberOrName_;
}

QString ContactAvatar::initials() const {
    if (icon_) {
        return QString();
    }
    const QString name = resolvedName().trimmed();
    // A number (also a formatted one from the lookup) never becomes initials.
    if (name.isEmpty() || isE164Like(name)) {
        return QString();
    }
    return avatarInitials(name);
}

ContactAvatar::Content ContactAvatar::content() const {
    // The same order decides what is painted, so an avatar with both a picture and an icon shows
    // the picture.
    if (!image_.isNull()) {
        return Content::image;
    }
    if (icon_) {
        return Content::icon;
    }
    return initials().isEmpty() ? Content::person : Content::initials;
}

void ContactAvatar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
    }
}

bool ContactAvatar::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // High contrast draws a ring: follow the metrics of wherever it is shown.
        MediaData::depend(this, [this] { update(); });
    }
    return QWidget::event(event);
}

void paintAvatarCircle(QPainter* p, const QRectF& circle, const AppColors& c, const AppThemeData* theme,
                       const QString& initials, std::optional<char16_t> glyph, bool highContrast) {
    // Paired with restore() at the end, so the caller's pen, brush and font survive.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(c.hoverFill);
    p->drawEllipse(circle);
    const qreal size = circle.width();
    if (glyph) {
        const qreal side = size * IdentityTokens::avatarIconScale;
        paintGlyph(p, QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), *glyph,
                   c.textSecondary);
    } else if (!initials.isEmpty()) {
        // The avatar's own measure: the user's text scale does not enlarge it.
        QFont font = (theme ? theme : &AppTheme::lightTheme())->text.labelLarge.font();
        // A pixel size must be above 0 for QFont, and a very small circle could round down to 0.
        font.setPixelSize(std::max(1, qRound(size * IdentityTokens::avatarInitialsScale)));
        p->setFont(font);
        p->setPen(c.textPrimary);
        p->drawText(circle, Qt::AlignCenter, initials);
    } else {
        const qreal side = size * IdentityTokens::avatarPersonScale;
        paintGlyph(p, QRectF(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                   icon_glyphs::account, c.textSecondary);
    }
    if (highContrast) {
        // A ring keeps the circle visible against a background of the same fill.
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(c.borderStrong, 1));
        // A pen one wide straddles its path, so moving the path in by half keeps the whole ring
        // inside the circle.
        p->drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p->restore();
}

void ContactAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = AppColors::of(this);
    // Centres the circle when the widget is larger than the avatar: width 48 with size 40 leaves 4
    // on each side.
    const QRectF circle((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
    const bool highContrast = MediaData::of(this).highContrast;
    if (content() != Content::image) {
        paintAvatarCircle(&p, circle, c, AppTheme::of(this), initials(), icon_, highContrast);
        return;
    }
    // Cover the circle, centred, keeping the picture's proportions.
    p.setPen(Qt::NoPen);
    // Painted under the picture, so the fill shows through where the picture is transparent.
    p.setBrush(c.hoverFill);
    p.drawEllipse(circle);
    QPainterPath clip;
    clip.addEllipse(circle);
    // A 200 by 100 picture in a circle of 40 becomes 80 by 40; the 20 beyond each side is cut off
    // by the clip.
    const QSizeF scaled = QSizeF(image_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(circle.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    // Limits the clip to the picture; restore() lifts it before the ring is drawn.
    p.save();
    p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image_);
    p.restore();
    if (highContrast) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.borderStrong, 1));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace velquin
