// The developer pages against the stand-in service: the lists with their
// revoke and disconnect, a new key shown once, the text-message key, the
// quota notice and the guarded edit of a key's scopes.
#include "features/settings/integrations_test_support.h"

#include "core/logging/dev_log.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/text_action.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/developer_screen.h"
#include "features/settings/new_api_key_screen.h"
#include "features/settings/secret_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

const AppLocalizations& en() {
    return testing::english();
}

// Checks three plain functions through tables, without a screen: the name rule, the merging of
// scopes and the choice of date format.
TEST(DeveloperRulesTest, NamesMergesAndDates) {
    const struct {
        // The rows stand on both sides of the limit of 80. Two spaces, 80 letters and one more
        // space make 83 units and still pass, so the outer spaces do not count; 81 letters fail. A
        // name of spaces alone gets the message for a missing name, not for a long one.
        QString name;
        std::optional<QString> error;
    } names[] = {
        {QString(80, QLatin1Char('a')), std::nullopt},
        {QStringLiteral("  ") + QString(80, QLatin1Char('a')) + QStringLiteral(" "), std::nullopt},
        {QString(81, QLatin1Char('a')), en().developerNewKeyNameTooLong()},
        // Characters are UTF-16 units: 40 emoji are 80 of them.
        {QString::fromUtf8("😀").repeated(40), std::nullopt},
        {QString::fromUtf8("😀").repeated(40) + QLatin1Char('a'), en().developerNewKeyNameTooLong()},
        {QStringLiteral("   "), en().developerNewKeyNameRequired()},
    };
    for (const auto& c : names) {
        EXPECT_EQ(apiKeyNameError(c.name, en()), c.error) << c.name.size();
    }

    const struct {
        // The expected result is the latest list without the removed scopes, followed by the added
        // ones it does not have yet. In the second row write:jobs is to be removed but is already
        // gone, which changes nothing, and read:events goes to the end. The comparison is of
        // ordered lists, so the order counts too.
        QStringList latest, added, removed, merged;
    } merges[] = {
        {{"read:jobs", "write:jobs"}, {"read:events"}, {}, {"read:jobs", "write:jobs", "read:events"}},
        // Added elsewhere meanwhile: kept.
        {{"read:jobs", "ai:chat"}, {"read:events"}, {"write:jobs"}, {"read:jobs", "ai:chat", "read:events"}},
        {{"read:jobs"}, {}, {"read:jobs"}, {}},
        {{"read:jobs"}, {"read:jobs"}, {}, {"read:jobs"}},
    };
    for (const auto& m : merges) {
        EXPECT_EQ(mergeKeyScopes(m.latest, m.added, m.removed), m.merged) << m.latest.join(',').toStdString();
    }

    // The dates lie months away from a new year, at midday UTC, so the conversion to local time
    // cannot move them into another year on whatever machine runs the test.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    EXPECT_FALSE(developerMetaDate(QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC), now, "en")
                     .contains(QStringLiteral("2026")));
    EXPECT_TRUE(developerMetaDate(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC), now, "en")
                    .contains(QStringLiteral("2025")));
}

// A key's prefix in a row of either direction: its ink starts where the
// row's texts start, and it reads left to right (the isolate holds it so).
TEST(MonospaceLineTest, APrefixStartsWhereTheRowsTextsStart) {
    // The line is judged by its drawn pixels, since its geometry alone would not tell where in the
    // label the glyphs stand.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        QLabel* line = monospaceLabel(QStringLiteral("vq_live_\u2026"), &AppTextTheme::bodySmall,
                                      &AppColors::textSecondary);
        QWidget row;
        row.setLayoutDirection(direction);
        auto* layout = new QVBoxLayout(&row);
        layout->addWidget(line);
        row.resize(600, 40);
        row.show();
        // The events must be handled before the grab, so that the layout has given the label its
        // width.
        QApplication::processEvents();
        const QImage picture = line->grab().toImage();
        // The background colour is read from the middle of the top row. A short prefix in a row
        // 600 wide leaves that pixel free in both directions.
        const QColor ground = picture.pixelColor(picture.width() / 2, 0);
        // The bounds start crossed, left at the width and right at -1, so the first differing
        // pixel sets both. If nothing is drawn, right stays -1 and the assertion below stops the
        // test before the halves are compared.
        int left = picture.width();
        int right = -1;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixelColor(x, y) != ground) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0) << "the prefix is drawn";
        // The whole ink must lie in the starting half: the leftmost pixel right of the middle for
        // right to left, the rightmost pixel left of it otherwise.
        if (direction == Qt::RightToLeft) {
            EXPECT_GT(left, picture.width() / 2);
        } else {
            EXPECT_LT(right, picture.width() / 2);
        }
        // U+2066 opens a left-to-right isolate and U+2069 closes it, so the label's text is the
        // prefix with one extra character at each end.
        EXPECT_EQ(line->text().front(), QChar(0x2066));
        EXPECT_EQ(line->text().back(), QChar(0x2069));
    }
}

