/*
 * Turns the state of a paged list into rows for a Qt view: items under optional section headers,
 * skeletons, an error or empty row, and a footer. A whole new state goes through apply, which
 * compares row keys from layoutFor with the old ones and replaces only the stretch that differs;
 * spliceRows does this for a known range of items. rows_ and keys_ run in parallel, and an item
 * row's index points into ids_. Page requests pass guards that remember the item count they were
 * made for, which both update paths lift when the count changes.
 */
#include "core/widgets/paged_list_model.h"

#include "core/widgets/error_sentence.h"
#include "core/widgets/list_row_accessibility.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QAccessible>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace velquin {

namespace {
// Falls back to the default locale when there is no widget or the lookup throws std::logic_error,
// so row texts can be read without a localization scope.
AppLocalizations catalogueFor(const QWidget* w) {
    if (w) {
        try {
            return AppLocalizations::of(w);
        } catch (const std::logic_error&) {
        }
    }
    return lookupAppLocalizations(AppLocale{});
}

// Empty parts are left out, so a row without a subtitle reads "Title, Trailing" with no doubled
// comma.
QString joined(const ListRowText& t) {
    QStringList parts;
    for (const QString* s : {&t.title, &t.subtitle, &t.trailing}) {
        if (!s->isEmpty())
            parts << *s;
    }
    return parts.join(QStringLiteral(", "));
}

// An item's row is keyed by its id itself, which shares the id's text (a
// list of thousands keeps no second copy); the other rows by a name after a
// mark, and so does an id that begins with the mark, so no two keys meet.
constexpr char16_t kRowMark = u'\x01';

// The id k7 is its own key. An id spelled like the footer's key, mark and footer, becomes mark,
// i:, mark, footer, and no place name begins with i:.
QString itemKey(const QString& id) {
    return id.startsWith(kRowMark) ? QChar(kRowMark) + QStringLiteral("i:") + id : id;
}

QString placeKey(const QString& name) {
    return QChar(kRowMark) + name;
}
} // namespace

PagedListModel::PagedListModel(QObject* parent) : QAbstractListModel(parent) {}

int PagedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// The row must exist: unlike itemIndex, this does no range check.
PagedListModel::RowKind PagedListModel::rowKind(int row) const {
    return rows_[static_cast<size_t>(row)].kind;
}

int PagedListModel::itemIndex(int row) const {
    if (row < 0 || row >= rowCount())
        return -1;
    const Row& r = rows_[static_cast<size_t>(row)];
    return r.kind == RowKind::item ? r.index : -1;
}

std::optional<RichRow> PagedListModel::richRow(int row) const {
    const int i = itemIndex(row);
    return i < 0 ? std::nullopt : itemRichRow(i);
}

// Builds the index on the first lookup after apply has dropped it. A slot holds the row number
// plus slotBase_, so the base is taken off again.
int PagedListModel::rowOfId(const QString& id) const {
    if (!indexed_)
        indexKeys();
    const auto found = slots_.constFind(itemKey(id));
    return found == slots_.cend() ? -1 : static_cast<int>(*found - slotBase_);
}

// Inserting from the last row to the first lets a lower row overwrite a higher one with an equal
// key.
void PagedListModel::indexKeys() const {
    slots_.clear();
    slots_.reserve(static_cast<qsizetype>(keys_.size()));
    slotBase_ = 0;
    // Keys are unique; were one not, the first row keeps it.
    for (size_t r = keys_.size(); r-- > 0;)
        slots_.insert(keys_[r], static_cast<qsizetype>(r));
    indexed_ = true;
}

void PagedListModel::shiftSlots(size_t from, size_t to, qsizetype delta) {
    for (size_t r = from; r < to; ++r) {
        const auto found = slots_.find(keys_[r]);
        if (found != slots_.end())
            *found += delta;
    }
}

// Renumbers the index on the shorter side of a change; kept rows stand before it, at is the first
// row after it, and keys_ must still be in its old arrangement. With slotBase_ at 0, removing row
// 2 of 1000 passes 2, 3 and -1: the slots of rows 0 and 1 go up by 1 and slotBase_ becomes 1, so
// they still read as 0 and 1, while slot 3 now reads as row 2 without being touched.
void PagedListModel::moveRows(size_t kept, size_t at, qsizetype delta) {
    if (kept < keys_.size() - at) {
        shiftSlots(0, kept, -delta);
        slotBase_ -= delta;
    } else {
        shiftSlots(at, keys_.size(), delta);
    }
}

QString PagedListModel::errorSentence() const {
    return publicErrorSentence(error_, catalogueFor(context_));
}

