/*
 * Turns a thread's messages into rows, newest first, and draws each row as a chat bubble with
 * notes, a footer and, where a receipt can be asked for, a live button. geometryOf() does the
 * exact layout for painting, for the button and for measured heights, always left to right;
 * mirrored() flips it at the point of use. When measuredByView() holds, sizeHint() answers with an
 * estimate until measureRow() has stored the exact height. Stored heights and font metrics do not
 * notice a new font or language, so clearHeights() has to follow such a change.
 */
#include "features/phone/sms_thread_rows.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/local_dates.h"
#include "core/widgets/accessible_role.h"
#include "features/jobs/job_view_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAbstractProxyModel>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velquin {

namespace {

constexpr int kSide = 16;
constexpr int kRowGap = 4;
constexpr int kSeparatorHeight = 32;
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kMaxBubble = 520;
constexpr int kCheckHeight = 36;
constexpr int kCheckWidth = 48;
constexpr int kStatusIcon = 16;
constexpr qreal kRadius = 16;
constexpr qreal kTail = 4;

QFont bodyFont(const QWidget* w) {
    return jobs::textTheme(w).bodyMedium.font();
}
QFont smallFont(const QWidget* w) {
    return jobs::textTheme(w).labelSmall.font();
}

// The rectangle keeps its size and swaps sides: in a row 400 wide, x 16 with width 100 becomes x
// 284.
QRect mirrored(const QRect& r, int width, bool rtl) {
    if (!rtl) {
        return r;
    }
    return QRect(width - r.x() - r.width(), r.y(), r.width(), r.height());
}

// The clock covers the rest: sending, pending, unknown and a status text the client does not know.
char16_t statusGlyph(const SMSMessage& m) {
    if (m.isFailed())
        return icon_glyphs::alertCircleOutline;
    if (m.isSent() || m.isDelivered())
        return icon_glyphs::check;
    return icon_glyphs::clock;
}

QString footerText(const SMSMessage& m, const QWidget* context, const AppLocalizations& t) {
    QString text = formatClockTime(context, m.createdAt);
    if (m.isOutbound() && m.isFailed()) {
        text += QStringLiteral("  ") + t.phoneSmsNotSent();
    }
    return text;
}

} // namespace

// Counts calendar days in local time, not spans of 24 hours: a message from 23:50 seen at 00:10 is
// already yesterday's. A date after today gives a negative count and gets the dated form, with the
// year added only when it differs from the current one.
QString smsDayLabel(const QDateTime& time, const QDateTime& now, const AppLocalizations& l10n,
                    const QString& localeTag) {
    const QDateTime local = time.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const qint64 days = local.date().daysTo(today);
    if (days == 0) {
        return l10n.dashboardDayItemsPanelToday();
    }
    if (days == 1) {
        return l10n.dashboardDayItemsPanelYesterday();
    }
    return formatDateBySkeleton(local, local.date().year() == today.year() ? "MMMEd" : "yMMMEd", localeTag);
}

