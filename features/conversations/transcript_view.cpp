/*
 * Shows a transcript as one widget that paints its bubbles itself and keeps child widgets for tool
 * activities alone. New inputs rebuild the rows, carrying over text layouts that still fit. A
 * layout pass then gives each row its rectangles, which painting, hit testing, focus and the
 * accessibility nodes all read. That pass is cached by width, so anything that changes the rows,
 * fonts or direction must reset the cached width before laying out again. Mouse, keyboard and
 * assistive actions end in the same signal, which carries a turn's start in seconds.
 */
#include "features/conversations/transcript_view.h"

#include "core/adaptive/media_data.h"
#include "core/server_kit/transcript_tool_activity_row.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/scrolled_accessibility.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextOption>

#include <algorithm>

namespace velquin {

namespace {

constexpr int kPadH = 14;
constexpr int kPadV = 10;
constexpr int kLabelGap = 4;
constexpr int kOffsetGap = 4;
constexpr qreal kRadius = 16;
constexpr qreal kTightRadius = 4;
// Room round the rows for the focus ring's two bands and the focused
// bubble's outline inside it.
constexpr int kRingRoom = DesignTokens::kFocusRingRoom + 2;

// Without a theme above the widget this answers false, so the light colours apply.
bool isDark(const QWidget* w) {
    const AppThemeData* theme = AppTheme::of(w);
    return theme && theme->brightness == Brightness::dark;
}

// Text laid out once per width: a two-hour call is thousands of these.
qreal layoutText(QTextLayout& layout, const QString& text, const QFont& font, qreal width, qreal lineHeight) {
    layout.clearLayout();
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The direction is taken from the text itself, so a right-to-left message reads correctly in a
    // left-to-right interface and the reverse.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += std::max<qreal>(lineHeight, line.height());
    }
    layout.endLayout();
    return y;
}

// The widest line after wrapping, which lets relayout shrink a bubble round short text. A layout
// without lines gives 0.
qreal naturalWidth(const QTextLayout& layout) {
    qreal w = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        w = std::max(w, layout.lineAt(i).naturalTextWidth());
    return w;
}

QPainterPath bubblePath(const QRectF& r, bool userSide, bool rtl) {
    // The tight corner is the bottom one on the speaker's side.
    const bool tightRight = userSide != rtl;
    // For the user in a left-to-right layout tightRight is true, giving a radius of 16 at the
    // bottom left and 4 at the bottom right. In a right-to-left layout the two swap.
    const qreal bl = tightRight ? kRadius : kTightRadius;
    const qreal br = tightRight ? kTightRadius : kRadius;
    QPainterPath p;
    p.moveTo(r.left() + kRadius, r.top());
    p.lineTo(r.right() - kRadius, r.top());
    p.quadTo(r.right(), r.top(), r.right(), r.top() + kRadius);
    p.lineTo(r.right(), r.bottom() - br);
    p.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    p.lineTo(r.left() + bl, r.bottom());
    p.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    p.lineTo(r.left(), r.top() + kRadius);
    p.quadTo(r.left(), r.top(), r.left() + kRadius, r.top());
    p.closeSubpath();
    return p;
}

// One bubble as a node of its own: the speaker, the text and the offset,
// with "press" when it plays from its point.
class TranscriptBubbleAccessible final : public QAccessibleInterface {
public:
    TranscriptBubbleAccessible(TranscriptView* view, int row) : view_(view), row_(row) {}
    // The view pointer clears itself when the view is destroyed, and the row count may have shrunk
    // since the node was made. Both are checked before the view is asked about the row.
    bool isValid() const override { return view_ && row_ < view_->rowCount(); }
    // A bubble is painted, not a widget, so there is no QObject to report. The window and the
    // parent are taken from the view instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return view_->accessibleTextAt(row_);
        if (t == QAccessible::Description && view_->isSeekableAt(row_))
            return localizationsOrEnglish(view_).conversationDetailPlayFromHere();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        // A hidden transcript (a conversation left behind) has no place on screen.
        if (!isValid() || !view_->isVisible())
            return {};
        const QRect r = view_->bubbleRectAt(row_);
        return QRect(view_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invisible = true;
            s.offscreen = true;
            return s;
        }
        // Scrolled out of the detail's scroll area, or on a hidden page.
        setPaintedPartShown(s, view_, view_->bubbleRectAt(row_));
        s.focusable = true;
        // The bubble counts as focused only while the view itself has the keyboard, since the
        // focused row is remembered after focus leaves.
        s.focused = view_ && view_->hasFocus() && view_->focusedRow() == row_;
        return s;
    }
    // The pointer goes out as void*, so it is first cast to the exact interface type the caller
    // will cast it back to. The object is a member of this node and lives as long as it does.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(&actions_)
                                                    : nullptr;
    }

