/*
 * Shows one call's live transcript as a scrolling list, or a notice in its place while there is
 * nothing to show. The view keeps the whole transcript map and its parameters; a change to either
 * leads to refresh(), which picks the face and gives the model new lines. The model reports just
 * the rows that differ, and the delegate measures and paints them with one shared font choice. The
 * list stays at its newest line until the user scrolls away from it.
 */
#include "features/phone/live_transcript_view.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_stacked_layout.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/role_label.h"
#include "core/widgets/text_action.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextOption>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kInner = 12;
// Glyph and gap together take 22 pixels from the width of an activity's text. Measuring,
// left-to-right and right-to-left painting all have to subtract the same amount.
constexpr int kGlyph = 16;
constexpr int kGlyphGap = 6;

} // namespace

// ---- model ----

int LiveTranscriptModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no rows, which keeps the list flat.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LiveTranscriptModel::data(const QModelIndex& index, int role) const {
    // A row beyond the end gives an empty value, so the array access below stays in range.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TranscriptLine& line = lines_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return line.text;
    case KindRole:
        return static_cast<int>(line.kind);
    case GapRole:
        return line.gapBefore;
    case GlyphRole:
        return static_cast<int>(line.glyph);
    case ItalicRole:
        return line.italic;
    default:
        return {};
    }
}

// Finds the first row that differs, then removes surplus rows, updates changed ones and appends
// new ones, without a model reset. When the pending text in row 2 grows from "he" to "hello", the
// view hears of row 2 alone and keeps its place.
void LiveTranscriptModel::setLines(std::vector<TranscriptLine> next) {
    const size_t common = std::min(lines_.size(), next.size());
    size_t first = 0;
    while (first < common && lines_[first] == next[first]) {
        ++first;
    }
    // Equal lists return without a signal, so a refresh that changes nothing causes no repaint.
    if (first == common && lines_.size() == next.size()) {
        return;
    }
    // Changed rows inside the common length, from the first that differs.
    size_t last = first;
    // One range covers the first to the last changed row. If rows 2 and 5 differ, 3 and 4 are
    // reported with them.
    for (size_t i = first; i < common; ++i) {
        if (!(lines_[i] == next[i])) {
            last = i;
        }
    }
    if (next.size() < lines_.size()) {
        // Both ends are inclusive: going from 5 lines to 3 removes rows 3 and 4. The begin call
        // has to come while the old rows are still there.
        beginRemoveRows({}, static_cast<int>(next.size()), static_cast<int>(lines_.size()) - 1);
        lines_.resize(next.size());
        endRemoveRows();
    }
    for (size_t i = first; i < common; ++i) {
        lines_[i] = next[i];
    }
    // When the two lists differ only in length, first equals common and there is no changed row to
    // report.
    if (first < common) {
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
    }
    if (next.size() > lines_.size()) {
        const int from = static_cast<int>(lines_.size());
        beginInsertRows({}, from, static_cast<int>(next.size()) - 1);
        // Moves just the part past the current end. Going from 3 lines to 5 inserts rows 3 and 4.
        lines_.insert(lines_.end(), std::make_move_iterator(next.begin() + from),
                      std::make_move_iterator(next.end()));
        endInsertRows();
    }
}

// ---- delegate ----

QFont LiveTranscriptDelegate::fontFor(const QWidget* view, TranscriptLine::Kind kind, bool italic) const {
    // Used for both measuring and painting. A font chosen in just one of them would leave text cut
    // off or rows too tall.
    const AppTextTheme& text = textThemeOf(view);
    const AppTextStyle& style = kind == TranscriptLine::Kind::label || kind == TranscriptLine::Kind::activity
                                    ? text.labelMedium
                                    : text.bodyMedium;
    QFont font = scaledFont(style, textScaleOf(view));
    font.setItalic(italic);
    return font;
}

// Takes the gap off the top and the glyph's room off the left side. paint() replaces the result
// for an activity in a right-to-left window.
QRect LiveTranscriptDelegate::textRect(const QRect& row, int gap, bool glyph) const {
    QRect r = row.adjusted(0, gap, 0, 0);
    if (glyph) {
        r.setLeft(r.left() + kGlyph + kGlyphGap);
    }
    return r;
}

