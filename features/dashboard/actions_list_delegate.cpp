/*
 * Turns the rows of the actions list into painted rows and tells the view how tall they are.
 * actionsRichRow() translates a row's data into a RichRow; the delegate adds headers, gaps, card
 * surfaces, dividers, the swipe offset and the closing animation around what the rich delegate
 * paints. Heights pass through two stores: sizes_ by row number, kept in step with the model's
 * signals, and kept_ by row id and value, which outlives a data change. Both are dropped when the
 * width, the text metrics or the closing state change, before sizeHintChanged makes the view ask
 * again.
 */
#include "features/dashboard/actions_list_delegate.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/services/contact_info.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/list_row_swipe.h"
#include "features/jobs/job_status_badge.h"
#include "features/jobs/job_tile.h"
#include "l10n/app_localizations.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velquin {

namespace {

// The height of a header without the gap above it; measure() adds that gap and paintRow() takes it
// off again, so the two must agree.
constexpr int kHeaderHeight = 48;
constexpr int kCardInset = 16;
constexpr qreal kDividerIndent = 60;
constexpr int kJobTitleLines = 2;
constexpr int kItemTitleLines = 6;

// The returned function holds the bare pointer, so the contacts service must outlive it. Without a
// service the raw actor is shown.
std::function<QString(const QString&)> nameLookup(const ContactsCacheService* contacts) {
    return [contacts](const QString& actor) {
        if (!contacts)
            return actor;
        return getContactInfo(actor, *contacts).displayName;
    };
}

QDateTime eventWhen(const ActionResponse& item) {
    return item.eventTime ? QDateTime::fromSecsSinceEpoch(*item.eventTime) : item.createdAt;
}

} // namespace

// A phone number used as category becomes the contact's name if the lookup finds both an id and a
// name. Otherwise the display name is used, and one that looks like a number is isolated left to
// right so that its digits and plus sign keep their order in right-to-left text.
QString categoryHeaderLabel(const AppLocalizations& t, const QString& category,
                            const ContactsCacheService* contacts) {
    if (contacts && isE164(category)) {
        const ContactLookupResult found = contacts->lookupByPhone(category);
        if (found.contactId && !found.displayName.isEmpty())
            return found.displayName;
    }
    const QString label = categoryDisplayName(category, t);
    return PhoneNumberService::isNumberLike(label) ? PhoneNumberService::ltrIsolate(label) : label;
}