// Expects the messages oldest first and walks them backwards. A day's label goes on its oldest
// message: Monday 9:00, Monday 10:00 and Tuesday 8:00 become Tuesday 8:00 with a label, Monday
// 10:00 without and Monday 9:00 with one.
std::vector<SmsThreadRow> smsThreadRows(const std::vector<SMSMessage>& messages, const QDateTime& now,
                                        const AppLocalizations& l10n, const QString& localeTag) {
    std::vector<SmsThreadRow> rows;
    rows.reserve(messages.size());
    const LocalDates local;
    QDate day = messages.empty() ? QDate() : local.of(messages.back().createdAt);
    for (size_t i = messages.size(); i-- > 0;) {
        const SMSMessage& m = messages[i];
        SmsThreadRow row{m, std::nullopt};
        const QDate older = i == 0 ? QDate() : local.of(messages[i - 1].createdAt);
        if (i == 0 || older != day) {
            row.separator = smsDayLabel(m.createdAt, now, l10n, localeTag);
        }
        // The date just worked out serves as the current day in the next round, so no message's
        // date is converted twice.
        day = older;
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// Which of a bubble's notes show: the send unconfirmed, the charge pending,
// the charge settled.
struct BubbleNotes {
    bool unknown;
    bool pending;
    bool charged;
    int count() const { return int(unknown) + int(pending) + int(charged); }
};

// A settled bill without a known charge gives no note, which also keeps smsBubbleNotes() from
// reading an empty creditsCharged.
BubbleNotes bubbleNotesOf(const SMSMessage& m) {
    return {m.isUnconfirmed(), m.billingStatus == QLatin1String("pending"),
            m.billingStatus == QLatin1String("settled") && m.creditsCharged.has_value()};
}

} // namespace

QStringList smsBubbleNotes(const SMSMessage& m, const AppLocalizations& t) {
    const BubbleNotes shown = bubbleNotesOf(m);
    QStringList notes;
    if (shown.unknown) {
        notes << t.prepaidSMSUnknown();
    }
    if (shown.pending) {
        notes << t.prepaidSMSChargePending();
    }
    if (shown.charged) {
        notes << t.prepaidSMSCharged(*m.creditsCharged);
    }
    return notes;
}

SmsBubbleDelegate::SmsBubbleDelegate(SmsThreadModel* model, QListView* view, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), view_(view) {}

// Walks down through proxy models until the index belongs to model_. The result is null for an
// invalid index, one a proxy cannot map, or a model that is neither model_ nor a proxy, so callers
// test it.
const SmsThreadRow* SmsBubbleDelegate::rowAt(const QModelIndex& index) const {
    QModelIndex source = index;
    while (source.isValid() && source.model() != model_) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model());
        if (!proxy)
            return nullptr;
        source = proxy->mapToSource(source);
    }
    return source.isValid() ? model_->itemAt(source.row()) : nullptr;
}

// Holds what can change a row's height, so rows alike in these share one stored height; a new part
// in geometryOf() that adds height must be reflected here. The time is left out because it affects
// only the footer's width. An outbound unconfirmed message with a request id and no separator has
// flags 2 + 4 + 8 = 14.
SmsBubbleDelegate::HeightKey SmsBubbleDelegate::heightKeyOf(const SmsThreadRow& row) {
    const SMSMessage& m = row.message;
    const quint8 flags = (row.separator ? 1 : 0) | (m.isOutbound() ? 2 : 0) | (m.isUnconfirmed() ? 4 : 0) |
                         (m.canCheckReceipt() ? 8 : 0);
    return {m.body, m.billingStatus, m.creditsCharged, flags};
}

// Built on first use and kept until clearHeights(), so estimating many rows does not build font
// metrics each time. The floor of 1 keeps a font that reports no width from making long texts
// count as one line.
const SmsBubbleDelegate::Metrics& SmsBubbleDelegate::metrics() const {
    if (!metrics_) {
        const QFontMetricsF body(bodyFont(view_));
        metrics_ =
            Metrics{QFontMetrics(bodyFont(view_)).lineSpacing(), QFontMetrics(smallFont(view_)).height(),
                    std::max<qreal>(1, body.averageCharWidth())};
    }
    return *metrics_;
}

// Adds up the same parts as geometryOf(), but guesses the line count from the average character
// width and counts each note as one line. With an inner width of 252, 100 characters of 7 pixels
// need 700 / 252, rounded up to 3 lines, and each line break in the text adds one more.
int SmsBubbleDelegate::estimatedHeight(const SmsThreadRow& row, int width) const {
    const Metrics& mt = metrics();
    const SMSMessage& m = row.message;
    // Three quarters of the width between the margins, held between 80 and 520: width 400 gives
    // 276, and from 726 on the cap applies. geometryOf() repeats this formula and the two must
    // agree.
    const int maxBubble = std::max(80, std::min(int((width - 2 * kSide) * 0.75), kMaxBubble));
    const int inner = std::max(1, maxBubble - 2 * kPadX);
    const int lines =
        std::max<int>(1, int(std::ceil(m.body.size() * mt.bodyChar / inner)) + m.body.count(u'\n'));
    const int notes = bubbleNotesOf(m).count();
    const int footer = std::max(mt.smallLine, m.isOutbound() ? kStatusIcon : 0);
    const int bubble = kPadY + lines * mt.bodyLine + notes * mt.smallLine +
                       (m.canCheckReceipt() ? kCheckHeight : 0) + 2 + footer + kPadY;
    return kRowGap + (row.separator ? kSeparatorHeight : 0) + bubble + kRowGap;
}

