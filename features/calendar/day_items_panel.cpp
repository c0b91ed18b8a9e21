/*
 * Shows the items of one day under a heading, or a loading, blank or empty page in place of the
 * rows. DayItemsPanel keeps its inputs and derives everything visible from them in refresh(),
 * which runs on new inputs and on locale or palette changes. The rows are painted by one
 * CalendarAgendaList, whose relayout() turns its entries into rectangles and hits; painting,
 * keyboard focus and taps all rely on these sharing the entries' indexes. Taps and toggles travel
 * from the list's callbacks through the panel's own.
 */
#include "features/calendar/day_items_panel.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/utils/clock.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shimmer.h"
#include "features/calendar/calendar_elements.h"
#include "features/calendar/calendar_layout.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace velquin {

namespace {

// Two shimmering rows standing for the day's items.
QWidget* agendaPlaceholder() {
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto* row = new QWidget;
        row->setMinimumHeight(56);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, DesignTokens::kSpace16, 0);
        line->setSpacing(6);
        auto* slot = new QWidget;
        // The 48 wide slot and the spacing of 6 start the text at 54, where the list's toggle area
        // also ends.
        slot->setFixedWidth(48);
        auto* slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slotLayout->addWidget(new SkeletonCircle(20), 0, Qt::AlignCenter);
        line->addWidget(slot);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const AppTextTheme& text = AppTheme::lightTheme().text;
        // Equal stretches above and below keep the two lines centred in the row.
        texts->addStretch(1);
        texts->addWidget(new PlaceholderLine(text.titleSmall, 0.55));
        texts->addWidget(new PlaceholderLine(text.bodySmall, 0.35));
        texts->addStretch(1);
        line->addLayout(texts, 1);
        rows->addWidget(row);
        // A gap of one pixel goes between the two rows only, none after the last.
        if (i == 0) {
            auto* divider = new QWidget;
            divider->setFixedHeight(1);
            rows->addWidget(divider);
        }
    }
    // Returned without a parent; the stacked widget it is added to takes ownership.
    return new SettingsPlaceholder(column);
}

} // namespace

QString calendarDayHeading(const QWidget* context, const QDate& date, const QDate& today) {
    const AppLocalizations t = localizationsOrEnglish(context);
    switch (calendarDayName(date, today)) {
    case CalendarDayName::today:
        return t.dashboardDayItemsPanelToday();
    case CalendarDayName::tomorrow:
        return t.dashboardDayItemsPanelTomorrow();
    case CalendarDayName::yesterday:
        return t.dashboardDayItemsPanelYesterday();
    case CalendarDayName::other:
        break;
    }
    // Noon keeps clear of the clock changes that some time zones make at midnight, where the start
    // of a day may not exist.
    return formatDayHeader(context, QDateTime(date, QTime(12, 0)));
}

// ---- CalendarAgendaList -----------------------------------------------------