// Starts from a RichRow's defaults and lets the row's kind fill in what it needs, so a field a
// case leaves out keeps its default. A series header must carry a group, and a job or item row its
// item.
RichRow actionsRichRow(const QWidget* context, const AppLocalizations& t, const ActionsRow& row,
                       const ActionsRowLook& look) {
    RichRow out;
    out.id = row.id;
    const ActionResponse* item = row.item ? &*row.item : nullptr;
    // The row of the item open beside the list says so.
    const bool rowOfItem = row.kind == ActionsRow::Kind::item || row.kind == ActionsRow::Kind::job ||
                           row.kind == ActionsRow::Kind::seriesInstance;
    out.selected = rowOfItem && item && !look.selectMode && look.activeId == item->id;
    switch (row.kind) {
    case ActionsRow::Kind::callHeader: {
        const bool fromCall = item && !item->callSid.isEmpty();
        if (fromCall)
            out.leadingIcon = icon_glyphs::phone;
        const QString when = item ? formatOutcomeWhen(context, item->createdAt) : QString();
        if (item && !isPersonalActor(item->actor))
            out.title = PhoneNumberService::ltrIsolateIfNumber(nameLookup(look.contacts)(*item->actor));
        out.trailingText = when;
        out.trailing = RichRowTrailing::time;
        // A personal or unnamed actor leaves the title empty, and the time moves up into it. The
        // trailing time then gives way to a chevron if there is a call to open, or to nothing.
        if (out.title.isEmpty()) {
            out.title = when;
            out.trailing = fromCall ? RichRowTrailing::chevron : RichRowTrailing::none;
        }
        // Without a call to open, the header only titles the entries below it.
        out.heading = !fromCall;
        // The contact it paints is heard before what pressing it does.
        if (fromCall)
            out.accessibleText =
                out.title == when
                    ? t.actionsOpenConversationLabel(when)
                    : QStringList{out.title, t.actionsOpenConversationLabel(when)}.join(QStringLiteral(", "));
        return out;
    }
    case ActionsRow::Kind::pastSection:
    case ActionsRow::Kind::completedSection:
        out.title = row.kind == ActionsRow::Kind::pastSection ? t.collapsibleSectionPastEvents()
                                                              : t.searchFilterStatusCompleted();
        out.leadingIcon = row.kind == ActionsRow::Kind::pastSection ? icon_glyphs::history
                                                                    : icon_glyphs::checkCircleOutline;
        out.badges = {{QString::number(row.count), RichRowTone::neutral, false}};
        out.trailing = RichRowTrailing::none;
        out.actions = {{QStringLiteral("expand"),
                        row.expanded ? icon_glyphs::chevronDown : icon_glyphs::chevronRight, out.title}};
        return out;
    case ActionsRow::Kind::seriesHeader: {
        const RecurringEventGroup& group = *row.group;
        out.leadingIcon = icon_glyphs::repeat;
        out.leadingTone = RichRowTone::tint;
        out.title = group.title;
        const ActionResponse& first = group.firstInstance();
        if (first.eventTime)
            out.chips.push_back({formatOutcomeWhen(context, eventWhen(first)), icon_glyphs::clock});
        out.chips.push_back(
            {group.recurrenceDisplay.value_or(t.dashboardCalendareventdetailsheetRepeatsLabel()),
             icon_glyphs::repeat});
        if (row.showContact && !isPersonalActor(first.actor))
            out.chips.push_back({nameLookup(look.contacts)(*first.actor), icon_glyphs::account});
        // With several instances the header opens and closes the series and shows their number;
        // with a single one there is nothing to unfold, so it gets a chevron instead.
        if (group.hasMultipleInstances()) {
            out.badges = {
                {t.recurringSeriesTileInstanceCount(group.instanceCount()), RichRowTone::neutral, false}};
            out.actions = {{QStringLiteral("expand"),
                            row.expanded ? icon_glyphs::chevronDown : icon_glyphs::chevronRight, out.title}};
        } else {
            out.trailing = RichRowTrailing::chevron;
        }
        return out;
    }
    case ActionsRow::Kind::seriesInstance:
        // The series header already shows the title, so an instance is told apart by its time.
        out.title = item && item->eventTime ? formatOutcomeWhen(context, eventWhen(*item)) : item->title;
        // The duration is kept in minutes and formatted from seconds: 90 becomes 5400. Less than
        // one minute, or none, gives no subtitle.
        if (item && item->durationMinutes.value_or(0) >= 1)
            out.subtitle = formatCompactDuration(t, *item->durationMinutes * 60);
        out.trailing = RichRowTrailing::chevron;
        out.leadingIcon = icon_glyphs::calendarBlank;
        return out;
    case ActionsRow::Kind::job: {
        // The job tile's content as a painted row: the new-call-task glyph, the
        // status, then the recipients, category and actor.
        const jobs::JobTileContent content = jobs::jobTileContent(t, *item);
        out.leadingIcon = icon_glyphs::phonePlus;
        out.leadingTone = RichRowTone::warning;
        out.title = content.title;
        // Two lines of title, then the status and the rest in a wrapping line under it.
        out.titleLines = kJobTitleLines;
        out.badgesUnderTitle = true;
        out.chipsWrap = true;
        out.narrowSides = true;
        out.badges = {jobs::jobStatusRowBadge(t, content.status)};
        if (content.count)
            out.chips.push_back({*content.count, icon_glyphs::accountMultiple});
        if (content.category)
            out.chips.push_back({*content.category, icon_glyphs::tagOutline});
        if (content.actor)
            out.chips.push_back({nameLookup(look.contacts)(*content.actor), icon_glyphs::account});
        out.trailing = RichRowTrailing::chevron;
        if (look.selectMode)
            out.leadingIcon = look.selectedIds.contains(item->id) ? icon_glyphs::checkboxMarkedOutline
                                                                  : icon_glyphs::circleOutline;
        return out;
    }
    case ActionsRow::Kind::item: {
        // The title wraps whole (a pasted paragraph is cut after six lines) and
        // the runs under it wrap too.
        out.title = item->title;
        out.titleLines = kItemTitleLines;
        out.chipsWrap = true;
        out.narrowSides = true;
        for (const ActionTileRun& run :
             actionTileRuns(context, *item, row.showCategory, row.showContact, nameLookup(look.contacts)))
            out.chips.push_back({run.text, actionTileRunGlyph(run.kind)});
        // Select mode comes first, so a to-do offers no toggle action while rows are being picked.
        if (look.selectMode) {
            const bool selected = look.selectedIds.contains(item->id);
            out.leadingIcon = selected ? icon_glyphs::checkboxMarkedOutline : icon_glyphs::circleOutline;
            out.leadingTone = selected ? RichRowTone::tint : RichRowTone::neutral;
        } else if (item->isAction()) {
            const bool done = item->isCompleted();
            out.leadingIcon = done ? icon_glyphs::checkCircle : icon_glyphs::checkboxMarkedCircleOutline;
            out.leadingTone = done ? RichRowTone::success : RichRowTone::neutral;
            out.subtitleTone = done ? RichRowTone::success : RichRowTone::neutral;
            out.actions = {{QStringLiteral("toggle"),
                            done ? icon_glyphs::checkCircle : icon_glyphs::circleOutline,
                            done ? t.calendarActionMarkNotDone() : t.calendarActionMarkDone(),
                            done ? RichRowTone::success : RichRowTone::neutral}};
        } else {
            out.leadingIcon = icon_glyphs::calendarBlank;
            out.leadingTone = RichRowTone::tint;
        }
        return out;
    }
    case ActionsRow::Kind::categoryHeader:
        out.title = categoryHeaderLabel(t, row.key, look.contacts);
        out.heading = true;
        return out;
    case ActionsRow::Kind::heading:
        out.title = row.key == QLatin1String("upcoming") ? t.dashboardActionsscreenUpcomingSection()
                                                         : t.dashboardActionsscreenToDo();
        out.heading = true;
        return out;
    case ActionsRow::Kind::gap:
        return out;
    }
    return out;
}

