#pragma once

// The rich row of a long list, described as plain values and painted by
// RichRowDelegate: what call history, conversations, job recipients,
// threads, transcripts and the actions timeline show per row. A screen
// fills one RichRow per item (its presenter does, see PagedListAdapter's
// Presenter::rich) and never builds a widget per row.
//
//   [avatar|icon]  Title  [badge][badge]            [time]  [action][action] [>]
//                  Meta (who and when)
//                  Subtitle, one or two lines        [dot]
//                  (chip) (chip) (chip)
//
// Every part but the title is optional; the row's height follows its shape
// only (subtitle lines, chips, leading and actions), never its texts, so a
// list of tens of thousands of rows lays out without measuring any text;
// only a row asked to wrap its title or chips is measured, at its width.
// Right to left the whole row is mirrored, the chevron included.
//
// Use:
//   RichRow row;
//   row.id = call.id;
//   row.avatar = RichRowAvatar{avatarInitials(call.name), call.pictureUrl};
//   row.title = call.name;
//   row.badges = {{QString::number(call.missed), RichRowTone::error}};
//   row.subtitle = call.summary;
//   row.subtitleLines = 2;
//   row.trailing = RichRowTrailing::time;
//   row.trailingText = formatClockTime(context, call.at);
//   row.actions = {{QStringLiteral("call"), icon_glyphs::phone, l10n.commonCall()}};
// and, once per list, RichRowDelegate::attach(listView, pictures) with a
// RichRowPictures that loads the avatars of the rows on screen.

#include "core/theme/app_colors.h"

#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

// The colour family of a badge, chip, leading icon or subtitle, mapped to
// the theme's roles when painted.
enum class RichRowTone { neutral, tint, success, warning, error };

// Drawn as ContactAvatar draws one: the picture once loaded, else the
// initials (avatarInitials of the name), else a person glyph.
struct RichRowAvatar {
    QString initials;
    // The picture's key in the list's RichRowPictures (a URL or an id);
    // empty: no picture. Loaded only once the row is painted.
    QString pictureKey;
    bool operator==(const RichRowAvatar&) const = default;
};

// A small pill after the title: a count (filled) or a state (soft).
struct RichRowBadge {
    QString text;
    RichRowTone tone = RichRowTone::tint;
    bool filled = true;
    // A shimmering capsule of the badge's size in its place, while the
    // value is still on its way; its text only sizes it and is not read.
    bool placeholder = false;
    bool operator==(const RichRowBadge&) const = default;
};

// An outlined capsule in the chips line under the subtitle.
struct RichRowChip {
    QString text;
    std::optional<char16_t> glyph;
    bool operator==(const RichRowChip&) const = default;
};

// An icon button at the row's end with a 48 by 48 hit area. Activation
// (click, or Enter while the keyboard is on it) reports the row's id and
// the action's id through RichRowDelegate::actionTriggered.
struct RichRowAction {
    QString id;
    char16_t glyph = 0;
    // Its accessible name and tool tip.
    QString label;
    RichRowTone tone = RichRowTone::neutral;
    bool operator==(const RichRowAction&) const = default;
};

enum class RichRowTrailing { none, chevron, time };

struct RichRow {
    // The item's stable id, reported with row actions.
    QString id;
    // The leading column: the avatar, else the icon, else nothing.
    std::optional<RichRowAvatar> avatar;
    std::optional<char16_t> leadingIcon;
    RichRowTone leadingTone = RichRowTone::neutral;
    // The icon in one of the theme's icon colours (a conversation's kind)
    // instead of leadingTone's.
    std::optional<AppIconTone> leadingIconTone;
    // The icon points along the line (a send arrow): mirrored in right to left.
    bool leadingIconMirrored = false;
    QString title;
    // Above 1: the title wraps onto up to this many lines at the row's
    // width, then is cut; the row's height then follows its width.
    int titleLines = 1;
    // The badges open the chips line instead of following the title (a
    // call task's status under its title).
    bool badgesUnderTitle = false;
    // The chips line wraps onto further lines rather than leaving out the
    // chips that do not fit; the row's height then follows its width.
    bool chipsWrap = false;
    // Narrow sides, as a tile in a card has them (8 px at each side and
    // after the leading), for a narrow column's texts.
    bool narrowSides = false;
    // Neutral: the primary text colour.
    RichRowTone titleTone = RichRowTone::neutral;
    // Unread or new: the title in a heavier weight.
    bool emphasized = false;
    std::vector<RichRowBadge> badges;
    // A short line under the title in the tertiary text colour ("Ada · 10:24").
    QString meta;
    // The part of meta that is cut when the line is too narrow (the name in
    // "Ada · 10:24"), so the rest of it (the time) always reads whole; a
    // cut part with a digit (a number) is never shortened to some of its
    // digits but gives its place to an ellipsis. Empty: meta is cut at its end.
    QString metaCut;
    QString subtitle;
    // 1 or 2: a longer subtitle wraps onto the second line, then is cut.
    int subtitleLines = 1;
    RichRowTone subtitleTone = RichRowTone::neutral;
    // A neutral subtitle in the primary text colour rather than the
    // secondary one (an unread preview).
    bool subtitleStrong = false;
    // A neutral subtitle in the tertiary text colour (a state, not content).
    bool subtitleMuted = false;
    // Above 0: a shimmering placeholder line this wide under the subtitle,
    // for text still being made; hidden from assistive technology.
    int pendingLineWidth = 0;
    // A small glyph at the start of the subtitle's first line (a call's
    // direction): in the subtitle's tone, the tertiary text colour when neutral.
    std::optional<char16_t> subtitleGlyph;
    std::vector<RichRowChip> chips;
    RichRowTrailing trailing = RichRowTrailing::none;
    // The time (or any short text) at the end of the title line.
    QString trailingText;
    // A small dot in this tone under the trailing time (an unread mark).
    std::optional<RichRowTone> trailingDot;
    std::vector<RichRowAction> actions;
    // What a screen reader says for the row; empty: composed from the texts.
    QString accessibleText;
    // The title of the rows under it (a category, "To do"): read as a heading.
    bool heading = false;
    // The item open beside the list: the row's background says so, as the
    // view's selection does.
    bool selected = false;

    bool operator==(const RichRow&) const = default;
};

// The row's words for assistive technology: its accessible text when set,
// else title, badges, meta, subtitle, chips and the trailing text, joined with ", ".
QString richRowAccessibleText(const RichRow& row);

} // namespace velquin

Q_DECLARE_METATYPE(velquin::RichRow)
