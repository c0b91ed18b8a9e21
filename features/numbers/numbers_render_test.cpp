// The numbers block, "Get a number" and the documents form in light and dark, compact and wide,
// German and Arabic: nothing may stand past the window's edge. With
// VELQUIN_RENDER_DIR set the frames are saved there.
#include "core/api/api_client.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/uuid.h"
#include "features/build/workflow_return_banner.h"
#include "features/build/workflow_setup_return.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/numbers/number_requirements_screen.h"
#include "features/numbers/numbers_block.h"
#include "features/numbers/select_number_screen.h"
#include "features/profile/profile_screen.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

class NumbersRenderTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        registerNumbersBlock();
        serveProfile(
            {{"id", "u1"}, {"user_id", "u1"}, {"name", "Ada Lovelace"}, {"email", "ada@example.com"}});
        // Two numbers in different states give the block more than one kind of row to lay out: a
        // primary one that is verified but still pending for outbound, and a purchased one whose
        // rental is reserved and can be restored until a given date.
        const Json personal = {
            {"label", "Mobile"},    {"number", "+15550100123"},     {"phone_e164", "+15550100123"},
            {"status", "verified"}, {"outbound_status", "pending"}, {"is_primary", true}};
        const Json rented = {{"label", "Office"},
                             {"number", "+14155550100"},
                             {"phone_e164", "+14155550100"},
                             {"status", "verified"},
                             {"outbound_status", "verified"},
                             {"is_purchased_did", true},
                             {"purchase_id", "p1"},
                             {"rental_retention",
                              {{"state", "reserved"},
                               {"can_restore", true},
                               {"generation", "g"},
                               {"restore_by", "2026-03-01T00:00:00Z"}}}};
        service.on("GET", "/api/v1/me/numbers",
                   ScriptedResponse::json(200, {{"user_id", "u1"},
                                                {"outbound_limit", 2},
                                                {"did_limit", 2},
                                                {"registered_numbers", {personal, rented}}}));
        service.on("GET", "/api/v1/me/numbers/countries",
                   ScriptedResponse::json(200, {{"countries", {{{"code", "DE"}}}}}));
        // The form gets three kinds of requirement to lay out: one without a field_type that has
        // an example and a description, a document, and an address.
        service.on("GET", "/api/v1/me/numbers/requirements",
                   ScriptedResponse::json(
                       200, {{"requirements",
                              {{{"id", "r_tax"},
                                {"name", "Steuernummer / Tax number"},
                                {"example", "12/345/67890"},
                                {"description", "The number on your tax office letters."}},
                               {{"id", "r_id"}, {"name", "Passport"}, {"field_type", "document"}},
                               {{"id", "r_home"}, {"name", "Home address"}, {"field_type", "address"}}}}}));
        service.onUnmatched([](const fake::RecordedRequest&) {
            return ScriptedResponse::json(404, {{"error", "no"}});
        });
        // "Get a number" reached from a workspace's setup step shows the way back.
        setSelectNumberReturnBanner([](ProviderContainer* c) -> QWidget* {
            auto* banner = new WorkflowReturnBanner;
            banner->setContainer(c);
            return banner;
        });
        // The return banner needs a remembered setup step for u1. Round 1 of the test waits for
        // that banner to become visible.
        testing::run(workflowSetupReturnProvider(QStringLiteral("u1"))
                         .notifier(*container)
                         ->remember(VelquinCapability::recruitingOutreach));
    }
    // The palettes and the two builder hooks outlive the fixture, so without this a later test in
    // the same process would start with the last form's colours and these builders.
    void TearDown() override {
        QApplication::setPalette(appPalette);
        QToolTip::setPalette(tipPalette);
        setSelectNumberReturnBanner(nullptr);
        setProfileNumbersBuilder(nullptr);
        ScreenFlowTest::TearDown();
    }
    // Returns the class and object name of each visible widget that leaves the window to the left
    // or right, so a failed comparison says which ones they are. Height is not looked at.
    QStringList overflowing() const {
        QStringList out;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            // Scroll areas and their direct children, such as the viewport, are passed over. The
            // scrolled content is a child of the viewport, so it is still measured.
            if (!w->isVisible() || qobject_cast<QScrollArea*>(w) ||
                (w->parentWidget() && w->parentWidget()->inherits("QScrollArea"))) {
                continue;
            }
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            // QRect::right() is left + width - 1. In a window 390 wide, a widget of full width
            // ends at 389 and the limit is 391, so one that starts at 0 may be 392 wide, while 393
            // is reported.
            if (r.left() < -1 || r.right() > window.width() + 1) {
                out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
            }
        }
        return out;
    }
    QString base() const { return ApiClient::apiBaseUrlFrom(QString::fromStdString(service.apiBase())); }
    // With pending false this writes nullopt, which clears what an earlier round left under the
    // key.
    void plantSubmission(const QString& key, bool pending) {
        std::optional<QString> text;
        if (pending) {
            const Json values = Json::array({{{"requirement_id", "r_tax"}, {"field_value", "12/345/67890"}}});
            // The record takes a digest of the form's values, not the values themselves.
            text = encodeRegulatoryRecord(RegulatoryRequest(
                base(), QStringLiteral("DE"), 1767000000000,
                regulatoryInputDigest(QStringLiteral("DE"), values), uuidV7(), QStringLiteral("u1"), 1));
        }
        auto storage = createRecordStorage(QString::fromLatin1(RegulatorySubmissionStore::kStorageName));
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        testing::run(storage->transaction<bool>(key, action));
    }
    // Works like plantSubmission, but on the journal of orders. The key is built from the base URL
    // and the user without a country, so planting again replaces the earlier order.
    void plantOrder(bool pending) {
        std::optional<QString> text;
        if (pending) {
            text = encodeNumberOrderRecord(NumberOrderRequest(
                base(), 1767000000000, QStringLiteral("+14155550100"), uuidV7(), QStringLiteral("u1"), 1));
        }
        auto storage = createRecordStorage(QStringLiteral("velquin_number_orders_v1"));
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        testing::run(storage->transaction<bool>(numberOrderRecordKey(base(), QStringLiteral("u1")), action));
    }
    testing::ScopedAppDataHome dataHome;
    // Taken while the fixture is constructed, before a form's theme is applied, so that TearDown
    // can put back the colours the application had.
    const QPalette appPalette = QApplication::palette();
    const QPalette tipPalette = QToolTip::palette();
};

