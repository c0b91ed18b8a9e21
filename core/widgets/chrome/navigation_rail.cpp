/*
 * Builds the side navigation rail: logo and title, a scrolling list of destinations with their
 * sub-items, and a user block at the bottom. Static tables describe the destination rows, and each
 * row becomes a RailEntry that paints itself and reports taps through the actions given at
 * construction. setState() stores the new state and moves the width, setRailWidth() decides
 * whether labels fit, and refresh() pushes the result into the widgets. Texts take a separate
 * path, retranslate(), which runs at construction and again when the language or the parent
 * changes.
 */
#include "core/widgets/chrome/navigation_rail.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/velquin_logo.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <map>

namespace velquin {

namespace {

// Logo, entry icons and avatar are all centred in a column of this width at the leading edge, so
// they stay put while the rail widens or narrows.
constexpr int kIconColumn = 53;
constexpr int kEntryMargin = 8;
constexpr int kDestinationHeight = 48;
constexpr int kSubHeight = 36;
constexpr qreal kRailRadius = 20;
constexpr int kAvatarRadius = 16;

// The key is looked up by navigationRailLabel(); the id becomes the widget's object name, by which
// entry() finds the row again.
struct EntrySpec {
    char16_t glyph;
    const char* key;
    const char* id;
};

// Position is meaning here: the index is what onDestinationSelected receives and what
// selectedIndex is compared with. The loops below count to 4, and indexes 2 and 3 are the ones
// that carry sub-items, so reordering or adding rows means changing those too.
const EntrySpec kDestinations[] = {
    {icon_glyphs::viewGrid, "navigationBuild", "nav.build"},
    {icon_glyphs::layers, "navigationActivity", "nav.activity"},
    {icon_glyphs::phone, "glassNavigationRailPhone", "nav.phone"},
    {icon_glyphs::account, "navigationYou", "nav.you"},
};
// The index within this table is the value passed to onPhoneSub and compared with phoneSubIndex.
const EntrySpec kPhoneSubItems[] = {
    {icon_glyphs::history, "glassNavigationRailRecents", "nav.phone.recents"},
    {icon_glyphs::accountBoxOutline, "glassNavigationRailContacts", "nav.phone.contacts"},
    {icon_glyphs::message, "glassNavigationRailMessages", "nav.phone.messages"},
};
const EntrySpec kProfileSubItems[] = {
    {icon_glyphs::formatListBulleted, "glassNavigationRailOverview", "nav.profile.overview"},
    {icon_glyphs::creditCard, "glassNavigationRailPlan", "nav.profile.plan"},
};

// Lets painting code lay out left to right and flip the finished box. In a widget 200 wide, a box
// from 10 to 30 moves to 170 to 190 under a right-to-left layout; its width is kept.
QRectF mirrored(const QWidget* w, QRectF box) {
    if (w->layoutDirection() == Qt::RightToLeft) {
        box.moveLeft(w->width() - box.right());
    }
    return box;
}

// The glyph painted with a gradient across its box (the selected destination).
void paintGradientGlyph(QPainter* p, const QRectF& box, char16_t glyph, const AppGradient& gradient) {
    const QString family = icon_glyphs::ensureIconFontLoaded();
    // Without the icon font nothing is drawn, rather than a stray character from a fallback font.
    if (family.isEmpty()) {
        return;
    }
    QFont font(family);
    // QFont does not accept a pixel size of 0, so an empty box still asks for 1.
    font.setPixelSize(std::max(1, qRound(std::min(box.width(), box.height()))));
    p->save();
    p->setFont(font);
    // Text is filled with the pen's brush, so the gradient goes into the pen, spread over the
    // glyph's own box.
    p->setPen(QPen(QBrush(gradient.toQGradient(box)), 1));
    p->drawText(box, Qt::AlignCenter, icon_glyphs::glyph(glyph));
    p->restore();
}

// The rail's title beside the logo, painted with the accent gradient.
class RailTitle : public QWidget {
public:
    explicit RailTitle(QWidget* parent = nullptr) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(32);
    }
    void setText(const QString& text) {
        text_ = text;
        setAccessibleName(text);
        update();
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        AppTextStyle style = textThemeOf(this).titleMedium;
        style.weight = 700;
        const QFont font = scaledFont(style, textScaleOf(this));
        const QFontMetricsF metrics(font);
        const QString shown = metrics.elidedText(text_, Qt::ElideRight, width());
        // The box is as wide as the shown text, not the widget, so a short title still runs
        // through the whole gradient.
        const qreal textWidth = std::min<qreal>(metrics.horizontalAdvance(shown), width());
        QRectF box(0, (height() - metrics.height()) / 2, textWidth, metrics.height());
        box = mirrored(this, box);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QPen(QBrush(AppColors::of(this).accentGradient.toQGradient(box)), 1));
        // The direction is judged from the full text, so eliding cannot change it.
        drawTextIn(&p, box, Qt::AlignVCenter | Qt::AlignLeading, shown, layoutDirection(),
                   textDirectionIn(text_, layoutDirection()));
    }

private:
    QString text_;
};

