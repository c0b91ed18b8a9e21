/*
 * Shows the usage history as a paged list and places it in a page section, a tab and a large
 * sheet, with a second sheet for choosing the type. The views work on a shared HistoryNotifier:
 * HistoryList turns its state into model rows, while paging, retry, pull to refresh and filter
 * choices call back into it. A filter set in one view therefore changes every list that follows
 * the same notifier, and closing the large sheet clears it. Callbacks hold the notifier weakly,
 * while the widgets own a share of it. A picked row goes to the opener installed with
 * setHistoryDetailOpener.
 */
#include "features/profile/history_views.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/section_labels.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Turns the section's fixedRows into a list height, so 3 rows give 216 pixels. It doesn't set the
// height of the rows themselves.
constexpr int kRowHeight = 72;

// A local static is built on first use, so an opener can be installed even while other static
// objects are still being initialised. It is empty until then.
HistoryDetailOpener& detailOpener() {
    static HistoryDetailOpener opener;
    return opener;
}

QString entryId(const HistoryEntry& entry) {
    if (!entry.key.isEmpty()) {
        return entry.key;
    }
    // Without an id the shared object itself is the identity: it survives copies.
    return QStringLiteral("entry:") + QString::number(quintptr(entry.json.get()), 16);
}

} // namespace

// Maps the notifier's state to what the list model understands. The filter has no counterpart
// there, which is why the empty view asks the notifier for it.
PagedListState<HistoryEntry> historyListState(const HistoryState& s) {
    PagedListState<HistoryEntry> out;
    out.items = s.items;
    out.cursor = s.nextCursor;
    out.hasMore = s.hasMore;
    out.isLoading = s.isLoading;
    out.error = s.error;
    return out;
}

PagedListAdapter<HistoryEntry>::Presenter historyRowPresenter(QWidget* context) {
    // The presenter can outlive the widget it was made for, so the row function reaches it through
    // a pointer that turns null.
    QPointer<QWidget> self(context);
    PagedListAdapter<HistoryEntry>::Presenter presenter;
    presenter.id = entryId;
    // The row as drawn (its texts are read from it too): the type's glyph in
    // its kind's tone (neutral for other types), the texts, the credits at the end.
    presenter.rich = [self](const HistoryEntry& entry) {
        // Language and time are read for each row built, not once for the presenter, so a row
        // built later follows a changed language or a new year.
        const AppLocalizations t = localizationsOrEnglish(self.data());
        // One instant serves both the row texts and the date worked out again below, so the two
        // can't disagree about showing the year when it turns in between.
        const QDateTime now = Clock::instance().now();
        const HistoryRowText text = historyRowText(self.data(), t, entry, now);
        const HistoryTypeVisual visual = historyTypeVisual(entry.type);
        RichRow row;
        row.id = entryId(entry);
        row.leadingIcon = visual.glyph;
        row.leadingIconTone = visual.tone;
        row.title = text.title;
        // A narrow card wraps a long title ("Chat with the assistant") rather than cut it.
        row.titleLines = 2;
        row.subtitle = text.subtitle;
        // A narrow card shortens the type, never the date nor the " · "
        // between them: each is a run of its own (isolated), so the row's
        // line keeps the date whole while the type's words give way.
        if (const QString date = historyDateText(self.data(), entry.createdAt, now); !date.isEmpty()) {
            // U+2068 opens an isolated run and U+2069 closes it, so a label and a date of
            // different writing directions don't reorder each other.
            const auto isolated = [](const QString& s) { return QChar(0x2068) + s + QChar(0x2069); };
            row.subtitle =
                t.profileNumbersStatusPair(isolated(historyTypeLabel(t, entry.type)), isolated(date));
        }
        if (!text.credits.isEmpty()) {
            row.trailing = RichRowTrailing::time;
            row.trailingText = text.credits;
        }
        // Built from the plain texts rather than from the row, which keeps the isolation marks out
        // of what is spoken. The credits are added in their longer form: title, type and date,
        // then "3 credits used".
        QStringList spoken{text.title, text.subtitle};
        if (!text.creditsSpoken.isEmpty())
            spoken << text.creditsSpoken;
        row.accessibleText = spoken.join(QStringLiteral(", "));
        return row;
    };
    return presenter;
}

// Replaces the opener for all history lists at once; an empty function turns the opening of
// details off.
void setHistoryDetailOpener(HistoryDetailOpener opener) {
    detailOpener() = std::move(opener);
}

void showHistoryDetailSheet(QWidget* context, const HistoryEntry& entry) {
    // Without an installed opener, picking a row does nothing.
    if (detailOpener()) {
        detailOpener()(context, entry);
    }
}

