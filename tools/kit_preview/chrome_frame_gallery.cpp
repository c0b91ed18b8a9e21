// The signed-in frame's chrome: the title bar, the side rail wide and narrow
// with its user block, the go-to search field and the search page listing
// matches; compact windows show no title bar and no rail.

#include "tools/kit_preview/gallery.h"

#include "core/adaptive/window_size_class.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/app_destinations.h"
#include "core/navigation/destination_search.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

GlassNavigationRail* rail(bool narrow, int selected) {
    auto* r = new GlassNavigationRail({});
    NavigationRailState s;
    s.selectedIndex = selected;
    s.phoneSubIndex = 1;
    s.narrow = narrow;
    s.user =
        NavigationRailUser{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"), QString(), {}};
    r->setState(s);
    r->setFixedHeight(700);
    return r;
}

void buildFrame(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool compact = windowSizeClassOf(page) == WindowSizeClass::compact;
    static AppRouter router; // the preview navigates nowhere
    if (!compact) {
        column->addWidget(new DesktopTitleBar({}, {}));
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    if (!compact) {
        row->addWidget(rail(false, 2), 0, Qt::AlignTop);
        row->addWidget(rail(true, 0), 0, Qt::AlignTop);
    }
    auto* content = new QVBoxLayout;
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(16);
    content->addWidget(new AppDestinationSearch(router));
    auto* search = new DestinationSearchPage(appDestinations(localizationsOrEnglish(page)), {}, page);
    search->queryField()->setText(QStringLiteral("a"));
    search->setFixedHeight(520);
    content->addWidget(search);
    content->addStretch();
    row->addLayout(content, 1);
    column->addLayout(row);
}

// The scaffold itself over empty destinations: the rail beside the content in
// wide windows, the bottom bar in compact ones. Nothing reaches a service.
void buildScaffold(QWidget* page) {
    static ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:1/api/v1")),
         preferencesProvider.overrideWithValue(
             std::shared_ptr<PreferencesStore>(std::make_shared<InMemoryPreferences>())),
         secureStorageProvider.overrideWithValue(
             std::shared_ptr<SecureStorage>(std::make_shared<InMemorySecureStorage>()))}};
    static AppRouter router;
    RouteState start;
    start.location = QStringLiteral("/build");
    start.path = start.location;
    auto* scaffold = new AdaptiveScaffold(router, start);
    scaffold->setContainer(&container);
    scaffold->setMinimumHeight(720);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
}

const SectionRegistration frame{QStringLiteral("chrome_frame"), buildFrame};
const SectionRegistration scaffold{QStringLiteral("chrome_scaffold"), buildScaffold};

} // namespace
} // namespace velquin::kit_preview