private:
    // Offers the press action for rows that can be played and an empty list for the rest. The
    // answer is worked out at each call, so it follows the view's current inputs.
    struct Actions : QAccessibleActionInterface {
        TranscriptBubbleAccessible* owner;
        explicit Actions(TranscriptBubbleAccessible* o) : owner(o) {}
        QStringList actionNames() const override {
            return owner->isValid() && owner->view_->isSeekableAt(owner->row_) ? QStringList{pressAction()}
                                                                               : QStringList{};
        }
        void doAction(const QString& name) override {
            // Seekability is not tested here because playRow tests it before it emits.
            if (name == pressAction() && owner->isValid())
                owner->view_->playRow(owner->row_);
        }
        QStringList keyBindingsForAction(const QString&) const override { return {}; }
    };
    QPointer<TranscriptView> view_;
    int row_;
    Actions actions_{this};
};

// The column: its bubbles and its activity rows, in reading order.
class TranscriptViewAccessible final : public QAccessibleWidget {
public:
    explicit TranscriptViewAccessible(TranscriptView* view) : QAccessibleWidget(view, QAccessible::List) {}
    // The bubble nodes are registered with Qt's accessibility cache and not owned through a
    // parent, so they have to be removed by id.
    ~TranscriptViewAccessible() override { clearBubbles(); }
    int childCount() const override { return view()->rowCount(); }
    // Activity rows answer with their own widget's interface. Bubble nodes are made on first
    // request and kept by id, so asking twice for the same row gives the same node.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= view()->rowCount())
            return nullptr;
        if (QWidget* activity = view()->activityWidgetAt(index))
            return QAccessible::queryAccessibleInterface(activity);
        // The interface declares child() const, while creating nodes on demand has to fill the id
        // list.
        auto& ids = const_cast<TranscriptViewAccessible*>(this)->bubbles_;
        // A list of the wrong length belongs to other rows, or has not been filled yet. It is
        // emptied and sized anew, with 0 marking a node not yet made.
        if (int(ids.size()) != view()->rowCount()) {
            const_cast<TranscriptViewAccessible*>(this)->clearBubbles();
            ids.assign(size_t(view()->rowCount()), 0);
        }
        if (!ids[size_t(index)])
            ids[size_t(index)] =
                QAccessible::registerAccessibleInterface(new TranscriptBubbleAccessible(view(), index));
        return QAccessible::accessibleInterface(ids[size_t(index)]);
    }
    // Compares pointers, which works because child() returns cached nodes. The search registers
    // nodes for the bubbles it passes on the way.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    // Deletes the nodes as well as their ids, so interface pointers obtained earlier must not be
    // used afterwards. setInputs calls this even if the row count is unchanged, because a node
    // knows its row by position and that position may now hold another turn.
    void clearBubbles() {
        for (QAccessible::Id id : bubbles_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        bubbles_.clear();
    }

private:
    TranscriptView* view() const { return static_cast<TranscriptView*>(widget()); }
    std::vector<QAccessible::Id> bubbles_;
};

// Returning null for other classes leaves the object to the remaining accessibility factories.
QAccessibleInterface* transcriptFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<TranscriptView*>(object))
        return new TranscriptViewAccessible(view);
    return nullptr;
}

// Names a turn across two sets of inputs so that its layout can be reused. The partial line is
// tested first because it has neither index nor key. Stored turns go by index, such as "i3", and
// live final turns by their key.
QString identityOf(const TranscriptRow& row) {
    if (row.partial)
        return QStringLiteral("partial");
    if (row.index)
        return QStringLiteral("i") + QString::number(*row.index);
    return row.key;
}

} // namespace

