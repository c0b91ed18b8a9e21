// The plan tab against the stand-in service at a compact and a wide width:
// credits and plans from the service, a plan checkout and a credit pack that
// reach the browser only as https addresses of the payment processor, and the
// cancellation to the free plan.
#include "features/profile/plan_tab.h"

#include "core/widgets/app_chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/stripe_return_url.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/profile/plan_tab_test_support.h"
#include "features/profile/profile_screen.h"

#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

const char* kCheckout = "/api/v1/me/purchases/stripe/checkout";
const char* kPack = "/api/v1/me/purchases/stripe/credit-pack";

class PlanTabTest : public testing::ScreenFlowTest {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        return {planChangeUrlLauncherProvider.overrideWithValue(
            PlanChangeUrlLauncher([this](QUrl url) -> QCoro::Task<bool> {
                opened << url;
                co_return true;
            }))};
    }
    void TearDown() override {
        // Reloads a test started finish before the service stops.
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
        delete tab;
        ScreenFlowTest::TearDown();
    }
    PlanTab* open(int width, const Json& subscriptions = testing::billingSubscriptions()) {
        testing::serveBilling(service, subscriptions);
        window.resize(width, 900);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        tab = new PlanTab(false);
        tab->setParent(&window);
        tab->setGeometry(0, 0, width - 32, 900);
        tab->show();
        waitUntil([&] {
            return findButton(QStringLiteral("billing.credits.buy")) != nullptr && planButtons() > 0;
        });
        return tab;
    }
    QPushButton* findButton(const QString& name) const {
        for (QPushButton* b : window.findChildren<QPushButton*>(name)) {
            if (b->isVisible()) {
                return b;
            }
        }
        return nullptr;
    }
    int planButtons() const {
        int n = 0;
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            n += b->objectName().startsWith(QStringLiteral("billing.plan.")) && b->isVisible() ? 1 : 0;
        }
        return n;
    }
    QString text(const QString& name) const {
        auto* label = window.findChild<ElidedLabel*>(name);
        return label ? label->text() : QString();
    }
    QPointer<PlanTab> tab;
    QList<QUrl> opened;
};

TEST_F(PlanTabTest, ShowsCreditsAndPlansFromTheServiceAtBothWidths) {
    for (int width : {390, 1280}) {
        SCOPED_TRACE(width);
        open(width);
        EXPECT_EQ(text(QStringLiteral("billing.credits.available")), QStringLiteral("750 credits"));
        EXPECT_EQ(text(QStringLiteral("billing.credits.remaining")),
                  QStringLiteral("750 of 1,000 monthly credits left"));
        EXPECT_EQ(planButtons(), 4);
        EXPECT_EQ(text(BillingIds::planPrice(QStringLiteral("plus"), QStringLiteral("monthly"))),
                  QStringLiteral("$19.00"));
        EXPECT_TRUE(text(BillingIds::planPrice(QStringLiteral("free"), QStringLiteral("monthly"))).isEmpty())
            << "a free plan shows no price";
        auto* free = findButton(BillingIds::planButton("free", "monthly", PlanCardAction::current));
        ASSERT_NE(free, nullptr);
        EXPECT_FALSE(free->isEnabled());
        const QWidget* starter = window.findChild<QWidget*>(QStringLiteral("billing.plan.starter"));
        const QWidget* plus = window.findChild<QWidget*>(QStringLiteral("billing.plan.plus"));
        ASSERT_TRUE(starter && plus);
        if (width == 390) {
            EXPECT_GT(plus->y(), starter->y()) << "compact windows stack the cards";
        } else {
            EXPECT_EQ(plus->y(), starter->y()) << "four plans side by side";
        }
        delete tab;
    }
}

