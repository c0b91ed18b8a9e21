/*
 * Lays out a list row from one set of parameters: a leading part, a title with a subtitle or
 * loading line, and at most one trailing part. The constructor and setParams both go through
 * rebuild, which replaces the row's widgets, chooses the tap action and focus, and ends by
 * refreshing the accessibility data. setSwitchValue changes the switch in place instead.
 * params_.switchValue holds the switch's state; a tap on the row and a click on the switch both
 * write it before they call onSwitchChanged.
 */
#include "core/widgets/app_list_tile.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/shimmer.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace velquin {

namespace {

constexpr int kLeadingIconBox = 28;
// The loading subtitle's bar: at least this wide at text scale 1.
constexpr qreal kPendingMinWidth = 64;

// A row may be built before it has a parent, and the lookup then throws. The empty hint is
// replaced when event() sees the row get a parent or be polished.
QString opensOutsideHint(const QWidget* context) {
    try {
        return AppLocalizations::of(context).commonOpensOutsideApp();
    } catch (const std::logic_error&) {
        return {}; // not yet under a catalogue; set again once it is
    }
}

} // namespace

// Only the sides change; top and bottom padding stay as the caller set them.
AppListTileParams atSheetRowInset(AppListTileParams params) {
    params.padding.setLeft(ModalTokens::kContentInset);
    params.padding.setRight(ModalTokens::kContentInset);
    return params;
}

