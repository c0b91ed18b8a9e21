// Cards, rows and section labels in their usual states.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/section_labels.h"

#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

void buildCards(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;

    column->addWidget(new AppSectionHeader(
        rtl ? QStringLiteral("المكالمات") : QStringLiteral("Calls"),
        new AppStatusBadge({QStringLiteral("Live"), [](const AppColors& c) { return c.success; }})));
    QList<QWidget*> rows;
    {
        AppListTileParams p;
        p.icon = icon_glyphs::microphoneOutline;
        p.title = rtl ? QStringLiteral("تسجيل المكالمات الواردة") : QStringLiteral("Record inbound calls");
        p.subtitle = rtl ? QStringLiteral("يُحفظ لمدة 30 يومًا") : QStringLiteral("Kept for 30 days");
        p.switchValue = true;
        p.onSwitchChanged = [](bool) {};
        rows.append(new AppListTile(p));
    }
    {
        AppListTileParams p;
        p.icon = icon_glyphs::voicemail;
        p.title =
            QStringLiteral("Voicemail greeting with an exceptionally long title that has to be shortened");
        p.pendingSubtitle = QStringLiteral("Loading greeting");
        p.showChevron = true;
        p.onTap = [] {};
        rows.append(new AppListTile(p));
    }
    {
        AppListTileParams p;
        p.icon = icon_glyphs::headset;
        p.iconColor = [](const AppColors& c) { return c.tint; };
        p.title = QStringLiteral("Help centre");
        p.opensExternally = true;
        p.onTap = [] {};
        p.selected = true;
        rows.append(new AppListTile(p));
    }
    {
        AppListTileParams p;
        p.icon = icon_glyphs::phone;
        p.title = QStringLiteral("Call forwarding");
        p.subtitle = QStringLiteral("Not available on your plan");
        p.switchValue = false;
        p.onSwitchChanged = [](bool) {};
        p.enabled = false;
        rows.append(new AppListTile(p));
    }
    column->addWidget(AppCard::group(rows, 60));
    column->addWidget(new AppSectionFooter(
        rtl ? QStringLiteral("يمكن لأي شخص في المكالمة أن يسمع إشعار التسجيل.")
            : QStringLiteral("Everyone on the call hears a short recording notice before it starts.")));
    column->addSpacing(24);

    column->addWidget(new AppSectionHeader(QStringLiteral("Plan")));
    auto* features = new QWidget;
    auto* list = new QVBoxLayout(features);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    for (const QString& line : {QStringLiteral("Unlimited transcripts, searchable later"),
                                QStringLiteral("An AI receptionist that answers when you cannot, books "
                                               "appointments and sends you a summary of every call")}) {
        list->addWidget(new FeatureListItem(icon_glyphs::checkCircleOutline, line,
                                            [](const AppColors& c) { return c.success; }));
    }
    AppCardParams tappable;
    tappable.onTap = [] {};
    column->addWidget(new AppCard(features, tappable));
    column->addSpacing(16);

    auto* plain = new QWidget;
    auto* plainColumn = new QVBoxLayout(plain);
    plainColumn->setContentsMargins(0, 0, 0, 0);
    AppListTileParams only;
    only.title = QStringLiteral("Plain row, title only");
    AppCardParams flat;
    flat.padding = {};
    plainColumn->addWidget(new AppCard(new AppListTile(only), flat));
    column->addWidget(plain);
    column->addSpacing(16);
    column->addWidget(new AccessibleAction(
                          QStringLiteral("Details"), [] {},
                          new AppIconLabel(icon_glyphs::alertCircleOutline, &AppColors::textSecondary, 24),
                          false),
                      0, Qt::AlignLeading);
    column->addStretch();
}

const SectionRegistration cards{QStringLiteral("cards"), buildCards};

} // namespace
} // namespace velquin::kit_preview