HistoryList::HistoryList(std::shared_ptr<HistoryNotifier> notifier, QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)) {
    setObjectName(QStringLiteral("profile.history.list"));
    QVBoxLayout* column = plainColumn(this);
    model_ = new PagedListAdapter<HistoryEntry>(historyRowPresenter(this), this);
    model_->setMessageContext(this);
    // Read once, in the language found at construction. The empty builder below looks its texts up
    // again when it runs.
    model_->setEmptyText(localizationsOrEnglish(parent ? parent : this).profileUsageHistoryEmpty());
    // The callbacks below are stored in the model and the view. Holding the notifier weakly, they
    // don't prolong its life and do nothing once it is gone.
    std::weak_ptr<HistoryNotifier> weak = notifier_;
    model_->setLoadMore([weak] {
        if (auto n = weak.lock())
            n->loadMore();
    });
    // Retry starts over at the first page: if the third page failed, a successful retry leaves the
    // list with page one, and scrolling loads the rest again.
    model_->setRetry([weak] {
        if (auto n = weak.lock())
            n->refresh();
    });
    view_ = new PaginatedListView;
    // Named as its section is headed, in the overview and in the full sheet.
    view_->setAccessibleListName([](const AppLocalizations& t) { return t.profileUsageHistoryTitle(); });
    view_->setModel(model_);
    // The card or the sheet the list sits in shows under its rows.
    RichRowDelegate::attach(view_->listView())->setGround(nullptr);
    view_->setLoadingBuilder(
        [](QWidget* p) { return static_cast<QWidget*>(new ListRowSkeleton(5, true, {}, 24, 60, p)); });
    view_->setErrorBuilder([weak](QWidget* p, std::exception_ptr error) {
        return static_cast<QWidget*>(new RecoveryErrorView(
            error,
            [weak] {
                if (auto n = weak.lock())
                    n->refresh();
            },
            std::nullopt, std::nullopt, QMargins(16, 16, 16, 16), p));
    });
    // An empty answer has two meanings. With a filter set, the view says that nothing matches and
    // offers to clear it; clearing reloads all types. Without one, the history itself is empty and
    // there is no action to offer.
    view_->setEmptyBuilder([weak](QWidget* p) {
        auto n = weak.lock();
        const AppLocalizations t = localizationsOrEnglish(p);
        EmptyStateParams params;
        if (n && n->state().filter) {
            params.title = t.profileUsageHistoryFilterNoMatch();
            params.actionLabel = t.commonClearFilters();
            params.onAction = [weak] {
                if (auto n2 = weak.lock())
                    n2->setFilter(std::nullopt);
            };
        } else {
            params.title = t.profileUsageHistoryEmpty();
        }
        return static_cast<QWidget*>(new EmptyState(params, p));
    });
    // The lambda's capture is read before the wait, and the locked pointer n then lives in the
    // coroutine, so the notifier stays alive until the refresh has ended.
    view_->setOnRefresh([weak]() -> QCoro::Task<void> {
        if (auto n = weak.lock())
            co_await n->refreshed();
    });
    connect(view_->listView(), &QListView::activated, this, [this](const QModelIndex& index) {
        // The null check covers rows with no entry behind them, which open nothing.
        if (const HistoryEntry* entry = model_->itemAt(index.row())) {
            showHistoryDetailSheet(this, *entry);
        }
    });
    connect(view_->listView(), &QListView::clicked, this, [this](const QModelIndex& index) {
        if (const HistoryEntry* entry = model_->itemAt(index.row())) {
            showHistoryDetailSheet(this, *entry);
        }
    });
    column->addWidget(view_);
    // Comes last, so that callbacks, builders and the view's model are in place before the
    // notifier's state reaches the model.
    model_->follow(notifier_, historyListState);
}

HistoryList::~HistoryList() = default;

int HistoryList::itemCount() const {
    return model_->itemCount();
}

// Offers all types and then the nine single ones, ten rows in all. A tap closes the sheet and sets
// the filter; the sheet returns no result.
void showHistoryFilterSheet(QWidget* context, std::shared_ptr<HistoryNotifier> notifier) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("profile.history.filter"));
    QVBoxLayout* column = plainColumn(body);
    // Taken once on opening, so the marked row doesn't follow a filter changed elsewhere while the
    // sheet is up.
    const std::optional<QString> current = notifier->state().filter;
    std::vector<std::optional<QString>> options{std::nullopt};
    for (const QString& type : historyFilterTypes()) {
        options.emplace_back(type);
    }
    for (const std::optional<QString>& option : options) {
        AppListTileParams p;
        p.title = historyFilterLabel(t, option);
        if (option) {
            const HistoryTypeVisual visual = historyTypeVisual(*option);
            p.icon = visual.glyph;
            if (visual.tone) {
                p.iconColor = iconTone(*visual.tone);
            }
        } else {
            p.icon = icon_glyphs::formatListBulleted;
        }
        // Two empty optionals are equal, so the row for all types is marked when no filter is set.
        p.selected = option == current;
        std::weak_ptr<HistoryNotifier> weak = notifier;
        // The option is captured by value, because the vector it comes from is gone when this
        // function returns. Tapping the row already marked just closes the sheet, as setFilter
        // ignores the same type.
        p.onTap = [weak, option, body] {
            closeAppModal(body);
            if (auto n = weak.lock())
                n->setFilter(option);
        };
        auto* tile = new AppListTile(p);
        // Yields names such as profile.history.filter.sms_inbound, or profile.history.filter.all
        // for the row without a type.
        tile->setObjectName(QStringLiteral("profile.history.filter.") +
                            (option ? *option : QStringLiteral("all")));
        column->addWidget(tile);
    }
    AppBottomSheetOptions options_;
    options_.title = t.profileUsageHistoryFilterTitle();
    options_.edgeToEdge = true; // rows
    detach(showAppBottomSheet(context, body, options_), QStringLiteral("History filter sheet"));
}

