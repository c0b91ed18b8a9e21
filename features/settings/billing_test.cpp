// The billing page: what a card and an invoice show, as tables in three
// languages, and the page against the stand-in service: card actions, the
// card setup with its return address, reloads on coming back to the app,
// and links that are not the payment provider's.
#include "features/settings/security_test_support.h"

#include "core/config/env.h"
#include "core/constants/web_hosts.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/stripe_return_url.h"
#include "features/settings/billing_rules.h"
#include "features/settings/billing_screen.h"
#include "features/settings/settings_screen.h"

#include <QMenu>
#include <QUrlQuery>

namespace velquin {
namespace {

using testing::waitUntil;

// Takes plain ASCII tags such as "de"; the texts come from that language whatever the application
// itself is set to.
AppLocalizations catalogue(const char* tag) {
    return lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(tag)));
}

TEST(BillingRulesTest, CardBrandsAndExpiry) {
    const AppLocalizations t = catalogue("en");
    // Case does not matter, so AMEX and amex would read alike, and two spellings may share one
    // name. A brand outside the known ones, such as maestro, gets the general word.
    const struct {
        const char* brand;
        const char* shown;
    } brands[] = {
        {"visa", "Visa"},
        {"AMEX", "American Express"},
        {"american_express", "American Express"},
        {"diners_club", "Diners Club"},
        {"eftpos_au", "eftpos"},
        {"cartes_bancaires", "Cartes Bancaires"},
        {"JCB", "JCB"},
        {"maestro", "Card"},
        {"", "Card"},
    };
    for (const auto& b : brands) {
        EXPECT_EQ(cardBrandName(QString::fromLatin1(b.brand), t), QString::fromUtf8(b.shown)) << b.brand;
    }
    // The expected text is read from the German catalogue, so a new translation needs no change
    // here.
    EXPECT_EQ(cardBrandName(QStringLiteral("mystery"), catalogue("de")),
              catalogue("de").billingCardBrandFallback());

    // The year is cut to its last two digits and kept non-negative: 2031 gives 31, 2100 gives 00,
    // and -2031, where a plain % leaves -31, gives -31 + 100 = 69. A month of 0 is printed as 00,
    // not refused.
    const struct {
        qint64 month, year;
        bool isDefault;
        const char* shown;
    } expiries[] = {
        {3, 2031, false, "Expires 03/31"}, {12, 2100, true, "Expires 12/00 · Default"},
        {1, 5, false, "Expires 01/05"},    {7, -2031, false, "Expires 07/69"}, // never negative
        {0, 0, false, "Expires 00/00"},
    };
    for (const auto& e : expiries) {
        StripePaymentMethod card;
        card.expMonth = e.month;
        card.expYear = e.year;
        card.isDefault = e.isDefault;
        EXPECT_EQ(cardExpiryText(card, t), QString::fromUtf8(e.shown)) << e.month << "/" << e.year;
    }
}