AppListTile::AppListTile(AppListTileParams params, QWidget* parent)
    : InteractiveSurface(parent), params_(std::move(params)) {
    row_ = new QHBoxLayout(this);
    row_->setSpacing(0);
    // The switch is named after its row, so a rebuilt list gives the focus
    // back to the same row's switch.
    connect(this, &QObject::objectNameChanged, this, [this] { nameSwitch(); });
    setMinimumHeight(DesignTokens::kMinRowHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    rebuild();
}

// The first match wins, so a row shows one trailing part even if several are set. With both a
// custom widget and a switchValue, the widget is shown and no switch exists.
AppListTile::Trailing AppListTile::trailingFor(const AppListTileParams& p) {
    if (p.trailing) {
        return Trailing::custom;
    }
    if (p.switchValue) {
        return Trailing::toggle;
    }
    if (p.opensExternally) {
        return Trailing::external;
    }
    if (p.showChevron) {
        return Trailing::chevron;
    }
    return Trailing::none;
}

// Without a callback the switch is shown but disabled. A true result also means that switchValue
// holds a value, which flipSwitch and the click handler rely on when they read it.
bool AppListTile::switchReacts() const {
    return trailing() == Trailing::toggle && params_.enabled && static_cast<bool>(params_.onSwitchChanged);
}

void AppListTile::setParams(AppListTileParams params) {
    // Parts handed over before and not handed over again go with the old row.
    params_ = std::move(params);
    rebuild();
}

// For changes that come from outside: onSwitchChanged is not called. A row without a switch value,
// or with this value already, is left alone.
void AppListTile::setSwitchValue(bool on) {
    if (!params_.switchValue || *params_.switchValue == on) {
        return;
    }
    params_.switchValue = on;
    if (switch_) {
        // setChecked would emit toggled; the block keeps this change from being announced as a new
        // one.
        const QSignalBlocker block(switch_);
        switch_->setChecked(on);
    }
    updateSemantics();
}

void AppListTile::flipSwitch() {
    if (!switchReacts()) {
        return;
    }
    const bool next = !*params_.switchValue;
    setSwitchValue(next);
    // The callback may call setParams, which replaces params_ and the function stored in it. The
    // copy stays alive until the call returns.
    const std::function<void(bool)> changed = params_.onSwitchChanged;
    changed(next);
}

void AppListTile::rebuild() {
    for (const QPointer<QWidget>& part : parts_) {
        // A custom part that is handed over again must survive, as it is added to the new row
        // below. parts_ holds guarded pointers, so a part already deleted elsewhere reads as null
        // and is skipped.
        if (part && part != params_.leading && part != params_.trailing) {
            delete part;
        }
    }
    parts_.clear();
    // Deleting a layout item does not delete its widget, so a reused custom part lives on. The
    // middle column is itself an item and goes here.
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item;
    }
    row_->setContentsMargins(visualMargins(params_.padding, layoutDirection()));
    const bool enabled = params_.enabled;
    // Records each widget in parts_, so that the next rebuild can find and delete it.
    auto keep = [this](QWidget* w) {
        parts_.append(w);
        return w;
    };

    // Leading.
    if (params_.leading) {
        params_.leading->setParent(this);
        // A part narrower than an icon stands in the icon's place, so the
        // titles of a group's rows start in one column.
        const int width = params_.leading->sizeHint().expandedTo(params_.leading->minimumSize()).width();
        // A part 21 wide has 7 to spare: 3 go before it and 4 after, on top of the usual space. A
        // part of 28 or more gets no extra, and its title starts further in.
        const int spare = std::max(0, kLeadingIconBox - width);
        if (spare > 0) {
            row_->addSpacing(spare / 2);
        }
        row_->addWidget(keep(params_.leading), 0, Qt::AlignVCenter);
        row_->addSpacing(DesignTokens::kSpace16 + spare - spare / 2);
    } else if (params_.icon) {
        const ThemedColor iconColor = params_.iconColor;
        auto* icon = new KitGlyph(
            *params_.icon, DesignTokens::kIconLarge,
            [this, iconColor](const AppColors& c) {
                if (!params_.enabled) {
                    return c.textDisabled;
                }
                return iconColor ? iconColor(c) : c.textSecondary;
            },
            this);
        // The same box width as for custom parts, so titles line up in rows of either kind.
        icon->setBoxSize(QSize(kLeadingIconBox, DesignTokens::kIconLarge));
        row_->addWidget(keep(icon), 0, Qt::AlignVCenter);
        row_->addSpacing(DesignTokens::kSpace16);
    }

    // Middle.
    auto* middle = new QVBoxLayout;
    middle->setSpacing(0);
    middle->setContentsMargins(0, 0, 0, 0);
    const AppTextTheme& text = AppTheme::lightTheme().text; // sizes are the same in both themes
    // The stretches above and below centre the lines when the row is taller than its text.
    middle->addStretch();
    title_ = new ElidedLabel(params_.title, text.titleSmall, &AppColors::textPrimary, this);
    // The colour function reads params_.enabled when it is called, not when it is made.
    title_->setColor([this](const AppColors& c) { return params_.enabled ? c.textPrimary : c.textDisabled; });
    title_->setMaxLines(params_.titleMaxLines);
    middle->addWidget(keep(title_));
    subtitle_ = nullptr;
    pending_ = nullptr;
    // A real subtitle wins over the pending one, so setting it replaces the loading line. A
    // subtitle that holds an empty string still counts as set.
    if (params_.subtitle) {
        middle->addSpacing(DesignTokens::kSpace2);
        subtitle_ = new ElidedLabel(*params_.subtitle, text.bodySmall, &AppColors::textSecondary, this);
        const ThemedColor subtitleColor = params_.subtitleColor;
        subtitle_->setColor([this, subtitleColor](const AppColors& c) {
            if (!params_.enabled) {
                return c.textDisabled;
            }
            return subtitleColor ? subtitleColor(c) : c.textSecondary;
        });
        subtitle_->setMaxLines(params_.subtitleMaxLines.value_or(0));
        middle->addWidget(keep(subtitle_));
    } else if (params_.pendingSubtitle) {
        middle->addSpacing(DesignTokens::kSpace2);
        // The kit's shimmering loading line, sized like the text it stands for.
        pending_ = new PendingTextLine(*params_.pendingSubtitle, text.bodySmall, kPendingMinWidth, this);
        middle->addWidget(keep(pending_), 0, Qt::AlignLeading);
    }
    middle->addStretch();
    // The middle takes all spare width, which pushes the trailing part to the row's end.
    row_->addLayout(middle, 1);

    // Trailing.
    switch_ = nullptr;
    QWidget* end = nullptr;
    switch (trailing()) {
    case Trailing::custom:
        params_.trailing->setParent(this);
        end = params_.trailing;
        break;
    case Trailing::toggle: {
        switch_ = new PaintedSwitch(this);
        switch_->setChecked(*params_.switchValue);
        switch_->setEnabled(switchReacts());
        // The switch is a Tab stop of its own: Space flips it, Enter goes on
        // to the row and opens it. A row whose only tap is the flip hands
        // its focus to the switch, so the keyboard meets it once.
        switch_->setFocusPolicy(switchReacts() ? Qt::StrongFocus : Qt::NoFocus);
        switch_->setAccessibleName(params_.title);
        nameSwitch();
        // clicked is not emitted by setChecked, so setSwitchValue cannot come back through this
        // handler.
        connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
            if (!switchReacts() || checked == *params_.switchValue) {
                return;
            }
            params_.switchValue = checked;
            updateSemantics();
            // Copied for the same reason as in flipSwitch: the callback may replace params_.
            const std::function<void(bool)> changed = params_.onSwitchChanged;
            changed(checked);
        });
        end = switch_;
        break;
    }
    case Trailing::external:
    case Trailing::chevron: {
        const bool external = trailing() == Trailing::external;
        auto* mark = new KitGlyph(
            external ? icon_glyphs::openInNew : icon_glyphs::chevronRight, DesignTokens::kIconMedium,
            [](const AppColors& c) { return c.textTertiary; }, this);
        // The chevron points along the reading direction and needs a mirrored form; the external
        // mark keeps one form.
        if (!external) {
            mark->setMirroredGlyph(icon_glyphs::chevronLeft);
        }
        end = mark;
        break;
    }
    case Trailing::none:
        break;
    }
    if (end) {
        row_->addSpacing(DesignTokens::kSpace8);
        row_->addWidget(keep(end), 0, Qt::AlignVCenter);
    }
    if (params_.leading && !parts_.contains(params_.leading)) {
        parts_.append(params_.leading);
    }

    // Disabled rows are greyed and inert, their parts with them.
    setEnabled(enabled);
    // onTap comes first, so in a row with both, a tap runs onTap and only the switch itself flips
    // the value. Without onTap the whole row flips it. If neither applies, the empty function
    // clears an earlier tap action.
    std::function<void()> tap;
    if (enabled && params_.onTap) {
        tap = params_.onTap;
    } else if (switchReacts()) {
        tap = [this] { flipSwitch(); };
    }
    InteractiveSurface::setOnTap(std::move(tap));
    // Null removes a proxy set by an earlier rebuild, so a row with its own onTap takes the focus
    // itself.
    setFocusProxy(switch_ && switchReacts() && !(enabled && params_.onTap) ? switch_.data() : nullptr);
    updateSemantics();
    updateGeometry();
    update();
}

