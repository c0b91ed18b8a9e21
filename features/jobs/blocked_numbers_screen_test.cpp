// The do-not-call list as a user drives it through the router, against the
// stand-in's "/me/dnc".
#include "features/jobs/blocked_numbers_screen.h"

#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/jobs/blocked_numbers_rules.h"
#include "features/jobs/jobs_screens.h"
#include "features/settings/security_test_support.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QDir>
#include <QLineEdit>
#include <QListView>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

TEST(BlockedNumberRulesTest, DigitsAreCountedAloneAndReasonsNamed) {
    // Each pair is a text and its digit count: "+1 (415) 555-0101" gives 1 + 3 + 3 + 4 = 11, and
    // the plus sign adds nothing.
    const std::vector<std::pair<QString, int>> digits = {
        {"555-1234", 7}, {"12345", 5}, {"+1 (415) 555-0101", 11}, {"", 0}, {"abc", 0}, {" 0 1 2 ", 3}};
    for (const auto& [text, n] : digits)
        EXPECT_EQ(phoneDigitCount(text), n) << text.toStdString();

    // A null context yields the English texts, which the literals below depend on.
    const AppLocalizations t = localizationsOrEnglish(nullptr);
    EXPECT_EQ(dncReasonLabel(t, "callee_request"), QStringLiteral("They asked not to be called"));
    EXPECT_EQ(dncReasonLabel(t, "complaint"), QStringLiteral("Flagged from a complaint"));
    EXPECT_EQ(dncReasonLabel(t, ""), QStringLiteral("Blocked manually"));
    // A reason the code does not know reads the same as an empty one.
    EXPECT_EQ(dncReasonLabel(t, "api"), QStringLiteral("Blocked manually"));

    // A date that cannot be parsed and an empty one both leave the bare label, with no separator
    // behind it.
    DNCEntry e{.phone = "+14155550101", .reason = "callee_request", .note = "", .createdAt = "not a date"};
    EXPECT_EQ(dncEntrySubtitle(t, e, "en"), QStringLiteral("They asked not to be called"));
    e.createdAt = QString();
    EXPECT_EQ(dncEntrySubtitle(t, e, "en"), QStringLiteral("They asked not to be called"));
    // The local day can vary with the machine's time zone, but at noon in March the year cannot,
    // so only the prefix and the year are checked.
    e.createdAt = QStringLiteral("2026-03-04T12:00:00Z");
    EXPECT_TRUE(
        dncEntrySubtitle(t, e, "en").startsWith(QStringLiteral("They asked not to be called · Added ")));
    EXPECT_TRUE(dncEntrySubtitle(t, e, "en").contains(QStringLiteral("2026")));

    // "N" stands in for the number, so the expected text shows exactly where it is inserted.
    EXPECT_EQ(dncUnblockBody(t, e, "N"),
              QStringLiteral("They asked not to be called. Velquin can place AI calls to N again."));
    e.reason = QStringLiteral("manual");
    EXPECT_EQ(dncUnblockBody(t, e, "N"), QStringLiteral("Velquin can place AI calls to N again."));

    // A two-letter profile country wins; anything else falls back to the locale.
    EXPECT_EQ(blockedNumberRegion(QStringLiteral("gb"), QStringLiteral("de-DE")), QStringLiteral("GB"));
    EXPECT_EQ(blockedNumberRegion(QStringLiteral("USA"), QStringLiteral("de-DE")), QStringLiteral("DE"));
    EXPECT_EQ(blockedNumberRegion(std::nullopt, QStringLiteral("fr-FR")), QStringLiteral("FR"));
}

class BlockedNumbersScreenTest : public velquin::testing::SecurityScreenTest {
protected:
    // The list handler reads this on each request, so a test can change it before opening the
    // screen or between two loads.
    nlohmann::json entries = nlohmann::json::array();
    int normalizerCalls = 0;