namespace {

// The tint marks an active filter as it stands at creation; whoever keeps the button must update
// the icon afterwards, as the large sheet does with a listener.
QToolButton* filterIconButton(const std::shared_ptr<HistoryNotifier>& notifier, const AppLocalizations& t) {
    const bool filtered = notifier->state().filter.has_value();
    QToolButton* button =
        profileIconButton(icon_glyphs::filter, filtered ? &AppColors::tint : &AppColors::textSecondary,
                          t.profileScreenFilterHistoryTooltip());
    button->setObjectName(QStringLiteral("profile.history.filter_button"));
    return button;
}

} // namespace

void showFullHistorySheet(QWidget* context, std::shared_ptr<HistoryNotifier> notifier) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("profile.history.sheet"));
    QVBoxLayout* column = plainColumn(body);
    auto* list = new HistoryList(notifier, body);
    // The sheet scrolls its child as a whole; the list pages inside a fixed height.
    const int windowHeight = context && context->window() ? context->window()->height() : 800;
    // The 0.85 matches maxHeightFactor below, and 120 pixels are left for the rest of the sheet. A
    // window 1000 high gives 850 - 120 = 730, one 400 high would give 220 and is raised to 240,
    // and without a window the assumed 800 gives 560.
    list->setMinimumHeight(std::max(240, int(windowHeight * 0.85) - 120));
    column->addWidget(list);

    QToolButton* filter = filterIconButton(notifier, t);
    QPointer<QWidget> ctx(context);
    std::weak_ptr<HistoryNotifier> weak = notifier;
    // With body as the connection's context, the click handler ends with the sheet's content, so
    // body is valid whenever it runs.
    QObject::connect(filter, &QToolButton::clicked, body, [body, weak] {
        if (auto n = weak.lock())
            showHistoryFilterSheet(body, n);
    });
    // The filter button follows only the filter.
    const quint64 listener =
        notifier->addListener([filter = QPointer<QToolButton>(filter),
                               last = notifier->state().filter](const HistoryState& s) mutable {
            if (!filter || s.filter == last)
                return;
            last = s.filter;
            filter->setIcon(
                appIcon(icon_glyphs::filter, s.filter ? &AppColors::tint : &AppColors::textSecondary));
        });
    AppBottomSheetOptions options;
    options.title = t.profileUsageHistoryTitle();
    options.edgeToEdge = true; // rows
    options.trailing = filter;
    options.maxHeightFactor = 0.85;
    // Everything is passed as a parameter, since parameters are copied into the coroutine and last
    // through the wait, while captures would die with this local lambda when the function returns.
    // The raw widget pointers are used before the wait and not after it.
    auto task = [](QWidget* ctx, QWidget* body, AppBottomSheetOptions options,
                   std::weak_ptr<HistoryNotifier> weak, quint64 listener) -> QCoro::Task<void> {
        auto shown = showAppBottomSheet(ctx, body, options);
        co_await std::move(shown);
        // The notifier lives on after the sheet, so the listener has to be taken off here. It goes
        // first, so clearing the filter no longer reaches the button. Clearing reloads the first
        // page of all types for the other views of this notifier.
        if (auto n = weak.lock()) {
            n->removeListener(listener);
            if (n->state().filter)
                n->setFilter(std::nullopt);
        }
    };
    detach(task(context, body, options, weak, listener), QStringLiteral("Full history sheet"));
}

HistoryTab::HistoryTab(std::shared_ptr<HistoryNotifier> notifier, bool placeholder, QWidget* parent)
    : ScreenBase(parent), notifier_(std::move(notifier)), placeholder_(placeholder) {
    setObjectName(QStringLiteral("profile.history.tab"));
}