// Runs on both a rebuild and a name change, as either can come first. A row named "wifi" gives
// "wifi.switch"; an unnamed row leaves the switch unnamed.
void AppListTile::nameSwitch() {
    if (switch_) {
        switch_->setObjectName(objectName().isEmpty() ? QString() : objectName() + QStringLiteral(".switch"));
    }
}

void AppListTile::updateSemantics() {
    const bool hasSwitch = trailing() == Trailing::toggle;
    const bool tappable = static_cast<bool>(params_.onTap) || switchReacts();
    SurfaceSemantics s;
    // A row that acts, has a switch, is selected or opens externally is reported as one item with
    // one name. Any other row is a plain group without a name of its own.
    s.merged = tappable || hasSwitch || params_.selected || params_.opensExternally;
    if (!s.merged) {
        s.role = QAccessible::Grouping;
        s.reportEnabled = false;
    } else {
        // The switch decides the role first: a row with onTap and a switch is a check box, one
        // with onTap alone a button, and one that is merely selected a list item.
        s.role = hasSwitch ? QAccessible::CheckBox : (tappable ? QAccessible::Button : QAccessible::ListItem);
        s.reportEnabled = static_cast<bool>(params_.onTap) || hasSwitch;
        if (hasSwitch) {
            s.toggled = *params_.switchValue;
        }
        s.selected = params_.selected;
        if (params_.opensExternally) {
            s.hint = opensOutsideHint(this);
        }
    }
    QString name = params_.title;
    // A subtitle that only repeats the title (a destination that is its own
    // place) is heard once.
    if (params_.subtitle && !params_.subtitle->isEmpty()) {
        // Spacing and case are ignored, so "My  Files" and "my files" count as the same and only
        // the title is used.
        if (params_.subtitle->simplified().compare(params_.title.simplified(), Qt::CaseInsensitive) != 0)
            name += u'\n' + *params_.subtitle;
    } else if (!params_.subtitle && params_.pendingSubtitle) {
        // The pending text is part of the name even though the row shows a loading line in its
        // place.
        name += u'\n' + *params_.pendingSubtitle;
    }
    setAccessibleName(s.merged ? name : QString());
    setSemantics(std::move(s));
}

bool AppListTile::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
        // The hint comes from the catalogue above the row.
        if (params_.opensExternally) {
            updateSemantics();
        }
        break;
    case QEvent::LayoutDirectionChange:
        // The margins were worked out for the old direction in rebuild and have to be set again.
        row_->setContentsMargins(visualMargins(params_.padding, layoutDirection()));
        break;
    default:
        break;
    }
    return InteractiveSurface::event(event);
}

QSize AppListTile::minimumSizeHint() const {
    // Raises only the height; a width of 0 leaves the base class's minimum width as it is.
    return InteractiveSurface::minimumSizeHint().expandedTo(QSize(0, DesignTokens::kMinRowHeight));
}

void AppListTile::paintBackground(QPainter* painter) {
    // Filling the surface's own shape keeps the selection tint within the row's outline.
    if (params_.selected) {
        painter->fillPath(shapePath(), AppColors::of(this).tintSoft);
    }
}

} // namespace velquin