QSize LiveTranscriptDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The viewport's width decides where text wraps. The option's rectangle serves when the widget
    // is not an item view.
    const int width = view ? view->viewport()->width() : option.rect.width();
    const auto kind = static_cast<TranscriptLine::Kind>(index.data(LiveTranscriptModel::KindRole).toInt());
    const bool italic = index.data(LiveTranscriptModel::ItalicRole).toBool();
    const int gap = index.data(LiveTranscriptModel::GapRole).toInt();
    const QString text = index.data().toString();
    const QFont font = fontFor(option.widget, kind, italic);
    const bool glyph = kind == TranscriptLine::Kind::activity;
    // The key leaves out the gap, which is added after the lookup. A line whose gap changes from 8
    // to 4 therefore reuses its measured height.
    const HeightKey key{text, int(kind), font.pixelSize(), italic, width};
    if (const auto it = heights_.constFind(key); it != heights_.constEnd()) {
        return {width, *it + gap};
    }
    const QFontMetrics fm(font);
    // Keeps the width positive in a very narrow list: 20 minus 22 would be -2, so 1 is used.
    const int textWidth = std::max(1, width - (glyph ? kGlyph + kGlyphGap : 0));
    int height = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text).height();
    // An activity takes at most two lines of height, and the clip in paint() hides any further
    // text.
    if (glyph) {
        height = std::min(height, 2 * fm.lineSpacing());
    }
    // Empty text still gets the height of one line.
    height = std::max(height, fm.lineSpacing());
    // Each step of a growing pending text adds an entry of its own. Past 20000 the cache is
    // emptied and heights are measured again as rows are asked for.
    if (heights_.size() > 20000) {
        heights_.clear();
    }
    heights_.insert(key, height);
    return {width, height + gap};
}

void LiveTranscriptDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const AppColors& c = AppColors::of(option.widget);
    const auto kind = static_cast<TranscriptLine::Kind>(index.data(LiveTranscriptModel::KindRole).toInt());
    const bool italic = index.data(LiveTranscriptModel::ItalicRole).toBool();
    const int gap = index.data(LiveTranscriptModel::GapRole).toInt();
    const bool glyph = kind == TranscriptLine::Kind::activity;
    const QRect rtlAware = option.rect;
    QRect box = textRect(rtlAware, gap, glyph);
    // Mirrors the row: the glyph's room comes off the right side, where the glyph is drawn in this
    // direction.
    if (glyph && option.direction == Qt::RightToLeft) {
        box = rtlAware.adjusted(0, gap, -(kGlyph + kGlyphGap), 0);
    }
    // The painter is shared with the rows that follow, so the font, pen and clip set here must not
    // carry over.
    p->save();
    const QColor color = kind == TranscriptLine::Kind::turn ? c.textPrimary : c.textSecondary;
    if (glyph) {
        QFont icons(icon_glyphs::ensureIconFontLoaded());
        icons.setPixelSize(kGlyph);
        p->setFont(icons);
        p->setPen(c.textSecondary);
        // QRect::right() is the last pixel inside the rectangle, hence the added 1. In a row from
        // 0 to 299 the glyph starts at 284 and ends at 299.
        const int x = option.direction == Qt::RightToLeft ? rtlAware.right() - kGlyph + 1 : rtlAware.left();
        p->drawText(
            QRect(x, rtlAware.top() + gap + 1, kGlyph, kGlyph), Qt::AlignCenter,
            icon_glyphs::glyph(static_cast<char16_t>(index.data(LiveTranscriptModel::GlyphRole).toInt())));
    }
    // The text font has to be set after the glyph, which leaves the icon font in the painter.
    p->setFont(fontFor(option.widget, kind, italic));
    p->setPen(color);
    // At the start side of the row, in the direction of what was said: an
    // English turn in the Arabic window keeps its full stop at its end.
    const QString said = index.data().toString();
    QTextOption text(alignmentIn(Qt::AlignLeading | Qt::AlignTop, option.direction));
    text.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text.setTextDirection(textDirectionIn(said, option.direction));
    // Keeps text that is taller than its row out of the row below.
    p->setClipRect(box);
    p->drawText(box, said, text);
    p->restore();
}