// Adds to the shared fixture what the developer pages need: opening the list or the form, finding
// and tapping widgets by object name, and building the JSON of a key.
class DeveloperScreensTest : public testing::IntegrationsTest {
protected:
    DeveloperScreen* openDeveloper() {
        open(QStringLiteral("/settings/developer"));
        return waitFor<DeveloperScreen>();
    }
    // The name is looked up again at each poll, because a render of the page replaces its rows and
    // an earlier pointer could be of a widget already discarded.
    template <typename W = QWidget> W* inPage(QWidget* page, const QString& name) const {
        W* found = nullptr;
        waitUntil([&] { return (found = page->findChild<W*>(name)) != nullptr && found->isVisible(); });
        return found;
    }
    // The helper returns void because the ASSERT macros of GoogleTest need that. A failure in it
    // ends the helper, not the test that called it.
    static void tap(QWidget* w) {
        ASSERT_NE(w, nullptr);
        auto* surface = qobject_cast<InteractiveSurface*>(w);
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(surface->tap());
    }
    // The list is opened first and the form pushed on top, so closing the form leads back to the
    // list, as the tests go on to check.
    NewAPIKeyScreen* openForm(const QString& location) {
        open(QStringLiteral("/settings/developer"));
        router.push(location);
        return waitFor<NewAPIKeyScreen>();
    }
    void toggle(NewAPIKeyScreen* form, const QString& wire) {
        QWidget* row = form->findChild<QWidget*>(QStringLiteral("scopeRow.") + wire);
        ASSERT_NE(row, nullptr) << wire.toStdString();
        tap(row);
    }
    // Reads the first create request on record. A test that submits more than once has to clear
    // the requests in between to see the later body.
    Json createdBody() { return service.requests("POST", "/api/v1/auth/api-keys").at(0).json(); }
    // The key has neither an expiry nor a revocation, and its scopes may be edited under a
    // condition, so its row is the one that offers both edit and revoke.
    Json keyJson(const std::string& id, Json scopes) {
        return Json{{"id", id},
                    {"prefix", "vq_abc"},
                    {"name", "Zapier"},
                    {"scopes", scopes},
                    {"conditional_scope_edit", true},
                    {"created_at", "2026-01-10T10:00:00Z"}};
    }
};