// A source row with everything derived from it: the texts shown, the measurements kept between
// layouts, and the rectangles of the last layout pass. The rectangles are in widget coordinates
// and hold for the width last laid out.
struct TranscriptView::Row {
    TranscriptRow source;
    TranscriptSide side = TranscriptSide::other;
    QString label;
    QString text;
    QString offsetText;
    // The seconds parsed from offsetText. Text that does not parse is still drawn, but this stays
    // empty and the row cannot be played.
    std::optional<qint64> offset;
    // Held by pointer so that setInputs can hand a finished layout from an old row to its
    // successor without laying out the text again.
    std::unique_ptr<QTextLayout> textLayout = std::make_unique<QTextLayout>();
    // The text's layout is kept while the width and the font stay.
    int layoutWidth = -1;
    QFont layoutFont;
    qreal textHeight = 0;
    int textWidth = 0;
    // Advances of the label and the offset, for the label and font they were measured with.
    QString measuredLabel;
    int labelAdvance = -1;
    int offsetAdvance = 0;
    int top = 0;
    int height = 0;
    QRect labelRect;
    QRect bubble;
    QPointF textOrigin;
    // Owned by the view as its parent. The guarded pointer turns null if the widget is destroyed
    // first.
    QPointer<TranscriptToolActivityRow> activity;
};

