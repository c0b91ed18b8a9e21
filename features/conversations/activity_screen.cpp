/*
 * Hosts three pages in a stack and creates each one the first time its index is selected. The
 * route builder or setActivityInputs() supplies the inputs, and showIndex() turns their
 * initialView into a page, caches it in pages_ and brings its slot forward. The slots exist from
 * build() on, so a page can be added later without changing the stack's order. Factories must be
 * registered before their page is first shown, because whatever fills a slot first stays there.
 */
#include "features/conversations/activity_screen.h"

#include "core/router/route_table.h"
#include "core/widgets/chrome/duo_bar.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/dashboard_screen.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace velquin {

namespace {

// A function-local static is created on first use, so registration works even during static
// initialization.
std::array<ActivityPageFactory, 3>& factories() {
    static std::array<ActivityPageFactory, 3> f;
    return f;
}

DashboardScreenArgs dashboardArgs(const ActivityDestinationInputs& inputs) {
    return {inputs.handoff, inputs.source};
}

} // namespace

void setActivityPageFactory(int index, ActivityPageFactory factory) {
    // Index 0 is refused because showIndex() creates the dashboard itself; other indexes outside 1
    // and 2 are ignored.
    if (index >= 1 && index <= 2)
        factories()[static_cast<size_t>(index)] = std::move(factory);
}

ActivityScreen::ActivityScreen(ActivityDestinationInputs inputs, QWidget* parent)
    : ScreenBase(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("ActivityScreen"));
}

void ActivityScreen::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    for (size_t i = 0; i < slots_.size(); ++i) {
        auto* slot = new QWidget;
        slot->setObjectName(QStringLiteral("activity.page.") + QString::number(i));
        auto* inner = new QVBoxLayout(slot);
        inner->setContentsMargins(0, 0, 0, 0);
        // Every slot starts out published as true; showIndex() then sets the selected one to
        // false.
        DuoBarHidden::publish(slot, {true});
        slots_[i] = slot;
        stack_->addWidget(slot);
    }
    column->addWidget(stack_);
    showIndex();
}

void ActivityScreen::setActivityInputs(const ActivityDestinationInputs& inputs) {
    inputs_ = inputs;
    // Before build() the inputs are only stored, and build() reads them through showIndex().
    if (!isBuilt())
        return;
    if (auto* dashboard = this->dashboard())
        dashboard->setArgs(dashboardArgs(inputs_));
    showIndex();
}

void ActivityScreen::showIndex() {
    // Clamping keeps the array access in range: 7 selects page 2 and -1 selects page 0. index()
    // still reports the unclamped value.
    const int index = std::clamp(inputs_.initialView, 0, 2);
    const size_t i = static_cast<size_t>(index);
    if (!pages_[i]) {
        QWidget* page = nullptr;
        if (index == 0)
            page = new DashboardScreen(dashboardArgs(inputs_));
        else if (factories()[i])
            page = factories()[i]();
        // Reached when no factory is set and also when a factory returns null.
        if (!page) {
            // A page not registered yet still offers the switcher to the others.
            page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            ActivityHeaderConfig config;
            config.selectedView = index;
            column->addWidget(new ActivityHeader(config));
            column->addStretch(1);
        }
        pages_[i] = page;
        slots_[i]->layout()->addWidget(page);
    }
    for (size_t k = 0; k < slots_.size(); ++k)
        DuoBarHidden::publish(slots_[k], {k != i});
    stack_->setCurrentWidget(slots_[i]);
}

QWidget* ActivityScreen::page(int index) const {
    return index >= 0 && index < 3 ? pages_[static_cast<size_t>(index)] : nullptr;
}

DashboardScreen* ActivityScreen::dashboard() const {
    // Null until page 0 has been shown, since the cast passes a null pointer through.
    return qobject_cast<DashboardScreen*>(pages_[0]);
}

void registerActivityScreens() {
    // The scaffold hands the inputs once the screen exists; the path already
    // names the page, so only that one is built first.
    bindRouteBuilder(QStringLiteral("/actions"), [](const RouteState& route) {
        ActivityDestinationInputs inputs;
        inputs.initialView = route.path == QLatin1String("/actions")    ? 1
                             : route.path == QLatin1String("/calendar") ? 2
                                                                        : 0;
        return new ActivityScreen(inputs);
    });
}

} // namespace velquin
