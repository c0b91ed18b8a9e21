/*
 * Drives the banner with clicks and profile answers, then checks what it shows, where it leads and
 * what stays stored. Each test puts a value under the key the provider will look up, places the
 * banner on the page and waits for the asynchronous profile and memory reads to settle. A second
 * fixture replaces the store through a provider override, so that forgetting can be tested while
 * the removal fails.
 */
#include "features/build/workflow_return_banner.h"

#include "core/widgets/app_card.h"

#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_return.h"
#include "features/build/workflow_test_support.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {
namespace {

using Cap = VelquinCapability;

// Preferences whose removals fail.
class StickyPreferencesStore final : public WorkflowSetupReturnStore {
public:
    // A missing key reads as an empty string here, not as nullopt, because QHash::value() returns
    // a default-constructed QString.
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return values.value(key); }
    QCoro::Task<void> write(QString key, QString value) override {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString) override {
        throw std::runtime_error("preferences unavailable");
        // Not reached, but the keyword makes this function a coroutine, so the exception is kept
        // in the task and comes out where clear() awaits it.
        co_return;
    }
    QHash<QString, QString> values;
};

class WorkflowReturnBannerTest : public testing::WorkflowScreenTest {
protected:
    std::vector<ProviderOverride> overrides() override {
        if (!sticky) {
            return {};
        }
        return {workflowSetupReturnStoreProvider.overrideWithValue(
            std::shared_ptr<WorkflowSetupReturnStore>(sticky))};
    }
    // Has to equal the key workflowSetupReturnProvider computes for user-1, or the value put under
    // it would never be found.
    QString key() const {
        return workflowSetupReturnKey(QString::fromStdString(service.apiBase()), "user-1");
    }
    WorkflowReturnBanner* place() {
        auto* banner = new WorkflowReturnBanner;
        // follow() shows nothing without a container, so the banner gets one before it joins the
        // page.
        banner->setContainer(container.get());
        auto* layout = new QVBoxLayout(page());
        layout->addWidget(banner);
        layout->addStretch(1);
        QApplication::processEvents();
        return banner;
    }
    std::shared_ptr<StickyPreferencesStore> sticky;
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

TEST_F(WorkflowReturnBannerTest, ARememberedWorkflowLeadsBackToItsWorkspaceAndIsForgotten) {
    // The stored live_call_notes is folded into calling on load, which is why the label names
    // calling and the route ends in /build/calling.
    prefs->setValue(key(), QStringLiteral("live_call_notes"));
    WorkflowReturnBanner* banner = place();
    ASSERT_TRUE(testing::waitUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(banner->continueButton()->accessibleName(),
              en.workflowContinueSetup(en.firstRunCapabilityCalling()));
    EXPECT_EQ(banner->closeButton()->toolTip(), en.commonClose());
    // Readiness is followed from before the click, so the invalidation on the way back leads to a
    // read that can be counted.
    auto held = followReadiness();
    const int reads = readinessReads();

    QTest::mouseClick(banner->continueButton(), Qt::LeftButton);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build/calling"));
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(prefs->contains(key()));
    ASSERT_TRUE(readAgainSince(reads)) << "read again on the way back";
    QApplication::processEvents();
    // The events are drained first so that a surplus read would show up here: three providers are
    // invalidated, yet readiness is read once more, not several times.
    EXPECT_EQ(readinessReads(), reads + 1);
    held.close();
}

class StickyReturnBannerTest : public WorkflowReturnBannerTest {
protected:
    // With sticky left null, overrides() replaces nothing; filling it makes overrides() put the
    // failing store in place.
    StickyReturnBannerTest() { sticky = std::make_shared<StickyPreferencesStore>(); }
};

TEST_F(StickyReturnBannerTest, CloseForgetsAtOnceEvenWhenTheRemovalFails) {
    sticky->values.insert(key(), QStringLiteral("sms"));
    WorkflowReturnBanner* banner = place();
    ASSERT_TRUE(testing::waitUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(banner->continueButton()->accessibleName(),
              en.workflowContinueSetup(en.firstRunCapabilitySms()));
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings")) << "close only forgets";
    // The value outlives the failed removal, so the banner went away because of the cleared state
    // alone.
    EXPECT_TRUE(sticky->values.contains(key()));
}

TEST_F(WorkflowReturnBannerTest, WithoutASignedInProfileItShowsNothingWhateverIsStored) {
    prefs->setValue(key(), QStringLiteral("sms"));
    // The failed read leaves the profile without a value, so the banner follows no user although a
    // value for user-1 is stored.
    service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(500, {{"error", "down"}}));
    WorkflowReturnBanner* banner = place();
    ASSERT_TRUE(testing::waitUntil([&] { return container->read(profileProvider).hasError(); }));
    QApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());

    // The profile arrives: the memory of that user shows.
    service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(200, {{"user_id", "user-1"}}));
    container->invalidate(profileProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(banner->remembered(), Cap::sms);

    // Another user's memory is their own.
    service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(200, {{"user_id", "user-2"}}));
    container->invalidate(profileProvider);
    // The value for user-1 is still stored, but the key for user-2 is a different one and holds
    // nothing, so the banner hides.
    ASSERT_TRUE(testing::waitUntil([&] { return !banner->isVisible(); }));
}

} // namespace
} // namespace velquin
