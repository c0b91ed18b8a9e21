/*
 * Turns the chat state into list rows, then measures and paints them and builds the live widgets
 * laid over them. The model matches rows by id, and the delegate derives one geometry per row that
 * sizing, painting and the live controls share, which keeps selectable text exactly over painted
 * text. Laid out documents are cached in docs_ by message id; geometryOf fills that cache and
 * paint relies on it having run. Rows not laid out yet can report an estimated height until
 * measureRow replaces it. Geometry is worked out left to right and mirrored when it is drawn or
 * placed.
 */
#include "features/build/ai_chat_rows.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/resource_free_document.h"
#include "l10n/app_localizations.h"

#include <QAbstractProxyModel>
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTextOption>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace velquin {

namespace {

// Sizes in pixels. geometryOf and estimatedHeight add them up separately, so a new gap or a new
// part of a row has to go into both sums, or rows change height once they are measured.
constexpr int kGap = 12;
constexpr int kBubbleMax = 560;
constexpr int kPadX = 14;
constexpr int kPadY = 10;
constexpr int kIcon = 20;
constexpr int kIconGap = 8;
constexpr int kCopy = 36;
constexpr int kActions = 40;
constexpr int kEarlier = 48;
constexpr int kDot = 8;
constexpr int kDotGap = 6;
constexpr int kBubbleRadius = 20;

// Used for the painted and the live document alike. Different features would break lines
// differently and move the selectable text off the painted row.
constexpr auto kMarkdown =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

// A reply's paragraphs start at the layout's start side, whatever they read
// in: an English answer in the Arabic layout stands at the right, by the
// copy button, each paragraph still in its own direction.
void startAtLayoutSide(QTextDocument* doc, Qt::LayoutDirection layout) {
    // Starts from the document's current option, so its wrap mode and other settings stay as they
    // are.
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(alignmentIn(Qt::AlignLeading, layout));
    doc->setDefaultTextOption(option);
}

// The live, selectable text of a visible row, over the painted one.
class LiveText : public QTextBrowser {
public:
    LiveText(const ChatMessage& message, const QFont& font, const QColor& text, const QColor& link,
             std::function<void(const QUrl&)> open, QWidget* parent)
        : QTextBrowser(parent) {
        // With its own navigation off, the browser just reports a clicked link, and the open
        // callback decides what happens. Otherwise a click would replace the message with the
        // link's target.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        // The widget is given the height of its laid out text, so there is nothing to scroll.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The document itself refuses resources: QTextDocument would otherwise
        // fall back to reading a local file named by an image.
        setDocument(new ResourceFreeDocument(this));
        // The widget's font becomes the document's: the same as the painted row.
        setFont(font);
        document()->setDefaultFont(font);
        // The default margin of a QTextDocument would shift the text against the painted row,
        // which is laid out with margin 0 as well.
        document()->setDocumentMargin(0);
        startAtLayoutSide(document(), parent ? parent->layoutDirection() : layoutDirection());
        // The same split as in documentOf: what the user typed and notices stay literal, so an
        // asterisk or a # keeps its place, and replies are read as Markdown.
        if (message.fromUser || message.notice)
            document()->setPlainText(message.text);
        else
            document()->setMarkdown(message.text, kMarkdown);
        QPalette p = palette();
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Link, link);
        // A transparent base lets the bubble painted by the delegate show through.
        p.setColor(QPalette::Base, Qt::transparent);
        setPalette(p);
        setAccessibleName(message.text);
        // The text keeps its place; the ring is drawn in the margin round it.
        setViewportMargins(DesignTokens::kFocusRingRoom, DesignTokens::kFocusRingRoom,
                           DesignTokens::kFocusRingRoom, DesignTokens::kFocusRingRoom);
        connect(this, &QTextBrowser::anchorClicked, this, [open = std::move(open)](const QUrl& url) {
            if (open)
                open(url);
        });
    }
    QVariant loadResource(int, const QUrl&) override { return {}; }

protected:
    // The widget's own paint (the viewport's goes through viewportEvent):
    // the kit's ring in the margin while it has the keyboard.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Paint)
            return QTextBrowser::event(e);
        // The base class is not called for this paint event: the frame is switched off, and the
        // text is drawn in the viewport.
        if (hasFocus()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
            InteractiveSurface::paintFocusRing(&p, shape, AppColors::of(this),
                                               MediaData::of(this).highContrast);
        }
        return true;
    }
    void focusInEvent(QFocusEvent* e) override {
        QTextBrowser::focusInEvent(e);
        // The ring lies in the margin outside the viewport, so the widget itself needs a repaint
        // when the focus comes or goes.
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QTextBrowser::focusOutEvent(e);
        update();
    }
};