CalendarAgendaList::CalendarAgendaList(QWidget* parent) : CalendarCanvas(parent) {
    setObjectName(QStringLiteral("calendar.agenda"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height follows from the entries, so the layout asks heightForWidth() instead of
    // stretching the list.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CalendarAgendaList::setEntries(std::vector<AgendaEntry> entries, QHash<QString, QColor> colorByKey,
                                    std::optional<QString> selectedId) {
    // Rebuilt rows keep the keyboard on the same item, wherever it now stands.
    std::optional<QString> focusedId;
    // The focused item is looked up before entries_ is replaced, because the hits still refer to
    // the old entries. Headings have no item to return to and are passed over.
    if (const int at = focusedHit(); at >= 0 && at < static_cast<int>(hits().size())) {
        const size_t ref = size_t(hits()[size_t(at)].ref);
        if (ref < entries_.size() && !entries_[ref].heading)
            focusedId = entries_[ref].item.id;
    }
    entries_ = std::move(entries);
    colorByKey_ = std::move(colorByKey);
    selectedId_ = std::move(selectedId);
    // Focus is set by hit index, so the new hits must exist before focusItem() runs. If the item
    // is no longer listed, focusItem() finds nothing and changes nothing.
    relayout();
    if (focusedId)
        focusItem(*focusedId);
    updateGeometry();
}

bool CalendarAgendaList::focusItem(const QString& id) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].heading && entries_[i].item.id == id) {
            // The entry index serves as the hit index because relayout() adds exactly one hit per
            // entry, in the same order. Leaving out hits for some entries would move focus to the
            // wrong row.
            setFocusedHit(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void CalendarAgendaList::setBottomPadding(qreal padding) {
    bottomPadding_ = padding;
    updateGeometry();
}

qreal CalendarAgendaList::headingHeight() const {
    // The extra 16 is the inset of 8 above and below the text in paintEvent(). A line height of 20
    // at a text scale of 1.3 gives 26 + 16 = 42.
    return std::ceil(calendarTextTheme(this).titleSmall.lineHeight() * textScaleOf(this)) + 16;
}

// The width plays no part, since each row has a set height whatever its text. One heading of 36,
// two rows of 56 and a padding of 24 would give 172.
int CalendarAgendaList::heightForWidth(int) const {
    qreal h = 0;
    const qreal row = calendarAgendaRowHeight(this);
    for (const AgendaEntry& e : entries_)
        h += e.heading ? headingHeight() : row;
    return static_cast<int>(std::ceil(h + bottomPadding_));
}

QSize CalendarAgendaList::sizeHint() const {
    return QSize(320, heightForWidth(320));
}

// Rebuilds rects_ and the hits together from entries_ and the current width. It has to run after
// each change of entries_, since paintEvent() reads rects_ by entry index without a check. The
// bottom padding is left out, so the space below the last row belongs to no hit.
void CalendarAgendaList::relayout() {
    rects_.clear();
    std::vector<CalendarHit> hits;
    const qreal row = calendarAgendaRowHeight(this);
    qreal y = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const AgendaEntry& e = entries_[i];
        const qreal h = e.heading ? headingHeight() : row;
        rects_.emplace_back(0, y, width(), h);
        CalendarHit hit;
        hit.rect = rects_.back();
        hit.ref = static_cast<int>(i);
        if (e.heading) {
            hit.heading = true;
            hit.label = *e.heading;
        } else {
            // Timed events get the fuller spoken label; all-day events and other items are read by
            // title alone.
            hit.label = e.item.isEvent() && !e.item.allDay ? calendarBlockAccessibleLabel(this, e.item)
                                                           : e.item.title;
            // Without a selection the first test fails and no row is marked.
            hit.selected = selectedId_ && *selectedId_ == e.item.id;
            hit.checkable = e.item.isAction();
            hit.checked = e.item.isCompleted();
        }
        hits.push_back(std::move(hit));
        y += h;
    }
    setHits(std::move(hits));
}

void CalendarAgendaList::resizeEvent(QResizeEvent* event) {
    CalendarCanvas::resizeEvent(event);
    // The rectangles span the full width, so a new width makes them stale.
    relayout();
}

void CalendarAgendaList::changeEvent(QEvent* event) {
    CalendarCanvas::changeEvent(event);
    // The hits store finished label text, which has to be made again in the new language.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

// index must be a valid hit, as it is not checked here. Only actions can be toggled, so on other
// rows the leading edge counts as part of the row.
bool CalendarAgendaList::isToggleArea(int index, const QPointF& pos) const {
    const AgendaEntry& e = entries_[size_t(hits()[size_t(index)].ref)];
    if (e.heading || !e.item.isAction())
        return false;
    // The strip is 54 wide on the leading side: at a width of 320 that is x below 54 from left to
    // right, and x above 266 from right to left.
    return layoutDirection() == Qt::RightToLeft ? pos.x() > width() - 54 : pos.x() < 54;
}

void CalendarAgendaList::activateHit(int index) {
    if (index < 0 || index >= static_cast<int>(hits().size()))
        return;
    const AgendaEntry& e = entries_[size_t(hits()[size_t(index)].ref)];
    // The handler gets a copy that lives until it returns, so it may call setEntries() and replace
    // the entries without losing the item it is working on.
    if (!e.heading && onItemTap)
        onItemTap(CalendarItem(e.item));
}

void CalendarAgendaList::toggleHit(int index) {
    if (index < 0 || index >= static_cast<int>(hits().size()))
        return;
    // Checks again that the row is an action, because runHitAction() comes here without asking
    // isToggleArea().
    const AgendaEntry& e = entries_[size_t(hits()[size_t(index)].ref)];
    if (!e.heading && e.item.isAction() && onToggleDone)
        onToggleDone(CalendarItem(e.item));
}

QStringList CalendarAgendaList::hitActions(int index) const {
    if (index < 0 || index >= static_cast<int>(hits().size()))
        return {};
    const AgendaEntry& e = entries_[size_t(hits()[size_t(index)].ref)];
    if (e.heading || !e.item.isAction())
        return {};
    const AppLocalizations t = localizationsOrEnglish(this);
    // Names what the action would do, so a completed item offers to be marked not done.
    return {e.item.isCompleted() ? t.calendarActionMarkNotDone() : t.calendarActionMarkDone()};
}

void CalendarAgendaList::runHitAction(int index, const QString&) {
    // hitActions() offers at most one action per row, so its name need not be looked at.
    toggleHit(index);
}

void CalendarAgendaList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const AppColors& colors = AppColors::of(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const QRectF& r = rects_[i];
        // Rows outside the area to be repainted are skipped, which keeps scrolling through a long
        // list cheap.
        if (!r.intersects(event->rect()))
            continue;
        const AgendaEntry& e = entries_[i];
        if (e.heading) {
            p.setFont(scaledFont(calendarTextTheme(this).titleSmall, textScaleOf(this)));
            p.setPen(colors.textPrimary);
            // The insets of 8 here and the 16 in headingHeight() have to change together, or the
            // text no longer fits its row.
            drawTextIn(&p, r.adjusted(16, 8, -16, -8), Qt::AlignLeading | Qt::AlignVCenter, *e.heading,
                       layoutDirection());
            continue;
        }
        paintCalendarAgendaRow(p, this, r, e.item, colorByKey_, selectedId_ && *selectedId_ == e.item.id);
        // A divider between two rows, past the leading slot.
        if (i + 1 < entries_.size() && !entries_[i + 1].heading)
            p.fillRect(calendarMirrored(QRectF(60, r.bottom() - 0.5, width() - 60, 1), width(), rtl),
                       colors.border);
    }
    // Drawn last so that no row or divider covers it.
    paintFocusRing(p);
}

// ---- DayItemsPanel ----------------------------------------------------------

DayItemsPanel::DayItemsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calendar.dayItems"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, DesignTokens::kSpace12, 0, 0);
    column->setSpacing(DesignTokens::kSpace4);
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("calendar.dayItems.heading"));
    heading_->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
    setAccessibleRole(heading_, QAccessible::Heading);
    column->addWidget(heading_);
    stack_ = new QStackedWidget;
    list_ = new CalendarAgendaList;
    // The panel's own callback is read at the time of the tap, so it can be set after construction
    // or left empty.
    list_->onItemTap = [this](const CalendarItem& item) {
        if (onItemTap)
            onItemTap(item);
    };
    list_->onToggleDone = [this](const CalendarItem& item) {
        if (onToggleDone)
            onToggleDone(item);
    };
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, and its resizeEvent() then lays the rows out
    // again.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keyboard focus goes to the list inside and not to the scroll area around it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(list_);
    placeholder_ = agendaPlaceholder();
    emptyState_ = new QWidget;
    auto* empty = new QVBoxLayout(emptyState_);
    empty->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16, 0);
    empty->setSpacing(DesignTokens::kSpace4);
    emptyText_ = new QLabel;
    emptyText_->setWordWrap(true);
    empty->addWidget(emptyText_);
    create_ = new QPushButton;
    create_->setObjectName(QStringLiteral("calendar.dayItems.create"));
    create_->setFlat(true);
    create_->setIconSize(QSize(20, 20));
    connect(create_, &QPushButton::clicked, this, [this] {
        if (onCreate)
            onCreate();
    });
    empty->addWidget(create_, 0, Qt::AlignLeading);
    // Takes up the spare height, so the text and button stay at the top.
    empty->addStretch(1);
    // refresh() uses the value of body_ as the page index, so the order of these four pages must
    // match the values of Body: rows, placeholder, blank page, empty state.
    stack_->addWidget(scroll_);
    stack_->addWidget(placeholder_);
    stack_->addWidget(new QWidget);
    stack_->addWidget(emptyState_);
    column->addWidget(stack_, 1);
    // Runs last, since refresh() uses all the widgets created above.
    refresh();
}