    void SetUp() override {
        SecurityScreenTest::SetUp();
        registerJobsScreens();
        // The two entries cover opposite cases: the first has a special reason and a date but no
        // note, the second a note but no date.
        entries = nlohmann::json::array({{{"phone", "+14155550101"},
                                          {"reason", "callee_request"},
                                          {"note", ""},
                                          {"created_at", "2026-03-04T12:00:00Z"}},
                                         {{"phone", "+14155550102"},
                                          {"reason", "manual"},
                                          {"note", "Requested by email"},
                                          {"created_at", ""}}});
        service.onHandler("GET", "/api/v1/me/dnc", [this](const fake::RecordedRequest&) {
            return ScriptedResponse::json(200, {{"entries", entries}});
        });
    }
    // Opens the page through the router and waits until the count matches entries. With empty
    // entries 0 == 0 holds at once, before any answer has arrived, so such tests must wait for the
    // view they expect.
    BlockedNumbersScreen* openList() {
        open(QStringLiteral("/settings/blocked-numbers"));
        BlockedNumbersScreen* s = waitFor<BlockedNumbersScreen>();
        if (s)
            waitUntil([&] { return s->entryCount() == int(entries.size()); });
        return s;
    }
    // Emits the delegate's signal with the row's stable id instead of clicking a painted action.
    // From there it takes the same path as a real click: the id is looked up in the model and
    // unblock() starts.
    void triggerUnblock(BlockedNumbersScreen* s, int row) {
        auto* delegate = qobject_cast<RichRowDelegate*>(s->listView()->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        auto* model = static_cast<PagedListModel*>(s->listView()->model());
        Q_EMIT delegate->actionTriggered(
            model->data(model->index(row), PagedListModel::StableIdRole).toString(),
            QStringLiteral("unblock"));
    }
    // Text goes in as key presses, so the field's change callback runs as it does for a user.
    // Clearing first lets a test reuse a field.
    static void type(AppTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
};

TEST_F(BlockedNumbersScreenTest, EachEntryShowsItsNumberReasonAndNote) {
    BlockedNumbersScreen* s = openList();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->entryCount(), 2);
    auto* model = static_cast<PagedListModel*>(s->listView()->model());
    const RichRow first = *model->richRow(0);
    // Only the area code is looked for, which leaves the grouping of the display form open.
    EXPECT_TRUE(first.title.contains(QStringLiteral("415")));
    EXPECT_TRUE(first.subtitle.startsWith(QStringLiteral("They asked not to be called · Added ")));
    EXPECT_EQ(first.subtitleLines, 1);
    // The unblock action is present because no change is running.
    ASSERT_EQ(first.actions.size(), 1u);
    EXPECT_EQ(first.actions[0].label, QStringLiteral("Unblock"));
    const RichRow second = *model->richRow(1);
    // Without a date the subtitle is the label alone.
    EXPECT_EQ(second.subtitle, QStringLiteral("Blocked manually"));
    ASSERT_EQ(second.chips.size(), 1u);
    EXPECT_EQ(second.chips[0].text, QStringLiteral("Requested by email"));
    EXPECT_TRUE(first.chips.empty());
    EXPECT_TRUE(s->addButton()->isEnabled());
    // The list is as tall as its rows, the one with a note a line taller.
    QListView* list = s->listView();
    EXPECT_GT(list->sizeHintForRow(1), list->sizeHintForRow(0));
    // render() measures one row of each kind and adds up; this compares the result with the real
    // height of both rows.
    EXPECT_EQ(list->height(), list->sizeHintForRow(0) + list->sizeHintForRow(1));
}

TEST_F(BlockedNumbersScreenTest, AFailedFirstLoadOffersRetryAndAnEmptyListSaysSo) {
    // Replaced before the screen opens, so the first load fails with no earlier data, which is the
    // condition for the error view.
    service.onHandler("GET", "/api/v1/me/dnc", [](const fake::RecordedRequest&) {
        return ScriptedResponse::json(500, {{"detail", "x"}});
    });
    // Lets the wait in openList() end at once, as this load never delivers any entries.
    entries = nlohmann::json::array();
    BlockedNumbersScreen* s = openList();
    ASSERT_NE(s, nullptr);
    RecoveryErrorView* error = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (error = s->body()->findChild<RecoveryErrorView*>(QStringLiteral("blockedNumbers.error"))) !=
               nullptr;
    }));
    // The good answer must be in place before the click, because retry invalidates the provider
    // and the list is read again.
    service.onHandler("GET", "/api/v1/me/dnc", [](const fake::RecordedRequest&) {
        return ScriptedResponse::json(200, {{"entries", nlohmann::json::array()}});
    });
    error->retryButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return s->body()->findChild<EmptyState*>(QStringLiteral("blockedNumbers.empty")); }));
}