// The hairline above the user block.
class RailDivider : public QWidget {
public:
    RailDivider() { setFixedHeight(DesignTokens::kHairline); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), AppColors::of(this).selectedFill);
    }
};

} // namespace

// The user's picture (or a user icon when there is no address) in a soft
// circle; a tap opens the settings.
class RailUserAvatar : public InteractiveSurface {
public:
    explicit RailUserAvatar(QWidget* parent = nullptr) : InteractiveSurface(parent) {
        setFixedSize(kIconColumn, DesignTokens::kMinTapTarget);
        setShapeRadius(DesignTokens::kInkRadius);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("rail.avatar"));
    }
    void setUser(const NavigationRailUser& user) {
        user_ = user;
        update();
    }
    bool drawsUserIcon() const { return user_.avatarAddress.isEmpty(); }
    void setOpenSettings(std::function<void()> open) {
        // Kept even while the picture takes no taps, so setPictureOnly(false) can put it back and
        // the two setters may be called in either order.
        open_ = std::move(open);
        setOnTap(pictureOnly_ ? std::function<void()>() : open_);
    }
    // Beside the gear (a wide rail) the picture is no second "Settings"
    // control, only the user's picture; alone (a narrow rail) it is the
    // settings button.
    void setPictureOnly(bool pictureOnly, const QString& settings, const QString& photo) {
        pictureOnly_ = pictureOnly;
        // Starts from the current semantics, so only the role changes.
        SurfaceSemantics s = semantics();
        s.role = pictureOnly ? QAccessible::Graphic : QAccessible::Button;
        setSemantics(s);
        // An empty handler removes the tap.
        setOnTap(pictureOnly ? std::function<void()>() : open_);
        setAccessibleName(pictureOnly ? photo : settings);
        setToolTip(pictureOnly ? QString() : settings);
    }

protected:
    void paintBackground(QPainter* p) override {
        const AppColors& colors = AppColors::of(this);
        // In the 53 px column the circle runs from 10.5 to 42.5, in line with the entry icons.
        const QRectF circle(width() / 2.0 - kAvatarRadius, height() / 2.0 - kAvatarRadius, 2 * kAvatarRadius,
                            2 * kAvatarRadius);
        QPainterPath path;
        path.addEllipse(circle);
        p->fillPath(path, colors.tintSoft);
        // Three cases: an image is clipped to the circle, a user without an address gets the icon,
        // and an address without an image leaves the bare circle.
        if (!user_.avatar.isNull()) {
            p->save();
            p->setClipPath(path);
            p->drawImage(circle, user_.avatar);
            p->restore();
        } else if (drawsUserIcon()) {
            const QRectF icon(circle.center() - QPointF(8, 8), QSizeF(16, 16));
            paintGlyph(p, icon, icon_glyphs::account, colors.textSecondary);
        }
    }

