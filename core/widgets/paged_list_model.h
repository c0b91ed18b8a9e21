#pragma once

#include "core/widgets/rich_row.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QWidget>

#include <algorithm>
#include <concepts>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// A server list as its owner's notifier keeps it, page by page.
template <typename Item> struct PagedListState {
    std::vector<Item> items;
    std::optional<QString> cursor; // of the next page
    bool hasMore = false;
    bool isLoading = false;
    std::exception_ptr error; // the last load's failure
};

// Elements [first, first + removed) of v give way to those of with; the
// elements after them move once (in a deque, those on the shorter side).
template <typename Seq, typename T>
void replaceRange(Seq& v, size_t first, size_t removed, std::vector<T>&& with) {
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(first);
    const size_t common = std::min(removed, with.size());
    std::move(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), at);
    if (with.size() > removed)
        v.insert(at + static_cast<std::ptrdiff_t>(common),
                 std::make_move_iterator(with.begin() + static_cast<std::ptrdiff_t>(common)),
                 std::make_move_iterator(with.end()));
    else
        v.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(removed));
}

// The texts one item row shows.
struct ListRowText {
    QString title;
    QString subtitle;
    QString trailing;
};

// One list model over a paged list state: item rows under optional section
// headers, skeleton rows while the first page loads, an error row (alone, or
// in the footer's place below the kept rows), an empty row, and a footer row
// that holds the spinner while the next page loads. Every row has a stable
// id, so a view's selection and scroll position survive a new page. The
// model asks its owner for the next page when the view reaches the end,
// never twice for the same list length, and after a failed page not again
// until the user presses Retry.
class PagedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { item, section, skeleton, error, empty, footer };
    enum Role {
        RowKindRole = Qt::UserRole + 1,
        StableIdRole,
        SubtitleRole,
        TrailingRole,
        // True on the footer while the next page loads.
        BusyRole,
        // The item's RichRow, when its presenter has a rich form.
        RichRowRole,
    };
    static constexpr int kSkeletonRows = 8;

    explicit PagedListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    RowKind rowKind(int row) const;
    // The texts of a row (items: the presenter's; others: their sentence).
    ListRowText rowText(int row) const;
    // The rich form of an item row, when its presenter has one.
    std::optional<RichRow> richRow(int row) const;
    // The row's key, unique in the list (an item's id for an item).
    QString rowKey(int row) const;
    // The item behind a row, or -1.
    int itemIndex(int row) const;
    // The row that shows an item id, or -1.
    int rowOfId(const QString& id) const;
    int itemCount() const { return itemCount_; }
    bool hasMore() const { return hasMore_; }
    bool isLoading() const { return isLoading_; }
    std::exception_ptr error() const { return error_; }
    // Whether the footer row stays (as an empty row) after the last load
    // reached the end with nothing new.
    bool holdsEndFooter() const { return heldEndCount_ == itemCount_ && itemCount_ > 0; }

    // Asks the owner for the next page unless it is loading or has no more.
    // With oncePerLength (the fill check), never twice for the same list
    // length, also when a page brought nothing new; without it (the user
    // scrolled near the end) it may ask again. Returns whether it asked.
    bool requestMore(bool oncePerLength);
    // A view that applies its own near-end and fill rules turns the item
    // view's own fetching off, so only those rules ask.
    void setFetchOnlyOnRequest(bool on) { fetchOnlyOnRequest_ = on; }

    // Whether the last load failed with rows kept: no page is asked for
    // until Retry.
    bool waitsForRetry() const;

    void setLoadMore(std::function<void()> loadMore) { loadMore_ = std::move(loadMore); }
    // Retry of the error row; without one, Retry of a failed next page asks
    // for that page again through load-more.
    void setRetry(std::function<void()> retry) { retry_ = std::move(retry); }
    void retry();
    // The row shown for an empty, complete list; none when empty.
    void setEmptyText(QString text);
    // The widget whose catalogue words the error sentence.
    void setMessageContext(const QWidget* context) { context_ = context; }

Q_SIGNALS:
    // After every new state, also one that moved no rows (a loading flag).
    void stateApplied();

