/*
 * Runs the go-to search from the field to the navigation. A tap or a typed character on
 * AppDestinationSearch starts openDestinationSearch, which shows a DestinationSearchPage as a
 * modal and waits for its result. In the page, each change of the query text rebuilds the list
 * through showMatches, and a tapped row hands its path to the choose callback. That callback
 * closes the modal with the path, which wakes the waiting coroutine, and only then is the router
 * touched. Back takes the same way with an empty path, which the coroutine treats as no choice.
 */
#include "core/navigation/destination_search.h"

#include "core/constants/icon_glyphs.h"
#include "core/router/app_router.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/modal_host.h"
#include "core/widgets/root_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

// A glyph button of the search page's bar.
class BarIconButton : public InteractiveSurface {
public:
    BarIconButton(char16_t glyph, QWidget* parent = nullptr) : InteractiveSurface(parent), glyph_(glyph) {
        setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        setShapeRadius(DesignTokens::kCapsuleRadius);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        InteractiveSurface::paintEvent(event);
        QPainter p(this);
        // Centres a 24 by 24 box whatever the button's size: a width of 48 would leave 12 on each
        // side.
        const QRectF box((width() - 24) / 2.0, (height() - 24) / 2.0, 24, 24);
        paintGlyph(&p, box, glyph_, AppColors::of(this).textSecondary);
    }

private:
    char16_t glyph_;
};