// Starts with both lists empty, then fills them behind the page's back and follows one key and one
// app through their removal.
TEST_F(DeveloperScreensTest, EmptyListsThenRevokeAndDisconnect) {
    DeveloperScreen* page = openDeveloper();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(inPage(page, QStringLiteral("developer.appsEmpty")), nullptr);
    ASSERT_NE(inPage(page, QStringLiteral("developer.keysEmpty")), nullptr);
    ASSERT_NE(inPage(page, QStringLiteral("developer.createEmpty")), nullptr);

    {
        // The mutex guards the service's lists while the test changes them. The block ends before
        // refresh(), so the lock is not held while the page fetches them.
        std::lock_guard lock(integrations.mutex);
        // One key for each state: k1 is active, k2 has expired and has no name, k3 is revoked. k2
        // also dates from another year, which serves the check of its date below.
        integrations.keys = Json::array(
            {keyJson("k1", {"read:jobs"}),
             {{"id", "k2"},
              {"prefix", "vq_old"},
              {"name", ""},
              {"created_at", "2025-01-10T10:00:00Z"},
              {"expires_at", "2025-12-01T00:00:00Z"},
              {"scopes", Json::array({"mcp:full"})}},
             {{"id", "k3"}, {"prefix", "vq_rev"}, {"name", "Gone"}, {"revoked_at", "2026-01-11T00:00:00Z"}}});
        integrations.grants =
            Json::array({{{"client_id", "claude"}, {"client_name", "Claude"}, {"active_count", 3}},
                         {{"client_id", "cursor"}, {"client_name", ""}, {"active_count", 1}}});
    }
    run(page->refresh());
    QWidget* active = inPage(page, QStringLiteral("developer.key.k1"));
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active->findChild<TextAction*>(QStringLiteral("developer.edit")), nullptr);
    // No wait is needed from here on: the rows are built in one pass, so once k1 is visible the
    // others exist too.
    QWidget* expired = page->findChild<QWidget*>(QStringLiteral("developer.key.k2"));
    ASSERT_NE(expired, nullptr);
    EXPECT_EQ(expired->findChild<TextAction*>(QStringLiteral("developer.edit")), nullptr) << "not active";
    EXPECT_NE(expired->findChild<TextAction*>(QStringLiteral("developer.revoke")), nullptr);
    // k2 has no last use, so the creation date is the only meta text left once the expiry line is
    // dropped.
    QStringList meta;
    for (auto* label : expired->findChildren<ElidedLabel*>(QStringLiteral("credential.meta"))) {
        meta << label->text();
    }
    EXPECT_EQ(meta.size(), 1) << "no expiry line once expired: " << meta.join('|').toStdString();
    EXPECT_TRUE(meta.value(0).contains(QStringLiteral("2025"))) << "another year shows it";
    QWidget* revoked = page->findChild<QWidget*>(QStringLiteral("developer.key.k3"));
    ASSERT_NE(revoked, nullptr);
    EXPECT_EQ(revoked->findChild<TextAction*>(QStringLiteral("developer.revoke")), nullptr);
    EXPECT_NE(revoked->findChild<AppStatusBadge*>(), nullptr);
    QStringList sessions;
    for (const char* id : {"developer.grant.claude", "developer.grant.cursor"}) {
        QStringList texts;
        for (auto* label : page->findChild<QWidget*>(QString::fromLatin1(id))->findChildren<ElidedLabel*>()) {
            texts << label->text();
        }
        sessions << texts.join('|');
    }
    // The count is shown for three sessions and left out for one. The joined texts of the whole
    // row are searched, so it does not matter which label carries them.
    EXPECT_TRUE(sessions[0].contains(en().developerAppSessions(3)));
    EXPECT_FALSE(sessions[1].contains(en().developerAppSessions(1)));
    EXPECT_TRUE(sessions[1].contains(QStringLiteral("cursor"))) << "the id stands for an empty name";

    // Revoke asks first; a cancel sends nothing.
    service.clearRequests();
    active->findChild<TextAction*>(QStringLiteral("developer.revoke"))->click();
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();
    // The requests were cleared just before the tap, so zero here means that neither opening nor
    // cancelling the dialog reached the service.
    EXPECT_EQ(service.requests().size(), 0u);
    // The row is looked up afresh instead of going through active, since a render in between would
    // have replaced it.
    page->findChild<QWidget*>(QStringLiteral("developer.key.k1"))
        ->findChild<TextAction*>(QStringLiteral("developer.revoke"))
        ->click();
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitForNotice(en().developerRevokeSuccess()));
    // The success notice appears before the reloaded list does, so the final state is waited for
    // separately. The row may be missing while the keys reload, hence the null check. A busy row
    // still has its revoke action under another label, so the action's absence means the key is
    // drawn as revoked.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* k1 = page->findChild<QWidget*>(QStringLiteral("developer.key.k1"));
        return k1 && !k1->findChild<TextAction*>(QStringLiteral("developer.revoke")) &&
               !page->revokingKeyId();
    })) << "listed as revoked";
    // Exactly one deletion: the confirmed one, with nothing sent twice.
    EXPECT_EQ(service.count("DELETE", "/api/v1/auth/api-keys/k1"), 1);

    page->findChild<QWidget*>(QStringLiteral("developer.grant.claude"))
        ->findChild<TextAction*>(QStringLiteral("developer.disconnect"))
        ->click();
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitForNotice(en().developerConnectedAppsDisconnected()));
    ASSERT_TRUE(
        waitUntil([&] { return !page->findChild<QWidget*>(QStringLiteral("developer.grant.claude")); }));
    EXPECT_EQ(service.count("DELETE", "/api/v1/auth/oauth-grants/claude"), 1);
}