protected:
    struct Snapshot {
        std::vector<QString> ids;
        std::vector<QString> sections; // empty, or one label per item
        bool hasMore = false;
        bool isLoading = false;
        std::exception_ptr error;
    };
    // Moves the rows to the snapshot with the smallest insert and remove
    // between a common head and tail; item rows kept on both sides whose
    // item changed are reported changed.
    void apply(Snapshot next);
    // Items [first, first + removed) give way to items with the given ids,
    // the rows ending as apply of the list so changed leaves them, with the
    // same smallest change inside that stretch and nothing checked outside
    // it. False, with nothing done, where only apply can tell (sections,
    // placeholder rows, an empty result, a footer held at the end).
    bool spliceRows(size_t first, size_t removed, std::vector<QString> ids);
    void emitChangedRuns(std::vector<int> changed);
    virtual ListRowText itemText(int index) const = 0;
    virtual std::optional<RichRow> itemRichRow(int) const { return std::nullopt; }
    // Whether the old item at oldIndex differs from the incoming one at newIndex.
    virtual bool itemChanged(int oldIndex, int newIndex) const = 0;
    // Makes the incoming items current.
    virtual void commitItems() = 0;

private:
    struct Row {
        RowKind kind;
        int index; // item index, section index, or skeleton number
    };
    struct Layout {
        std::vector<Row> rows;
        std::vector<QString> keys;
    };
    Layout layoutFor(const Snapshot& s, bool footer) const;
    QString errorSentence() const;
    void indexKeys() const;
    void shiftSlots(size_t from, size_t to, qsizetype delta);
    // Rows before kept stay and rows from at on move by delta: the slots of
    // the shorter side change.
    void moveRows(size_t kept, size_t at, qsizetype delta);

    std::vector<Row> rows_;
    std::deque<QString> keys_;
    std::deque<QString> ids_;
    // Each key's slot once a row is looked up by id: its row is the slot less
    // slotBase_, so a splice renumbers only the rows on its shorter side.
    mutable QHash<QString, qsizetype> slots_;
    mutable qsizetype slotBase_ = 0;
    mutable bool indexed_ = false;
    std::vector<QString> sectionLabels_;
    int itemCount_ = 0;
    bool hasMore_ = false;
    bool isLoading_ = false;
    std::exception_ptr error_;
    std::optional<int> heldEndCount_;
    int lastRequestedCount_ = -1;
    int fillRequestedCount_ = -1;
    bool fetchOnlyOnRequest_ = false;
    QString emptyText_;
    QPointer<const QWidget> context_;
    std::function<void()> loadMore_;
    std::function<void()> retry_;
};

