/*
 * Draws the list of calendars from the watched state, and lets the user create one, recolour it,
 * or show and hide it. State flows one way: the provider's state reaches draw(), which rebuilds
 * the rows, and clicks go back as notifier calls through run(), which reports a failure as a
 * notification. Creating and recolouring first await a dialog, then hand its answer to run(). The
 * rows hold no state that outlives a redraw, so whatever the notifier publishes replaces them.
 */
#include "features/calendar/calendars_panel.h"

#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/reading_margins.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/role_label.h"
#include "core/widgets/shimmer.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/dashboard/action_display.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// A round colour button that paints itself: a 36 px disc centred in a 48 px square, with a tick
// when it is the calendar's current colour and a ring when it has keyboard focus.
class Swatch : public QAbstractButton {
public:
    Swatch(QColor color, bool selected, QString label, QWidget* parent)
        : QAbstractButton(parent), color_(color), selected_(selected) {
        setFixedSize(48, 48);
        setAccessibleName(label);
        setToolTip(label);
        // The checked state reports the selection to assistive tools, while painting reads
        // selected_, which is fixed at construction. A click therefore doesn't move the tick.
        setCheckable(true);
        setChecked(selected);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(6, 6, 36, 36));
        if (selected_) {
            // The tick has to contrast with the disc: pure yellow has an HSL lightness of 0.5 and
            // gets a white tick, a near-white colour at 0.95 gets a black one.
            const bool dark = color_.lightnessF() < 0.6;
            p.setPen(QPen(dark ? Qt::white : Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({QPointF(16, 24.5), QPointF(21.5, 30), QPointF(32, 19)}));
        }
        if (hasFocus()) {
            p.setPen(QPen(AppColors::of(this).tint, 2));
            p.setBrush(Qt::NoBrush);
            // With its 2 px pen the ring covers 1 to 47, so it stays inside the widget and leaves
            // a gap around the disc, which starts at 6.
            p.drawEllipse(QRectF(2, 2, 44, 44));
        }
    }

private:
    QColor color_;
    bool selected_;
};

// A calendar row: toggling anywhere but the colour button.
class CalendarRow : public QWidget {
public:
    CalendarRow(const Calendar& calendar, const AppLocalizations& t, std::function<void()> onToggle,
                std::function<void()> onColor, QWidget* parent)
        : QWidget(parent), onToggle_(std::move(onToggle)), key_(calendar.key()) {
        setMinimumHeight(56);
        auto* row = new QHBoxLayout(this);
        setReadingMargins(row, {DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0});
        row->setSpacing(DesignTokens::kSpace8);
        const QString name = categoryDisplayName(calendar.name, t);
        check_ = new QCheckBox(this);
        // Named after the calendar's key, so the control in a redrawn row carries the same name as
        // the one it replaces.
        check_->setObjectName(QStringLiteral("calendar.panel.check.") + key_);
        check_->setChecked(calendar.visible);
        check_->setAccessibleName(name);
        // clicked comes from user action only, unlike toggled, so setChecked() above can't start a
        // change. The box accepts its own mouse release, which keeps the row's handler from
        // toggling a second time.
        connect(check_, &QCheckBox::clicked, this, [this] { onToggle_(); });
        row->addWidget(check_);
        row->addWidget(calendarDot(calendar.color, this));
        auto* label = new RoleLabel(name, &AppTextTheme::titleSmall, &AppColors::textPrimary, this);
        label->setWordWrap(true);
        // Wrapped names are held to about two lines: a line spacing of 20 gives a limit of 42 px.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        row->addWidget(label, 1);
        auto* color = color_ = new QToolButton(this);
        color->setObjectName(QStringLiteral("calendar.panel.color.") + key_);
        color->setIcon(appIcon(icon_glyphs::calendarBlank, &AppColors::textSecondary));
        color->setIconSize(QSize(22, 22));
        color->setAutoRaise(true);
        color->setToolTip(t.calendarChangeColorTooltip());
        color->setAccessibleName(t.calendarChangeColorTooltip());
        color->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        connect(color, &QToolButton::clicked, this, [onColor] { onColor(); });
        row->addWidget(color);
    }
    QCheckBox* check() const { return check_; }
    QToolButton* color() const { return color_; }
    const QString& key() const { return key_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the row cancels the click, as it does on a button.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
            onToggle_();
        }
    }

private:
    std::function<void()> onToggle_;
    QString key_;
    QCheckBox* check_ = nullptr;
    QToolButton* color_ = nullptr;
};

} // namespace