TEST_F(PlanTabTest, APlanCheckoutHandsOnlyTheProcessorsAddressToTheBrowser) {
    open(1280);
    service.onSequence(
        "POST", kCheckout,
        {ScriptedResponse::json(200, {{"checkout_url", "https://evil.example.com/pay"}}),
         ScriptedResponse::json(200, {{"checkout_url", "https://checkout.stripe.com/c/pay/cs_7"}})});
    const QString id = BillingIds::planButton("plus", "monthly", PlanCardAction::buy);
    click(findButton(id));
    waitUntil(
        [&] { return service.count("POST", kCheckout) == 1 && !AppNotificationOverlay::toasts().isEmpty(); });
    EXPECT_TRUE(opened.isEmpty()) << "an address off the processor's domain never reaches the browser";
    ASSERT_FALSE(AppNotificationOverlay::toasts().isEmpty());

    waitUntil([&] { return findButton(id) && findButton(id)->isEnabled() && !view->currentModal(); });
    click(findButton(id));
    waitUntil([&] { return !opened.isEmpty(); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://checkout.stripe.com/c/pay/cs_7")));
    const Json body = service.requests("POST", kCheckout).back().json();
    EXPECT_EQ(body.value("product_id", ""), "plus");
    EXPECT_EQ(body.value("billing_period", ""), "monthly");
    const std::string back = stripeReturnUrl(QStringLiteral("/profile?tab=1")).toStdString();
    EXPECT_EQ(body.value("success_url", ""), back);
    EXPECT_EQ(body.value("cancel_url", ""), back);
    waitUntil([&] { return !view->currentModal(); });
    EXPECT_EQ(view->currentModal(), nullptr) << "the progress dialog closed";
}

TEST_F(PlanTabTest, CancellingToFreeAsksFirstThenRefreshes) {
    open(390, testing::billingSubscriptions("plus", "monthly"));
    service.on("POST", kCheckout, ScriptedResponse::json(200, {{"status", "cancelled"}}));
    const int reads = service.count("GET", "/api/v1/me/subscriptions");
    click(findButton(BillingIds::planButton("free", "monthly", PlanCardAction::cancel)));
    ASSERT_TRUE(answerDialog(false));
    waitUntil([&] { return view->currentModal() == nullptr; });
    EXPECT_EQ(service.count("POST", kCheckout), 0) << "keeping the plan sends nothing";

    click(findButton(BillingIds::planButton("free", "monthly", PlanCardAction::cancel)));
    ASSERT_TRUE(answerDialog(true));
    waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions") > reads; });
    EXPECT_EQ(service.requests("POST", kCheckout).back().json().value("product_id", ""), "free");
    EXPECT_GT(service.count("GET", "/api/v1/me/subscriptions"), reads);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PlanTabTest, APackOpensItsCheckoutOnceAndTheSheetMarksTheBestValue) {
    testing::CheckoutSessions sessions(service);
    open(1280);
    click(findButton(QStringLiteral("billing.credits.buy")));
    const QString packId = BillingIds::creditPack(QStringLiteral("pack_2200"));
    waitUntil([&] { return findButton(packId) != nullptr; });
    auto* best = window.findChild<AppStatusBadge*>(QStringLiteral("billing.credit_pack.best_value"));
    ASSERT_NE(best, nullptr);
    EXPECT_TRUE(best->parentWidget()->isAncestorOf(best));
    EXPECT_EQ(window.findChildren<AppStatusBadge*>(QStringLiteral("billing.credit_pack.best_value")).size(),
              1);
    EXPECT_EQ(findButton(packId)->accessibleName(), QStringLiteral("$20.00"));

    click(findButton(packId));
    waitUntil([&] { return !opened.isEmpty(); });
    ASSERT_EQ(opened.size(), 1);
    const auto posts = service.requests("POST", kPack);
    ASSERT_EQ(posts.size(), 1u);
    const std::string key = posts.front().json().value("idempotency_key", "");
    EXPECT_EQ(opened.first().toString().toStdString(), sessions.urlOf(key));
    EXPECT_EQ(posts.front().json().value("success_url", ""),
              stripeReturnUrl(QStringLiteral("/profile")).toStdString());
    waitUntil([&] { return !view->currentModal(); });
    EXPECT_EQ(view->currentModal(), nullptr) << "sheet and progress are gone";
}

TEST_F(PlanTabTest, RendersInBothThemesWidthsAndDirections) {
    testing::serveBilling(service, testing::billingSubscriptions("plus", "yearly", 400, 40));
    struct Shot {
        const char* name;
        Brightness brightness;
        int width;
        l10n::CatalogueLocale locale;
    };
    const Shot shots[] = {{"plan-light-1280", Brightness::light, 1280, l10n::CatalogueLocale::En},
                          {"plan-dark-390", Brightness::dark, 390, l10n::CatalogueLocale::En},
                          {"plan-de-1280", Brightness::light, 1280, l10n::CatalogueLocale::De},
                          {"plan-ar-390", Brightness::dark, 390, l10n::CatalogueLocale::Ar},
                          {"plan-ar-1280", Brightness::light, 1280, l10n::CatalogueLocale::Ar}};
    for (const Shot& shot : shots) {
        const bool rtl = shot.locale == l10n::CatalogueLocale::Ar;
        kit_testing::KitWindow ui{shot.brightness, rtl ? Qt::RightToLeft : Qt::LeftToRight, shot.width,
                                  shot.locale};
        ui.window.resize(shot.width, 1400);
        auto* plan = new PlanTab(false);
        plan->setContainer(container.get());
        auto* layout = new QVBoxLayout(&ui.window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(plan, 0, Qt::AlignTop);
        ui.show();
        waitUntil([&] {
            return plan->findChild<AuthActionButton*>(QStringLiteral("billing.credits.buy")) != nullptr;
        });
        QApplication::processEvents();
        if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            ui.window.grab().save(
                QDir(dir).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png")));
        }
        EXPECT_TRUE(plan->yearlyView()) << "a yearly account opens on the yearly prices";
        auto* name = plan->findChild<ElidedLabel*>(
            BillingIds::planCard(QStringLiteral("pro"), QStringLiteral("yearly")));
        auto* price = plan->findChild<ElidedLabel*>(
            BillingIds::planPrice(QStringLiteral("pro"), QStringLiteral("yearly")));
        ASSERT_TRUE(name && price) << shot.name;
        EXPECT_EQ(price->text().contains(QStringLiteral("374")), true) << shot.name << " keeps Latin digits";
        const int nameX = name->mapTo(&ui.window, QPoint(0, 0)).x();
        const int priceX = price->mapTo(&ui.window, QPoint(0, 0)).x();
        EXPECT_EQ(rtl, nameX > priceX) << shot.name << ": the name stands at the start";
    }
}

TEST_F(PlanTabTest, TheProfileScreenShowsThePlanTabAndOpensOneCreditSheet) {
    PlanTab::install();
    testing::serveBilling(service);
    serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    window.resize(390, 900);
    view->setGeometry(window.rect());
    auto* screen = new ProfileScreen(profileScreenArgs(QStringLiteral("/profile?tab=1")));
    screen->setParent(&window);
    screen->setGeometry(window.rect());
    screen->show();
    waitUntil([&] { return findButton(QStringLiteral("billing.credits.buy")) != nullptr; });
    ASSERT_NE(findButton(QStringLiteral("billing.credits.buy")), nullptr);
    screen->openCreditPurchase();
    screen->openCreditPurchase();
    waitUntil([&] { return view->currentModal() != nullptr; });
    QTest::qWait(50);
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("billing.credits.sheet")).size(), 1);
    delete screen;
    setProfilePlanBuilder({});
}

} // namespace
} // namespace velquin