TEST_F(BlockedNumbersScreenTest, TooFewDigitsAreRefusedWithoutThePhoneLibrary) {
    // The coroutine reaches the test through its closure, which the form keeps in normalize_ for
    // as long as it lives. It accepts one exact text and finds no number in any other.
    BlockedNumberForm form(&window, [this](QString text) -> QCoro::Task<std::optional<QString>> {
        ++normalizerCalls;
        co_return text == QLatin1String("555-1234") ? std::optional<QString>("+14155551234") : std::nullopt;
    });
    const QString invalid = localizationsOrEnglish(nullptr).blockedNumbersInvalidPhone();
    // The form is never shown here, so isVisible() would be false even for a displayed error;
    // isHidden() tells whether the label itself was hidden.
    auto errorShown = [&] {
        QLabel* under = form.phoneField()->decorator()->supportingLabel();
        return under && !under->isHidden() && under->text() == invalid;
    };
    type(form.phoneField(), QStringLiteral("12345"));
    // Five digits are refused inside submit() itself, so the result can be checked without
    // waiting.
    form.submit();
    EXPECT_EQ(normalizerCalls, 0);
    EXPECT_TRUE(errorShown());
    EXPECT_FALSE(form.submitting());
    // Typing clears the error.
    QTest::keyClicks(form.phoneField()->lineEdit(), QStringLiteral("6"));
    EXPECT_FALSE(errorShown());
    // Enough digits, but no number the library reads: the form stays, with the error.
    type(form.phoneField(), QStringLiteral("999 99 99"));
    // "999 99 99" has seven digits, so it passes the count and reaches the normalizer, which finds
    // no number.
    form.submit();
    // submitting() turns false again only when the normalizer finds no number, so this waits for
    // exactly that outcome.
    ASSERT_TRUE(waitUntil([&] { return !form.submitting(); }));
    EXPECT_EQ(normalizerCalls, 1);
    EXPECT_TRUE(errorShown());
    EXPECT_TRUE(form.submitButton()->isEnabled());
}

TEST_F(BlockedNumbersScreenTest, AddingSendsTheE164NumberAndNoteThenReloads) {
    BlockedNumbersScreen* s = openList();
    ASSERT_NE(s, nullptr);
    service.on("POST", "/api/v1/me/dnc", ScriptedResponse::json(200, {{"phone", "+14155551234"}}));
    // Taken after the first load, so a higher count later proves that adding caused another read.
    const int reads = service.count("GET", "/api/v1/me/dnc");
    QTest::mouseClick(s->addButton(), Qt::LeftButton);
    AppTextField* phone = inModal<AppTextField>("blockedNumbers.phone");
    ASSERT_NE(phone, nullptr);
    type(phone, QStringLiteral("+1 (415) 555-1234"));
    // The spaces around the note show that it is trimmed before it is sent.
    type(inModal<AppTextField>("blockedNumbers.note"), QStringLiteral("  Asked by mail "));
    // Return in the note field submits the form, the same as the confirm button.
    QTest::keyClick(inModal<AppTextField>("blockedNumbers.note")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitForNotice(QStringLiteral("Number blocked")));
    const auto posted = service.requests("POST", "/api/v1/me/dnc");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].json()["phone"], "+14155551234");
    EXPECT_EQ(posted[0].json()["note"], "Asked by mail");
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/dnc") > reads; }));
    // change() has no await between showing the notice and setBusy(false), so once the notice is
    // seen the screen is unlocked.
    EXPECT_FALSE(s->busy());

    // A dismissed dialog sends nothing.
    QTest::mouseClick(s->addButton(), Qt::LeftButton);
    ASSERT_TRUE(answerDialog(false));
    // Gives a request sent by mistake the chance to start before the count is compared.
    QApplication::processEvents();
    EXPECT_EQ(service.requests("POST", "/api/v1/me/dnc").size(), 1u);
}