TEST(BillingRulesTest, InvoiceSubtitlesLinksAndAmounts) {
    const AppLocalizations t = catalogue("en");
    // Status matches in either case and the number is trimmed. A status without a text of its own,
    // such as refunded, drops out with its separator, so INV-7 stands alone; when the number is
    // blank too there is no subtitle at all, which differs from an empty one.
    const struct {
        const char* status;
        const char* number;
        std::optional<const char*> subtitle;
    } subtitles[] = {
        {"PAID", "  INV-0042 ", "Paid · INV-0042"},
        {"open", "", "Unpaid"},
        {"draft", "D-1", "Draft · D-1"},
        {"refunded", "INV-7", "INV-7"},
        {"refunded", "  ", std::nullopt},
    };
    for (const auto& s : subtitles) {
        StripeInvoice invoice;
        invoice.status = QString::fromLatin1(s.status);
        invoice.number = QString::fromLatin1(s.number);
        // The QString is wrapped in an optional because a bare QString and nullopt have no common
        // type for the conditional.
        const std::optional<QString> expected =
            s.subtitle ? std::optional(QString::fromUtf8(*s.subtitle)) : std::nullopt;
        EXPECT_EQ(invoiceSubtitle(invoice, t), expected) << s.status << "/" << s.number;
    }
    // Designated initializers must follow the order of the members, so number stays before status
    // here.
    EXPECT_EQ(invoiceSubtitle(StripeInvoice{.number = QStringLiteral("N1"), .status = QStringLiteral("paid")},
                              catalogue("de")),
              catalogue("de").billingInvoiceStatusPaid() + QStringLiteral(" · N1"))
        << "the joint is the same in every language";

    const QString pdf = QStringLiteral("https://pay.stripe.com/invoice/1/pdf");
    const QString hosted = QStringLiteral("https://invoice.stripe.com/i/1");
    EXPECT_EQ(invoiceLink(StripeInvoice{.hostedInvoiceUrl = QString(), .invoicePdf = pdf}),
              std::optional(pdf))
        << "an empty hosted page falls to the PDF";
    // With both addresses present the hosted page wins over the PDF.
    EXPECT_EQ(invoiceLink(StripeInvoice{.hostedInvoiceUrl = hosted, .invoicePdf = pdf}),
              std::optional(hosted));
    EXPECT_EQ(invoiceLink(StripeInvoice{}), std::nullopt);

    // Amounts are in the currency's smallest unit: 1999 usd is 19.99, but the yen has no smaller
    // unit, so 1000 jpy stays 1,000. The language picks the separators, the place of the sign and
    // its form: German puts a no-break space before €, and Japanese uses the full-width yen sign.
    const struct {
        qint64 amount;
        const char* currency;
        const char* tag;
        const char* shown;
    } amounts[] = {
        {1999, "usd", "en", "$19.99"}, {1999, "eur", "de", "19,99\u00a0€"}, {1000, "jpy", "ja", "￥1,000"},
        {1000, "jpy", "en", "¥1,000"}, {0, "usd", "en", "$0.00"},
    };
    for (const auto& a : amounts) {
        StripeInvoice invoice;
        invoice.amountPaid = a.amount;
        invoice.currency = QString::fromLatin1(a.currency);
        EXPECT_EQ(invoiceAmountText(invoice, QString::fromLatin1(a.tag)), QString::fromUtf8(a.shown))
            << a.amount << a.currency << a.tag;
    }
    EXPECT_EQ(StripeInvoice{}.currency, QStringLiteral("usd"))
        << "an invoice without a currency is in dollars";
}

TEST(StripeReturnUrlTest, TheRouteTravelsFormEncodedWithItsWebFallback) {
    const QString origin = QStringLiteral("https://") + WebHosts::webAppHost();
    // Built piece by piece to compare the whole address. The route /profile?tab=1 becomes
    // %2Fprofile%3Ftab%3D1, so its ? and = cannot be taken for the outer query's. The fallback is
    // the web origin, then /#, then the same route, all encoded again as one value.
    const QString expected = origin + QStringLiteral("/desktop-return.html?scheme=") + Env::deepLinkScheme() +
                             QStringLiteral("&route=%2Fprofile%3Ftab%3D1&fallback=") +
                             QString::fromLatin1(origin.toUtf8().toPercentEncoding()) +
                             QStringLiteral("%2F%23%2Fprofile%3Ftab%3D1");
    EXPECT_EQ(stripeReturnUrl(QStringLiteral("/profile?tab=1")), expected);
    EXPECT_EQ(stripeReturnUrl(QStringLiteral("profile?tab=1")), expected) << "the leading slash is added";
    // A space turns into + as in form data, while ~ stays as it is. The & at both ends pins the
    // whole value, so nothing may follow b~c.
    EXPECT_TRUE(stripeReturnUrl(QStringLiteral("/a b~c")).contains(QStringLiteral("&route=%2Fa+b~c&")));
    // Strict mode refuses characters that should have been encoded, where the default mode would
    // quietly repair them.
    EXPECT_TRUE(QUrl(expected, QUrl::StrictMode).isValid());
}