private:
    NavigationRailUser user_;
    std::function<void()> open_;
    bool pictureOnly_ = false;
};

// An explicit choice wins over everything. Otherwise the flag counts only in expanded and wide
// windows: a smaller window is narrow even when collapsedFlag is false.
bool navigationRailIsNarrow(std::optional<bool> collapsed, WindowSizeClass sizeClass, bool collapsedFlag) {
    if (collapsed) {
        return *collapsed;
    }
    if (sizeClass == WindowSizeClass::expanded || sizeClass == WindowSizeClass::wide) {
        return collapsedFlag;
    }
    return true;
}

QString navigationRailLabel(const AppLocalizations& c, const QString& key) {
    // Holds getters, not texts, so a single table built on first use serves every catalogue passed
    // in.
    static const std::map<QString, QString (AppLocalizations::*)() const> known = {
        {QStringLiteral("navigationBuild"), &AppLocalizations::navigationBuild},
        {QStringLiteral("navigationActivity"), &AppLocalizations::navigationActivity},
        {QStringLiteral("glassNavigationRailPhone"), &AppLocalizations::glassNavigationRailPhone},
        {QStringLiteral("navigationYou"), &AppLocalizations::navigationYou},
        {QStringLiteral("glassNavigationRailRecents"), &AppLocalizations::glassNavigationRailRecents},
        {QStringLiteral("glassNavigationRailContacts"), &AppLocalizations::glassNavigationRailContacts},
        {QStringLiteral("glassNavigationRailMessages"), &AppLocalizations::glassNavigationRailMessages},
        {QStringLiteral("glassNavigationRailOverview"), &AppLocalizations::glassNavigationRailOverview},
        {QStringLiteral("glassNavigationRailPlan"), &AppLocalizations::glassNavigationRailPlan},
        {QStringLiteral("glassNavigationRailActions"), &AppLocalizations::glassNavigationRailActions},
        {QStringLiteral("glassNavigationRailConversations"),
         &AppLocalizations::glassNavigationRailConversations},
        {QStringLiteral("glassNavigationRailProfile"), &AppLocalizations::glassNavigationRailProfile},
        {QStringLiteral("glassNavigationRailCalendar"), &AppLocalizations::glassNavigationRailCalendar},
    };
    const auto it = known.find(key);
    // An unknown key is returned as it is and shows up as the label.
    return it == known.end() ? key : (c.*(it->second))();
}

// ---- RailEntry ---------------------------------------------------------------

RailEntry::RailEntry(Kind kind, char16_t glyph, QString labelKey, QString id, QWidget* parent)
    : InteractiveSurface(parent), kind_(kind), glyph_(glyph), labelKey_(std::move(labelKey)) {
    // entry() searches by this name, so ids have to be unique within a rail.
    setObjectName(id);
    setCursor(Qt::PointingHandCursor);
    setShapeRadius(DesignTokens::kInkRadius);
    switch (kind_) {
    case Kind::destination:
        setFixedHeight(kDestinationHeight);
        break;
    case Kind::sub:
        setFixedHeight(kSubHeight);
        break;
    case Kind::icon:
        setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        break;
    case Kind::signOut:
        // A minimum, not a fixed height: unlike the other kinds, this button may grow.
        setMinimumHeight(DesignTokens::kMinTapTarget);
        break;
    }
    // The label is still empty here; the rail fills it in through setLabel() once all entries
    // exist.
    refreshSemantics();
}

// Leaves the label out, so a long translation is elided instead of widening the rail.
QSize RailEntry::sizeHint() const {
    switch (kind_) {
    case Kind::destination:
        return {GlassNavigationRail::kNarrowWidth - 2 * kEntryMargin, kDestinationHeight};
    case Kind::sub:
        return {GlassNavigationRail::kNarrowWidth - 2 * kEntryMargin, kSubHeight};
    case Kind::icon:
    case Kind::signOut:
        break;
    }
    return {DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget};
}