// ---- list ----

LiveTranscriptList::LiveTranscriptList(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("liveTranscript.list"));
    setUpPaintedList(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lines' words run to the row's edges: the keyboard's ring round the
    // list lies in room of its own.
    setViewportMargins(DesignTokens::kFocusRingRoom, DesignTokens::kFocusRingRoom,
                       DesignTokens::kFocusRingRoom, DesignTokens::kFocusRingRoom);
    // Rows differ in height with their text, so the list has to ask for each one's size.
    setUniformItemSizes(false);
    setWordWrap(true);
    QScrollBar* bar = verticalScrollBar();
    // Being within 2 pixels of the end counts as following. With a maximum of 500, a value of 498
    // still follows and 497 stops it until the user comes back down.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { followNewest_ = value >= bar->maximum() - 2; });
    // New or taller lines raise the maximum. A list that was following moves to the new end, while
    // one scrolled up stays where the reader left it.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followNewest_) {
            bar->setValue(max);
        }
    });
}

void LiveTranscriptList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A new width wraps the lines again and moves the end, so a following list has to be brought
    // back to it.
    if (followNewest_) {
        scrollToBottom();
    }
}

void LiveTranscriptList::paintEvent(QPaintEvent* event) {
    // The rows are painted first because the fade lies on top of them.
    QListView::paintEvent(event);
    const int h = viewport()->height();
    if (h <= 0) {
        return;
    }
    // The top edge fades what scrolled under it: the box's surface over the
    // first 28 pixels, as strong as the lines have moved up, up to 28. At
    // the top the first label is read whole, in its own colour.
    const QScrollBar* bar = verticalScrollBar();
    const int scrolled = bar->value() - bar->minimum();
    if (scrolled <= 0) {
        return;
    }
    QPainter p(viewport());
    QColor surface = AppColors::of(this).surface;
    QLinearGradient fade(0, 0, 0, h);
    // The strength grows with the scroll distance: half of kFade gives 0.5, and from kFade on it
    // is full.
    surface.setAlphaF(std::min(1.0, double(scrolled) / kFade));
    fade.setColorAt(0, surface);
    // The end colour is the same surface with no opacity, so the fade changes in strength and not
    // in hue.
    surface.setAlpha(0);
    // The gradient runs over the viewport's full height, so the stop is a fraction of it. The
    // clamp ends the fade at the lower edge when the viewport is shorter than kFade.
    fade.setColorAt(std::clamp(double(kFade) / h, 0.0, 1.0), surface);
    p.fillRect(QRect(0, 0, viewport()->width(), std::min(kFade, h)), fade);
}

// ---- view ----

LiveTranscriptView::LiveTranscriptView(LiveTranscriptParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("liveTranscript"));
}

void LiveTranscriptView::setParams(LiveTranscriptParams params) {
    const bool changed = !(params == params_);
    // Stored even when the comparison finds no change, because the tap handler reads params_ at
    // the moment of the tap and so calls the newest callback.
    params_ = std::move(params);
    if (changed || params_.onTurnOnRecording) {
        refresh();
    }
}