// The rich delegate lays out the text but the view listens to this one, so its size changes are
// passed on. The stores are emptied first, because the view may ask for heights as soon as the
// signal arrives.
ActionsListDelegate::ActionsListDelegate(RowAt rowAt, Label label, RichRowDelegate* rich, QObject* parent)
    : QStyledItemDelegate(parent), rowAt_(std::move(rowAt)), label_(std::move(label)), rich_(rich) {
    // Rows that wrap at the view's width change height when it changes.
    connect(rich, &QAbstractItemDelegate::sizeHintChanged, this, [this](const QModelIndex& index) {
        forgetAllSizes();
        emit sizeHintChanged(index);
    });
}

ActionsListDelegate* ActionsListDelegate::attach(QAbstractItemView* view, RowAt rowAt, Label label) {
    RichRowDelegate* rich = RichRowDelegate::attach(view);
    // The cards draw their own surface; the page shows between them.
    rich->setGround(nullptr);
    // The view becomes the parent, which keepSizeOf() relies on to find it. setItemDelegate()
    // comes after the rich delegate is attached, so this one is what the view ends up asking.
    auto* delegate = new ActionsListDelegate(std::move(rowAt), std::move(label), rich, view);
    view->setItemDelegate(delegate);
    return delegate;
}

// Answers from sizes_ where it can and measures otherwise. Rows below a parent, or an index
// without a model, are measured at each call, since the store is indexed by top-level row number.
QSize ActionsListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    if (!model || index.parent().isValid())
        return measure(option, index);
    // The checks come before the lookup: a different model, new text metrics or a new width each
    // make the stored heights wrong.
    followModel(model);
    if (const quint64 metrics = rich_ ? rich_->metricsGeneration(option.widget) : 0;
        metrics != sizesMetrics_) {
        forgetAllSizes();
        sizesMetrics_ = metrics;
    }
    if (const int width = RichRowDelegate::rowWidthOf(option); width != sizesWidth_) {
        // Titles and chips wrap at the width.
        forgetAllSizes();
        sizesWidth_ = width;
    }
    const size_t r = static_cast<size_t>(index.row());
    // Between a model's "about to" signal and its completion, row numbers and stored heights may
    // not line up, so nothing is read from or written to the store.
    if (!sizesMoving_ && r < sizes_.size() && sizes_[r].isValid())
        return sizes_[r];
    const QSize size = measure(option, index);
    if (sizesMoving_)
        return size;
    // Grown to the full row count at once, so a first pass down a long list does not resize for
    // each row. The new entries are invalid sizes and count as not measured.
    if (r >= sizes_.size())
        sizes_.resize(std::max(r + 1, static_cast<size_t>(model->rowCount())));
    sizes_[r] = size;
    return size;
}

void ActionsListDelegate::forgetAllSizes() const {
    std::fill(sizes_.begin(), sizes_.end(), QSize());
    kept_.clear();
}