// Flips a rectangle inside its row for right-to-left layouts and returns it unchanged otherwise.
// In a row 400 wide, a 36 wide button at x 0 moves to x 364.
QRect mirrored(const QWidget* view, int width, int height, const QRect& r) {
    return QStyle::visualRect(view->layoutDirection(), QRect(0, 0, width, height), r);
}

} // namespace

// The newest row comes first. Messages 1, 2, 3 with a reply under way and older ones to load give:
// replying, 3, 2, 1, earlier. The two extra places reserved are for the rows at either end.
std::vector<ChatRow> chatRowsOf(const AiChatState& state, bool available) {
    std::vector<ChatRow> rows;
    rows.reserve(state.messages.size() + 2);
    const bool retryEnabled = !state.busy() && available;
    if (state.replying)
        rows.push_back({.kind = ChatRow::Kind::replying});
    for (auto it = state.messages.rbegin(); it != state.messages.rend(); ++it) {
        // Marks the newest message even when the replying row stands before it. Retry can be
        // enabled on this row alone.
        const bool last = it == state.messages.rbegin();
        rows.push_back({.message = *it, .last = last, .retryEnabled = last && retryEnabled});
    }
    if (state.hasOlder())
        rows.push_back({.kind = ChatRow::Kind::earlier, .loadingOlder = state.loadingOlder});
    return rows;
}

// The ids run parallel to the rows, index for index. The two words cannot collide with a message
// id, which is written in digits.
void ChatListModel::setRows(std::vector<ChatRow> rows) {
    Snapshot next;
    next.ids.reserve(rows.size());
    for (const ChatRow& row : rows) {
        switch (row.kind) {
        case ChatRow::Kind::replying:
            next.ids.push_back(QStringLiteral("replying"));
            break;
        case ChatRow::Kind::earlier:
            next.ids.push_back(QStringLiteral("earlier"));
            break;
        case ChatRow::Kind::message:
            next.ids.push_back(QString::number(row.message.id));
            break;
        }
    }
    // itemChanged and commitItems reach the new rows through this pointer, so it is set before
    // apply. It is cleared afterwards because rows ends with this call and the pointer would
    // dangle.
    incoming_ = &rows;
    apply(std::move(next));
    incoming_ = nullptr;
}

// Follows the index down through any proxy models to this one. The result is null for an invalid
// index, a foreign model or a row that is no item. The pointer leads into rows_ and holds until
// commitItems replaces them.
const ChatRow* ChatListModel::rowOf(const QModelIndex& index) const {
    QModelIndex source = index;
    while (source.isValid() && source.model() != this) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model());
        if (!proxy)
            return nullptr;
        source = proxy->mapToSource(source);
    }
    const int i = source.isValid() ? itemIndex(source.row()) : -1;
    return i < 0 ? nullptr : &rows_[static_cast<size_t>(i)];
}

ListRowText ChatListModel::itemText(int index) const {
    const ChatRow& row = rows_[static_cast<size_t>(index)];
    return {row.message.text, row.message.fundingNotice.value_or(QString()), QString()};
}

// The old index refers to rows_ and the new one to the incoming rows, so the comparison has to
// come before commitItems. Without incoming rows every item counts as changed.
bool ChatListModel::itemChanged(int oldIndex, int newIndex) const {
    return !incoming_ ||
           !(rows_[static_cast<size_t>(oldIndex)] == (*incoming_)[static_cast<size_t>(newIndex)]);
}

void ChatListModel::commitItems() {
    // A copy and not a move, so incoming_ can still be read until apply returns.
    if (incoming_)
        rows_ = *incoming_;
}