// The window closes while a confirmation is open: the router view deletes
// the page first, then ends the dialog's wait, and the page's code after the
// wait must not touch it.
TEST_F(DeveloperScreensTest, ThePageGoingWhileItsConfirmationIsOpenIsNoFault) {
    // Both actions have a coroutine of their own with its own guard check, so each is put through
    // the same sequence.
    for (const char* action : {"developer.revoke", "developer.disconnect"}) {
        SCOPED_TRACE(action);
        // Each round ends by deleting the view, so the second has to build one before it can open
        // the page.
        if (!view) {
            view = new RouterView(router, &window);
            view->setGeometry(window.rect());
            view->show();
        }
        {
            std::lock_guard lock(integrations.mutex);
            integrations.keys = Json::array({keyJson("k1", {"read:jobs"})});
            integrations.grants = Json::array({{{"client_id", "claude"}, {"client_name", "Claude"}}});
        }
        DeveloperScreen* page = openDeveloper();
        ASSERT_NE(page, nullptr);
        run(page->refresh());
        const QString row = QLatin1String(action) == QLatin1String("developer.revoke")
                                ? QStringLiteral("developer.key.k1")
                                : QStringLiteral("developer.grant.claude");
        QWidget* owner = inPage(page, row);
        ASSERT_NE(owner, nullptr);
        owner->findChild<TextAction*>(QString::fromLatin1(action))->click();
        // The dialog must be open before the view is deleted; otherwise the coroutine would not
        // yet be waiting at the point this test is about.
        ASSERT_TRUE(waitUntil([&] { return modal() != nullptr; }));
        // Cleared after the page has loaded, so that only requests sent from here on are counted.
        service.clearRequests();
        delete view;
        view = nullptr;
        // Gives the coroutine the chance to resume after its page is gone, where it has to stop at
        // the guard.
        QApplication::processEvents();
        EXPECT_EQ(service.requests().size(), 0u) << "nothing is sent for a dialog that went with its page";
    }
}

// Creates a key twice, without and with an expiry, and after each looks for the secret in the
// places where it might have been left behind.
TEST_F(DeveloperScreensTest, ANewKeyIsShownOnceAndKeptNowhere) {
    QStringList logged;
    // Both log outputs are captured from before the first form opens, with the message, the
    // payload and the error text, so the search further down covers the creation as well.
    setRemoteDevLogSink([&](LogLevel, const QString& message, const std::optional<LogError>& error,
                            const QString&, const LogPayload& payload, const QString&) {
        logged << formatDevLogLine(message, payload) << (error ? error->text : QString());
    });
    setLocalDevLogWriter([&](const LocalLogEntry& entry) { logged << entry.line; });
    const struct {
        const char* name;
        int expiryIndex;
        std::optional<int> days;
    } cases[] = {{"never", 0, std::nullopt}, {"30 days", 1, 30}};
    // Counts the keys made over both rounds, because the service's secrets are numbered in the
    // order of creation: the first round expects number 1, the second number 2.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewAPIKeyScreen* form = openForm(QStringLiteral("/settings/developer/new-key"));
        ASSERT_NE(form, nullptr);
        service.clearRequests();
        EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("newApiKey.scopeMissing"))->isVisible());
        // Nothing chosen yet: both errors at once, nothing sent.
        click(form->submitButton());
        EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("newApiKey.scopeMissing"))->isVisible());
        EXPECT_EQ(service.count("POST", "/api/v1/auth/api-keys"), 0);
        toggle(form, QStringLiteral("read:jobs"));
        EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("newApiKey.scopeMissing"))->isVisible());
        toggle(form, QStringLiteral("write:calls"));
        form->nameField()->lineEdit()->setText(QStringLiteral("  Zapier  "));
        // setCurrentIndex() alone does not emit activated, which Qt keeps for a choice made by the
        // user, so the signal is sent by hand to act as one.
        form->expiryField()->comboBox()->setCurrentIndex(c.expiryIndex);
        emit form->expiryField()->comboBox()->activated(c.expiryIndex);
        // Drops what was recorded while the form was being filled in, so createdBody() reads this
        // round's request.
        service.clearRequests();
        click(form->submitButton());
        ASSERT_TRUE(waitUntil([&] { return modal() && modal()->findChild<QWidget*>("apiKeyReveal"); }));
        ++n;
        const QString secret = QString::fromStdString(testing::IntegrationsStandIn::secretFor(n));
        Json body = createdBody();
        // The name was typed with two spaces on each side and has to be sent without them.
        EXPECT_EQ(body.value("name", std::string()), "Zapier");
        EXPECT_EQ(body["scopes"], Json::array({"read:jobs", "write:calls"})) << "in the order chosen";
        // A key that never expires is sent without the member at all, not with null or zero; the
        // second round sends 30.
        EXPECT_EQ(body.contains("expires_in_days"), c.days.has_value());
        if (c.days) {
            EXPECT_EQ(body["expires_in_days"], *c.days);
        }
        auto* shownSecret = modal()->findChild<QLabel*>(QStringLiteral("secretBlock.text"));
        ASSERT_NE(shownSecret, nullptr);
        EXPECT_EQ(shownSecret->text(), secret);

        // Neither Escape nor a tap outside closes it; copying marks it until it closes.
        QTest::keyClick(modal(), Qt::Key_Escape);
        QApplication::processEvents();
        // The dialog has to survive Escape, because the secret cannot be shown again once it
        // closes.
        ASSERT_NE(modal(), nullptr);
        auto* copy = modal()->findChild<AuthActionButton*>(QStringLiteral("apiKeyReveal.copy"));
        click(copy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), secret);
        // Beside the text, the clipboard carries a second entry that marks the content as a
        // secret.
        EXPECT_EQ(
            QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kPasswordManagerHintFormat)),
            QByteArrayLiteral("secret"));
        EXPECT_EQ(copy->label(), en().developerRevealCopiedButton());
        click(modal()->findChild<AuthActionButton*>(QStringLiteral("apiKeyReveal.done")));
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/developer"); }));
        DeveloperScreen* page = waitFor<DeveloperScreen>();
        ASSERT_NE(page, nullptr);
        std::string madeId;
        {
            // The id is given by the service, so it is read from the last key there to find the
            // matching row in the list.
            std::lock_guard lock(integrations.mutex);
            madeId = integrations.keys.back().value("id", "");
        }
        ASSERT_NE(inPage(page, QStringLiteral("developer.key.") + QString::fromStdString(madeId)), nullptr);
        EXPECT_EQ(shown<NewAPIKeyScreen>(), nullptr);

        // Nothing holds the secret: the list, the logs, the preferences, later requests.
        for (const APIKey& key : container->read(apiKeysProvider).value.value_or(std::vector<APIKey>{})) {
            EXPECT_FALSE(key.prefix.contains(secret));
            EXPECT_FALSE(key.name.contains(secret));
        }
        for (const QString& line : logged) {
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
        for (const QVariant& v : prefs->values) {
            EXPECT_FALSE(v.toString().contains(secret));
        }
        QGuiApplication::clipboard()->clear();
    }
    // One more refresh adds the list requests to the record, so the check below covers traffic
    // after the creation and not only the creation itself.
    run(waitFor<DeveloperScreen>()->refresh());
    for (const fake::RecordedRequest& r : service.requests()) {
        EXPECT_EQ(r.body.find("SECRET"), std::string::npos) << r.path;
        EXPECT_EQ(r.path.find("SECRET"), std::string::npos);
    }
    setLocalDevLogWriter({});
    setRemoteDevLogSink({});
}