// Remembers the height a row has on screen together with its present value, so that measure() can
// reuse it when that value is shown. It must be called while the view still has the row laid out
// for this value.
void ActionsListDelegate::keepSizeOf(const QModelIndex& index, const ActionsRow& value) {
    // The height the view placed the row at is the one measured for its value;
    // a closing row's is only a part of it.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    if (!view || !index.isValid() || index.model() != view->model() || value.id.isEmpty() ||
        (value.item && collapsing_.contains(value.item->id)))
        return;
    const QRect placed = view->visualRect(index);
    if (!placed.isValid())
        return;
    // Many rows changed in place since the last new layout: start again.
    constexpr qsizetype kMostKept = 4096;
    // The limit is on row ids: with 4096 held, a new id empties the store, while one already in it
    // is updated in place.
    if (kept_.size() >= kMostKept && !kept_.contains(value.id))
        kept_.clear();
    std::array<KeptSize, 2>& kept = kept_[value.id];
    // The two latest values are held per id. After A and then B the slots are B, A; back at A they
    // are A, B, so an item toggled and toggled back can find both heights.
    if (!(kept[0].value == value))
        kept[1] = std::exchange(kept[0], {value, {}});
    kept[0].size = QSize(0, placed.height());
}

// A matching id is not enough: the value must be equal too, so a row with a longer title is
// measured anew. A slot that has no size yet is invalid and passed over.
std::optional<QSize> ActionsListDelegate::keptSize(const ActionsRow& row) const {
    const auto found = kept_.constFind(row.id);
    if (found == kept_.cend())
        return std::nullopt;
    for (const KeptSize& kept : *found) {
        if (kept.size.isValid() && kept.value == row)
            return kept.size;
    }
    return std::nullopt;
}

// Binds the height store to a model: the old connections are cut and new ones keep sizes_ aligned
// with the row numbers. It runs from the const sizeHint(), hence the const_cast for the slots that
// change the stores.
void ActionsListDelegate::followModel(const QAbstractItemModel* model) const {
    if (model == sizesModel_)
        return;
    for (const QMetaObject::Connection& c : sizesWatch_)
        QObject::disconnect(c);
    sizesWatch_.clear();
    sizes_.clear();
    kept_.clear();
    sizesMoving_ = false;
    sizesModel_ = model;
    auto* self = const_cast<ActionsListDelegate*>(this);
    const auto moving = [self] { self->sizesMoving_ = true; };
    const auto dropAll = [self] {
        self->sizes_.clear();
        self->kept_.clear();
        self->sizesMoving_ = false;
    };
    using M = QAbstractItemModel;
    sizesWatch_ = {
        connect(model, &M::rowsAboutToBeInserted, self, moving),
        connect(model, &M::rowsAboutToBeRemoved, self, moving),
        connect(model, &M::rowsInserted, self,
                [self](const QModelIndex& parent, int first, int last) {
                    self->sizesMoving_ = false;
                    // A start past the end of the store has no entries to shift. Otherwise empty
                    // entries push the later ones down: two rows inserted at 3 move the old height
                    // of row 3 to row 5.
                    if (parent.isValid() || static_cast<size_t>(first) > self->sizes_.size())
                        return;
                    self->sizes_.insert(self->sizes_.begin() + first, static_cast<size_t>(last - first + 1),
                                        QSize());
                }),
        connect(model, &M::rowsRemoved, self,
                [self](const QModelIndex& parent, int first, int last) {
                    self->sizesMoving_ = false;
                    if (parent.isValid())
                        return;
                    // Both ends are clamped because the store may be shorter than the model: with
                    // 5 entries, removing rows 3 to 7 erases entries 3 and 4.
                    const size_t from = std::min(static_cast<size_t>(first), self->sizes_.size());
                    const size_t to = std::min(static_cast<size_t>(last) + 1, self->sizes_.size());
                    self->sizes_.erase(self->sizes_.begin() + static_cast<std::ptrdiff_t>(from),
                                       self->sizes_.begin() + static_cast<std::ptrdiff_t>(to));
                }),
        connect(
            model, &M::dataChanged, self,
            [self](const QModelIndex& top, const QModelIndex& bottom) { self->forgetSizes(top, bottom); }),
        connect(model, &M::rowsAboutToBeMoved, self, moving),
        connect(model, &M::rowsMoved, self, dropAll),
        connect(model, &M::modelAboutToBeReset, self, moving),
        connect(model, &M::modelReset, self, dropAll),
        connect(model, &M::layoutAboutToBeChanged, self, moving),
        connect(model, &M::layoutChanged, self, dropAll),
        connect(model, &QObject::destroyed, self, dropAll),
    };
}