// Creates the three faces first, then watches the provider, and calls retranslate() last, which
// fills in the texts and refreshes.
void LiveTranscriptView::build() {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    faces_ = new AppStackedLayout(this);
    faces_->setContentsMargins(kInner, kInner, kInner, kInner);

    offBlock_ = new QWidget;
    offBlock_->setObjectName(QStringLiteral("liveTranscript.off"));
    setAccessibleRole(offBlock_, QAccessible::StaticText);
    auto* off = new QVBoxLayout(offBlock_);
    off->setContentsMargins(0, 0, 0, 0);
    off->setSpacing(DesignTokens::kSpace4);
    offText_ = new ElidedLabel(QString(), text.bodyMedium, &AppColors::textSecondary);
    offText_->setMaxLines(0);
    off->addWidget(offText_);
    turnOn_ =
        new TextAction(text.labelLarge, &AppColors::accent, DesignTokens::kSpace12, QAccessible::Button);
    turnOn_->setObjectName(QStringLiteral("liveTranscript.turnOnRecording"));
    turnOn_->setMinimumSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    turnOn_->setOnTap([this] {
        if (params_.onTurnOnRecording) {
            params_.onTurnOnRecording();
        }
    });
    off->addWidget(turnOn_, 0, Qt::AlignLeading);
    off->addStretch(1);
    faces_->addWidget(offBlock_);

    listening_ = new RoleLabel(QString(), &AppTextTheme::bodyMedium, &AppColors::textSecondary);
    listening_->setObjectName(QStringLiteral("liveTranscript.listening"));
    listening_->setAlignment(Qt::AlignCenter);
    listening_->setWordWrap(true);
    faces_->addWidget(listening_);

    list_ = new LiveTranscriptList;
    // The list is passed as parent to the model and the delegate, since setModel() and
    // setItemDelegate() do not take ownership.
    model_ = new LiveTranscriptModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new LiveTranscriptDelegate(list_));
    faces_->addWidget(list_);

    watch(liveTranscriptProvider, [this](const LiveTranscriptMap& map) {
        // Keeps the whole map, so a later change of call id can be served from it without waiting
        // for the provider.
        map_ = map;
        refresh();
    });
    retranslate();
}

void LiveTranscriptView::retranslate() {
    // Does nothing until build() has created the labels.
    if (!offText_) {
        return;
    }
    const AppLocalizations t = l10n();
    offText_->setText(t.phoneLiveTranscriptRecordingOff());
    offBlock_->setAccessibleName(t.phoneLiveTranscriptRecordingOff());
    turnOn_->setText(icon_glyphs::glyph(icon_glyphs::record) + QLatin1Char(' ') +
                         t.phoneLiveTranscriptTurnOnRecording(),
                     t.phoneLiveTranscriptTurnOnRecording());
    const QString listening = t.phoneLivetranscriptviewListening();
    listening_->setText(listening);
    QFont font = scaledFont(AppTheme::lightTheme().text.bodyMedium, textScaleOf(this));
    // The listening text is set in italics unless its script rules that out, by the same test as
    // the pending line.
    font.setItalic(!hasNoItalicScript(listening));
    listening_->setFont(font);
    // Speaker labels and activity lines are translated text inside the model, so they have to be
    // built again as well.
    refresh();
}

void LiveTranscriptView::refresh() {
    if (!faces_) {
        return;
    }
    // A call that is not in the map gives a null transcript, which counts as empty. The pointer
    // leads into map_, so map_ must not change before the method is done with it.
    const auto it = map_.constFind(params_.callId);
    const LiveTranscript* transcript = it == map_.constEnd() ? nullptr : &*it;
    Face next = Face::lines;
    if (isTranscriptEmpty(transcript)) {
        // The recording flag matters just for an empty transcript. Lines already received stay on
        // view when recording is off.
        next = params_.recordingOff ? Face::recordingOff : Face::listening;
    }
    if (next == Face::lines) {
        model_->setLines(transcriptLines(l10n(), *transcript, params_.otherSpeaker));
        faces_->setCurrentWidget(list_);
    } else {
        // Empties the hidden list, so lines of an earlier call do not stay in it.
        model_->setLines({});
        turnOn_->setVisible(static_cast<bool>(params_.onTurnOnRecording));
        faces_->setCurrentWidget(next == Face::recordingOff ? offBlock_ : listening_);
    }
    // Announced on the change to this face while the view is visible, so repeated refreshes stay
    // quiet. It needs the old face_, which is why that is updated last.
    if (next != face_ && next == Face::recordingOff && isVisible()) {
        announceAlert(offBlock_);
    }
    face_ = next;
}

void LiveTranscriptView::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The outline is centred on its path, so the half-pixel inset leaves room for its outer side
    // within the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(box, c.surface);
    p.setPen(QPen(c.border, DesignTokens::kHairline));
    p.drawPath(box);
}

} // namespace velquin