// The form opened with sms=1 fills in the name and fixes the two scopes, so it can be submitted
// untouched. Two refusals with the same status then check that the code decides which notice is
// shown.
TEST_F(DeveloperScreensTest, TheTextMessageKeyAndTheQuotaNotice) {
    NewAPIKeyScreen* form = openForm(QStringLiteral("/settings/developer/new-key?sms=1"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->nameField()->text(), en().developerNewKeySmsName());
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("scopeRow.read:jobs")), nullptr)
        << "no choice of scopes";
    {
        std::lock_guard lock(integrations.mutex);
        integrations.keyCreateStatus = 409;
        integrations.keyCreateCode = "api_key_quota_exceeded";
    }
    click(form->submitButton());
    ASSERT_TRUE(waitForNotice(en().developerNewKeyQuotaExceeded()));
    // The notice can appear before the form has finished submitting, so the end of that is waited
    // for before the form is used again.
    ASSERT_TRUE(waitUntil([&] { return !form->submitting(); }));
    EXPECT_EQ(createdBody()["scopes"], Json::array({"read:sms", "write:sms"}));
    EXPECT_EQ(createdBody().value("name", std::string()), "SMS");
    // Compares the pointer, so a form closed and opened again would not pass: it has to be the
    // same one, with its input kept.
    EXPECT_EQ(shown<NewAPIKeyScreen>(), form) << "the form stays for another try";

    // Another conflict is not the quota.
    {
        std::lock_guard lock(integrations.mutex);
        // Only the code changes and the status stays 409, so a form that went by the status alone
        // would show the quota notice again.
        integrations.keyCreateCode = "something_else";
    }
    // Moves the test clock past the life of the first notice. If it were still showing, the wait
    // below would be met at once and the last check would find the old text.
    clock.advance(AppNotificationOverlay::kLifeMs + 1000);
    QApplication::processEvents();
    click(form->submitButton());
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty() && !form->submitting(); }));
    EXPECT_FALSE(notices().contains(en().developerNewKeyQuotaExceeded()));
}