void HistoryTab::build() {
    const bool placeholder = placeholder_;
    QVBoxLayout* column = plainColumn(this);
    new PageInsets(this, column, 0, 0, DesignTokens::kSpace4);
    filter_ = new QPushButton;
    filter_->setObjectName(QStringLiteral("profile.history.filter_text"));
    filter_->setProperty("variant", QStringLiteral("text"));
    filter_->setMinimumHeight(DesignTokens::kMinTapTarget);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace16, 0);
    row->addWidget(filter_);
    row->addStretch(1);
    column->addLayout(row);
    // A placeholder, or a tab without a notifier, shows a disabled filter button above a skeleton
    // and registers no listener.
    if (placeholder || !notifier_) {
        filter_->setEnabled(false);
        column->addWidget(new ListRowSkeleton(8, true, {}, 24, 60, this), 1);
    } else {
        std::weak_ptr<HistoryNotifier> weak = notifier_;
        connect(filter_, &QPushButton::clicked, this, [this, weak] {
            if (auto n = weak.lock())
                showHistoryFilterSheet(this, n);
        });
        list_ = new HistoryList(notifier_, this);
        column->addWidget(list_, 1);
        QPointer<HistoryTab> self(this);
        // The notifier can outlast the tab, hence the guarded pointer. Any state change refreshes
        // the button's icon and texts, even when the filter is the same.
        listener_ = notifier_->addListener([self](const HistoryState&) {
            if (self)
                self->retranslate();
        });
    }
    retranslate();
}

HistoryTab::~HistoryTab() {
    // Without a notifier or a registered listener there is nothing to take off.
    if (notifier_ && listener_) {
        notifier_->removeListener(listener_);
    }
}

void HistoryTab::retranslate() {
    // The button doesn't exist until build has run, so an earlier call has nothing to update.
    if (!filter_) {
        return;
    }
    const AppLocalizations t = l10n();
    // Read from the notifier instead of being passed in, so build and the listener can share this
    // one method.
    const std::optional<QString> filter = notifier_ ? notifier_->state().filter : std::nullopt;
    filter_->setIcon(appIcon(icon_glyphs::filter, filter ? &AppColors::tint : &AppColors::textSecondary));
    filter_->setText(historyFilterLabel(t, filter));
    filter_->setToolTip(t.profileScreenFilterHistoryTooltip());
    filter_->setAccessibleName(t.profileScreenFilterHistoryTooltip());
}

HistorySection::HistorySection(std::shared_ptr<HistoryNotifier> notifier, int fixedRows, QWidget* parent)
    : ScreenBase(parent), notifier_(std::move(notifier)), fixedRows_(fixedRows) {
    setObjectName(QStringLiteral("profile.history.section"));
}

void HistorySection::build() {
    const std::shared_ptr<HistoryNotifier> notifier = notifier_;
    const int fixedRows = fixedRows_;
    const AppLocalizations t = l10n();
    QVBoxLayout* column = plainColumn(this);
    QWidget* trailing = nullptr;
    if (notifier) {
        showAll_ = profileIconButton(icon_glyphs::arrowExpand, &AppColors::textSecondary,
                                     t.profileScreenViewFullScreenTooltip());
        showAll_->setObjectName(QStringLiteral("profile.history.show_all"));
        std::weak_ptr<HistoryNotifier> weak = notifier;
        connect(showAll_, &QToolButton::clicked, this, [this, weak] {
            if (auto n = weak.lock())
                showFullHistorySheet(this, n);
        });
        trailing = showAll_;
    } else {
        // An empty square of the button's tap size stands in for it, so the header keeps its
        // layout when the history arrives.
        trailing = new QWidget;
        trailing->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    }
    header_ = new AppSectionHeader(t.profileUsageHistoryTitle(), trailing);
    column->addWidget(header_);
    // The skeleton takes the list's place and build ends here, leaving list and button unset;
    // retranslate therefore tests the button before using it.
    if (!notifier) {
        column->addWidget(new AppCard(new ListRowSkeleton(5, true, {})));
        return;
    }
    list_ = new HistoryList(notifier, this);
    // A positive count pins the list, so 5 rows make 360 pixels and the card gets no stretch. With
    // zero or less the card takes the free height of the column instead.
    if (fixedRows > 0) {
        list_->setFixedHeight(fixedRows * kRowHeight);
    }
    column->addWidget(new AppCard(list_), fixedRows > 0 ? 0 : 1);
}

void HistorySection::retranslate() {
    // Built before it reached the page, it speaks the page's language once there.
    const AppLocalizations t = l10n();
    if (header_) {
        header_->titleLabel()->setText(t.profileUsageHistoryTitle());
    }
    if (showAll_) {
        showAll_->setToolTip(t.profileScreenViewFullScreenTooltip());
        showAll_->setAccessibleName(t.profileScreenViewFullScreenTooltip());
    }
}

} // namespace velquin