// Builds the dialog's content without a parent, so the caller must hand it on to a dialog. The
// answer travels through closeAppModal(): a swatch passes its colour, Cancel passes nothing, and
// runColor() reads the latter as no choice.
QWidget* buildCalendarColorPicker(QWidget* context, const Calendar& calendar) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("calendar.color_picker"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(DesignTokens::kSpace16);
    column->addWidget(dialogTitle(t.calendarColorTitle(categoryDisplayName(calendar.name, t)), content));
    auto* swatches = new QWidget(content);
    auto* flow = new FlowLayout(swatches, 4, 4);
    for (size_t i = 0; i < kCalendarPalette.size(); ++i) {
        const QColor color = QColor::fromRgba(kCalendarPalette[i]);
        // The comparison is exact and includes alpha, so a calendar whose colour isn't in the
        // palette opens with no swatch ticked.
        auto* swatch = new Swatch(color, calendar.color.rgba() == kCalendarPalette[i],
                                  t.calendarColorOptionLabel(static_cast<qint64>(i + 1), 12), swatches);
        QObject::connect(swatch, &QAbstractButton::clicked, content,
                         [content, color] { closeAppModal(content, QVariant::fromValue(color)); });
        flow->addWidget(swatch);
    }
    column->addWidget(swatches);
    auto* cancel = new QPushButton(t.commonCancel(), content);
    cancel->setProperty("variant", QStringLiteral("text"));
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeAppModal(content); });
    column->addWidget(cancel, 0, Qt::AlignTrailing);
    return content;
}

CalendarsPanel::CalendarsPanel(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("calendar.calendars_panel"));
}

void CalendarsPanel::build() {
    const AppLocalizations t = l10n();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(0);
    auto* bodyWidget = new QWidget(this);
    body_ = new QVBoxLayout(bodyWidget);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    column->addWidget(bodyWidget);
    focus_.emplace(bodyWidget);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16, 0);
    new_ = new QPushButton(appIcon(icon_glyphs::plus, &AppColors::tint), t.calendarNewCalendar(), this);
    new_->setObjectName(QStringLiteral("calendar.panel.new"));
    new_->setProperty("variant", QStringLiteral("text"));
    connect(new_, &QPushButton::clicked, this,
            [this] { tasks().start([this](TaskScope::Guard) { return runCreate(); }); });
    showAll_ = new QPushButton(t.calendarShowAll(), this);
    showAll_->setObjectName(QStringLiteral("calendar.panel.show_all"));
    showAll_->setProperty("variant", QStringLiteral("text"));
    connect(showAll_, &QPushButton::clicked, this, [this] {
        run([](CalendarsNotifier* n) { return n->showAll(); }, l10n().calendarsPanelShowAllFailed());
    });
    buttons->addWidget(new_);
    buttons->addStretch(1);
    buttons->addWidget(showAll_);
    column->addLayout(buttons);
    // Registered last because draw() uses body_, focus_ and showAll_, which all have to exist
    // before the first state arrives.
    watch(calendarsProvider, [this](const CalendarsState& state) { draw(state); });
}