// The index counts items for an item row but headers for a section row, so each kind reads its own
// list with it.
ListRowText PagedListModel::rowText(int row) const {
    const Row& r = rows_[static_cast<size_t>(row)];
    switch (r.kind) {
    case RowKind::item:
        return itemText(r.index);
    case RowKind::section:
        return {sectionLabels_[static_cast<size_t>(r.index)], {}, {}};
    case RowKind::error:
        return {errorSentence(), {}, catalogueFor(context_).commonRetry()};
    case RowKind::empty:
        return {emptyText_, {}, {}};
    case RowKind::skeleton:
    case RowKind::footer:
        break;
    }
    return {};
}

QString PagedListModel::rowKey(int row) const {
    return row >= 0 && row < static_cast<int>(keys_.size()) ? keys_[static_cast<size_t>(row)] : QString();
}

QVariant PagedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case RowKindRole:
        return static_cast<int>(r.kind);
    // An item answers with its id as given, not with its key, which may carry a mark in front.
    case StableIdRole:
        return r.kind == RowKind::item ? ids_[static_cast<size_t>(r.index)]
                                       : keys_[static_cast<size_t>(index.row())];
    // Tells a footer that is loading from one that only keeps its place after the end was reached.
    case BusyRole:
        return r.kind == RowKind::footer && hasMore_ && isLoading_;
    default:
        break;
    }
    // Placeholders carry nothing for assistive technology.
    if (r.kind == RowKind::skeleton || r.kind == RowKind::footer)
        return {};
    if (role == kListRowAccessibleRole) {
        const bool heading = r.kind == RowKind::section ||
                             (r.kind == RowKind::item && itemRichRow(r.index).value_or(RichRow()).heading);
        return heading ? QVariant(int(QAccessible::Heading)) : QVariant();
    }
    // A rich row's buttons are actions of its node (list_row_accessibility),
    // not words of its description.
    if (r.kind == RowKind::item &&
        (role == RichRowRole || role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole)) {
        // A plain item drops through to the text roles below, where RichRowRole ends in the
        // default case and gives an invalid value.
        if (std::optional<RichRow> rich = itemRichRow(r.index)) {
            if (role == RichRowRole)
                return QVariant::fromValue(*rich);
            return role == Qt::AccessibleTextRole ? QVariant(richRowAccessibleText(*rich)) : QVariant();
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return rowText(index.row()).title;
    case Qt::AccessibleTextRole:
        // An item is read out with all its texts, other rows by their title alone; the error row
        // offers Retry as its description instead.
        return r.kind == RowKind::item ? joined(rowText(index.row())) : rowText(index.row()).title;
    case Qt::AccessibleDescriptionRole:
        return r.kind == RowKind::error ? QVariant(catalogueFor(context_).commonRetry()) : QVariant();
    case SubtitleRole:
        return rowText(index.row()).subtitle;
    case TrailingRole:
        return rowText(index.row()).trailing;
    default:
        return {};
    }
}

Qt::ItemFlags PagedListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    switch (rows_[static_cast<size_t>(index.row())].kind) {
    case RowKind::item:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case RowKind::section:
    case RowKind::error:
    case RowKind::empty:
        return Qt::ItemIsEnabled;
    case RowKind::skeleton:
    case RowKind::footer:
        break;
    }
    return Qt::NoItemFlags;
}

bool PagedListModel::canFetchMore(const QModelIndex& parent) const {
    // The owner sets its loading flag before the request goes out; the
    // guard only keeps a view from asking again for the same list length.
    return !parent.isValid() && !fetchOnlyOnRequest_ && loadMore_ && hasMore_ && !isLoading_ &&
           !waitsForRetry() && lastRequestedCount_ != itemCount_;
}

void PagedListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // Recorded before the call, because loadMore_ may apply a longer list before it returns;
    // recording afterwards would mark that new length as already asked for.
    lastRequestedCount_ = itemCount_;
    loadMore_();
}

// A failure counts as a failed page only when items are present. Without items the error does not
// block a request.
bool PagedListModel::waitsForRetry() const {
    return error_ && itemCount_ > 0;
}