TranscriptView::TranscriptView(QWidget* parent) : QWidget(parent) {
    // A function-local static is initialised once per process, so the factory is installed with
    // the first view and not again for later ones.
    static const bool installed = [] {
        installAccessibleFactory(transcriptFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("transcript-body"));
    setFocusPolicy(Qt::StrongFocus);
    followLocalizationScope(this, [this] {
        setAccessibleName(localizationsOrEnglish(this).dashboardConversationdetailscreenTranscript());
    });
    // Without tracking, move events would arrive only while a button is held, and the cursor could
    // not change on hover.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapping makes the height depend on the width, so the parent layout has to ask
    // heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Defined here, where Row is a complete type, because destroying the owned rows needs its
// definition.
TranscriptView::~TranscriptView() = default;

// Takes a full set of rows and replaces the old ones. The inputs come by value, so changeEvent can
// pass the stored inputs back in: the copy is made before the member is assigned.
void TranscriptView::setInputs(TranscriptViewInputs inputs) {
    inputs_ = std::move(inputs);
    const AppLocalizations t = localizationsOrEnglish(this);
    std::vector<std::unique_ptr<Row>> next;
    next.reserve(inputs_.rows.size());
    // Activity rows are few (at most 40); they are made again with the rows.
    for (auto& r : rows_)
        if (r->activity)
            r->activity->hide(), r->activity->deleteLater();
    // A turn that stands again with the same text keeps its laid-out text:
    // a live chunk then lays out one new line, not the whole column.
    QHash<QString, Row*> previous;
    // The map holds plain pointers into rows_, so the old rows have to stay alive until the loop
    // below is done and the new vector is moved in.
    for (auto& r : rows_)
        if (r->source.kind == TranscriptRow::Kind::turn)
            previous.insert(identityOf(r->source), r.get());
    for (const TranscriptRow& source : inputs_.rows) {
        auto row = std::make_unique<Row>();
        if (source.kind == TranscriptRow::Kind::turn) {
            // Text and offset must both match because the saved heights and widths were measured
            // from them. The label may differ: relayout compares it with measuredLabel and
            // measures it again.
            if (Row* old = previous.value(identityOf(source));
                old && old->text == wire::textAt(source.turn, "Text").value_or(QString()) &&
                old->offsetText == wire::textAt(source.turn, "Offset").value_or(QString())) {
                row->textLayout = std::move(old->textLayout);
                // The old row gets an empty layout so that its pointer is not left null, and it
                // leaves the map so that a second row with the same identity cannot take the
                // emptied one.
                old->textLayout = std::make_unique<QTextLayout>();
                row->layoutWidth = old->layoutWidth;
                row->layoutFont = old->layoutFont;
                row->textHeight = old->textHeight;
                row->textWidth = old->textWidth;
                row->offsetAdvance = old->offsetAdvance;
                row->measuredLabel = old->measuredLabel;
                row->labelAdvance = old->labelAdvance;
                previous.remove(identityOf(source));
            }
        }
        row->source = source;
        if (source.kind == TranscriptRow::Kind::turn) {
            row->side = transcriptSide(source.turn, inputs_.aiNumberDigits);
            // The label depends on the inputs' AI number and lookup and on the language, so it is
            // worked out anew even for a turn whose layout was reused.
            row->label = PhoneNumberService::ltrIsolateIfNumber(
                transcriptSpeakerLabel(source.turn, row->side, t, inputs_.lookup));
            row->text = wire::textAt(source.turn, "Text").value_or(QString());
            row->offsetText = wire::textAt(source.turn, "Offset").value_or(QString());
            row->offset = turnOffsetSeconds(source.turn);
        } else if (source.activity) {
            row->activity = new TranscriptToolActivityRow(*source.activity, nullptr, this);
            row->activity->setObjectName(source.key);
        }
        next.push_back(std::move(row));
    }
    rows_ = std::move(next);
    if (QAccessible::isActive()) {
        // The nodes go before the reorder event is sent, so a client that reads the children in
        // response gets ones made for the new rows.
        if (auto* iface = dynamic_cast<TranscriptViewAccessible*>(
                accessibleImplementation(QAccessible::queryAccessibleInterface(this))))
            iface->clearBubbles();
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
    // With row 9 focused and 4 rows left, the focus moves to row 3. With no rows it becomes -1.
    // The key handler relies on this when it uses the focused row as an index.
    if (focused_ >= int(rows_.size()))
        focused_ = rows_.empty() ? -1 : int(rows_.size()) - 1;
    // The width is often unchanged here, and relayout would then return at once and leave the new
    // rows without rectangles.
    laidOutWidth_ = -1;
    updateGeometry();
    relayout(width());
    // Has to follow relayout, which sets the rectangles that the activity widgets are moved to.
    syncActivityWidgets();
    update();
}

// Takes the index of a stored turn, not a row number: with an activity between turns 0 and 1, turn
// 1 is row 2. Repainting is limited to the bubble that loses the outline and the one that gains
// it, with 2 pixels to spare for the pen.
void TranscriptView::setCurrentIndex(std::optional<int> index) {
    if (current_ == index)
        return;
    const QRect before = current_ ? bubbleRectForIndex(*current_) : QRect();
    current_ = index;
    const QRect after = current_ ? bubbleRectForIndex(*current_) : QRect();
    update(before.adjusted(-2, -2, 2, 2));
    update(after.adjusted(-2, -2, 2, 2));
}

// The offset is tested for presence, not for its value, so a turn that starts at 0 seconds can be
// played.
bool TranscriptView::rowSeekable(const Row& row) const {
    return inputs_.seekable && row.source.kind == TranscriptRow::Kind::turn && row.offset.has_value();
}

// Sets every row's rectangles and the total height for one width. It is const because sizeHint,
// hit testing and the accessibility nodes need it, and it writes to cached state. heightForWidth
// may pass a width the widget does not have, so readers first call this with width() to bring the
// rows back.
void TranscriptView::relayout(int width) const {
    if (width <= 0 || width == laidOutWidth_)
        return;
    laidOutWidth_ = width;
    const AppTextTheme& type = settingsTextTheme(this);
    const QFont body = type.bodyMedium.font();
    const QFont small = type.bodySmall.font();
    const QFontMetrics smallMetrics(small);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The rows are laid out inside the ring's room.
    const int left = kRingRoom;
    width = std::max(1, width - 2 * kRingRoom);
    // With 500 pixels left after the ring's room, a bubble may take 400, or kMaxBubbleWidth if
    // that is less.
    const int maxBubble = std::min(kMaxBubbleWidth, int(width * 0.8));
    int y = kRingRoom;
    for (const auto& rowPtr : rows_) {
        Row& row = *rowPtr;
        row.top = y;
        if (row.source.kind == TranscriptRow::Kind::activity) {
            const int h = row.activity ? row.activity->heightForWidth(width) : 0;
            // heightForWidth is -1 for a widget without a height-for-width layout, so the size
            // hint serves as the lower limit.
            row.height = std::max(h, row.activity ? row.activity->sizeHint().height() : 0);
            row.bubble = QRect(left, y, width, row.height);
            y += row.height + kRowGap;
            continue;
        }
        QFont font = body;
        if (row.source.partial)
            font.setItalic(true);
        // Wrapping depends on the widest bubble allowed, not on the view's width. Once
        // kMaxBubbleWidth is the limit, widening the view moves the bubbles but lays out no text.
        // The font is compared too because partial lines are italic.
        if (row.layoutWidth != maxBubble || row.layoutFont != font) {
            row.textHeight = layoutText(*row.textLayout, row.text, font, maxBubble - 2 * kPadH,
                                        type.bodyMedium.lineHeight());
            row.textWidth = int(std::ceil(naturalWidth(*row.textLayout)));
            row.layoutWidth = maxBubble;
            row.layoutFont = font;
            row.offsetAdvance = row.offsetText.isEmpty() ? 0 : smallMetrics.horizontalAdvance(row.offsetText);
            // A change of body font may come with a change of the small font, so the label is
            // marked for measuring again.
            row.labelAdvance = -1;
        }
        if (row.labelAdvance < 0 || row.measuredLabel != row.label) {
            row.labelAdvance = smallMetrics.horizontalAdvance(row.label);
            row.measuredLabel = row.label;
        }
        const qreal textHeight = row.textHeight;
        const int textWidth = row.textWidth;
        const int offsetWidth = row.offsetAdvance;
        // The bubble fits the wider of text and offset. Text 100 wide gives a bubble of 100 + 2 *
        // 14 = 128, and the floor of 8 keeps an empty turn visible.
        const int innerWidth = std::max({textWidth, offsetWidth, 8});
        const int bubbleWidth = std::min(maxBubble, innerWidth + 2 * kPadH);
        int bubbleHeight = int(std::ceil(textHeight)) + 2 * kPadV;
        if (!row.offsetText.isEmpty())
            bubbleHeight += kOffsetGap + int(std::ceil(type.bodySmall.lineHeight()));
        // True means the right-hand edge on screen: the user's turns in a left-to-right layout,
        // everyone else's in a right-to-left one.
        const bool atEnd = (row.side == TranscriptSide::user) != rtl;
        const int labelHeight = int(std::ceil(type.bodySmall.lineHeight()));
        const int labelWidth = std::min(width, row.labelAdvance + 2);
        row.labelRect = QRect(left + (atEnd ? width - labelWidth : 0), y, labelWidth, labelHeight);
        const int bubbleTop = y + labelHeight + kLabelGap;
        row.bubble = QRect(left + (atEnd ? width - bubbleWidth : 0), bubbleTop, bubbleWidth, bubbleHeight);
        row.textOrigin = QPointF(row.bubble.left() + kPadH, row.bubble.top() + kPadV);
        row.height = labelHeight + kLabelGap + bubbleHeight;
        y += row.height + kRowGap;
    }
    // y has already moved past a gap after the last row, so that gap is taken off and the ring's
    // room at the bottom added.
    height_ = rows_.empty() ? 0 : y - kRowGap + kRingRoom;
}

// Kept apart from relayout so that trying out a width does not move child widgets. Callers lay out
// at the real width first, since this copies whatever rectangles the rows hold.
void TranscriptView::syncActivityWidgets() {
    for (const auto& row : rows_) {
        if (row->activity) {
            row->activity->setGeometry(row->bubble);
            row->activity->show();
        }
    }
}

int TranscriptView::heightForWidth(int width) const {
    relayout(width);
    return height_;
}

QSize TranscriptView::sizeHint() const {
    // Before the widget has a width, 600 stands in, because relayout ignores widths of 0 or less
    // and would leave the height as it was.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

void TranscriptView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int before = height_;
    relayout(width());
    syncActivityWidgets();
    // The parent is asked for a new layout only if the height differs from the last one computed.
    // When heightForWidth was already asked for this width, nothing changes and no further layout
    // round starts.
    if (height_ != before)
        updateGeometry();
}

void TranscriptView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // These changes can leave the width as it is, so the cached width is dropped to make
        // relayout run.
        laidOutWidth_ = -1;
        relayout(width());
        syncActivityWidgets();
        updateGeometry();
        update();
    } else if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        // Labels are stored as finished strings, so a new language needs the rows built again, not
        // just laid out.
        setInputs(inputs_);
    }
}

