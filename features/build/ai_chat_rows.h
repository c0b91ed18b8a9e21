#pragma once

// The assistant chat's rows as one list model and a painted delegate. Each
// message's text is parsed once (Markdown for replies) and laid out once per
// width; live controls (selectable text, links, buttons) exist only for the
// rows on screen.

#include "core/widgets/lazy_row_heights.h"
#include "core/widgets/paged_list_model.h"
#include "features/build/ai_chat_state.h"

#include <QStyledItemDelegate>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <unordered_map>

class QListView;

namespace velquin {

struct ChatRow {
    enum class Kind { message, replying, earlier };
    Kind kind = Kind::message;
    ChatMessage message;
    // The last message shows its follow-up buttons and is a live region.
    bool last = false;
    bool loadingOlder = false;
    // Retry may be pressed (not busy, chat available).
    bool retryEnabled = false;
    bool operator==(const ChatRow&) const = default;
};

// The list's rows newest first (the reversed view shows item 0 at the
// bottom): the replying indicator, the messages, the show-earlier control.
std::vector<ChatRow> chatRowsOf(const AiChatState& state, bool available);

class ChatListModel : public PagedListModel {
    Q_OBJECT
public:
    using PagedListModel::PagedListModel;
    void setRows(std::vector<ChatRow> rows);
    const std::vector<ChatRow>& rows() const { return rows_; }
    // The row behind an index of this model or of a proxy over it.
    const ChatRow* rowOf(const QModelIndex& index) const;

protected:
    ListRowText itemText(int index) const override;
    bool itemChanged(int oldIndex, int newIndex) const override;
    void commitItems() override;

private:
    std::vector<ChatRow> rows_;
    const std::vector<ChatRow>* incoming_ = nullptr;
};

// Where the parts of one row sit, for a row width.
struct ChatRowGeometry {
    int height = 0;
    QRect bubble;  // user messages
    QRect notice;  // the funding notice above the text
    QRect text;    // the message's document
    QRect icon;    // notice rows
    QRect note;    // the retry note
    QRect copy;    // replies
    QRect actions; // the last notice row's buttons
    QRect earlier; // the show-earlier control
};

struct ChatRowActions {
    std::function<void(const QString& text)> copy;
    std::function<void()> retry;
    std::function<void()> plans;
    std::function<void()> credits;
    std::function<void()> earlier;
    std::function<void(const QUrl& url)> openLink;
};

// Measured lazily (LazyRowHeights): a message's document is parsed and laid
// out once the view measures its row; until then its height is estimated
// from its text's length.
class ChatRowDelegate : public QStyledItemDelegate, public LazyRowHeights {
    Q_OBJECT
public:
    ChatRowDelegate(ChatListModel* model, QListView* view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool measureRow(const QModelIndex& index) const override;
    int estimatedHeight(const ChatRow& row, int width) const;

    ChatRowGeometry geometryOf(const ChatRow& row, int width) const;
    // The parsed text of a message; shared by the painted row and its live view.
    std::shared_ptr<QTextDocument> documentOf(const ChatMessage& message, int width) const;
    // The live controls of a visible row (for PaginatedListView::setRowControls).
    QWidget* controlsFor(const QModelIndex& index, QWidget* parent, const ChatRowActions& actions) const;
    // Drops cached documents of messages no longer shown, and all on a theme change.
    void prune(const std::vector<ChatRow>& rows);
    void clearCache();
    int cachedDocuments() const { return static_cast<int>(docs_.size()); }

private:
    struct Doc {
        std::shared_ptr<QTextDocument> doc;
        int width = -1;    // the width asked for
        int laidWidth = 0; // the width laid out (narrower for a short user message)
        int height = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight; // the layout it was aligned for
    };
    int rowWidth(const QStyleOptionViewItem& option) const;
    int smallHeight(const QString& text, int width) const;
    // The width a message's document is laid out at in a row of this width.
    static int textWidthOf(const ChatMessage& message, int width);
    bool isMeasured(const ChatRow& row, int width) const;
    struct Metrics {
        int bodyLine = 0;
        int smallLine = 0;
        qreal bodyChar = 1;
        qreal smallChar = 1;
    };
    const Metrics& metrics() const;

    ChatListModel* model_;
    QListView* view_;
    mutable std::unordered_map<quint64, Doc> docs_;
    mutable std::optional<Metrics> metrics_;
    // Line breaks in each message's text, for its estimate.
    mutable std::unordered_map<quint64, int> breaks_;
};

} // namespace velquin