// The box the query is typed in: a capsule in the sunken surface, ringed as
// every control is while it has the keyboard. The field fills the box, its
// text inset, so the ring stands at the field's own edges.
class QueryBox : public QWidget {
public:
    // Adding the field to the layout makes it a child of this box. The box filters the field's
    // events because focus lands on the field, while the ring is painted here.
    explicit QueryBox(QLineEdit* query) : query_(query) {
        setObjectName(QStringLiteral("search.queryBox"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        query->setTextMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
        query->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(query);
        query->installEventFilter(this);
        setMinimumHeight(DesignTokens::kMinTapTarget);
        media_ = new MediaWatch(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the outline in by half its one-pixel width, so the stroke covers whole pixels and
        // is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c.borderStrong, 1));
        p.setBrush(c.surfaceSunken);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // Drawn last, over fill and outline. hasFocus is true only while the window is active, so
        // the ring goes when the window loses activation.
        if (query_ && query_->hasFocus()) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            InteractiveSurface::paintFocusRing(&p, capsule, c, media_->media().highContrast);
        }
    }
    // Only asks for a repaint and lets the event through, as the field still needs it for its
    // cursor.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            update();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QPointer<QLineEdit> query_;
    MediaWatch* media_;
};

} // namespace

// ---- DestinationSearchPage ----------------------------------------------------------

DestinationSearchPage::DestinationSearchPage(std::vector<AppDestination> destinations,
                                             std::function<void(QString)> choose, QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)), choose_(std::move(choose)) {
    setObjectName(QStringLiteral("search.page"));
    const AppLocalizations c = localizationsOrEnglish(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setFixedHeight(DesignTokens::kToolbarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0);
    barRow->setSpacing(DesignTokens::kSpace4);
    AppBackButtonParams back;
    back.result = QString();
    // The empty text means no choice; openDestinationSearch returns on it without navigating.
    back.onPressed = [this] {
        if (choose_)
            choose_(QString());
    };
    barRow->addWidget(new AppBackButton(back));
    query_ = new QLineEdit;
    query_->setObjectName(QStringLiteral("search.query"));
    query_->setFrame(false);
    query_->setPlaceholderText(c.navigationSearchHint());
    query_->setAccessibleName(c.navigationSearchHint());
    query_->setFont(scaledFont(textThemeOf(parent).bodyLarge, textScaleOf(parent)));
    // The field stands in its box, in the results' column.
    QPalette clearBase = query_->palette();
    // A transparent base lets the capsule painted by QueryBox show through; an opaque one would
    // cover it with the field's own rectangle.
    clearBase.setColor(QPalette::Base, Qt::transparent);
    query_->setPalette(clearBase);
    barRow->addWidget(new QueryBox(query_), 1);
    auto* clear = new BarIconButton(icon_glyphs::close);
    clear->setObjectName(QStringLiteral("search.clear"));
    clear->setToolTip(c.commonDelete());
    clear->setAccessibleName(c.commonDelete());
    // Clearing fires textChanged, so showMatches lists the whole table again and hides this
    // button.
    clear->setOnTap([this] { query_->clear(); });
    clear_ = clear;
    barRow->addWidget(clear_);
    column->addWidget(new ConstrainedContent(bar, kMaxContentWidth));

    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, DesignTokens::kSpace24);
    rows_->setSpacing(0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("search.results"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(new ConstrainedContent(list_, kMaxContentWidth));
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    noResults_ = new ElidedLabel(QString(), textThemeOf(parent).bodyMedium, &AppColors::textSecondary);
    noResults_->setObjectName(QStringLiteral("search.noResults"));
    noResults_->setMaxLines(0);
    auto* empty = new QWidget;
    auto* emptyBox = new QVBoxLayout(empty);
    emptyBox->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                                 DesignTokens::kSpace16);
    emptyBox->addWidget(noResults_);
    emptyBox->addStretch(1);
    // Takes the same stretch as the results. showMatches shows one of the two at a time, so the
    // message fills the place of the list.
    empty_ = new ConstrainedContent(empty, kMaxContentWidth);
    column->addWidget(empty_, 1);
    connect(query_, &QLineEdit::textChanged, this, [this] { showMatches(); });
    connect(query_, &QLineEdit::returnPressed, this, [this] {
        // Submitting chooses nothing by itself; the results stay listed.
        showMatches();
    });
    // Fills the list for the empty query, which matches the whole table. It must follow the
    // creation of the clear button, the results and the message, since showMatches uses them all.
    showMatches();
    query_->installEventFilter(this);
    setFocusProxy(query_);
}

// Rebuilds the rows from scratch for the current text: it filters the full table anew, drops the
// old rows, then adds one tile per match. Narrowing and widening the query therefore work alike,
// as nothing depends on the previous result.
void DestinationSearchPage::showMatches() {
    const QString query = query_->text();
    // Looks at the untrimmed text: three spaces match the whole table, yet the button shows
    // because there is something to clear.
    clear_->setVisible(!query.isEmpty());
    shown_ = matchDestinations(destinations_, query);
    // Emptied before the old rows go, so that moveFocus and rowFor never meet a row that is
    // waiting for deletion.
    rowWidgets_.clear();
    // Takes out the closing stretch as well, which has no widget. Rows are hidden at once and
    // deleted later, so they leave the screen now while events still under way on them can finish.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool none = shown_.empty();
    scroll_->setVisible(!none);
    empty_->setVisible(none);
    if (none) {
        noResults_->setText(localizationsOrEnglish(this).navigationSearchNoResults(query.trimmed()));
    }
    for (const AppDestination& d : shown_) {
        AppListTileParams tile;
        tile.title = d.label;
        tile.subtitle = d.location;
        tile.subtitleMaxLines = 1;
        tile.showChevron = true;
        // The tap handler keeps its own copy, because shown_ is replaced on the next change of the
        // query.
        const QString path = d.path;
        tile.onTap = [this, path] {
            if (choose_)
                choose_(path);
        };
        auto* row = new AppListTile(tile);
        row->setObjectName(QStringLiteral("search.result:") + path);
        rows_->addWidget(row);
        row->installEventFilter(this);
        rowWidgets_.push_back(row);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    rows_->addStretch(1);
}

// Gives 1 for Down and -1 for Up. The keypad modifier is let through because arrow keys can carry
// it; Shift, Ctrl and the like leave the key to the focused widget.
int DestinationSearchPage::focusStep(const QKeyEvent* event) {
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        return 0;
    }
    return event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
}

// Treats the query as position 0 and the rows as 1 onwards, and clamps the target. With two rows,
// Down on the second asks for 3 and stays at 2; Up on the query asks for -1 and stays at 0.
void DestinationSearchPage::moveFocus(int step) {
    QList<QWidget*> order{query_};
    order.append(rowWidgets_);
    // Stays 0 when the focus is on something else, such as the clear button, so Down from there
    // enters the first row and Up goes to the query.
    qsizetype at = 0;
    QWidget* focused = window()->focusWidget();
    for (qsizetype i = 0; i < order.size(); ++i) {
        // A row also counts as focused when the keyboard is on a widget inside it.
        if (focused && (focused == order[i] || order[i]->isAncestorOf(focused))) {
            at = i;
            break;
        }
    }
    const qsizetype next = std::clamp<qsizetype>(at + step, 0, order.size() - 1);
    order[next]->setFocus(Qt::TabFocusReason);
    // The query stands outside the scroll area, so only rows are scrolled into view.
    if (next > 0) {
        scroll_->ensureWidgetVisible(order[next]);
    }
}

// Handles the arrows that reach the page from widgets it does not filter, once those have left the
// key unhandled.
void DestinationSearchPage::keyPressEvent(QKeyEvent* event) {
    if (const int step = focusStep(event)) {
        moveFocus(step);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DestinationSearchPage::eventFilter(QObject* watched, QEvent* event) {
    // The query and the scroll area would keep Up and Down to themselves.
    if (event->type() == QEvent::KeyPress &&
        (watched == query_ || rowWidgets_.contains(static_cast<QWidget*>(watched)))) {
        // The cast above only compares addresses. Returning true keeps the arrow from the field or
        // row, which would otherwise act on it as well.
        if (const int step = focusStep(static_cast<QKeyEvent*>(event))) {
            moveFocus(step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* DestinationSearchPage::rowFor(const QString& path) const {
    // Rows of an earlier query may still wait for their deletion.
    const QString name = QStringLiteral("search.result:") + path;
    for (QWidget* row : rowWidgets_) {
        if (row->objectName() == name) {
            return row;
        }
    }
    return nullptr;
}

void DestinationSearchPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
}

// ---- opening ------------------------------------------------------------------------

QCoro::Task<void> openDestinationSearch(QWidget* context, AppRouter& router, QString typed) {
    ModalHost* host = ModalHost::of(context);
    if (!host) {
        co_return;
    }
    // Both are checked again after the wait, since the screen or the router can go while the
    // search is open.
    QPointer<QWidget> guard(context);
    QPointer<AppRouter> routerGuard(&router);
    const AppLocalizations catalogue = localizationsOrEnglish(context);
    // The callback has to be made before the page it closes, so both share this holder, filled in
    // right after. It turns null with the page, which makes a late call do nothing.
    auto chosen = std::make_shared<QPointer<DestinationSearchPage>>();
    auto* page = new DestinationSearchPage(
        appDestinations(catalogue),
        [host, chosen](QString path) {
            if (*chosen) {
                host->closeModalOf(chosen->data(), path);
            }
        },
        context);
    *chosen = page;
    ModalRequest request;
    request.kind = ModalKind::dialog;
    // The modal is opened on behalf of this widget, so the keyboard can return to it on closing.
    request.opener = context;
    // The whole window, over the current route.
    request.placement = [](const QRect& area) { return area; };
    auto shown = host->showModal(page, request);
    // Runs after the page is shown and before the coroutine suspends. The insert leaves the cursor
    // behind the text, so a "p" followed by typed "lan" gives "plan".
    if (!typed.isEmpty() && page->queryField())
        page->queryField()->insert(typed);
    const std::optional<QVariant> result = co_await std::move(shown);
    // An empty optional means the modal closed without a result, which is no choice either.
    if (!guard || !routerGuard || !result) {
        co_return;
    }
    const QString path = result->toString();
    if (path.isEmpty()) {
        co_return;
    }
    if (destinationOpeningFor(path) == DestinationOpening::go) {
        routerGuard->go(path);
    } else {
        routerGuard->push(path);
    }
}

// ---- AppDestinationSearch --------------------------------------------------------------

AppDestinationSearch::AppDestinationSearch(AppRouter& router, QWidget* parent)
    : QWidget(parent), router_(&router) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    AppGlassContainerParams capsule;
    capsule.radius = DesignTokens::kCapsuleRadius;
    capsule.frosted = true;
    auto* glass = new AppGlassContainer(capsule);

    field_ = new InteractiveSurface;
    field_->setObjectName(QStringLiteral("build.search"));
    field_->setShapeRadius(DesignTokens::kCapsuleRadius);
    field_->setCursor(Qt::PointingHandCursor);
    field_->setMinimumHeight(DesignTokens::kMinTapTarget);
    auto* row = new QHBoxLayout(field_);
    row->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace12, 0);
    row->setSpacing(DesignTokens::kSpace8);
    row->addWidget(
        new AppIconLabel(icon_glyphs::magnify, &AppColors::textSecondary, DesignTokens::kIconMedium));
    hint_ = new ElidedLabel(QString(), AppTheme::lightTheme().text.bodyLarge, &AppColors::textSecondary);
    row->addWidget(hint_, 1);
    // The field is the opener: the keyboard comes back to it.
    field_->setOnTap([this] {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its
        // end without its handle.
        if (router_) {
            openDestinationSearch(field_, *router_);
        }
    });
    // It looks like a text field: typing on it opens the search with what
    // was typed, not only Enter.
    field_->installEventFilter(this);
    glass->setChild(field_);
    outer->addWidget(new ConstrainedContent(glass, DestinationSearchPage::kMaxContentWidth));
}

bool AppDestinationSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress && router_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shift is allowed, so a capital opens the search too. Enter yields a control character
        // and Space is excluded, so both still reach the field as keys; shortcuts with Ctrl, Alt
        // or Meta are left alone.
        const bool typing = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typing) {
            openDestinationSearch(field_, *router_, text);
            // Consumes the key, which has already become the start of the query.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool AppDestinationSearch::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The catalogue is known once the field stands in the window.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show) {
        // Sets the hint and the spoken name together, so they stay in one language. The hint is
        // empty until the first of these events.
        const AppLocalizations c = localizationsOrEnglish(this);
        hint_->setText(c.navigationSearchHint());
        field_->setAccessibleName(c.navigationSearchHint());
    }
    return handled;
}

} // namespace velquin