void RailEntry::setLabel(const QString& label) {
    label_ = label;
    refreshSemantics();
    update();
}

void RailEntry::setSelected(bool selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    refreshSemantics();
    update();
}

void RailEntry::setShowLabel(bool show) {
    if (showLabel_ == show) {
        return;
    }
    showLabel_ = show;
    // Needed here because an entry that hides its label explains itself by tooltip instead.
    refreshSemantics();
    update();
}

void RailEntry::setCaret(bool caret) {
    if (caret_ != caret) {
        caret_ = caret;
        update();
    }
}

void RailEntry::refreshSemantics() {
    setAccessibleName(label_);
    // The icon-only buttons of the user block always explain themselves.
    const bool tooltip = kind_ == Kind::icon || !showLabel_;
    setToolTip(tooltip ? label_ : QString());
    // Built from scratch, so anything other than the selected flag returns to its default on each
    // call.
    SurfaceSemantics s;
    s.selected = selected_;
    setSemantics(s);
}

void RailEntry::paintBackground(QPainter* p) {
    const AppColors& colors = AppColors::of(this);
    if (selected_ && (kind_ == Kind::destination || kind_ == Kind::sub)) {
        QColor fill = colors.tintSoft;
        if (kind_ == Kind::sub) {
            // Sub-items get the same fill at half strength: an alpha of 0.2 becomes 0.1, which
            // sets them below their destination.
            fill.setAlphaF(fill.alphaF() * 0.5f);
        }
        p->fillPath(shapePath(), fill);
    } else if (kind_ == Kind::signOut && showLabel_) {
        p->fillPath(shapePath(), colors.hoverFill);
    }
}

void RailEntry::paintEvent(QPaintEvent* event) {
    // The base class goes first, so icon and label are painted on top of what it draws.
    InteractiveSurface::paintEvent(event);
    const AppColors& colors = AppColors::of(this);
    const AppTextTheme& text = textThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal h = height();

    if (kind_ == Kind::icon) {
        paintGlyph(&p, QRectF((width() - 18) / 2.0, (h - 18) / 2.0, 18, 18), glyph_, colors.textTertiary);
        return;
    }
    if (kind_ == Kind::signOut) {
        const QFont font = scaledFont(text.bodySmall, textScaleOf(this));
        const qreal textWidth = showLabel_ ? QFontMetricsF(font).horizontalAdvance(label_) : 0;
        const qreal gap = showLabel_ ? 6 : 0;
        // Icon and label are centred as one group with at least 8 px free on each side. At width
        // 200, a 60 px label gives a total of 82 starting at 59; a 300 px label is held to 184
        // starting at 8, leaving 162 for the elided text.
        const qreal total = std::min<qreal>(16 + gap + textWidth, width() - 16);
        const qreal x = (width() - total) / 2;
        paintGlyph(&p, mirrored(this, QRectF(x, (h - 16) / 2, 16, 16)), glyph_, colors.textSecondary);
        if (showLabel_) {
            const QRectF box = mirrored(this, QRectF(x + 16 + gap, 0, total - 16 - gap, h));
            p.setFont(font);
            p.setPen(colors.textSecondary);
            drawTextIn(&p, box, Qt::AlignVCenter | Qt::AlignLeading,
                       QFontMetricsF(font).elidedText(label_, Qt::ElideRight, box.width()), layoutDirection(),
                       textDirectionIn(label_, layoutDirection()));
        }
        return;
    }

    const bool destination = kind_ == Kind::destination;
    const qreal iconSize = destination ? 24 : 18;
    // Both sizes share a centre at 26.5: the 24 px icon starts at 14.5, the 18 px one at 17.5.
    const QRectF iconBox =
        mirrored(this, QRectF((kIconColumn - iconSize) / 2, (h - iconSize) / 2, iconSize, iconSize));
    if (destination && selected_) {
        paintGradientGlyph(&p, iconBox, glyph_, colors.accentGradient);
    } else if (destination) {
        paintGlyph(&p, iconBox, glyph_, colors.textSecondary);
    } else {
        paintGlyph(&p, iconBox, glyph_, selected_ ? colors.tint : colors.textTertiary);
    }
    if (!showLabel_) {
        return;
    }
    AppTextStyle style = destination ? text.bodyMedium : text.bodySmall;
    style.weight = selected_ ? 600 : 400;
    const QFont font = scaledFont(style, textScaleOf(this));
    const qreal start = kIconColumn + 4;
    // The caret needs its own 14 px, 8 to the edge and 4 towards the label, 26 together; without
    // it 8 px stay free at the end.
    const qreal caretRoom = destination && caret_ ? 14 + 8 + 4 : 8;
    // At width 200 the label starts at 57 and gets 117 px beside a caret, 135 without. The floor
    // of 0 covers widths too small for any text.
    const QRectF box = mirrored(this, QRectF(start, 0, std::max<qreal>(0, width() - start - caretRoom), h));
    p.setFont(font);
    p.setPen(selected_ ? colors.tint : (destination ? colors.textSecondary : colors.textTertiary));
    // A Latin name in the Arabic rail ends in its ellipsis, at its own end.
    drawTextIn(&p, box, Qt::AlignVCenter | Qt::AlignLeading,
               QFontMetricsF(font).elidedText(label_, Qt::ElideRight, box.width()), layoutDirection(),
               textDirectionIn(label_, layoutDirection()));
    if (destination && caret_) {
        // Uses the same 8 and 14 as caretRoom above, so the two have to change together.
        paintGlyph(&p, mirrored(this, QRectF(width() - 8 - 14, (h - 14) / 2, 14, 14)),
                   icon_glyphs::chevronDown, colors.tint);
    }
}