// True only when a height was added, so the caller can tell whether a row's size may have changed.
// A row whose key is already stored, even by another message with the same text, gives false.
bool SmsBubbleDelegate::measureRow(const QModelIndex& index) const {
    const SmsThreadRow* row = rowAt(index);
    if (!row)
        return false;
    const int width = view_->viewport()->width();
    if (width != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = width;
    }
    HeightKey key = heightKeyOf(*row);
    if (heights_.contains(key))
        return false;
    heights_.insert(std::move(key), geometryOf(*row, width).height);
    return true;
}

// The key contains neither font nor language, so entries made before such a change would still be
// found. The metrics come from the same fonts and go with them.
void SmsBubbleDelegate::clearHeights() {
    heights_.clear();
    metrics_.reset();
}

// Works from the top down in the row's own coordinates, with y and then cy as the running edge.
// The separator and check rectangles keep their defaults when the row has none.
SmsRowGeometry SmsBubbleDelegate::geometryOf(const SmsThreadRow& row, int width) const {
    SmsRowGeometry g;
    const AppLocalizations t = localizationsOrEnglish(view_);
    int y = kRowGap;
    if (row.separator) {
        g.separator = QRect(kSide, y, std::max(0, width - 2 * kSide), kSeparatorHeight);
        y += kSeparatorHeight;
    }
    const int maxBubble = std::max(80, std::min(int((width - 2 * kSide) * 0.75), kMaxBubble));
    const int inner = maxBubble - 2 * kPadX;
    const QFontMetrics body(bodyFont(view_));
    const QFontMetrics small(smallFont(view_));
    // A space stands in for an empty body so that the bubble keeps the height of one line.
    const QString text = row.message.body.isEmpty() ? QStringLiteral(" ") : row.message.body;
    const QRect bodyRect = body.boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, text);
    int contentWidth = bodyRect.width();
    int contentHeight = bodyRect.height();
    const QStringList notes = smsBubbleNotes(row.message, t);
    int notesHeight = 0;
    // Each note is measured alone and the heights are added, matching the way paint() steps from
    // note to note.
    for (const QString& note : notes) {
        const QRect r = small.boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, note);
        contentWidth = std::max(contentWidth, r.width());
        notesHeight += r.height();
    }
    const bool check = row.message.canCheckReceipt();
    const int checkWidth =
        check ? std::max(kCheckWidth, small.horizontalAdvance(t.prepaidSMSCheckStatus()) + 16) : 0;
    contentWidth = std::max(contentWidth, checkWidth);
    const int footerWidth = small.horizontalAdvance(footerText(row.message, view_, t)) +
                            (row.message.isOutbound() ? kStatusIcon + 4 : 0);
    contentWidth = std::min(inner, std::max(contentWidth, footerWidth));
    const int bubbleWidth = contentWidth + 2 * kPadX;
    const int footerHeight = std::max(small.height(), row.message.isOutbound() ? kStatusIcon : 0);
    const int bubbleHeight =
        kPadY + contentHeight + notesHeight + (check ? kCheckHeight : 0) + 2 + footerHeight + kPadY;
    // Sent bubbles end at the right margin: in a row 400 wide, a bubble of 200 starts at 400 - 16
    // - 200 = 184.
    const int x = row.message.isOutbound() ? width - kSide - bubbleWidth : kSide;
    g.bubble = QRect(x, y, bubbleWidth, bubbleHeight);
    int cy = y + kPadY;
    g.body = QRect(x + kPadX, cy, contentWidth, contentHeight);
    cy += contentHeight;
    g.notes = QRect(x + kPadX, cy, contentWidth, notesHeight);
    cy += notesHeight;
    if (check) {
        const int cx = row.message.isOutbound() ? x + bubbleWidth - kPadX - checkWidth : x + kPadX;
        g.check = QRect(cx, cy, checkWidth, kCheckHeight);
        cy += kCheckHeight;
    }
    g.footer = QRect(x + kPadX, cy + 2, contentWidth, footerHeight);
    g.height = y + bubbleHeight + kRowGap;
    return g;
}