// Returns whether a request went out. With oncePerLength, take 20 items: the first call asks, and
// if the page brings nothing, the loading flag going on and off clears lastRequestedCount_ but
// leaves fillRequestedCount_ at 20, so the next such call returns false.
bool PagedListModel::requestMore(bool oncePerLength) {
    // After a failed page only Retry asks again: scrolling must not resend
    // what failed without the user seeing it.
    if (!loadMore_ || !hasMore_ || isLoading_ || waitsForRetry())
        return false;
    // The fill check's guard outlives the owner's loading flag: after any
    // request for this length, a page that brought nothing new must not make
    // the fill check start the same request again.
    if (oncePerLength && fillRequestedCount_ == itemCount_)
        return false;
    fillRequestedCount_ = itemCount_;
    // Noted for canFetchMore as well, so the view's own fetch does not repeat this request.
    lastRequestedCount_ = itemCount_;
    loadMore_();
    return true;
}

void PagedListModel::retry() {
    // The owner's callback takes precedence and runs whatever the state is. Without one, a failed
    // first load with no items is not asked for again here.
    if (retry_) {
        retry_();
    } else if (waitsForRetry() && hasMore_ && !isLoading_ && loadMore_) {
        // Without a retry of its own the owner loads the failed page again.
        lastRequestedCount_ = itemCount_;
        loadMore_();
    }
}

void PagedListModel::setEmptyText(QString text) {
    if (text == emptyText_)
        return;
    emptyText_ = std::move(text);
    if (itemCount_ == 0 && !rows_.empty() && rows_.front().kind == RowKind::empty) {
        Q_EMIT dataChanged(index(0), index(0));
    } else if (itemCount_ == 0 && rows_.empty()) {
        // With no rows at all, the new text may be what lets layoutFor add the empty row, so the
        // present state is applied again.
        Snapshot same;
        same.hasMore = hasMore_;
        same.isLoading = isLoading_;
        same.error = error_;
        apply(std::move(same));
    }
}

// Builds rows and keys of equal length without changing the model. Without items, loading wins
// over an error, and the empty row needs both a reached end and a text, so a list that has not
// loaded yet stays blank instead of claiming to be empty.
PagedListModel::Layout PagedListModel::layoutFor(const Snapshot& s, bool footer) const {
    Layout out;
    auto add = [&out](RowKind kind, int index, QString key) {
        out.rows.push_back({kind, index});
        out.keys.push_back(std::move(key));
    };
    const int n = static_cast<int>(s.ids.size());
    if (n == 0) {
        if (s.isLoading) {
            for (int i = 0; i < kSkeletonRows; ++i)
                add(RowKind::skeleton, i, placeKey(QStringLiteral("skeleton:") + QString::number(i)));
        } else if (s.error) {
            add(RowKind::error, 0, placeKey(QStringLiteral("error")));
        } else if (!s.hasMore && !emptyText_.isEmpty()) {
            add(RowKind::empty, 0, placeKey(QStringLiteral("empty")));
        }
        return out;
    }
    out.rows.reserve(static_cast<size_t>(n) + 2);
    out.keys.reserve(static_cast<size_t>(n) + 2);
    // Labels that do not match the ids in number are ignored as a whole, and the list gets no
    // headers.
    const bool sections = s.sections.size() == s.ids.size();
    int section = -1;
    // Only a label that differs from the one before opens a section, so items must arrive grouped.
    // Labels A, A, B give header 0, items 0 and 1, header 1, item 2.
    for (int i = 0; i < n; ++i) {
        if (sections &&
            (i == 0 || s.sections[static_cast<size_t>(i)] != s.sections[static_cast<size_t>(i - 1)])) {
            add(RowKind::section, ++section,
                placeKey(QStringLiteral("section:") + s.sections[static_cast<size_t>(i)]));
        }
        add(RowKind::item, i, itemKey(s.ids[static_cast<size_t>(i)]));
    }
    // A failed next page (or reload) shows in the footer's place, at the end
    // where the user is, with Retry; a load running again shows the spinner.
    if (s.error && !(s.isLoading && s.hasMore))
        add(RowKind::error, 0, placeKey(QStringLiteral("error")));
    else if (footer)
        add(RowKind::footer, 0, placeKey(QStringLiteral("footer")));
    return out;
}