// ---- GlassNavigationRail -------------------------------------------------------

GlassNavigationRail::GlassNavigationRail(NavigationRailActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("nav.rail"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* outer = new QHBoxLayout(this);
    // Leading and bottom inset; the rail's top meets the title bar.
    outer->setContentsMargins(kOuterInset, 0, 0, kOuterInset);
    outer->setSpacing(0);

    AppGlassContainerParams glass;
    glass.radius = kRailRadius;
    glass.inset = QMargins(0, DesignTokens::kSpace16, 0, DesignTokens::kSpace16);
    glass_ = new AppGlassContainer(glass);
    outer->addWidget(glass_);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildBranding());
    layout->addSpacing(DesignTokens::kSpace24);
    // The stretch hands spare height to the destinations, which keeps the user block at the bottom
    // and lets the list scroll when room runs out.
    layout->addWidget(buildDestinations(), 1);
    layout->addWidget(buildUserBlock());
    glass_->setChild(column);

    animation_ = new QVariantAnimation(this);
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setRailWidth(v.toInt()); });
    // Comes after the build calls because it may run refresh(), which touches the title, the
    // avatar and the entries.
    setRailWidth(kWideWidth);
    retranslate();
    // Called explicitly, since setRailWidth() refreshes only when label visibility changes.
    refresh();
}

QWidget* GlassNavigationRail::buildBranding() {
    auto* row = new QWidget;
    row->setFixedHeight(32);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kEntryMargin, 0, kEntryMargin, 0);
    layout->setSpacing(0);
    // As wide as the entries' icon column, so the logo lines up with the icons below and stays in
    // place when the title is hidden.
    auto* logoColumn = new QWidget;
    logoColumn->setFixedWidth(kIconColumn);
    auto* logoBox = new QHBoxLayout(logoColumn);
    logoBox->setContentsMargins(0, 0, 0, 0);
    logoBox->addWidget(new VelquinLogo(32), 0, Qt::AlignCenter);
    layout->addWidget(logoColumn);
    layout->addSpacing(DesignTokens::kSpace4);
    title_ = new RailTitle;
    title_->setObjectName(QStringLiteral("rail.title"));
    layout->addWidget(title_, 1);
    return row;
}