// Looks a row up by stored index. Live rows have none and so do not match, and an index without a
// row gives an empty rectangle.
QRect TranscriptView::bubbleRectForIndex(int index) const {
    relayout(width());
    for (const auto& row : rows_)
        if (row->source.index == index)
            return row->bubble;
    return {};
}

QString TranscriptView::accessibleTextAt(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const Row& r = *rows_[size_t(row)];
    // The parts are joined in the order they are seen, for example "Bob, Hello, 01:05".
    QStringList parts{r.label, r.text};
    if (!r.offsetText.isEmpty())
        parts << r.offsetText;
    return parts.join(QStringLiteral(", "));
}

bool TranscriptView::isSeekableAt(int row) const {
    return row >= 0 && row < rowCount() && rowSeekable(*rows_[size_t(row)]);
}

// Row numbers out of range and rows that cannot be played are ignored, so callers such as the
// accessibility action need no check of their own.
void TranscriptView::playRow(int row) {
    if (isSeekableAt(row))
        emit playFromRequested(*rows_[size_t(row)]->offset);
}

QString TranscriptView::labelAt(int row) const {
    return row >= 0 && row < rowCount() ? rows_[size_t(row)]->label : QString();
}

bool TranscriptView::isUserSideAt(int row) const {
    return row >= 0 && row < rowCount() && rows_[size_t(row)]->side == TranscriptSide::user;
}