void PagedListModel::apply(Snapshot next) {
    const int n = static_cast<int>(next.ids.size());
    // The last load brought nothing and the end was reached: the footer
    // keeps its place (as an empty row) until the count changes.
    if (hasMore_ && !next.hasMore && n == itemCount_ && n > 0) {
        // A list of 20 that learns there is no more holds 20 here. A later end state with 20 items
        // keeps the footer, one with 21 drops it.
        heldEndCount_ = n;
    } else if (heldEndCount_ && *heldEndCount_ != n) {
        heldEndCount_.reset();
    }
    if (n != itemCount_ || next.isLoading != isLoading_) {
        // The loading flag lifts this guard too, so after a load that brought nothing the view may
        // ask for the same length again.
        lastRequestedCount_ = -1;
    }
    if (n != itemCount_)
        fillRequestedCount_ = -1;
    const bool footer = n >= 1 && (next.hasMore || heldEndCount_ == n);
    Layout layout = layoutFor(next, footer);

    const size_t oldSize = keys_.size();
    const size_t newSize = layout.keys.size();
    // Equal keys at both ends mark the rows that stay. Old keys a, b, c, d against new a, x, d
    // give head 1 and tail 1: rows 1 and 2 are removed and one row is inserted at 1.
    size_t head = 0;
    while (head < oldSize && head < newSize && keys_[head] == layout.keys[head])
        ++head;
    // The tail must stop where the head ended in both lists; otherwise two equal lists would count
    // each row twice and the removed count would go below zero.
    size_t tail = 0;
    while (tail < oldSize - head && tail < newSize - head &&
           keys_[oldSize - 1 - tail] == layout.keys[newSize - 1 - tail])
        ++tail;

    // Kept rows whose content may differ, found before the items move on.
    std::vector<int> changed;
    // Equal keys mean equal kinds, so the old row's kind decides. A section's key contains its
    // label and needs no check, but the error and footer keys say nothing of the sentence or the
    // busy state, so those rows are reported each time.
    auto check = [&](size_t oldRow, size_t newRow) {
        const Row& was = rows_[oldRow];
        const Row& now = layout.rows[newRow];
        if (was.kind == RowKind::item) {
            if (itemChanged(was.index, now.index))
                changed.push_back(static_cast<int>(newRow));
        } else if (was.kind == RowKind::error || was.kind == RowKind::footer) {
            changed.push_back(static_cast<int>(newRow));
        }
    };
    for (size_t r = 0; r < head; ++r)
        check(r, r);
    for (size_t t = 0; t < tail; ++t)
        check(oldSize - 1 - t, newSize - 1 - t);

    const int removed = static_cast<int>(oldSize - head - tail);
    const int inserted = static_cast<int>(newSize - head - tail);
    // The keys are indexed again when next asked.
    indexed_ = false;
    slots_.clear();
    if (removed > 0) {
        // Qt takes the last row inclusively: head 1 and removed 2 announce rows 1 to 2.
        beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head) + removed - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(head),
                    rows_.begin() + static_cast<std::ptrdiff_t>(head) + removed);
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(head),
                    keys_.begin() + static_cast<std::ptrdiff_t>(head) + removed);
        endRemoveRows();
    }
    commitItems();
    ids_.assign(std::make_move_iterator(next.ids.begin()), std::make_move_iterator(next.ids.end()));
    sectionLabels_.clear();
    // The same test and walk as in layoutFor, so entry k is the label of the section row with
    // index k.
    if (next.sections.size() == ids_.size()) {
        for (size_t i = 0; i < next.sections.size(); ++i) {
            if (i == 0 || next.sections[i] != next.sections[i - 1])
                sectionLabels_.push_back(next.sections[i]);
        }
    }
    itemCount_ = n;
    hasMore_ = next.hasMore;
    isLoading_ = next.isLoading;
    error_ = next.error;
    // Kept rows are replaced too, since a change before them shifts their item indexes.
    const auto take = [&] {
        rows_ = std::move(layout.rows);
        keys_.assign(std::make_move_iterator(layout.keys.begin()),
                     std::make_move_iterator(layout.keys.end()));
    };
    if (inserted > 0) {
        beginInsertRows({}, static_cast<int>(head), static_cast<int>(head) + inserted - 1);
        take();
        endInsertRows();
    } else {
        take();
    }
    // Sent last, because the collected numbers are rows of the new layout.
    emitChangedRuns(std::move(changed));
    Q_EMIT stateApplied();
}

// One signal per run of neighbouring rows.
void PagedListModel::emitChangedRuns(std::vector<int> changed) {
    // Tail rows were collected from the end backwards, so neighbours meet only after sorting. 7,
    // 3, 4 gives one signal for rows 3 to 4 and one for row 7.
    std::sort(changed.begin(), changed.end());
    for (size_t i = 0; i < changed.size();) {
        size_t j = i;
        while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1)
            ++j;
        Q_EMIT dataChanged(index(changed[i]), index(changed[j]));
        i = j + 1;
    }
}