QString DayItemsPanel::headingText() const {
    return heading_->text();
}

void DayItemsPanel::setInputs(DayItemsPanelInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void DayItemsPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // refresh() sets palettes on the two labels and not on the panel, so it does not bring a new
    // PaletteChange back here.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void DayItemsPanel::refresh() {
    const AppLocalizations t = localizationsOrEnglish(this);
    const AppColors& colors = AppColors::of(this);
    const AppTextTheme& text = calendarTextTheme(this);
    const qreal scale = textScaleOf(this);
    heading_->setFont(scaledFont(text.titleSmall, scale));
    QPalette hp = heading_->palette();
    hp.setColor(QPalette::WindowText, colors.textPrimary);
    heading_->setPalette(hp);
    // Without a valid date the heading keeps the text it had. Today is taken in local time, since
    // near midnight the UTC date can be a day off.
    if (inputs_.date.isValid())
        heading_->setText(
            calendarDayHeading(this, inputs_.date, Clock::instance().now().toLocalTime().date()));
    // The rows hold the keyboard as one list, named by the day it lists.
    list_->setAccessibleName(heading_->text());
    emptyText_->setFont(scaledFont(text.bodyMedium, scale));
    QPalette ep = emptyText_->palette();
    ep.setColor(QPalette::WindowText, colors.textSecondary);
    emptyText_->setPalette(ep);
    emptyText_->setText(t.dashboardDayitemspanelNoItems());
    create_->setText(t.dashboardConversationdetailscreenNewEvent());
    create_->setIcon(appIcon(icon_glyphs::plus, &AppColors::tint));

    // Items win over the other states, so a reload or a failure leaves rows already at hand on
    // show. A failure without items gives a blank page, and the empty state with its create button
    // appears only when nothing is loading or failed.
    if (!inputs_.items.empty())
        body_ = Body::items;
    else if (inputs_.isLoading)
        body_ = Body::loading;
    else if (inputs_.isFailed)
        body_ = Body::nothing;
    else
        body_ = Body::empty;
    std::vector<AgendaEntry> entries;
    for (const CalendarItem& item : inputs_.items)
        entries.push_back({std::nullopt, item});
    // Entries and padding are set before the heights below are worked out, because
    // heightForWidth() adds up both.
    list_->setEntries(std::move(entries), inputs_.colorByKey, inputs_.selectedItemId);
    list_->setBottomPadding(DesignTokens::adaptiveBottomPadding(this, true));
    stack_->setCurrentIndex(static_cast<int>(body_));
    // Embedded, the outer scroll scrolls the rows; otherwise the list does.
    if (inputs_.embedded || body_ != Body::items) {
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Embedded, the scroll area is as tall as all its rows, leaving it nothing to scroll. On
        // other pages the minimum returns to 0, since a stacked widget counts the minimum of its
        // hidden pages too.
        scroll_->setMinimumHeight(body_ == Body::items ? list_->heightForWidth(width()) : 0);
        stack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    } else {
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll_->setMinimumHeight(0);
        stack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    // A stacked widget sizes itself by its largest page, so the height is capped to the current
    // one; a short empty state would otherwise leave a gap. QWIDGETSIZE_MAX lifts a cap set by an
    // earlier refresh when the list scrolls by itself.
    const int bodyHeight = body_ == Body::loading ? placeholder_->sizeHint().height()
                           : body_ == Body::empty ? emptyState_->sizeHint().height()
                           : body_ == Body::nothing
                               ? 0
                               : (inputs_.embedded ? list_->heightForWidth(width()) : QWIDGETSIZE_MAX);
    stack_->setMaximumHeight(bodyHeight);
    updateGeometry();
}

} // namespace velquin