// The entry is created without a parent and gets one when the caller adds it to a layout. entries_
// only refers to it and does not own it.
RailEntry* GlassNavigationRail::addEntry(RailEntry::Kind kind, char16_t glyph, const QString& key,
                                         const QString& id, std::function<void()> onTap) {
    auto* entry = new RailEntry(kind, glyph, key, id);
    entry->setOnTap(std::move(onTap));
    entries_.push_back(entry);
    return entry;
}

QWidget* GlassNavigationRail::buildDestinations() {
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each entry sits in a holder whose margins form the gap to the rail's edge, so the entry's
    // own fill and tap area stop short of it.
    auto addRow = [layout](RailEntry* e, int vertical) {
        auto* holder = new QWidget;
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(kEntryMargin, vertical, kEntryMargin, vertical);
        box->addWidget(e);
        layout->addWidget(holder);
    };
    for (int i = 0; i < 4; ++i) {
        const EntrySpec& d = kDestinations[i];
        // The index is captured by value, as the loop variable is gone by the time of a tap. The
        // action is looked up at the tap and may be empty.
        addRow(addEntry(RailEntry::Kind::destination, d.glyph, QString::fromLatin1(d.key),
                        QString::fromLatin1(d.id),
                        [this, i] {
                            if (actions_.onDestinationSelected)
                                actions_.onDestinationSelected(i);
                        }),
               DesignTokens::kSpace2);
        // Sub-items directly follow their destination and are laid out whether or not it is
        // selected; refresh() changes their highlight and label, not their visibility.
        if (i == 2) {
            for (int p = 0; p < 3; ++p) {
                const EntrySpec& s = kPhoneSubItems[p];
                addRow(addEntry(RailEntry::Kind::sub, s.glyph, QString::fromLatin1(s.key),
                                QString::fromLatin1(s.id),
                                [this, p] {
                                    if (actions_.onPhoneSub)
                                        actions_.onPhoneSub(p);
                                }),
                       0);
            }
        }
        if (i == 3) {
            for (int p = 0; p < 2; ++p) {
                const EntrySpec& s = kProfileSubItems[p];
                addRow(addEntry(RailEntry::Kind::sub, s.glyph, QString::fromLatin1(s.key),
                                QString::fromLatin1(s.id),
                                [this, p] {
                                    if (actions_.onProfileSub)
                                        actions_.onProfileSub(p);
                                }),
                       0);
            }
        }
    }
    layout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rail.destinations"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The list takes the viewport's width and labels are elided, so there is nothing to scroll
    // sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns background filling on for the widget it receives;
    // otherwise the list would cover the glass.
    list->setAutoFillBackground(false);
    return scroll;
}