QRect TranscriptView::bubbleRectAt(int row) const {
    relayout(width());
    return row >= 0 && row < rowCount() ? rows_[size_t(row)]->bubble : QRect();
}

QWidget* TranscriptView::activityWidgetAt(int row) const {
    return row >= 0 && row < rowCount() ? rows_[size_t(row)]->activity.data() : nullptr;
}

// Finds the first row whose top lies below the point and steps back one, which relies on tops
// rising from row to row. The point must also be inside the bubble, so labels, gaps and the empty
// side beside a bubble give -1.
int TranscriptView::rowAt(const QPoint& point) const {
    relayout(width());
    auto it = std::upper_bound(rows_.begin(), rows_.end(), point.y(),
                               [](int y, const std::unique_ptr<Row>& r) { return y < r->top; });
    if (it == rows_.begin())
        return -1;
    const int i = int(std::distance(rows_.begin(), it)) - 1;
    return rows_[size_t(i)]->bubble.contains(point) ? i : -1;
}

void TranscriptView::setFocusedRow(int row) {
    // -1 is a valid value for no focused row, whereas numbers outside the rows leave the focus as
    // it is.
    if (row < -1 || row >= rowCount() || row == focused_)
        return;
    if (QAccessible::isActive() && row >= 0) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(row);
        QAccessible::updateAccessibility(&focus);
    }
    const QRect before = bubbleRectAt(focused_);
    focused_ = row;
    // The focus outline lies 3 pixels outside the bubble and its pen of 2 reaches one more, so 4
    // pixels on each side cover it.
    update(before.adjusted(-4, -4, 4, 4));
    update(bubbleRectAt(focused_).adjusted(-4, -4, 4, 4));
}