QSize ActionsListDelegate::measure(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ActionsRow* row = rowAt_ ? rowAt_(index) : nullptr;
    if (!row)
        return rich_ ? rich_->sizeHint(option, index) : QSize(0, 48);
    switch (row->kind) {
    case ActionsRow::Kind::gap:
        return {0, row->height};
    case ActionsRow::Kind::categoryHeader:
    case ActionsRow::Kind::heading:
        return {0, kHeaderHeight + DesignTokens::kSpace8};
    default:
        break;
    }
    const std::optional<QSize> kept = keptSize(*row);
    // A size kept for this very value wins over measuring; without the rich delegate a fixed
    // height stands in.
    const QSize natural = kept ? *kept : rich_ ? rich_->sizeHint(option, index) : QSize(0, 56);
    if (row->item && collapsing_.contains(row->item->id)) {
        // A row 61 high that is a quarter closed keeps 61 × 0.75 = 45.75, rounded up to 46; at
        // full progress the height is 0.
        const qreal left = 1 - collapseProgress(row->item->id);
        return {natural.width(), static_cast<int>(std::ceil(natural.height() * left))};
    }
    return natural;
}

void ActionsListDelegate::setCollapsing(QSet<QString> itemIds) {
    if (itemIds == collapsing_)
        return;
    collapsing_ = std::move(itemIds);
    forgetAllSizes();
    // Closing rows change height with no change of their data.
    emit sizeHintChanged(QModelIndex());
}

// Clears sizes_ alone; the heights in kept_ are matched by value, so they stay right when a row's
// data changes.
void ActionsListDelegate::forgetSizes(const QModelIndex& first, const QModelIndex& last) const {
    if (!first.isValid() || !last.isValid() || first.parent().isValid())
        return;
    const size_t to = std::min(static_cast<size_t>(last.row()) + 1, sizes_.size());
    for (size_t r = static_cast<size_t>(first.row()); r < to; ++r)
        sizes_[r] = QSize();
}

void ActionsListDelegate::forgetRows(const QModelIndex& first, const QModelIndex& last) const {
    forgetSizes(first, last);
    if (rich_)
        rich_->forgetRows(first, last);
}

void ActionsListDelegate::setCollapseProgress(const QString& itemId, std::optional<qreal> progress) {
    // Progress is held between 0 and 1. Passing none removes the entry, and if there was none,
    // nothing changes and no layout is asked for.
    if (progress)
        progress_.insert(itemId, std::clamp<qreal>(*progress, 0, 1));
    else if (!progress_.remove(itemId))
        return;
    forgetAllSizes();
    // The row's height follows: the view lays its rows out again.
    emit sizeHintChanged(QModelIndex());
}

qreal ActionsListDelegate::collapseProgress(const QString& itemId) const {
    if (!collapsing_.contains(itemId))
        return 0;
    // A closing item with no progress recorded counts as fully closed, so it takes no height from
    // the moment it enters the set unless progress is set for it.
    return progress_.value(itemId, 1);
}

void ActionsListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const ActionsRow* row = rowAt_ ? rowAt_(index) : nullptr;
    if (!row) {
        if (rich_)
            rich_->paint(p, option, index);
        return;
    }
    if (row->kind == ActionsRow::Kind::gap)
        return;
    if (row->item && collapsing_.contains(row->item->id)) {
        // A closing row fades and is cut by its shrinking box, its content where it stood.
        const qreal done = collapseProgress(row->item->id);
        if (done >= 1)
            return;
        // The content is laid out at the height the rich delegate gives for the whole row, so it
        // does not move while the option's own box shrinks.
        QStyleOptionViewItem full(option);
        full.rect.setHeight(rich_ ? rich_->sizeHint(option, index).height() : option.rect.height());
        p->save();
        // An existing clip is narrowed, not replaced, and the opacity is multiplied, so limits
        // already set on the painter still hold.
        p->setClipRect(option.rect, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p->setOpacity(p->opacity() * (1 - done));
        paintRow(p, full, index, row);
        p->restore();
        return;
    }
    paintRow(p, option, index, row);
}