// Rebuilds the body as one of three things: the error view when there is nothing to list, skeleton
// rows during a first load, or the calendars. An error that arrives while calendars are present
// leaves the rows in place.
void CalendarsPanel::draw(const CalendarsState& state) {
    const AppLocalizations t = l10n();
    // A change redraws the rows (and again when it is refused): the keyboard
    // stays on the same calendar's control.
    const RebuildFocus::Pass keepFocus(*focus_);
    // takeAt() hands over the layout item and returns null once the layout is empty. Deleting the
    // item doesn't delete its widget, so the widget is retired separately.
    while (QLayoutItem* item = body_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    // The pointers refer to the rows just retired, so they are dropped before new ones are added.
    rows_.clear();
    const bool placeholder = state.calendars.empty() && !state.error && state.isLoading;
    if (state.calendars.empty() && state.error) {
        body_->addWidget(new RecoveryErrorView(
            state.error,
            [this] {
                if (ProviderContainer* c = container()) {
                    auto n = calendarsProvider.notifier(*c);
                    CalendarsNotifier* raw = n.get();
                    // The reload runs in the notifier's task scope, not the panel's, so it isn't
                    // tied to this panel.
                    n->tasks().start([raw](TaskScope::Guard) { return raw->load(); });
                }
            },
            &AppLocalizations::calendarLoadCalendarsFailed, &AppLocalizations::commonConnectionErrorRetry));
    } else if (placeholder) {
        auto* rows = new QWidget();
        auto* lay = new QVBoxLayout(rows);
        for (int i = 0; i < 2; ++i) {
            auto* row = new QWidget(rows);
            // Height, side margins and the gap left for the colour button match CalendarRow, so
            // the content keeps its place when real rows arrive.
            row->setMinimumHeight(56);
            auto* h = new QHBoxLayout(row);
            setReadingMargins(h, {DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0});
            h->addWidget(new SkeletonLine(18, 18, 4, row));
            h->addWidget(new SkeletonCircle(10, row));
            h->addWidget(new SkeletonLine(120, 14, 4, row));
            h->addStretch(1);
            h->addSpacing(DesignTokens::kMinTapTarget);
            lay->addWidget(row);
        }
        auto* shimmer = new ShimmerLoading(rows, true);
        shimmer->setAccessibleName(QString());
        body_->addWidget(shimmer);
    } else {
        for (const Calendar& calendar : state.calendars) {
            // Copied because the callbacks run long after the state reference passed to draw() is
            // gone.
            const QString name = calendar.name;
            auto* row = new CalendarRow(
                calendar, t,
                [this, name] {
                    run([name](CalendarsNotifier* n) { return n->toggleVisibility(name); },
                        l10n().calendarsPanelUpdateFailed());
                },
                [this, calendar] {
                    tasks().start([this, calendar](TaskScope::Guard) { return runColor(calendar); });
                },
                this);
            rows_ << row;
            body_->addWidget(row);
        }
    }
    showAll_->setVisible(!state.calendars.empty() || placeholder);
    // Enabled only while something is hidden: with three calendars and one hidden it can be
    // pressed, with all three visible it is shown but disabled. An empty list that has finished
    // loading hides it.
    showAll_->setEnabled(!placeholder && std::any_of(state.calendars.begin(), state.calendars.end(),
                                                     [](const Calendar& c) { return !c.visible; }));
    if (placeholder) {
        showAll_->setEnabled(false);
    }
}

// Common path for every change to the calendars. It returns at once; the change runs as a task,
// and a failure shows a notification that starts with failurePrefix.
void CalendarsPanel::run(std::function<QCoro::Task<void>(CalendarsNotifier*)> change, QString failurePrefix) {
    tasks().start([this, change, failurePrefix](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Held in a local across the await, so the notifier stays alive until the change has
        // finished.
        auto notifier = calendarsProvider.notifier(*container());
        try {
            co_await change(notifier.get());
        } catch (...) {
            // The panel may have gone while the change was running. The guard is tested before
            // this is used, and without the panel the error is dropped silently.
            if (guard) {
                showApiErrorNotification(this, std::current_exception(), {.prefix = failurePrefix});
            }
        }
    });
}

QCoro::Task<void> CalendarsPanel::runCreate() {
    QPointer<CalendarsPanel> self(this);
    const AppLocalizations t = l10n();
    const auto name = co_await showAppTextInputDialog(this, t.calendarNewCalendar(), t.calendarNameHint(),
                                                      t.calendarCreateAction());
    // self is tested first because the panel can be destroyed while the dialog is open. A
    // cancelled dialog or a name of spaces alone creates nothing; "  Work " is created as "Work".
    if (!self || !name || name->trimmed().isEmpty()) {
        co_return;
    }
    const QString trimmed = name->trimmed();
    run([trimmed](CalendarsNotifier* n) { return n->createCalendar(trimmed); },
        t.calendarsPanelCreateFailed());
}

// Takes the calendar by value: a reference parameter could dangle once the coroutine suspends on
// the dialog.
QCoro::Task<void> CalendarsPanel::runColor(Calendar calendar) {
    QPointer<CalendarsPanel> self(this);
    const auto color = co_await showAppDialog<QColor>(this, buildCalendarColorPicker(this, calendar));
    if (!self || !color) {
        co_return;
    }
    const QString name = calendar.name;
    const QColor chosen = *color;
    run([name, chosen](CalendarsNotifier* n) { return n->updateColor(name, chosen); },
        l10n().calendarsPanelUpdateFailed());
}

QCoro::Task<void> showCalendarsPanel(QWidget* context) {
    AppBottomSheetOptions options;
    options.title = localizationsOrEnglish(context).calendarCalendarsTitle();
    // The rows and the button bar set their own side margins, so the sheet needn't add any.
    options.edgeToEdge = true; // rows
    co_await showAppBottomSheetValue(context, new CalendarsPanel(), options);
}

} // namespace velquin