// Six forms times five screens make 30 rounds. When a width check fails, SCOPED_TRACE names the
// form and the streamed number names the screen.
TEST_F(NumbersRenderTest, BothScreensFitInEveryForm) {
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
    }
    struct Form {
        const char* name;
        Brightness brightness;
        int width;
        const char* locale;
    };
    // Each language comes at both widths and in both brightnesses, so the German texts and the
    // mirrored Arabic layout are measured in the narrow window too.
    const Form forms[] = {
        {"light-390", Brightness::light, 390, "en"}, {"dark-1280", Brightness::dark, 1280, "en"},
        {"de-390", Brightness::light, 390, "de"},    {"de-1280", Brightness::dark, 1280, "de"},
        {"ar-390", Brightness::dark, 390, "ar"},     {"ar-1280", Brightness::light, 1280, "ar"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        AppTheme::apply(&window, AppTheme::forBrightness(form.brightness));
        // Icons take their colours from the application, as in the program.
        AppTheme::applyToApplication(AppTheme::forBrightness(form.brightness));
        // Theme, language and direction are set on the window before the screen is made, so the
        // screen is built with them from the start.
        installLocalizationScope(
            &window, lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(form.locale))));
        window.setLayoutDirection(QString::fromLatin1(form.locale) == QStringLiteral("ar") ? Qt::RightToLeft
                                                                                           : Qt::LeftToRight);
        window.resize(form.width, 900);
        view->setGeometry(window.rect());
        for (int which = 0; which < 5; ++which) {
            // 2: the documents form after a send with nothing filled in; 3: the same
            // form read-only under a submission found in the journal; 4: "Get a number"
            // with an order left in the journal, in its recovery panel.
            const QString key = regulatoryRecordKey(base(), QStringLiteral("u1"), QStringLiteral("DE"));
            // Both journals are rewritten in each round before the screen exists: round 3 finds
            // only a submission, round 4 only an order, and rounds 0 to 2 find neither.
            plantSubmission(key, which == 3);
            plantOrder(which == 4);
            QPointer<QWidget> screen =
                which == 0 ? static_cast<QWidget*>(new ProfileScreen({.tab = 2}))
                : which == 1 || which == 4
                    ? static_cast<QWidget*>(new SelectNumberScreen)
                    : static_cast<QWidget*>(new NumberRequirementsScreen(QStringLiteral("DE")));
            screen->setParent(&window);
            screen->setGeometry(window.rect());
            screen->show();
            if (which == 0) {
                // Without this wait the block could be measured before the numbers have arrived.
                waitUntil(
                    [&] { return screen->findChild<QWidget*>(QStringLiteral("numbers.row")) != nullptr; });
            }
            if (which == 1) {
                EXPECT_TRUE(waitUntil([&] {
                    auto* banner = screen->findChild<WorkflowReturnBanner*>();
                    return banner && banner->isVisible();
                }));
            }
            if (which == 4) {
                EXPECT_TRUE(waitUntil([&] {
                    auto* retry =
                        screen->findChild<QPushButton*>(QStringLiteral("numbers.order_panel.retry"));
                    return retry && retry->isVisible();
                }));
            }
            if (which == 2 || which == 3) {
                // This has to hold before going on, because the click below dereferences the
                // button. In round 3 the form is read-only, so the button only needs to exist.
                ASSERT_TRUE(waitUntil([&] {
                    auto* submit = screen->findChild<QPushButton*>(QStringLiteral("requirements.submit"));
                    return submit && (which == 3 || submit->isEnabled());
                }));
                if (which == 2) {
                    screen->findChild<QPushButton*>(QStringLiteral("requirements.submit"))->click();
                } else {
                    EXPECT_TRUE(waitUntil([&] {
                        return static_cast<NumberRequirementsScreen*>(screen.data())->panel()->shown();
                    }));
                }
            }
            // A condition that is never met makes this wait for its whole limit of 300, so late
            // layout changes are in place before the widgets are measured.
            waitUntil([] { return false; }, 300);
            EXPECT_EQ(overflowing(), QStringList()) << which;
            if (!dir.isEmpty()) {
                // Indexed by the round, so the order must match the screens chosen above: round 3
                // in the form de-390 is saved as requirements-pending-de-390.png.
                const char* names[] = {"/numbers-", "/select-", "/requirements-", "/requirements-pending-",
                                       "/select-order-"};
                window.grab().save(dir + QLatin1String(names[which]) + QString::fromLatin1(form.name) +
                                   QStringLiteral(".png"));
            }
            // overflowing looks at the window's children at all depths, so a screen left standing
            // would be measured again in the next round, at the old size.
            delete screen;
        }
    }
}

} // namespace
} // namespace velquin