ChatRowDelegate::ChatRowDelegate(ChatListModel* model, QListView* view, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), view_(view) {}

// Caches in two steps: the text is parsed again when the layout direction changes, and laid out
// again when the width does. The text itself is not compared, so an id has to stand for one fixed
// text while its entry lives.
std::shared_ptr<QTextDocument> ChatRowDelegate::documentOf(const ChatMessage& message, int width) const {
    Doc& entry = docs_[message.id];
    const Qt::LayoutDirection direction = view_->layoutDirection();
    if (!entry.doc || entry.direction != direction) {
        auto doc = std::make_shared<ResourceFreeDocument>();
        doc->setDefaultFont(textThemeOf(view_).bodyMedium.font());
        doc->setDocumentMargin(0);
        startAtLayoutSide(doc.get(), direction);
        entry.direction = direction;
        // No requested width equals -1, so a new document is laid out below in any case.
        entry.width = -1;
        if (message.fromUser || message.notice)
            doc->setPlainText(message.text);
        else
            doc->setMarkdown(message.text, kMarkdown);
        entry.doc = std::move(doc);
    }
    if (entry.width != width) {
        entry.doc->setTextWidth(width);
        entry.laidWidth = width;
        // The text is laid out at the full width first, since the ideal width depends on that
        // layout. An ideal width of 83.4 in 292 available becomes 84 + 1 = 85; the spare pixel
        // keeps rounding from wrapping the last word.
        if (message.fromUser) {
            // A short message's bubble hugs its text.
            const int natural = std::min(width, static_cast<int>(std::ceil(entry.doc->idealWidth())) + 1);
            if (natural < width) {
                entry.doc->setTextWidth(natural);
                entry.laidWidth = natural;
            }
        }
        // Stores the width that was asked for, not the narrower one in laidWidth. Otherwise a
        // short message would miss the cache and be laid out again on each call. The height is
        // taken last, after any narrowing.
        entry.width = width;
        entry.height = static_cast<int>(std::ceil(entry.doc->size().height()));
    }
    return entry.doc;
}