void ActionsListDelegate::paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const ActionsRow* row) const {
    const AppColors& c = AppColors::of(option.widget);
    if (row->kind == ActionsRow::Kind::categoryHeader || row->kind == ActionsRow::Kind::heading) {
        const AppThemeData* theme = AppTheme::of(option.widget);
        const AppThemeData& th = theme ? *theme : AppTheme::lightTheme();
        QFont font = th.text.titleSmall.font();
        font.setPointSizeF(font.pointSizeF() * textScaleOf(option.widget));
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Leaves out the gap that measure() added above the header, so the drop and focus outlines
        // hug the header itself.
        const QRect area = option.rect.adjusted(0, DesignTokens::kSpace8, 0, 0);
        if (row->kind == ActionsRow::Kind::categoryHeader && dropTarget_ == row->id) {
            p->setPen(QPen(c.tint, 2));
            p->setBrush(c.selectedFill);
            p->drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 12, 12);
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(c.tint, DesignTokens::kFocusRing));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 8, 8);
        }
        p->setFont(font);
        p->setPen(c.textPrimary);
        const QString text = row->kind == ActionsRow::Kind::categoryHeader && label_
                                 ? label_(row->key)
                                 : index.data().toString();
        const QRect textRect = area.adjusted(kCardInset, 0, -kCardInset, 0);
        drawTextIn(p, textRect, Qt::AlignLeading | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()), option.direction,
                   textDirectionIn(text, option.direction));
        p->restore();
        return;
    }
    // Card rows: the surface with rounded outer corners, a divider indented
    // from the leading edge between rows.
    const bool carded = row->kind == ActionsRow::Kind::item || row->kind == ActionsRow::Kind::job ||
                        row->kind == ActionsRow::Kind::seriesHeader ||
                        row->kind == ActionsRow::Kind::seriesInstance;
    // A swiped row is drawn moved toward its start edge over the delete background.
    const qreal swiped = swipeOffset_ ? swipeOffset_(index) : 0;
    const bool moved = swiped > 0;
    if (moved) {
        // Painted before the painter is moved, so the background stays in place while the row
        // slides over it. An offset of 40 shifts the row by -40 in left-to-right layouts and by
        // +40 in right-to-left ones.
        ListRowSwipe::paintBehind(p, option, swiped);
        p->save();
        p->translate(option.direction == Qt::RightToLeft ? swiped : -swiped, 0);
    }
    if (carded) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r(option.rect);
        const qreal radius = DesignTokens::kCardRadius;
        if (!row->cardTop && !row->cardBottom) {
            // A row inside a card has no rounded corner: its outline is its rectangle.
            p->fillRect(r, c.surface);
        } else {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            // The path starts with four rounded corners. A rectangle over the upper or lower half
            // then squares the corners where the card goes on: the first of three rows keeps its
            // top corners round and loses the bottom ones.
            path.addRoundedRect(r, radius, radius);
            if (!row->cardTop)
                path.addRect(r.adjusted(0, 0, 0, -r.height() / 2));
            if (!row->cardBottom)
                path.addRect(r.adjusted(0, r.height() / 2, 0, 0));
            // The winding rule fills the overlapping parts as one; no need to merge them first.
            p->fillPath(path, c.surface);
        }
        // The divider belongs to the row below it, so a card's first row has none.
        if (!row->cardTop) {
            p->setPen(QPen(c.border, 1));
            const bool rtl = option.direction == Qt::RightToLeft;
            const qreal indent =
                row->kind == ActionsRow::Kind::seriesInstance ? kDividerIndent * 2 : kDividerIndent;
            // The indent lies on the leading side, so it is cut from the right end in
            // right-to-left layouts. The half pixel centres the one-pixel line on a pixel row.
            p->drawLine(QPointF(rtl ? r.left() : r.left() + indent, r.top() + 0.5),
                        QPointF(rtl ? r.right() - indent : r.right(), r.top() + 0.5));
        }
        p->restore();
    }
    if (!rich_) {
        if (moved)
            p->restore();
        return;
    }
    // The indent for instances goes into a copy of the option; the card above was drawn at the
    // full width.
    QStyleOptionViewItem o(option);
    if (row->kind == ActionsRow::Kind::seriesInstance) {
        // Instances stand indented under their series.
        if (o.direction == Qt::RightToLeft)
            o.rect.adjust(0, 0, -static_cast<int>(kDividerIndent), 0);
        else
            o.rect.adjust(static_cast<int>(kDividerIndent), 0, 0, 0);
    }
    rich_->paint(p, o, index);
    if (moved)
        p->restore();
}

} // namespace velquin