void TranscriptView::paintEvent(QPaintEvent* event) {
    relayout(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = AppColors::of(this);
    const AppTextTheme& type = settingsTextTheme(this);
    const QFont small = type.bodySmall.font();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor own = isDark(this) ? c.tintSoft : c.surfaceTinted;
    const QRect exposed = event->rect();
    // Rows are in y order: start at the first that reaches the exposed band.
    auto it = std::upper_bound(rows_.begin(), rows_.end(), exposed.top(),
                               [](int y, const std::unique_ptr<Row>& r) { return y < r->top + r->height; });
    // The loop ends at the first row that starts below the exposed band, so the cost of a repaint
    // follows what is on screen and not the length of the call.
    for (; it != rows_.end() && (*it)->top <= exposed.bottom(); ++it) {
        const Row& row = **it;
        const int i = int(std::distance(rows_.begin(), it));
        if (row.source.kind == TranscriptRow::Kind::activity)
            continue;
        p.setFont(small);
        p.setPen(c.textSecondary);
        drawTextIn(&p, row.labelRect, Qt::AlignVCenter | Qt::AlignLeading, row.label, layoutDirection());
        const bool user = row.side == TranscriptSide::user;
        // Live rows have no index, and two empty optionals compare equal. Without the first test
        // each live bubble would be outlined whenever nothing is playing.
        const bool current = current_ && row.source.index == current_;
        // The half-pixel inset puts the centre of a one-pixel border on pixel centres, so it stays
        // sharp with antialiasing on.
        const QPainterPath path = bubblePath(QRectF(row.bubble).adjusted(0.5, 0.5, -0.5, -0.5), user, rtl);
        p.fillPath(path, user ? own : c.surfaceRaised);
        if (current) {
            p.strokePath(path, QPen(c.tint, 2));
        } else if (!user) {
            p.strokePath(path, QPen(c.border, 1));
        }
        if (hasFocus() && i == focused_)
            p.strokePath(bubblePath(QRectF(row.bubble).adjusted(-3, -3, 3, 3), user, rtl), QPen(c.tint, 2));
        p.setPen(row.source.partial ? c.textSecondary : c.textPrimary);
        row.textLayout->draw(&p, row.textOrigin);
        if (!row.offsetText.isEmpty()) {
            p.setFont(small);
            p.setPen(c.textTertiary);
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a bubble at
            // 100 with height 80 and an offset line of 16, this gives 179 - 10 - 16 + 1 = 154,
            // which leaves 10 pixels below the text.
            const int top = row.bubble.bottom() - kPadV - int(std::ceil(type.bodySmall.lineHeight())) + 1;
            const QRect r(row.bubble.left() + kPadH, top, row.bubble.width() - 2 * kPadH,
                          int(std::ceil(type.bodySmall.lineHeight())));
            drawTextIn(&p, r, Qt::AlignVCenter | Qt::AlignLeading, row.offsetText, layoutDirection());
        }
    }
    // The kit's ring round the part of the transcript in view while it has
    // the keyboard; the focused turn has its own outline inside.
    if (hasFocus()) {
        const QRect shown = visibleRegion().boundingRect();
        if (!shown.isEmpty()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(shown), kTightRadius, kTightRadius);
            InteractiveSurface::paintFocusRing(&p, shape, c, MediaData::of(this).highContrast);
        }
    }
}

void TranscriptView::mousePressEvent(QMouseEvent* event) {
    const int i = rowAt(event->position().toPoint());
    // Other buttons and presses outside a bubble go to the base class, whose default is to ignore
    // them so that a parent can respond.
    if (i < 0 || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click moves the focused row even if the turn cannot be played, so the arrow keys go on
    // from there.
    setFocusedRow(i);
    const Row& row = *rows_[size_t(i)];
    if (rowSeekable(row))
        emit playFromRequested(*row.offset);
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event) {
    const int i = rowAt(event->position().toPoint());
    const bool seekable = i >= 0 && rowSeekable(*rows_[size_t(i)]);
    setCursor(seekable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TranscriptView::focusInEvent(QFocusEvent* event) {
    // The first time focus arrives, the first row is chosen so that the keys have a place to
    // start. Later the remembered row is kept.
    if (focused_ < 0 && !rows_.empty())
        focused_ = 0;
    // Scrolled, the ring follows the part in view.
    for (QWidget* up = parentWidget(); up && !scrollFollowed_; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            // Setting the pointer ends the walk at the nearest scroll area. While it stays set,
            // later focus events skip the loop and do not connect a second time.
            scrollFollowed_ = area->verticalScrollBar();
            connect(scrollFollowed_, &QScrollBar::valueChanged, this, [this] {
                // The ring is drawn round the visible part, which moves with each scroll step, so
                // the whole view is repainted while it has focus.
                if (hasFocus())
                    update();
            });
        }
    }
    update();
    QWidget::focusInEvent(event);
}

void TranscriptView::focusOutEvent(QFocusEvent* event) {
    // Both the ring and the row's outline depend on hasFocus(), so they disappear with this
    // repaint.
    update();
    QWidget::focusOutEvent(event);
}

void TranscriptView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down:
        // Without rows the limit is -1, and setFocusedRow drops it or any other number that fits
        // no row.
        setFocusedRow(std::min(focused_ + 1, rowCount() - 1));
        break;
    case Qt::Key_Up:
        setFocusedRow(std::max(focused_ - 1, 0));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a row that cannot be played is ignored so that the event travels on to the
        // parent. This case returns directly because the accept() at the end would undo that.
        if (focused_ >= 0 && rowSeekable(*rows_[size_t(focused_)]))
            emit playFromRequested(*rows_[size_t(focused_)]->offset);
        else
            event->ignore();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Up and Down are accepted even at the first or last row, so they do not go on to a parent
    // that might scroll.
    event->accept();
}

} // namespace velquin
