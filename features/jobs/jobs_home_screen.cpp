/*
 * Builds a page with a header, a width-limited job list and a floating button that opens the
 * creation route. The button lies outside the column layout, so placeButton() positions it by hand
 * whenever the screen's size, the button's label or the service availability changes. Visibility
 * follows the availability provider, while the back button and the Escape key share one fallback
 * location.
 */
#include "features/jobs/jobs_home_screen.h"

#include "core/constants/icon_glyphs.h"
#include "core/models/service_availability.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/root_frame.h"
#include "features/auth/signup_form_parts.h"
#include "features/jobs/jobs_list_view.h"
#include "l10n/app_localizations.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {
constexpr int kContentWidth = 600;
constexpr int kFabMargin = 16;
} // namespace

bool jobsHomeOffersNewTask(const ServiceAvailability& availability) {
    return availability.isAvailable(QStringLiteral("job_call"));
}

JobsHomeScreen::JobsHomeScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.jobsHome"));
}

// Tests isHidden() and not isVisible(), so a button that was not hidden itself is returned even
// while the screen is not showing.
ExtendedFab* JobsHomeScreen::newButton() const {
    return fab_ && !fab_->isHidden() ? fab_ : nullptr;
}

void JobsHomeScreen::back() {
    BackNavigation::popOrGo(this, QString::fromLatin1(kBackFallback));
}

void JobsHomeScreen::build() {
    const AppThemeData* theme = AppTheme::of(this);
    // The light theme stands in when the widget has no theme yet.
    title_ =
        new ElidedLabel(l10n().actionsViewModeJobs(),
                        (theme ? *theme : AppTheme::lightTheme()).text.titleLarge, &AppColors::textPrimary);
    title_->setObjectName(QStringLiteral("jobsHome.title"));
    title_->setHeading(true);
    AppPageHeaderParams header;
    header.title = title_;
    header.leading =
        new AppBackButton(AppBackButtonParams{.fallbackLocation = QString::fromLatin1(kBackFallback)});
    header.primary = false;
    auto* pageHeader = new AppPageHeader(header);

    list_ = new JobsListView(JobsListViewParams{.showFilters = true, .statusFilter = std::nullopt});
    list_->setContainer(container());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pageHeader);
    column->addWidget(new ConstrainedContent(list_, kContentWidth, /*fill=*/true), 1);

    // A child of the screen that is not added to the column, so it floats over the list and has to
    // be raised above it.
    fab_ = new ExtendedFab(
        icon_glyphs::plus, l10n().jobsHomeNewButton(),
        [] { AppRouter::instance().push(QStringLiteral("/job/create")); }, this);
    fab_->setObjectName(QStringLiteral("jobsHome.new"));
    fab_->raise();
    installEscapeBack(this, [this] { back(); });
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& a) {
        fab_->setVisible(jobsHomeOffersNewTask(a));
        placeButton();
    });
    placeButton();
}

// Both members are null until build() has run. A new label can change the button's width, so it is
// placed again.
void JobsHomeScreen::retranslate() {
    if (title_)
        title_->setText(l10n().actionsViewModeJobs());
    if (fab_) {
        fab_->setLabel(l10n().jobsHomeNewButton());
        placeButton();
    }
}

void JobsHomeScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    placeButton();
}

void JobsHomeScreen::placeButton() {
    if (!fab_)
        return;
    // Limited to the screen's width less both margins: a 320 wide screen leaves at most 288.
    const QSize size = fab_->sizeHint().boundedTo(QSize(width() - 2 * kFabMargin, ExtendedFab::kHeight));
    const int bottom = height() - size.height() - int(DesignTokens::fabBottomOffset(this)) - kFabMargin;
    // In a 400 wide screen a 140 wide button starts at 244, or at 16 in right to left. On a very
    // low screen its top stops at 0.
    const int x = layoutDirection() == Qt::RightToLeft ? kFabMargin : width() - kFabMargin - size.width();
    fab_->setGeometry(QRect(QPoint(x, std::max(0, bottom)), size));
    fab_->raise();
}

} // namespace velquin::jobs