QWidget* GlassNavigationRail::buildUserBlock() {
    userBlock_ = new QWidget;
    userBlock_->setObjectName(QStringLiteral("rail.user"));
    auto* layout = new QVBoxLayout(userBlock_);
    layout->setContentsMargins(kEntryMargin, 0, kEntryMargin, 0);
    layout->setSpacing(0);
    layout->addWidget(new RailDivider);
    layout->addSpacing(DesignTokens::kSpace12);

    auto* row = new QWidget;
    userRow_ = row;
    row->setMinimumHeight(DesignTokens::kMinTapTarget);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    avatar_ = new RailUserAvatar;
    // Avatar and gear lead to the same action; setPictureOnly() sees to it that only one of them
    // is a control at a time.
    avatar_->setOpenSettings([this] {
        if (actions_.onOpenSettings)
            actions_.onOpenSettings();
    });
    rowLayout->addWidget(avatar_);
    userText_ = new QWidget;
    auto* textBox = new QVBoxLayout(userText_);
    textBox->setContentsMargins(DesignTokens::kSpace4, 0, 0, 0);
    textBox->setSpacing(0);
    textBox->addStretch();
    // Only the type style is taken from the light theme; the colours are named as members of
    // AppColors, separate from it.
    AppTextStyle nameStyle = AppTheme::lightTheme().text.bodySmall;
    nameStyle.weight = 600;
    userName_ = new ElidedLabel(QString(), nameStyle, &AppColors::textPrimary);
    userName_->setObjectName(QStringLiteral("rail.userName"));
    userEmail_ = new ElidedLabel(QString(), AppTheme::lightTheme().text.labelSmall, &AppColors::textTertiary);
    userEmail_->setObjectName(QStringLiteral("rail.userEmail"));
    textBox->addWidget(userName_);
    textBox->addWidget(userEmail_);
    textBox->addStretch();
    rowLayout->addWidget(userText_, 1);
    // An empty key marks an entry whose text retranslate() sets by id instead of through the key
    // table.
    rowLayout->addWidget(addEntry(RailEntry::Kind::icon, icon_glyphs::pencil, QString(),
                                  QStringLiteral("rail.editProfile"), [this] {
                                      if (actions_.onEditProfile)
                                          actions_.onEditProfile();
                                  }));
    rowLayout->addSpacing(DesignTokens::kSpace8);
    rowLayout->addWidget(
        addEntry(RailEntry::Kind::icon, icon_glyphs::cog, QString(), QStringLiteral("rail.settings"), [this] {
            if (actions_.onOpenSettings)
                actions_.onOpenSettings();
        }));
    layout->addWidget(row);
    layout->addSpacing(DesignTokens::kSpace8);
    layout->addWidget(addEntry(RailEntry::Kind::signOut, icon_glyphs::logout, QString(),
                               QStringLiteral("rail.signOut"), [this] {
                                   if (actions_.onSignOut)
                                       actions_.onSignOut();
                               }));
    return userBlock_;
}

// Returns null for an unknown id. refresh() and retranslate() use the result directly, so the ids
// they ask for must be ones created in the build functions.
RailEntry* GlassNavigationRail::entry(const QString& id) const {
    for (RailEntry* e : entries_) {
        if (e->objectName() == id) {
            return e;
        }
    }
    return nullptr;
}

void GlassNavigationRail::setState(NavigationRailState state) {
    // The first state places the rail without animation, even if it asks for the width already
    // set.
    const bool first = !hasState_;
    const bool narrowChanged = first || state.narrow != state_.narrow;
    hasState_ = true;
    // Stored before any width change, because setRailWidth() reads state_.narrow.
    state_ = std::move(state);
    if (narrowChanged) {
        const int target = state_.narrow ? kNarrowWidth : kWideWidth;
        const int duration = first ? 0 : DesignTokens::motionDuration(this, kAnimationMs);
        // Stopped first, so a running animation cannot overwrite the width set next.
        animation_->stop();
        if (duration <= 0 || target == railWidth_) {
            setRailWidth(target);
        } else {
            animation_->setDuration(duration);
            // Starts from the current width, so a reversal halfway continues from there instead of
            // jumping to an end.
            animation_->setStartValue(railWidth_);
            animation_->setEndValue(target);
            animation_->start();
        }
    }
    // Runs on every call, since selection or user may change while the width stays.
    refresh();
}

void GlassNavigationRail::setRailWidth(int width) {
    railWidth_ = width;
    glass_->setFixedWidth(width);
    // The outer widget also holds the leading inset, so it is wider than the glass by that much.
    setFixedWidth(width + kOuterInset);
    // Collapsing drops the labels on the first width step, while expanding brings them back only
    // beyond kLabelThreshold, so text is not squeezed into a rail that is still narrow.
    const bool labels = !state_.narrow && width > kLabelThreshold;
    // This runs for each animation step; the full refresh is kept for the step where labels appear
    // or vanish.
    if (labels != labels_) {
        labels_ = labels;
        refresh();
    }
}

