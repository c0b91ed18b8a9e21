// Chips, status badges, capsule tabs and empty states.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"

#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

void buildChips(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;
    const QColor deepBlue(0x1E, 0x3A, 0x8A);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->addWidget(new AppChip(
        {.label = rtl ? QStringLiteral("الكل") : QStringLiteral("All"), .selected = true, .onTap = [] {}}));
    flow->addWidget(
        new AppChip({.label = QStringLiteral("Missed"), .icon = icon_glyphs::phoneMissed, .onTap = [] {}}));
    flow->addWidget(new AppChip({.label = QStringLiteral("Deep blue"),
                                 .color = [deepBlue](const AppColors&) { return deepBlue; },
                                 .selected = true,
                                 .onTap = [] {}}));
    flow->addWidget(new AppChip({.label = QStringLiteral("Deep blue"),
                                 .color = [deepBlue](const AppColors&) { return deepBlue; },
                                 .onTap = [] {}}));
    flow->addWidget(new AppChip(
        {.label = QStringLiteral("Success"), .color = [](const AppColors& c) { return c.success; }}));
    flow->addWidget(new AppChip({.label = QStringLiteral("Plumbing"), .onRemove = [] {}}));
    column->addWidget(chips);

    auto* badges = new QWidget;
    auto* badgeFlow = new FlowLayout(badges, 8, 8);
    badgeFlow->addWidget(
        new AppStatusBadge({QStringLiteral("Live"), [](const AppColors& c) { return c.success; }}));
    badgeFlow->addWidget(
        new AppStatusBadge({QStringLiteral("Pending"), [](const AppColors& c) { return c.warning; }}));
    badgeFlow->addWidget(
        new AppStatusBadge({QStringLiteral("Failed"), [](const AppColors& c) { return c.error; },
                            icon_glyphs::alertCircleOutline}));
    badgeFlow->addWidget(
        new AppStatusBadge({QStringLiteral("Draft"), [](const AppColors& c) { return c.error; }, {}, true}));
    column->addWidget(badges);

    column->addWidget(new AppCapsuleTabs(
        {{rtl ? QStringLiteral("شهري") : QStringLiteral("Monthly"),
          QStringLiteral("billing.cadence.monthly")},
         {rtl ? QStringLiteral("سنوي") : QStringLiteral("Yearly"), QStringLiteral("billing.cadence.yearly")}},
        0, [](int) {}));
    column->addWidget(new AppCapsuleTabs({{QStringLiteral("Overview"), QStringLiteral("tabs.overview")},
                                          {QStringLiteral("Calls"), QStringLiteral("tabs.calls")},
                                          {QStringLiteral("Messages"), QStringLiteral("tabs.messages")}},
                                         2, [](int) {}));

    EmptyStateParams empty;
    empty.title = rtl ? QStringLiteral("لا توجد مكالمات بعد") : QStringLiteral("No calls yet");
    empty.message =
        QStringLiteral("Calls you make and take show here, with their transcripts and summaries.");
    empty.actionLabel = QStringLiteral("Make a call");
    empty.onAction = [] {};
    empty.actionIcon = icon_glyphs::phone;
    empty.secondaryLabel = QStringLiteral("Learn about calling");
    empty.onSecondary = [] {};
    column->addWidget(new EmptyState(empty));

    EmptyStateParams outlined;
    outlined.title = QStringLiteral("No receptionists");
    outlined.actionLabel = QStringLiteral("Create one");
    outlined.onAction = [] {};
    outlined.outlinedAction = true;
    column->addWidget(new EmptyState(outlined));
    column->addStretch();
}

const SectionRegistration chipsSection{QStringLiteral("chips"), buildChips};

} // namespace
} // namespace velquin::kit_preview