class BillingScreenTest : public testing::SecurityScreenTest {
protected:
    // Guards methods, invoices and checkoutUrl. Each handler that uses them takes it, and so does
    // a test body before it changes one of them with the page open.
    std::mutex billingMutex;
    // The order counts, since the DELETE handler removes by index. pm_2 leaves is_default out, and
    // a card without it counts as not default.
    Json methods = Json::parse(R"([
        {"id": "pm_1", "brand": "visa", "last4": "4242", "exp_month": 3, "exp_year": 2031, "is_default": true},
        {"id": "pm_2", "brand": "amex", "last4": "0005", "exp_month": 11, "exp_year": 2029}
    ])");
    // One invoice with a full set of fields, one without a currency and with a link on another
    // host, and one without a link. The tests pick rows by index, so keep this order.
    Json invoices = Json::parse(R"([
        {"number": "INV-1", "currency": "usd", "status": "paid", "amount_paid": 1999, "created": 1767225600,
         "hosted_invoice_url": "https://invoice.stripe.com/i/acct/inv_1"},
        {"number": "INV-2", "status": "open", "amount_paid": 500, "created": 1764547200,
         "hosted_invoice_url": "https://evil.example/i/2"},
        {"number": "", "status": "void", "amount_paid": 0, "created": 1761955200}
    ])");
    std::string checkoutUrl = "https://checkout.stripe.com/c/pay/cs_1";
    // Filled on each launch, also when launchOpens is false, so its size counts attempts and not
    // successes.
    QList<QUrl> launched;
    bool launchOpens = true;

    // No browser starts in these tests. The page has to open its links through this provider for
    // launched to see them.
    std::vector<ProviderOverride> extraOverrides() override {
        return {planChangeUrlLauncherProvider.overrideWithValue(
            PlanChangeUrlLauncher([this](QUrl url) -> QCoro::Task<bool> {
                launched << url;
                co_return launchOpens;
            }))};
    }

    // The handlers are all in place before a test goes to the page, whose first reads then already
    // find these lists.
    void SetUp() override {
        SecurityScreenTest::SetUp();
        registerSettingsScreens();
        using fake::RecordedRequest;
        using fake::ScriptedResponse;
        service.onHandler("GET", "/api/v1/me/purchases/stripe/payment-methods",
                          [this](const RecordedRequest&) {
                              std::lock_guard lock(billingMutex);
                              return ScriptedResponse::json(200, {{"methods", methods}});
                          });
        service.onHandler("GET", "/api/v1/me/purchases/stripe/invoices", [this](const RecordedRequest&) {
            std::lock_guard lock(billingMutex);
            return ScriptedResponse::json(200, {{"invoices", invoices}});
        });
        // Each card is compared with the id sent, so the mark moves and is never on two cards; an
        // unknown id would leave no default at all.
        service.onHandler("PATCH", "/api/v1/me/purchases/stripe/default-payment-method",
                          [this](const RecordedRequest& r) {
                              std::lock_guard lock(billingMutex);
                              const std::string id = r.json().value("payment_method_id", "");
                              for (Json& m : methods) {
                                  m["is_default"] = m.value("id", "") == id;
                              }
                              return ScriptedResponse::json(200, {{"ok", true}});
                          });
        // Good for one call per test: index 1 is pm_2 only while the list is as it was set up, and
        // after the removal that index is out of range.
        service.onHandler("DELETE", "/api/v1/me/purchases/stripe/payment-methods/pm_2",
                          [this](const RecordedRequest&) {
                              std::lock_guard lock(billingMutex);
                              methods.erase(1);
                              return ScriptedResponse::json(200, {{"ok", true}});
                          });
        // The address is read at the time of the request, so a test can change it between two
        // clicks.
        service.onHandler("POST", "/api/v1/me/purchases/stripe/payment-methods/setup-session",
                          [this](const RecordedRequest&) {
                              std::lock_guard lock(billingMutex);
                              return ScriptedResponse::json(200, {{"checkout_url", checkoutUrl}});
                          });
    }
    // Returns null when the page does not appear. It waits for the first card and all three
    // invoices, so a test in which a list fails has to go to the route itself. A wait that runs
    // out still returns the page, and the caller's own checks then fail.
    BillingScreen* openBilling() {
        router.go(QStringLiteral("/settings/billing"));
        auto* page = waitFor<BillingScreen>();
        if (page) {
            waitUntil(
                [&] { return page->cardRow(QStringLiteral("pm_1")) && page->invoiceRows().size() == 3; });
        }
        return page;
    }
    // Counts since the start of the test, the page's first load included, so take a value before
    // the step and compare.
    int reads(const char* path) const {
        return service.count("GET", std::string("/api/v1/me/purchases/stripe/") + path);
    }
    // Accepts a null row, so the result of cardRow() can be passed straight in. The menu is looked
    // up after click() returns, which means the page must open it without blocking.
    static QMenu* openMenu(AppListTile* row) {
        auto* more = row ? row->findChild<QPushButton*>(QStringLiteral("billing.cardMenu")) : nullptr;
        if (!more) {
            return nullptr;
        }
        more->click();
        return more->findChild<QMenu*>();
    }
    // Reads the data of the actions and not their texts, so the result does not depend on the
    // language. The menu must not be null.
    static QStringList menuIds(QMenu* menu) {
        QStringList ids;
        for (QAction* a : menu->actions()) {
            ids << a->data().toString();
        }
        return ids;
    }
};