// The height of 100000 is just a bound large enough not to limit the wrapped text.
int ChatRowDelegate::smallHeight(const QString& text, int width) const {
    const QFontMetrics fm(textThemeOf(view_).bodySmall.font());
    return fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// The width for the text itself, without padding, icon or ring room. For the user's messages a row
// of 400 gives 320 − 28 = 292, and a row of 1000 gives 560 − 28 = 532, since 800 exceeds the
// bubble's maximum. The floor of 120 matches the one in geometryOf, so both ask for the same
// layout.
int ChatRowDelegate::textWidthOf(const ChatMessage& m, int width) {
    width = std::max(width, 120);
    if (m.fromUser)
        return std::min(static_cast<int>(0.8 * width), kBubbleMax) - 2 * kPadX;
    return width - (m.notice ? kIcon + kIconGap : 0) - 2 * DesignTokens::kFocusRingRoom;
}

// Looks the entry up with find, because the index operator would add an empty one. Rows without a
// message have fixed sizes and need no measuring.
bool ChatRowDelegate::isMeasured(const ChatRow& row, int width) const {
    if (row.kind != ChatRow::Kind::message)
        return true;
    const auto entry = docs_.find(row.message.id);
    return entry != docs_.end() && entry->second.doc &&
           entry->second.width == textWidthOf(row.message, width);
}

// Worked out on first use and kept until clearCache. Character widths are at least 1, so text
// cannot be estimated as having no width.
const ChatRowDelegate::Metrics& ChatRowDelegate::metrics() const {
    if (!metrics_) {
        const AppTextTheme& type = textThemeOf(view_);
        const QFontMetricsF body(type.bodyMedium.font());
        const QFontMetricsF small(type.bodySmall.font());
        metrics_ = Metrics{
            static_cast<int>(std::ceil(body.height())), static_cast<int>(std::ceil(small.height())),
            std::max<qreal>(1, body.averageCharWidth()), std::max<qreal>(1, small.averageCharWidth())};
    }
    return *metrics_;
}

// Guesses a height from character counts, without building a document. With 500 characters of 7
// pixels in 292, the text takes 3,500 / 292, rounded up to 12 lines; two line breaks make it 14.
// At 20 pixels a line a user's message comes to 280 + 20 + 12 = 312.
int ChatRowDelegate::estimatedHeight(const ChatRow& row, int width) const {
    if (row.kind != ChatRow::Kind::message)
        return geometryOf(row, width).height;
    const Metrics& mt = metrics();
    const ChatMessage& m = row.message;
    const int textWidth = std::max(1, textWidthOf(m, width));
    const auto lines = [textWidth](const QString& text, qreal charWidth) {
        return std::max(1, static_cast<int>(std::ceil(text.size() * charWidth / textWidth)) +
                               static_cast<int>(text.count(u'\n')));
    };
    // Counting breaks walks the whole text, so the count is kept per message for later estimates.
    auto known = breaks_.find(m.id);
    if (known == breaks_.end())
        known = breaks_.emplace(m.id, static_cast<int>(m.text.count(u'\n'))).first;
    const int text =
        std::max(1, static_cast<int>(std::ceil(m.text.size() * mt.bodyChar / textWidth)) + known->second) *
        mt.bodyLine;
    if (m.fromUser)
        return text + 2 * kPadY + kGap;
    // From here the sum follows geometryOf part by part, under the same conditions, with estimated
    // text heights in place of measured ones.
    int y = 2 * DesignTokens::kFocusRingRoom + text;
    if (m.fundingNotice)
        y += lines(*m.fundingNotice, mt.smallChar) * mt.smallLine + 4;
    if (m.retryNote)
        y += 4 + lines(*m.retryNote, mt.smallChar) * mt.smallLine;
    if (!m.notice)
        y += kCopy + 2;
    else if (row.last && (m.offersPlans || m.offersRetry || m.offersCredits))
        y += kActions + 4;
    return y + kGap;
}

// Lays the row out for its effect on the cache and drops the geometry. True means the row was
// newly measured, so its exact height may differ from the estimate given before; false means there
// was nothing to do.
bool ChatRowDelegate::measureRow(const QModelIndex& index) const {
    const ChatRow* row = model_->rowOf(index);
    const int width = view_->viewport()->width();
    if (!row || isMeasured(*row, width))
        return false;
    geometryOf(*row, width);
    return true;
}

// Rectangles are relative to the row's top left corner and not mirrored. Parts that a row lacks
// stay null, which controlsFor uses to decide on the action bar. The height includes the gap to
// the next row.
ChatRowGeometry ChatRowDelegate::geometryOf(const ChatRow& row, int width) const {
    ChatRowGeometry g;
    width = std::max(width, 120);
    switch (row.kind) {
    case ChatRow::Kind::earlier:
        g.earlier = QRect(0, 0, width, kEarlier);
        g.height = kEarlier + kGap;
        return g;
    case ChatRow::Kind::replying:
        // Three dots and two gaps make 36, and the padding brings the bubble to 64 by 28.
        g.bubble = QRect(0, 0, 3 * kDot + 2 * kDotGap + 2 * kPadX, kDot + 2 * kPadY);
        g.height = g.bubble.height() + kGap;
        return g;
    case ChatRow::Kind::message:
        break;
    }
    const ChatMessage& m = row.message;
    if (m.fromUser) {
        const int textMax = textWidthOf(m, width);
        // Has to run before docs_ is read, because it sets laidWidth and height. With a laid width
        // of 85 in a row of 400 the bubble starts at 400 − 85 − 28 = 287 and the text at 301.
        documentOf(m, textMax);
        const Doc& laid = docs_[m.id];
        const int textWidth = laid.laidWidth;
        const int h = laid.height;
        g.bubble = QRect(width - textWidth - 2 * kPadX, 0, textWidth + 2 * kPadX, h + 2 * kPadY);
        g.text = QRect(g.bubble.left() + kPadX, kPadY, textWidth, h);
        g.height = g.bubble.height() + kGap;
        return g;
    }
    // Ring room is kept above and below the text, so the focus ring of the live text stays within
    // the row.
    int y = DesignTokens::kFocusRingRoom;
    const int start = (m.notice ? kIcon + kIconGap : 0) + DesignTokens::kFocusRingRoom;
    const int textWidth = textWidthOf(m, width);
    if (m.fundingNotice) {
        const int h = smallHeight(*m.fundingNotice, textWidth);
        g.notice = QRect(start, y, textWidth, h);
        y += h + 4;
    }
    documentOf(m, textWidth);
    const int h = docs_[m.id].height;
    g.text = QRect(start, y, textWidth, h);
    // The icon stands in the indent that start leaves free and lines up with the text, not with
    // the funding line above it.
    if (m.notice)
        g.icon = QRect(0, y, kIcon, kIcon);
    y += h + DesignTokens::kFocusRingRoom;
    if (m.retryNote) {
        y += 4;
        const int nh = smallHeight(*m.retryNote, textWidth);
        g.note = QRect(start, y, textWidth, nh);
        y += nh;
    }
    // Replies get a copy button. A notice gets its action bar just while it is the newest message
    // and offers something to do.
    if (!m.notice) {
        g.copy = QRect(0, y + 2, kCopy, kCopy);
        y += kCopy + 2;
    } else if (row.last && (m.offersPlans || m.offersRetry || m.offersCredits)) {
        g.actions = QRect(start, y + 4, textWidth, kActions);
        y += kActions + 4;
    }
    g.height = y + kGap;
    return g;
}

int ChatRowDelegate::rowWidth(const QStyleOptionViewItem& option) const {
    return option.rect.width() > 0 ? option.rect.width() : view_->viewport()->width();
}

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ChatRow* row = model_->rowOf(index);
    if (!row)
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = view_->viewport()->width();
    // An estimate spares a long history the cost of laying out each message. Once a row is
    // measured at this width, the same call returns the exact height.
    if (measuredByView() && !isMeasured(*row, width))
        return {width, estimatedHeight(*row, width)};
    return {width, geometryOf(*row, width).height};
}

void ChatRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ChatRow* row = model_->rowOf(index);
    if (!row)
        return;
    const int width = rowWidth(option);
    // Also brings the cached document to this width, so it has to come before drawDoc, which takes
    // the document as it is.
    const ChatRowGeometry g = geometryOf(*row, width);
    const AppColors& c = AppColors::of(view_);
    const AppTextTheme& type = textThemeOf(view_);
    // A widget on this row draws the text and the copy icon itself. Painting them here too would
    // show them twice, while the bubble, notice lines and icon are still painted.
    const bool live = view_->indexWidget(index) != nullptr;
    auto at = [&](const QRect& r) {
        // Mirrors within the row first and then moves to the row's place in the view; the other
        // way round the flip would use the wrong bounds.
        return mirrored(view_, width, g.height, r).translated(option.rect.topLeft());
    };
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    auto drawDoc = [&](const ChatMessage& m, const QRect& r, const QColor& color) {
        if (live)
            return; // the live view draws the same text and lets it be selected
        // geometryOf laid the document out for this row width already.
        const std::shared_ptr<QTextDocument> doc = docs_[m.id].doc;
        if (!doc)
            return;
        // The document draws from its own origin, so the painter is moved there and put back for
        // the parts that follow.
        p->save();
        const QRect placed = at(r);
        p->translate(placed.topLeft());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, color);
        ctx.palette.setColor(QPalette::Link, c.accent);
        ctx.clip = QRectF(0, 0, placed.width(), placed.height());
        doc->documentLayout()->draw(p, ctx);
        p->restore();
    };
    switch (row->kind) {
    case ChatRow::Kind::earlier:
        break; // its button or spinner is a live control
    case ChatRow::Kind::replying: {
        const AppThemeData* theme = AppTheme::of(view_);
        const bool dark = theme && theme->brightness == Brightness::dark;
        p->setPen(Qt::NoPen);
        p->setBrush(dark ? c.surfaceRaised : c.surfaceSunken);
        const QRect bubble = at(g.bubble);
        p->drawRoundedRect(bubble, kBubbleRadius, kBubbleRadius);
        p->setBrush(c.textSecondary);
        // The dots start at 14, 28 and 42 in the bubble, one dot and one gap apart. Each is
        // mirrored by itself within the row.
        for (int i = 0; i < 3; ++i) {
            const int x = g.bubble.left() + kPadX + i * (kDot + kDotGap);
            p->drawEllipse(at(QRect(x, kPadY, kDot, kDot)));
        }
        break;
    }
    case ChatRow::Kind::message: {
        const ChatMessage& m = row->message;
        if (m.fromUser) {
            const AppThemeData* theme = AppTheme::of(view_);
            const bool dark = theme && theme->brightness == Brightness::dark;
            p->setPen(Qt::NoPen);
            p->setBrush(dark ? c.tintSoft : c.surfaceTinted);
            p->drawRoundedRect(at(g.bubble), kBubbleRadius, kBubbleRadius);
            drawDoc(m, g.text, c.textPrimary);
            break;
        }
        p->setFont(type.bodySmall.font());
        p->setPen(c.textSecondary);
        const int align = Qt::TextWordWrap | Qt::AlignLeading | Qt::AlignTop;
        if (m.fundingNotice)
            p->drawText(at(g.notice), align, *m.fundingNotice);
        if (m.notice)
            appIcon(icon_glyphs::alertCircleOutline, &AppColors::error).paint(p, at(g.icon));
        drawDoc(m, g.text, c.textPrimary);
        if (m.retryNote) {
            p->setFont(type.bodySmall.font());
            p->setPen(c.textSecondary);
            p->drawText(at(g.note), align, *m.retryNote);
        }
        // Taking 8 off each side of the 36 pixel square leaves 20, the icon size of the live
        // button, so the icon does not jump when the widget appears.
        if (!m.notice && !live)
            appIcon(icon_glyphs::contentCopy, &AppColors::textSecondary)
                .paint(p, at(g.copy).adjusted(8, 8, -8, -8));
        break;
    }
    }
    p->restore();
}

