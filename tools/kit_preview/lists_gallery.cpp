// Pickers, recovery views and paged lists, loading shapes and the screen
// skeletons.

#include "tools/kit_preview/gallery.h"

#include "core/api/http_types.h"
#include "core/theme/app_theme.h"
#include "core/widgets/glass_pickers.h"
#include "core/widgets/paged_list_delegate.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/role_label.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/shimmer.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin::kit_preview {
namespace {

// Captions name the block for the reader of the preview; they are not texts
// of the program, so they stay in English.
QLabel* caption(const QString& text, QWidget* page) {
    // Style and colour are passed as members of the theme types, so no theme object is looked up
    // here.
    return new RoleLabel(text, &AppTextTheme::labelSmall, &AppColors::textSecondary, page);
}

// A surface card the way a sheet or a screen would hold the block.
class Card : public QWidget {
public:
    explicit Card(QWidget* content, QWidget* parent) : QWidget(parent) {
        auto* l = new QVBoxLayout(this);
        // One pixel at the sides and bottom keeps the content off the border line. Adding the
        // content to the layout also makes it a child of the card, whatever parent it was created
        // with.
        l->setContentsMargins(1, 12, 1, 1);
        l->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Colours are looked up on each paint, so the card follows the theme applied to the window
        // it is in.
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        // The half-pixel inset centres the 1 px pen within the outermost pixel row; on the bare
        // rectangle half of the stroke would fall outside the widget and be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// Lays the blocks out two to a row in wide pages, one in compact ones.
struct Grid {
    QWidget* page;
    QGridLayout* grid;
    int columns;
    // Counts the blocks added so far; both row and column are worked out from it.
    int next = 0;

    // The page must have its width before this runs: columns is fixed here and a later resize does
    // not change it. A 390 px page gets one column, a 1280 px page two. The layouts belong to the
    // page, so they outlive this helper, which is a local of each builder.
    explicit Grid(QWidget* p) : page(p), grid(new QGridLayout), columns(p->width() >= 600 ? 2 : 1) {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(8);
        column->addLayout(grid);
        column->addStretch();
    }
    void add(const QString& name, QWidget* block) {
        // Each block takes two grid rows, caption above block. With two columns the third block
        // (next = 2) gets its caption in row 2, column 0 and itself row 3; with one column it gets
        // rows 4 and 5.
        const int row = (next / columns) * 2;
        const int col = next % columns;
        grid->addWidget(caption(name, page), row, col);
        // The layout belongs to the page by now, so adding a block created without a parent gives
        // it one.
        grid->addWidget(block, row + 1, col);
        ++next;
    }
};

// Wraps the failure in an exception pointer without throwing it, the form in which the error views
// and list states take their errors.
std::exception_ptr timeout() {
    return std::make_exception_ptr(
        http::HttpFailure(http::Request{}, std::nullopt, http::FailureKind::Timeout, QStringLiteral("slow")));
}

// ---- pickers -----------------------------------------------------------

void buildPickers(QWidget* page) {
    Grid grid(page);
    // A fixed moment instead of the current time, so the pictures do not change from one day to
    // the next.
    const QDateTime at(QDate(2026, 3, 17), QTime(18, 45));
    const std::pair<const char*, PickerMode> modes[] = {{"date", PickerMode::date},
                                                        {"month and year", PickerMode::monthYear},
                                                        {"time", PickerMode::time},
                                                        {"date and time", PickerMode::dateAndTime}};
    for (const auto& [name, mode] : modes) {
        // 400 days either way is more than a year, so the range reaches into both neighbouring
        // years and the month and year picker has more than one year to show.
        auto* picker = new GlassPickerContent(mode, at, at.addDays(-400), at.addDays(400), page);
        grid.add(QString::fromLatin1(name), new Card(picker, page));
    }
}

// ---- recovery and paged lists -----------------------------------------

struct Call {
    QString id;
    bool operator==(const Call&) const = default;
};

PagedListAdapter<Call>* callsModel(QObject* parent) {
    PagedListAdapter<Call>::Presenter p;
    p.id = [](const Call& c) { return c.id; };
    p.text = [](const Call& c) {
        // For id 102 the phone number ends in 0102 and the time is 09:42. Only the last digit of
        // the id goes into the time, so the minutes stay between 40 and 49.
        return ListRowText{QStringLiteral("Ada Lovelace ") + c.id, QStringLiteral("+44 20 7946 0") + c.id,
                           QStringLiteral("09:4") + c.id.right(1)};
    };
    return new PagedListAdapter<Call>(std::move(p), parent);
}

// Makes n rows with ids from 100 up, so calls(3, true) holds 100, 101 and 102. Loading and error
// keep their defaults; callers set them on the returned copy to get the state they want.
PagedListState<Call> calls(int n, bool hasMore) {
    PagedListState<Call> s;
    for (int i = 0; i < n; ++i)
        s.items.push_back({QString::number(100 + i)});
    s.hasMore = hasMore;
    return s;
}

// Rows inside a card lay the card's surface.
void onSurface(PaginatedListView* view) {
    // The cast gives null for a delegate of another type, and the view then keeps its own ground.
    if (auto* d = qobject_cast<PagedListDelegate*>(view->listView()->itemDelegate()))
        d->setGround(&AppColors::surface);
}

PaginatedListView* list(QWidget* page, const PagedListState<Call>& state, int height) {
    auto* view = new PaginatedListView(page);
    // The list scrolls, so its height is chosen by the caller; the page in turn takes its height
    // from its blocks.
    view->setFixedHeight(height);
    onSurface(view);
    auto* model = callsModel(view);
    // A loader that does nothing: a list with hasMore set may ask for its next page, and the state
    // stays as the caller built it.
    model->setLoadMore([] {});
    view->setModel(model);
    // The state is set last, when the view already has the model, so it arrives as an update to a
    // connected list.
    model->setState(state);
    return view;
}

void buildRecovery(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    Grid grid(page);
    grid.add(QStringLiteral("error view with title"),
             new Card(new RecoveryErrorView(
                          timeout(), [] {}, l10n.activityConversationsLoadFailed(), std::nullopt,
                          QMargins(16, 16, 16, 16), page),
                      page));
    grid.add(QStringLiteral("error view, unknown failure"),
             new Card(new RecoveryErrorView(
                          std::make_exception_ptr(std::runtime_error("?")), [] {}, std::nullopt, std::nullopt,
                          QMargins(16, 16, 16, 16), page),
                      page));

    auto* kept = new RecoverableContent(
        list(page, calls(4, true), 200), [] {}, std::nullopt, true, page);
    // The error is set on content that already has four rows, which is the case the caption names:
    // the failure appears and the rows remain.
    kept->setError(timeout());
    grid.add(QStringLiteral("recoverable content keeping its rows"), new Card(kept, page));

    // The rows decide which page a state is about. Three rows with an error mean that the next
    // page failed; the last block of this section has an error and no rows, so there it is the
    // first page. Loading works the same way in the blocks between.
    PagedListState<Call> failedNext = calls(3, true);
    failedNext.error = timeout();
    grid.add(QStringLiteral("failed next page: Retry at the end"),
             new Card(list(page, failedNext, 300), page));

    PagedListState<Call> loadingNext = calls(3, true);
    loadingNext.isLoading = true;
    grid.add(QStringLiteral("paged list loading its next page"),
             new Card(list(page, loadingNext, 260), page));

    auto* reversed = new PaginatedListView(page);
    reversed->setFixedHeight(220);
    onSurface(reversed);
    auto* model = callsModel(reversed);
    // The direction is set before the view gets its model. list() attaches the model itself, which
    // leaves no place for this step, so the view is put together here.
    reversed->setReverse(true);
    reversed->setModel(model);
    PagedListState<Call> thread = calls(8, true);
    thread.isLoading = true;
    model->setState(thread);
    grid.add(QStringLiteral("reversed list (thread)"), new Card(reversed, page));

    auto* first = new PaginatedListView(page);
    first->setFixedHeight(220);
    // The builder is in place before the loading state arrives. It creates its skeleton under the
    // parent it is given.
    first->setLoadingBuilder(
        [](QWidget* parent) { return new ListRowSkeleton(3, true, {}, 24, 60, parent); });
    auto* firstModel = callsModel(first);
    first->setModel(firstModel);
    PagedListState<Call> loading;
    loading.isLoading = true;
    firstModel->setState(loading);
    grid.add(QStringLiteral("first page loading"), new Card(first, page));

    PagedListState<Call> failed;
    failed.error = timeout();
    grid.add(QStringLiteral("first page failed (error row)"), new Card(list(page, failed, 120), page));
}

// ---- shimmer and skeleton shapes ---------------------------------------

void buildShimmer(QWidget* page) {
    // Here t is the text theme; the translated strings come from l10n.
    const AppTextTheme& t = AppTheme::of(page)->text;
    const AppLocalizations l10n = AppLocalizations::of(page);
    Grid grid(page);
    auto area = [page](QWidget* content) { return new ShimmerLoading(content, true, page); };

    auto* shapes = new QWidget;
    auto* sl = new QVBoxLayout(shapes);
    sl->setContentsMargins(16, 8, 16, 16);
    // The shapes are created without a parent; the layout hands them to its widget.
    sl->addWidget(new SkeletonLine(std::nullopt, 14));
    sl->addWidget(new SkeletonLine(160.0, 12));
    auto* circles = new QHBoxLayout;
    circles->addWidget(new SkeletonCircle(40));
    circles->addWidget(new SkeletonCircle(24));
    circles->addStretch();
    sl->addLayout(circles);
    grid.add(QStringLiteral("lines and circles"), new Card(area(shapes), page));

    auto* pending = new QWidget;
    auto* pl = new QVBoxLayout(pending);
    pl->setContentsMargins(16, 8, 16, 16);
    // The amount goes in twice, as a number and as text already grouped, so the comma is the same
    // in every locale.
    pl->addWidget(
        new PendingTextLine(l10n.commonCreditsExact(1250, QStringLiteral("1,250")), t.titleLarge, 120));
    pl->addWidget(new PendingTextLine(l10n.planChangeChangesAtRenewal(), t.bodyMedium, 90));
    // The one block of this section that goes in without the shimmer area.
    grid.add(QStringLiteral("pending text lines"), new Card(pending, page));

    auto* ghosts = new QWidget;
    auto* gl = new QVBoxLayout(ghosts);
    gl->setContentsMargins(16, 8, 16, 16);
    auto* buttons = new QHBoxLayout;
    auto* filled = new QPushButton(l10n.billingChangePlan());
    auto* outlined = new QPushButton(l10n.commonCancel());
    // Set before the button is first shown: a style sheet that selects on a property does not look
    // at it again by itself when it changes later.
    outlined->setProperty("variant", QStringLiteral("outlined"));
    buttons->addWidget(new LayoutGhost(filled, std::nullopt, 1, 12));
    buttons->addWidget(new LayoutGhost(outlined, std::nullopt, 1, 12, QMargins(0, 0, 0, 0)));
    auto* badge = new QLabel(l10n.jobStatusDraft());
    badge->setContentsMargins(10, 2, 10, 2);
    buttons->addWidget(new LayoutGhost(badge, std::nullopt, 1, 9999));
    buttons->addStretch();
    gl->addLayout(buttons);
    // The same text three times, so the differences between the lines come from the two numbers
    // alone.
    for (const auto& [h, f] : {std::pair{9.0, 0.6}, std::pair{11.0, 0.9}, std::pair{16.0, 0.35}}) {
        auto* line = new QLabel(l10n.activityEmptyMessage());
        gl->addWidget(new LayoutGhost(line, h, f, 4));
    }
    grid.add(QStringLiteral("layout ghosts"), new Card(area(ghosts), page));

    auto* rows = new QWidget;
    auto* rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(new PlaceholderListRow(new SkeletonCircle(40), true, new SkeletonLine(48.0, 24)));
    rl->addWidget(new PlaceholderListRow(new SkeletonCircle(24), false));
    auto* container = new SkeletonContainer(rows, {}, {}, 16);
    // No card around this one; the skeleton container is the frame.
    grid.add(QStringLiteral("placeholder rows in a skeleton container"), area(container));
}

// ---- screen skeletons --------------------------------------------------

void buildSkeletons(QWidget* page) {
    Grid grid(page);
    const std::pair<const char*, ActionsSkeletonLayout> forms[] = {
        {"actions: search", ActionsSkeletonLayout::search},
        {"actions: sections", ActionsSkeletonLayout::sections},
        {"actions: timeline", ActionsSkeletonLayout::timeline}};
    for (const auto& [name, form] : forms)
        grid.add(QString::fromLatin1(name), new ActionsScreenSkeleton(form, 0, page));
    auto* dashboard = new DashboardSkeleton(0, page);
    dashboard->setFixedHeight(400);
    grid.add(QStringLiteral("conversations (400 high)"), dashboard);
    // The values are positional, and the captions tell some of them apart: {2, 4} are the rows of
    // each group and the first flag turns titles on. In the next block the 48 is the trailing size
    // and the closing true asks for the container.
    grid.add(QStringLiteral("grouped rows [2, 4] with titles"),
             new GroupedRowsSkeleton({{2, 4}, true, 8, 40, 0, 72, QMargins(0, 0, 0, 16), false}, page));
    grid.add(QStringLiteral("grouped rows [3], trailing 48, container"),
             new GroupedRowsSkeleton({{3}, false, 0, 24, 48, 60, {}, true}, page));
    grid.add(QStringLiteral("list rows"), new ListRowSkeleton(5, true, {}, 24, 60, page));
}

// Objects in one file are constructed from top to bottom, so these four sections render in this
// order. Each gives five images per locale, two themes by two widths plus one at text scale 2, so
// the default two locales make 40 images here.
const SectionRegistration pickers{QStringLiteral("pickers"), buildPickers};
const SectionRegistration recovery{QStringLiteral("recovery"), buildRecovery};
const SectionRegistration shimmer{QStringLiteral("shimmer"), buildShimmer};
const SectionRegistration skeletons{QStringLiteral("skeletons"), buildSkeletons};

} // namespace
} // namespace velquin::kit_preview