// In each case the form opens on a key with read:jobs and adds read:events, while the service's
// key changes underneath it. What is sent has to build on the service's state and not on what the
// form first saw.
TEST_F(DeveloperScreensTest, EditingScopesMergesOntoTheLatestKey) {
    enum class Then { saved, sentNothing };
    const struct {
        const char* name;
        // The service's key when the form saves.
        Json latest;
        // The refusals are the status and code the service answers to the first patches, in order.
        // With one 409 in the list the first patch is refused and the second accepted, which makes
        // two.
        std::vector<std::pair<int, std::string>> refusals;
        int patches;
        Json sentScopes;
        Then then;
    } cases[] = {
        {"a scope added elsewhere is kept",
         {"read:jobs", "ai:chat"},
         {},
         1,
         {"read:jobs", "ai:chat", "read:events"},
         Then::saved},
        {"one conflict, then success",
         {"read:jobs"},
         {{409, "api_key_changed"}},
         2,
         {"read:jobs", "read:events"},
         Then::saved},
        {"revoked meanwhile", nullptr, {}, 0, nullptr, Then::sentNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(integrations.mutex);
            // The key is put back to read:jobs in each round, since the round before has changed
            // or revoked it.
            integrations.keys = Json::array({keyJson("e1", {"read:jobs"})});
            integrations.keyPatchRefusals = c.refusals;
        }
        // The last case's form may still be fading out over the list.
        ASSERT_TRUE(waitUntil([&] { return shown<NewAPIKeyScreen>() == nullptr; }));
        DeveloperScreen* page = openDeveloper();
        ASSERT_NE(page, nullptr);
        // The list may still hold the key the last case saved: the form starts from what it shows.
        run(page->refresh());
        QWidget* tile = inPage(page, QStringLiteral("developer.key.e1"));
        ASSERT_NE(tile, nullptr);
        tile->findChild<TextAction*>(QStringLiteral("developer.edit"))->click();
        NewAPIKeyScreen* form = waitFor<NewAPIKeyScreen>();
        ASSERT_NE(form, nullptr);
        // An existing key's form has no name field: only the scopes can be edited here.
        EXPECT_EQ(form->nameField(), nullptr);
        // The button depends on a difference from the key's own scopes, so it comes alive with the
        // first toggle.
        EXPECT_FALSE(form->submitButton()->isEnabled()) << "nothing changed yet";
        toggle(form, QStringLiteral("read:events"));
        EXPECT_TRUE(form->submitButton()->isEnabled());
        {
            // The change is made after the form has opened, so the form's copy of the key is out
            // of date when it saves. In the first case the copy has read:jobs, the service has
            // read:jobs and ai:chat, and the patch must carry both plus read:events.
            std::lock_guard lock(integrations.mutex);
            if (c.latest.is_null()) {
                integrations.keys[0]["revoked_at"] = "2026-01-15T11:00:00Z";
            } else {
                integrations.keys[0]["scopes"] = c.latest;
            }
        }
        service.clearRequests();
        // The form may be deleted while the test waits for it to close, so it is watched through a
        // QPointer that turns null instead of dangling.
        QPointer<NewAPIKeyScreen> open(form);
        click(form->submitButton());
        // The form may stand over the list's own location: wait for it to close.
        ASSERT_TRUE(waitUntil([&] {
            return router.currentPath() == QLatin1String("/settings/developer") &&
                   (!open || !open->isVisible());
        }));
        const auto patches = service.requests("PATCH", "/api/v1/auth/api-keys/e1");
        // The exact number matters: a conflict is followed by one more try, and a revoked key gets
        // no patch at all.
        ASSERT_EQ(static_cast<int>(patches.size()), c.patches);
        if (c.then == Then::saved) {
            // The last patch is the one that was accepted. Besides the merged scopes it names the
            // scopes it was based on, which lets the service refuse the edit if they have changed
            // again.
            EXPECT_EQ(patches.back().json()["scope_edit"]["scopes"], c.sentScopes);
            EXPECT_EQ(patches.back().json()["scope_edit"]["expected"], c.latest);
        }
        // The user sees no message in these cases, neither for the conflict that was retried nor
        // for the key that was revoked meanwhile.
        EXPECT_TRUE(notices().isEmpty()) << notices().join('|').toStdString();
    }
}

} // namespace
} // namespace velquin