// Replaces a range of items without comparing the rest of the list; the loading, end and error
// states stay as they are. It returns false before changing anything when headers are present, a
// footer is being held, the range does not fit, or the list is empty or would become so.
bool PagedListModel::spliceRows(size_t first, size_t removed, std::vector<QString> ids) {
    const size_t n = static_cast<size_t>(itemCount_);
    const size_t added = ids.size();
    if (n == 0 || !sectionLabels_.empty() || heldEndCount_ || first + removed > n || n - removed + added == 0)
        return false;
    const int next = static_cast<int>(n - removed + added);
    if (next != itemCount_) {
        lastRequestedCount_ = -1;
        fillRequestedCount_ = -1;
    }
    // Without sections row r shows item r; an error or footer row may follow.
    const std::optional<Row> trailing = rows_.size() > n ? std::optional<Row>(rows_.back()) : std::nullopt;
    std::vector<QString> keys;
    keys.reserve(added);
    for (const QString& id : ids)
        keys.push_back(itemKey(id));
    // Narrows the change as apply does. With 10 items, first 3, removed 4 and five ids of which
    // the first and last two match, head is 1 and tail 2, so one row goes and two come, both at
    // row 4.
    size_t head = 0;
    while (head < removed && head < added && keys_[first + head] == keys[head])
        ++head;
    size_t tail = 0;
    while (tail < removed - head && tail < added - head &&
           keys_[first + removed - 1 - tail] == keys[added - 1 - tail])
        ++tail;
    std::vector<int> changed;
    for (size_t r = 0; r < head; ++r) {
        if (itemChanged(static_cast<int>(first + r), static_cast<int>(first + r)))
            changed.push_back(static_cast<int>(first + r));
    }
    // Tail rows shift by added minus removed, so the old and new numbers are worked out separately
    // and the new one is recorded.
    for (size_t t = 0; t < tail; ++t) {
        const int now = static_cast<int>(first + added - 1 - t);
        if (itemChanged(static_cast<int>(first + removed - 1 - t), now))
            changed.push_back(now);
    }

    const auto at = [](auto& v, size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
    const size_t gone = removed - head - tail;
    const size_t come = added - head - tail;
    const size_t from = first + head;
    if (gone > 0) {
        beginRemoveRows({}, static_cast<int>(from), static_cast<int>(from + gone) - 1);
        // Done while keys_ still holds the leaving rows: their keys must be dropped, or rowOfId
        // would find rows for ids that are gone, and moveRows reads the old arrangement.
        if (indexed_) {
            for (size_t r = from; r < from + gone; ++r)
                slots_.remove(keys_[r]);
            moveRows(from, from + gone, -static_cast<qsizetype>(gone));
        }
        rows_.erase(at(rows_, from), at(rows_, from + gone));
        keys_.erase(at(keys_, from), at(keys_, from + gone));
        endRemoveRows();
    }
    // The old items stay until the new rows are announced: a view reads the
    // rows around an insert before it.
    const auto finish = [&] {
        commitItems();
        // ids_ takes the whole range, while keys_ gets only the middle, as the keys at its head
        // and tail are equal already.
        replaceRange(ids_, first, removed, std::move(ids));
        if (come > 0 && indexed_)
            moveRows(from, from, static_cast<qsizetype>(come));
        // An empty insert still moves the keys on one side of it onto themselves.
        if (come > 0)
            keys_.insert(at(keys_, from), std::make_move_iterator(at(keys, head)),
                         std::make_move_iterator(at(keys, head + come)));
        // slotBase_ may just have changed in moveRows; adding it here lets rowOfId get r back when
        // it subtracts it.
        if (come > 0 && indexed_) {
            for (size_t r = from; r < from + come; ++r)
                slots_.insert(keys_[r], slotBase_ + static_cast<qsizetype>(r));
        }
        // Item rows stand in item order: only those from the change on are renumbered.
        if (gone > 0 || come > 0) {
            // The closing row is lifted off so that resize adds its rows right after the items,
            // then put back. Added rows start with index 0 and get their real one in the loop,
            // together with the rows that moved.
            if (trailing)
                rows_.pop_back();
            rows_.resize(static_cast<size_t>(next), Row{RowKind::item, 0});
            for (size_t r = from; r < rows_.size(); ++r)
                rows_[r].index = static_cast<int>(r);
            if (trailing)
                rows_.push_back(*trailing);
        }
        itemCount_ = next;
    };
    if (come > 0) {
        beginInsertRows({}, static_cast<int>(first + head), static_cast<int>(first + head + come) - 1);
        finish();
        endInsertRows();
    } else {
        finish();
    }
    emitChangedRuns(std::move(changed));
    Q_EMIT stateApplied();
    return true;
}

} // namespace velquin