TEST_F(BillingScreenTest, CardsAndInvoicesAsTheServiceListsThem) {
    BillingScreen* page = openBilling();
    ASSERT_NE(page, nullptr);
    AppListTile* visa = page->cardRow(QStringLiteral("pm_1"));
    AppListTile* amex = page->cardRow(QStringLiteral("pm_2"));
    ASSERT_TRUE(visa && amex);
    EXPECT_EQ(visa->params().title, QStringLiteral("Visa ····4242"));
    EXPECT_EQ(visa->params().subtitle, std::optional<QString>(QStringLiteral("Expires 03/31 · Default")));
    EXPECT_EQ(amex->params().title, QStringLiteral("American Express ····0005"));
    QMenu* menu = openMenu(visa);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuIds(menu), QStringList{QStringLiteral("remove")}) << "the default card is only removed";
    // Closed before the other row's menu opens, so that one popup is up at a time.
    menu->close();
    menu = openMenu(amex);
    ASSERT_NE(menu, nullptr);
    // The order matters beyond this test: the card actions are triggered elsewhere as first for
    // default and last for remove.
    EXPECT_EQ(menuIds(menu), (QStringList{QStringLiteral("default"), QStringLiteral("remove")}));
    menu->close();

    const QList<AppListTile*> rows = page->invoiceRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0)->params().subtitle, std::optional<QString>(QStringLiteral("Paid · INV-1")));
    // A missing label gives an empty string, so the comparison fails with a message instead of a
    // null pointer being used.
    auto amountOf = [](AppListTile* row) {
        auto* label = row->findChild<ElidedLabel*>(QStringLiteral("billing.invoiceAmount"));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(amountOf(rows.at(0)), QStringLiteral("$19.99"));
    EXPECT_EQ(amountOf(rows.at(1)), QStringLiteral("$5.00")) << "no currency: dollars";
    EXPECT_NE(rows.at(0)->findChild<QWidget*>(QStringLiteral("billing.invoiceLink")), nullptr);
    EXPECT_EQ(rows.at(2)->findChild<QWidget*>(QStringLiteral("billing.invoiceLink")), nullptr);
    // onTap is a callable that is left empty for a row without a link; the other tests call it
    // directly in place of a click.
    EXPECT_FALSE(rows.at(2)->params().onTap) << "no link, no tap";
}

TEST_F(BillingScreenTest, InvoiceLinksOpenOnlyOnThePaymentProvidersPages) {
    BillingScreen* page = openBilling();
    ASSERT_NE(page, nullptr);
    page->invoiceRows().at(0)->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 1; }));
    EXPECT_EQ(launched.at(0), QUrl(QStringLiteral("https://invoice.stripe.com/i/acct/inv_1")));

    // Another host: never handed to the browser, the row's notice instead.
    page->invoiceRows().at(1)->params().onTap();
    ASSERT_TRUE(waitForNotice(QStringLiteral("Couldn’t open this invoice. Try again.")))
        << notices().join(QStringLiteral(" | ")).toStdString();
    // Read after the notice has come, when the tap has been dealt with; read right after the tap
    // it could pass before a late launch.
    EXPECT_EQ(launched.size(), 1);

    // A browser that does not open: the same notice.
    launchOpens = false;
    clock.advance(60000);
    page->invoiceRows().at(0)->params().onTap();
    // The launcher notes the address before it answers false, so the second attempt is counted
    // although nothing opened.
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 2; }));
    EXPECT_TRUE(waitForNotice(QStringLiteral("Couldn’t open this invoice. Try again.")));
}