// Builds a transparent box the size of the row, with its live controls as children. The box
// belongs to parent, and the result is null when the index has no row. Callbacks are copied into
// the connections and may be empty; their clicks then do nothing.
QWidget* ChatRowDelegate::controlsFor(const QModelIndex& index, QWidget* parent,
                                      const ChatRowActions& actions) const {
    const ChatRow* row = model_->rowOf(index);
    if (!row)
        return nullptr;
    const AppLocalizations t = AppLocalizations::of(view_);
    const int width = view_->viewport()->width();
    // The same geometry that paint uses, so the controls land on their painted counterparts.
    const ChatRowGeometry g = geometryOf(*row, width);
    auto* box = new QWidget(parent);
    box->setAutoFillBackground(false);
    box->setAttribute(Qt::WA_NoSystemBackground);
    box->resize(width, g.height);
    auto place = [&](QWidget* w, const QRect& r) {
        w->setGeometry(mirrored(view_, width, g.height, r));
        w->show();
    };
    const AppColors& c = AppColors::of(view_);
    switch (row->kind) {
    case ChatRow::Kind::earlier: {
        if (row->loadingOlder) {
            auto* spin = new AuthButtonSpinner(20, box);
            spin->setObjectName(QStringLiteral("aiChat.earlierSpinner"));
            place(spin, QRect((width - 20) / 2, (kEarlier - 20) / 2, 20, 20));
        } else {
            auto* button = new QPushButton(t.aiChatShowEarlier(), box);
            button->setObjectName(QStringLiteral("aiChat.showEarlier"));
            button->setProperty("variant", QStringLiteral("text"));
            const int w = button->sizeHint().width() + 16;
            place(button, QRect((width - w) / 2, 0, w, kEarlier));
            QObject::connect(button, &QPushButton::clicked, box, [f = actions.earlier] {
                if (f)
                    f();
            });
        }
        return box;
    }
    // The dots are painted, so this box has no children. It is there to give the row an accessible
    // name and the live region mark.
    case ChatRow::Kind::replying:
        box->setObjectName(QStringLiteral("aiChat.replying"));
        box->setAccessibleName(t.chatAssistantReplying());
        box->setProperty("liveRegion", true);
        return box;
    case ChatRow::Kind::message:
        break;
    }
    const ChatMessage& m = row->message;
    box->setObjectName(m.fromUser
                           ? QStringLiteral("aiChat.user")
                           : (m.notice ? QStringLiteral("aiChat.notice") : QStringLiteral("aiChat.reply")));
    box->setAccessibleName(m.fromUser ? t.speakerLabelYou() : t.chatAichatscreenAiLabel());
    if (row->last)
        box->setProperty("liveRegion", true);
    auto* text =
        new LiveText(m, textThemeOf(view_).bodyMedium.font(), c.textPrimary, c.accent, actions.openLink, box);
    text->setObjectName(QStringLiteral("aiChat.text"));
    // Grown by the ring room on all sides. LiveText takes the same amount back as viewport
    // margins, so its text area is exactly g.text.
    place(text, g.text.adjusted(-DesignTokens::kFocusRingRoom, -DesignTokens::kFocusRingRoom,
                                DesignTokens::kFocusRingRoom, DesignTokens::kFocusRingRoom));
    if (!m.notice && !m.fromUser) {
        auto* copy = new QToolButton(box);
        copy->setObjectName(QStringLiteral("aiChat.copy"));
        copy->setAutoRaise(true);
        copy->setIcon(appIcon(icon_glyphs::contentCopy, &AppColors::textSecondary));
        copy->setIconSize(QSize(20, 20));
        copy->setToolTip(t.commonCopy());
        copy->setAccessibleName(t.commonCopy());
        copy->setFocusPolicy(Qt::StrongFocus);
        place(copy, g.copy);
        // Hands over the message as it was received, Markdown signs included, and not the rendered
        // text. The string is held by value, so it does not depend on the row pointer.
        QObject::connect(copy, &QToolButton::clicked, box, [f = actions.copy, source = m.text] {
            if (f)
                f(source);
        });
    }
    if (!g.actions.isNull()) {
        auto* bar = new QWidget(box);
        auto* h = new QHBoxLayout(bar);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto button = [&](const QString& label, const char* name, std::function<void()> f) {
            auto* b = new QPushButton(label, bar);
            b->setObjectName(QString::fromLatin1(name));
            b->setProperty("variant", QStringLiteral("text"));
            QObject::connect(b, &QPushButton::clicked, bar, [f = std::move(f)] {
                if (f)
                    f();
            });
            h->addWidget(b);
            return b;
        };
        // An offer of plans takes the bar for itself; credits and retry are shown when there is
        // none, and those two can stand side by side.
        if (m.offersPlans) {
            button(t.jobPausedViewPlans(), "aiChat.viewPlans", actions.plans);
        } else {
            if (m.offersCredits)
                button(t.workflowAddCredits(), "aiChat.addCredits", actions.credits);
            if (m.offersRetry) {
                QPushButton* retry = button(t.commonRetry(), "aiChat.retry", actions.retry);
                retry->setIcon(appIcon(icon_glyphs::refresh, &AppColors::tint));
                // Stays visible but disabled while the chat is busy or unavailable.
                retry->setEnabled(row->retryEnabled);
            }
        }
        h->addStretch(1);
        place(bar, g.actions);
    }
    return box;
}

void ChatRowDelegate::prune(const std::vector<ChatRow>& rows) {
    // As long as neither cache holds more entries than there are rows, the work is skipped, and a
    // few entries of vanished messages may remain. With 10 rows, the eleventh cached document sets
    // off the clean-up.
    if (docs_.size() <= rows.size() && breaks_.size() <= rows.size())
        return;
    std::unordered_set<quint64> shown;
    for (const ChatRow& row : rows)
        if (row.kind == ChatRow::Kind::message)
            shown.insert(row.message.id);
    std::erase_if(docs_, [&](const auto& entry) { return !shown.contains(entry.first); });
    std::erase_if(breaks_, [&](const auto& entry) { return !shown.contains(entry.first); });
}

// Documents and metrics depend on the font and are built again on next use. The line break counts
// depend on the text alone and stay. References returned by metrics() end here.
void ChatRowDelegate::clearCache() {
    docs_.clear();
    metrics_.reset();
}

} // namespace velquin