TEST_F(BlockedNumbersScreenTest, UnblockingAsksThenRemovesTheNumberAsStored) {
    entries[0]["phone"] = "+1 415-555-0101"; // not E.164: sent back exactly so
    BlockedNumbersScreen* s = openList();
    ASSERT_NE(s, nullptr);
    int removed = 0;
    std::string removedPhone;
    // Catches the removal without fixing where the number travels: path and query are joined, and
    // the number is searched for in both.
    service.onUnmatched([&](const fake::RecordedRequest& r) {
        // rfind() with position 0 is a test for the prefix.
        if (r.method == "DELETE" && r.path.rfind("/api/v1/me/dnc", 0) == 0) {
            ++removed;
            removedPhone = r.path + "?" + r.rawQuery;
            return ScriptedResponse::text(204, "");
        }
        return ScriptedResponse::json(404, {{"detail", "none"}});
    });
    triggerUnblock(s, 0);
    // Declining must leave the service untouched, so the count is still zero when the same row is
    // tried again.
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();
    EXPECT_EQ(removed, 0);

    triggerUnblock(s, 0);
    QLabel* message = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return modal() && (message = modal()->findChild<QLabel*>(QStringLiteral("appDialogMessage")));
    }));
    // Row 0 has the "callee_request" reason, so the question opens with it; a manual block would
    // start with the second sentence.
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("They asked not to be called. ")));
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Number unblocked")));
    EXPECT_EQ(removed, 1);
    // Decoding first makes the check independent of how the number was escaped:
    // "%2B1%20415-555-0101" becomes "+1 415-555-0101". fromPercentEncoding() leaves a literal plus
    // sign alone.
    EXPECT_NE(QUrl::fromPercentEncoding(QByteArray::fromStdString(removedPhone))
                  .indexOf(QStringLiteral("+1 415-555-0101")),
              -1)
        << removedPhone;
    EXPECT_FALSE(s->busy());
}

// Light and dark, compact and wide, German and Arabic: nothing stands past
// the window's edges. With VELQUIN_RENDER_DIR set the frames are saved there.
TEST_F(BlockedNumbersScreenTest, RendersInEveryThemeWidthAndLanguage) {
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    struct Frame {
        Brightness brightness;
        int width;
        const char* locale;
    };
    for (const Frame& f : {Frame{Brightness::light, 390, "en"}, Frame{Brightness::light, 390, "de"},
                           Frame{Brightness::dark, 1280, "de"}, Frame{Brightness::light, 1280, "ar"},
                           Frame{Brightness::dark, 390, "ar"}}) {
        SCOPED_TRACE(std::string(f.locale) + " " + std::to_string(f.width));
        // Set before the page opens, so the screen is built with this theme, width and language.
        applyForm(f.brightness, f.width, f.locale);
        BlockedNumbersScreen* s = openList();
        ASSERT_NE(s, nullptr);
        QApplication::processEvents();
        // Comparing with an empty list makes a failure print the entries that were found.
        EXPECT_EQ(overflowing(), QStringList());
        // The add button shows its whole label ("Block a number" at 390 px).
        auto* fab = s->findChild<ExtendedFab*>(QStringLiteral("blockedNumbers.add"));
        ASSERT_NE(fab, nullptr);
        auto* fabLabel = fab->findChild<ElidedLabel*>();
        ASSERT_NE(fabLabel, nullptr);
        EXPECT_FALSE(fabLabel->isElided()) << fabLabel->text().toStdString();
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // The name carries the frame's values, as in "blocked-de-1280-dark.png", so the frames
            // do not overwrite each other.
            window.grab().save(dir + QStringLiteral("/blocked-%1-%2-%3.png")
                                         .arg(QLatin1String(f.locale))
                                         .arg(f.width)
                                         .arg(f.brightness == Brightness::dark ? "dark" : "light"));
        }
        // Leaves the page so that the next frame opens it again under its own settings.
        router.go(QStringLiteral("/settings/security"));
        QApplication::processEvents();
    }
}

} // namespace
} // namespace velquin::jobs