TEST_F(BillingScreenTest, CardActionsSendTheirRequestsAndReadTheCardsAgain) {
    BillingScreen* page = openBilling();
    ASSERT_NE(page, nullptr);
    const int before = reads("payment-methods");
    QMenu* menu = openMenu(page->cardRow(QStringLiteral("pm_2")));
    ASSERT_NE(menu, nullptr);
    menu->actions().at(0)->trigger();
    // Checked with no wait after the trigger: the card must be marked busy before the request
    // first suspends.
    EXPECT_TRUE(page->cardBusy(QStringLiteral("pm_2")));
    // The row is looked up again on each try, because a reload can replace the row widgets and
    // leave an earlier pointer dangling.
    ASSERT_TRUE(waitUntil([&] {
        AppListTile* amex = page->cardRow(QStringLiteral("pm_2"));
        return amex && amex->params().subtitle == QStringLiteral("Expires 11/29 · Default");
    }));
    // The whole body is compared, so an extra field would fail as well.
    EXPECT_EQ(service.requests("PATCH", "/api/v1/me/purchases/stripe/default-payment-method").at(0).json(),
              Json({{"payment_method_id", "pm_2"}}));
    // More than before, not exactly one more: further reads are allowed.
    EXPECT_GT(reads("payment-methods"), before);

    // Removing asks first; a cancel sends nothing.
    menu = openMenu(page->cardRow(QStringLiteral("pm_2")));
    ASSERT_NE(menu, nullptr);
    // pm_2 is the default by now and its menu holds only remove, so last() finds it where index 1
    // would be out of range.
    menu->actions().last()->trigger();
    ASSERT_TRUE(answerDialog(false));
    // The dialog has to be gone before the count is read and the menu is opened again.
    ASSERT_TRUE(waitUntil([&] { return !modal(); }));
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/purchases/stripe/payment-methods/pm_2"), 0);
    menu = openMenu(page->cardRow(QStringLiteral("pm_2")));
    ASSERT_NE(menu, nullptr);
    menu->actions().last()->trigger();
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return page->cardRow(QStringLiteral("pm_2")) == nullptr; }));
    // Exactly one: the cancelled try sent nothing and the confirmed one was not sent twice.
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/purchases/stripe/payment-methods/pm_2"), 1);
}

TEST_F(BillingScreenTest, AddingACardOpensTheSetupPageAndTheReturnReadsBothLists) {
    BillingScreen* page = openBilling();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->addButton(), nullptr);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    // The launch alone is not enough to wait for: the button is clicked again below, and by then
    // the first run must have ended.
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 1 && !page->addBusy(); }));
    EXPECT_EQ(launched.at(0), QUrl(QString::fromStdString(checkoutUrl)));
    const Json body =
        service.requests("POST", "/api/v1/me/purchases/stripe/payment-methods/setup-session").at(0).json();
    EXPECT_EQ(body.value("success_url", ""), stripeReturnUrl(QStringLiteral("/profile?tab=1")).toStdString());
    // Both ways back lead to the same address, so the return does not tell whether a card was
    // added; reading the lists again does.
    EXPECT_EQ(body.value("cancel_url", ""), body.value("success_url", ""));

    // Back from the browser: the card added there shows.
    {
        std::lock_guard lock(billingMutex);
        methods.push_back({{"id", "pm_3"},
                           {"brand", "mastercard"},
                           {"last4", "4444"},
                           {"exp_month", 1},
                           {"exp_year", 2030}});
    }
    // Taken just before the state changes, so the reads from opening the page do not count.
    const int invoicesBefore = reads("invoices");
    // As the platform reports leaving the app and coming back to it.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    // Only the signal is sent; qApp->applicationState() does not change with it.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return page->cardRow(QStringLiteral("pm_3")) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return reads("invoices") > invoicesBefore; }));

    // A setup page elsewhere than the payment provider is not opened.
    {
        std::lock_guard lock(billingMutex);
        // Wrong in two ways: it is not https, and its host only begins with checkout.stripe.com
        // but belongs to evil.example, so comparing the start of the name would let it through.
        checkoutUrl = "http://checkout.stripe.com.evil.example/c";
    }
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForNotice(QStringLiteral("Couldn’t open the card setup page. Try again.")))
        << notices().join(QStringLiteral(" | ")).toStdString();
    // Still the one launch from the first click.
    EXPECT_EQ(launched.size(), 1);
}

TEST_F(BillingScreenTest, AFailedListShowsItsPanelAndTheOtherStays) {
    // Replaces the answer from SetUp() before the page opens, so already the first read of the
    // invoices fails.
    service.on("GET", "/api/v1/me/purchases/stripe/invoices",
               fake::ScriptedResponse::json(500, {{"error", "down"}}));
    router.go(QStringLiteral("/settings/billing"));
    auto* page = waitFor<BillingScreen>();
    ASSERT_NE(page, nullptr);
    RecoveryErrorView* failure = nullptr;
    // The search goes by type and would find the panel of either list; the card row and the
    // missing invoice rows checked next show which one failed.
    ASSERT_TRUE(waitUntil([&] { return (failure = page->findChild<RecoveryErrorView*>()) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return page->cardRow(QStringLiteral("pm_1")) != nullptr; }));
    EXPECT_TRUE(page->invoiceRows().isEmpty());
}

} // namespace
} // namespace velquin