QSize SmsBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SmsThreadRow* row = rowAt(index);
    if (!row) {
        return QStyledItemDelegate::sizeHint(option, index);
    }
    const int width = view_->viewport()->width();
    if (!measuredByView())
        return QSize(width, geometryOf(*row, width).height);
    // After a resize the stored heights belong to the old width until measureRow() clears them, so
    // they are passed over here.
    if (width == heightsWidth_) {
        const auto measured = heights_.constFind(heightKeyOf(*row));
        if (measured != heights_.cend())
            return QSize(width, *measured);
    }
    return QSize(width, estimatedHeight(*row, width));
}

void SmsBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const SmsThreadRow* row = rowAt(index);
    if (!row) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const AppColors& c = AppColors::of(view_);
    const AppLocalizations t = localizationsOrEnglish(view_);
    const int width = option.rect.width();
    const bool rtl = option.direction == Qt::RightToLeft;
    const SmsRowGeometry g = geometryOf(*row, width);
    const SMSMessage& m = row->message;
    const bool out = m.isOutbound();
    // The shift to the row's corner lets the geometry be used as it is. restore() undoes it
    // together with the pens and fonts, so the next row starts unaffected.
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);
    if (row->separator) {
        painter->setFont(jobs::textTheme(view_).labelMedium.font());
        painter->setPen(c.textSecondary);
        painter->drawText(g.separator, Qt::AlignCenter, *row->separator);
    }
    // The corner on the sender's own side at the bottom is the small one.
    const QRectF bubble = mirrored(g.bubble, width, rtl);
    // The small corner is on the right for sent messages in a left-to-right window and for
    // received ones in a right-to-left window.
    const bool tailRight = out != rtl;
    QPainterPath path;
    const qreal bl = tailRight ? kRadius : kTail;
    const qreal br = tailRight ? kTail : kRadius;
    path.moveTo(bubble.left() + kRadius, bubble.top());
    path.lineTo(bubble.right() - kRadius, bubble.top());
    path.quadTo(bubble.topRight(), QPointF(bubble.right(), bubble.top() + kRadius));
    path.lineTo(bubble.right(), bubble.bottom() - br);
    path.quadTo(bubble.bottomRight(), QPointF(bubble.right() - br, bubble.bottom()));
    path.lineTo(bubble.left() + bl, bubble.bottom());
    path.quadTo(bubble.bottomLeft(), QPointF(bubble.left(), bubble.bottom() - bl));
    path.lineTo(bubble.left(), bubble.top() + kRadius);
    path.quadTo(bubble.topLeft(), QPointF(bubble.left() + kRadius, bubble.top()));
    if (out) {
        painter->fillPath(path, c.tint);
    } else {
        painter->fillPath(path, c.surface);
        painter->setPen(QPen(c.border, 1));
        painter->drawPath(path);
    }
    const QColor ink = out ? c.onTint : c.textPrimary;
    const QColor soft = out ? c.onTint : c.textSecondary;
    const Qt::Alignment side = Qt::AlignLeading;
    painter->setLayoutDirection(option.direction);
    painter->setFont(bodyFont(view_));
    painter->setPen(ink);
    // The body reads in its own direction, whatever the window's.
    painter->setLayoutDirection(m.body.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter->drawText(mirrored(g.body, width, rtl), int(side) | Qt::TextWordWrap, m.body);
    // Leading alignment follows the painter's direction, so this goes back to the window's before
    // the notes and footer. Otherwise an Arabic body in an English window would push them to the
    // right.
    painter->setLayoutDirection(option.direction);
    painter->setFont(smallFont(view_));
    painter->setPen(soft);
    int y = g.notes.top();
    const QFontMetrics small(smallFont(view_));
    for (const QString& note : smsBubbleNotes(m, t)) {
        const QRect r = small.boundingRect(QRect(0, 0, g.notes.width(), 10000), Qt::TextWordWrap, note);
        painter->drawText(mirrored(QRect(g.notes.left(), y, g.notes.width(), r.height()), width, rtl),
                          int(side) | Qt::TextWordWrap, note);
        y += r.height();
    }
    // The check-status button is a live control of the visible row.
    const QRect footer = mirrored(g.footer, width, rtl);
    const QString footerLine = footerText(m, view_, t);
    // On the sent bubble's tint no error colour reads: the status glyph and
    // the words tell a failure.
    painter->setPen(soft);
    // Only sent messages have an icon, at the trailing edge. The text gives up 16 + 4 pixels for
    // it, the amount geometryOf() added to the footer width.
    if (out) {
        const QRect iconRect(rtl ? footer.left() : footer.right() - kStatusIcon, footer.top(), kStatusIcon,
                             kStatusIcon);
        appIcon(statusGlyph(m), out ? &AppColors::onTint : &AppColors::textSecondary)
            .paint(painter, iconRect);
        const QRect textRect =
            rtl ? footer.adjusted(kStatusIcon + 4, 0, 0, 0) : footer.adjusted(0, 0, -(kStatusIcon + 4), 0);
        painter->drawText(textRect, Qt::AlignTrailing | Qt::AlignVCenter, footerLine);
    } else {
        painter->drawText(footer, Qt::AlignLeading | Qt::AlignVCenter, footerLine);
    }
    // The ring reaches 2 pixels out plus half its pen, 3 in all, and so stays within the row gap
    // of 4.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(c.tint, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(bubble.adjusted(-2, -2, 2, 2), kRadius + 2, kRadius + 2);
    }
    painter->restore();
}