// The adapter for one item type: how an item is named (a stable id), shown
// (its texts, and optionally its rich row for RichRowDelegate) and grouped
// (its section label, optional).
template <typename Item> class PagedListAdapter : public PagedListModel {
public:
    struct Presenter {
        std::function<QString(const Item&)> id;
        std::function<ListRowText(const Item&)> text;
        std::function<QString(const Item&)> section;
        // The painted rich form (avatar, badges, chips, actions); called for
        // the rows laid out and painted, so it should only copy values.
        std::function<RichRow(const Item&)> rich;
        // The ids of the items a row shows (its own and any it gathers), for
        // rowsCarrying; optional.
        std::function<QStringList(const Item&)> carried;
    };

    explicit PagedListAdapter(Presenter presenter, QObject* parent = nullptr)
        : PagedListModel(parent), presenter_(std::move(presenter)) {}
    ~PagedListAdapter() override {
        if (unfollow_)
            unfollow_();
    }

    void setState(const PagedListState<Item>& state) { take(state, nullptr); }
    // The same, moving the items in rather than copying them (a follower's
    // projection, made for this call).
    void setState(PagedListState<Item>&& state) { take(state, &state.items); }

    const Item* itemAt(int row) const {
        const int i = itemIndex(row);
        return i < 0 ? nullptr : &items_[static_cast<size_t>(i)];
    }
    // A deque: rows arriving at the top of a long list move none of the others.
    const std::deque<Item>& items() const { return items_; }

    // The rows that show an item id (see Presenter::carried), in order; none
    // without carried.
    std::optional<std::vector<int>> rowsCarrying(const QString& id) const {
        if (!presenter_.carried)
            return std::nullopt;
        if (!carriersIndexed_) {
            carriers_.clear();
            for (const Item& item : items_)
                addCarrier(item);
            carriersIndexed_ = true;
        }
        std::vector<int> rows;
        for (const QString& row : carriers_.value(id)) {
            if (const int r = rowOfId(row); r >= 0)
                rows.push_back(r);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

    // Replaces items [first, first + removed) with the given ones, as
    // setState with the list so changed (and the same page flags) would,
    // touching only those rows. False, with nothing done, where only
    // setState can (see spliceRows).
    bool spliceItems(size_t first, size_t removed, std::vector<Item> items) {
        if (presenter_.section || first + removed > items_.size())
            return false;
        std::vector<QString> ids;
        ids.reserve(items.size());
        for (const Item& item : items)
            ids.push_back(presenter_.id(item));
        splicing_ = &items;
        spliceFirst_ = first;
        spliceRemoved_ = removed;
        const bool done = spliceRows(first, removed, std::move(ids));
        splicing_ = nullptr;
        return done;
    }

private:
    void take(const PagedListState<Item>& state, std::vector<Item>* movable) {
        Snapshot next;
        next.ids.reserve(state.items.size());
        for (const Item& item : state.items) {
            next.ids.push_back(presenter_.id(item));
        }
        if (presenter_.section) {
            next.sections.reserve(state.items.size());
            for (const Item& item : state.items) {
                next.sections.push_back(presenter_.section(item));
            }
        }
        next.hasMore = state.hasMore;
        next.isLoading = state.isLoading;
        next.error = state.error;
        incoming_ = &state.items;
        movable_ = movable;
        apply(std::move(next));
        incoming_ = nullptr;
        movable_ = nullptr;
    }

public:
    // Follows a notifier: project turns its state into the list state.
    // The notifier may go first; the adapter then keeps its last rows.
    template <typename N, typename Project> void follow(const std::shared_ptr<N>& notifier, Project project) {
        if (unfollow_)
            unfollow_();
        setState(project(notifier->state()));
        QPointer<PagedListModel> self(this);
        const quint64 id = notifier->addListener([self, this, project](const auto& s) {
            if (self)
                setState(project(s));
        });
        std::weak_ptr<N> weak = notifier;
        unfollow_ = [weak, id] {
            if (auto n = weak.lock())
                n->removeListener(id);
        };
    }

protected:
    ListRowText itemText(int index) const override {
        const Item& item = items_[static_cast<size_t>(index)];
        if (!presenter_.text && presenter_.rich) {
            const RichRow row = presenter_.rich(item);
            return {row.title, row.subtitle, row.trailingText};
        }
        return presenter_.text(item);
    }
    std::optional<RichRow> itemRichRow(int index) const override {
        if (!presenter_.rich)
            return std::nullopt;
        return presenter_.rich(items_[static_cast<size_t>(index)]);
    }
    bool itemChanged(int oldIndex, int newIndex) const override {
        if constexpr (std::equality_comparable<Item>) {
            if (splicing_)
                return !(items_[static_cast<size_t>(oldIndex)] ==
                         (*splicing_)[static_cast<size_t>(newIndex) - spliceFirst_]);
            if (!incoming_)
                return false;
            return !(items_[static_cast<size_t>(oldIndex)] == (*incoming_)[static_cast<size_t>(newIndex)]);
        } else {
            return true;
        }
    }
    void commitItems() override {
        if (splicing_) {
            const size_t added = splicing_->size();
            if (carriersIndexed_) {
                for (size_t i = spliceFirst_; i < spliceFirst_ + spliceRemoved_; ++i)
                    dropCarrier(items_[i]);
            }
            replaceRange(items_, spliceFirst_, spliceRemoved_, std::move(*splicing_));
            if (carriersIndexed_) {
                for (size_t i = spliceFirst_; i < spliceFirst_ + added; ++i)
                    addCarrier(items_[i]);
            }
            return;
        }
        carriersIndexed_ = false;
        carriers_.clear();
        if (movable_)
            items_.assign(std::make_move_iterator(movable_->begin()),
                          std::make_move_iterator(movable_->end()));
        else if (incoming_)
            items_.assign(incoming_->begin(), incoming_->end());
    }

private:
    void addCarrier(const Item& item) const {
        const QString row = presenter_.id(item);
        for (const QString& id : presenter_.carried(item))
            carriers_[id].push_back(row);
    }
    void dropCarrier(const Item& item) const {
        const QString row = presenter_.id(item);
        for (const QString& id : presenter_.carried(item)) {
            const auto found = carriers_.find(id);
            if (found == carriers_.end())
                continue;
            if (const qsizetype at = found->indexOf(row); at >= 0)
                found->remove(at);
            if (found->isEmpty())
                carriers_.erase(found);
        }
    }

    Presenter presenter_;
    std::deque<Item> items_;
    // Row ids by the item ids they show, once asked for.
    mutable QHash<QString, QVarLengthArray<QString, 2>> carriers_;
    mutable bool carriersIndexed_ = false;
    const std::vector<Item>* incoming_ = nullptr;
    std::vector<Item>* movable_ = nullptr;
    std::vector<Item>* splicing_ = nullptr;
    size_t spliceFirst_ = 0;
    size_t spliceRemoved_ = 0;
    std::function<void()> unfollow_;
};

} // namespace velquin