void GlassNavigationRail::refresh() {
    for (RailEntry* e : entries_) {
        e->setShowLabel(labels_);
    }
    for (int i = 0; i < 4; ++i) {
        RailEntry* d = entry(QString::fromLatin1(kDestinations[i].id));
        d->setSelected(state_.selectedIndex == i);
        // Only Phone and You have sub-items, so only they show a caret, and only while selected.
        d->setCaret(state_.selectedIndex == i && (i == 2 || i == 3));
    }
    for (int p = 0; p < 3; ++p) {
        // The destination has to match too: with selectedIndex 0 and phoneSubIndex 1, no phone
        // sub-item is highlighted.
        entry(QString::fromLatin1(kPhoneSubItems[p].id))
            ->setSelected(state_.selectedIndex == 2 && state_.phoneSubIndex == p);
    }
    for (int p = 0; p < 2; ++p) {
        entry(QString::fromLatin1(kProfileSubItems[p].id))
            ->setSelected(state_.selectedIndex == 3 && state_.profileSubIndex == p);
    }
    title_->setVisible(labels_);
    // Without a user the whole row goes, gear included, but the divider and sign-out stay.
    userRow_->setVisible(state_.user.has_value());
    userText_->setVisible(labels_);
    entry(QStringLiteral("rail.editProfile"))->setVisible(labels_ && state_.canEditProfile);
    entry(QStringLiteral("rail.settings"))->setVisible(labels_);
    const AppLocalizations t = localizationsOrEnglish(this);
    // labels_ also decides whether the gear shows, so the avatar becomes the settings button just
    // when the gear is hidden.
    avatar_->setPictureOnly(labels_, t.settingsTitle(), t.profileEditprofilesheetProfilePhoto());
    // With no user, the previous name, address and picture stay in the hidden widgets until the
    // next user replaces them.
    if (state_.user) {
        const AppLocalizations c = localizationsOrEnglish(this);
        avatar_->setUser(*state_.user);
        userName_->setText(state_.user->name.isEmpty() ? c.commonUserFallback() : state_.user->name);
        userEmail_->setText(state_.user->email);
        // An empty address gives up its line, which leaves the name centred between the stretches.
        userEmail_->setVisible(!state_.user->email.isEmpty());
    }
}

void GlassNavigationRail::retranslate() {
    const AppLocalizations c = localizationsOrEnglish(this);
    // The cast relies on buildBranding() having stored a RailTitle in title_.
    static_cast<RailTitle*>(title_)->setText(c.glassNavigationRailTitle());
    for (RailEntry* e : entries_) {
        // Skips the edit, settings and sign-out entries, which are named one by one below.
        if (!e->labelKey().isEmpty()) {
            e->setLabel(navigationRailLabel(c, e->labelKey()));
        }
    }
    entry(QStringLiteral("rail.editProfile"))->setLabel(c.glassNavigationRailEditProfile());
    entry(QStringLiteral("rail.settings"))->setLabel(c.settingsTitle());
    entry(QStringLiteral("rail.signOut"))->setLabel(c.glassNavigationRailSignOut());
    // The avatar's name and tooltip are texts too; passing labels_ again keeps its current role.
    avatar_->setPictureOnly(labels_, c.settingsTitle(), c.profileEditprofilesheetProfilePhoto());
    // A real name is not translated; only the fallback depends on the language.
    if (state_.user && state_.user->name.isEmpty()) {
        userName_->setText(c.commonUserFallback());
    }
}

bool GlassNavigationRail::event(QEvent* event) {
    // The base class handles the event first and its answer is returned unchanged, so
    // retranslating does not consume the event.
    const bool handled = QWidget::event(event);
    // Placed under another scope, or the scope's language changed.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) {
        retranslate();
    }
    return handled;
}

} // namespace velquin