// Gives null when there is no row or no receipt to ask for. The button is placed in row
// coordinates, so it meets the space paint() leaves free only if the holder starts at the row's
// top left corner and the viewport is as wide as the painted row.
QWidget* SmsBubbleDelegate::controlsFor(const QModelIndex& index, QWidget* parent,
                                        const std::function<void(const SMSMessage&)>& check) const {
    const SmsThreadRow* row = rowAt(index);
    if (!row || !row->message.canCheckReceipt()) {
        return nullptr;
    }
    const int width = view_->viewport()->width();
    const SmsRowGeometry g = geometryOf(*row, width);
    const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
    auto* holder = new QWidget(parent);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    const AppLocalizations t = localizationsOrEnglish(view_);
    auto* button = new QPushButton(t.prepaidSMSCheckStatus(), holder);
    button->setObjectName(QStringLiteral("sms.checkStatus"));
    button->setProperty("variant", QStringLiteral("text"));
    // A link on the sent bubble's solid tint.
    button->setProperty("ground", QStringLiteral("tint"));
    button->setFlat(true);
    QFont underlined = smallFont(view_);
    underlined.setUnderline(true);
    button->setFont(underlined);
    button->setGeometry(mirrored(g.check, width, rtl));
    button->setAccessibleName(t.prepaidSMSCheckStatus());
    // A click comes later, when the row may have changed or gone, so the handler keeps its own
    // copy and passes on the message as it was when the button was made.
    const SMSMessage message = row->message;
    // With holder as context, the connection ends when the holder is deleted. Calling an empty
    // function would throw, hence the test.
    QObject::connect(button, &QPushButton::clicked, holder, [check, message] {
        if (check)
            check(message);
    });
    return holder;
}

// Each placeholder is as high as one body line plus one small line, roughly a one-line message
// with its footer but without the padding.
SmsThreadSkeleton::SmsThreadSkeleton(QWidget* parent) : ShimmerLoading(nullptr, true, parent) {
    const int height = QFontMetrics(bodyFont(parent)).height() + QFontMetrics(smallFont(parent)).height();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, kRowGap, kSide, kRowGap);
    column->setSpacing(kRowGap);
    // The stretch comes first and takes the spare height, so the placeholders sit at the bottom.
    column->addStretch();
    struct Placeholder {
        int width;
        bool atEnd;
    };
    for (const Placeholder& b : {Placeholder{200, false}, Placeholder{160, true}, Placeholder{240, false}}) {
        auto* bubble = new SkeletonLine(b.width, height, kRadius, content);
        bubble->setObjectName(QStringLiteral("sms.thread.skeleton.bubble"));
        // Mirrored with the layout in right to left.
        column->addWidget(bubble, 0, b.atEnd ? Qt::AlignTrailing : Qt::AlignLeading);
        bubbles_.push_back(bubble);
    }
    setChild(content);
    hideChildrenFromAccessibility(this);
}

} // namespace velquin
