/*
 * Builds tool-activity widgets inside the server kit fixture and checks what they show and what a
 * tap does, then checks the presenter's texts in the language catalogues. Activities are plain
 * values turned into widgets by make or place, and the widgets are read back through object names
 * such as toolActivity.title. The web launcher is replaced by one that notes each address and
 * gives a preset answer, so a tap can be followed to its end without a browser. Taps start
 * asynchronous work, so the tests wait before reading the launched addresses, the toasts or the
 * router.
 */
#include "core/server_kit/transcript_tool_activity_row.h"

#include "core/constants/icon_glyphs.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/server_kit/server_kit_test_support.h"
#include "core/server_kit/tool_activity_presenter.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_glyph.h"
#include "l10n/catalogue_locale.h"

namespace velquin {
namespace {

using namespace server_kit_testing;

// Sets only id, kind and outcome; the other fields keep the model's defaults, so each test adds
// just what it is about.
TranscriptToolActivity activityOf(const char* kind, ToolActivityOutcome outcome) {
    TranscriptToolActivity a;
    a.id = QStringLiteral("a1");
    a.kind = QString::fromLatin1(kind);
    a.outcome = outcome;
    return a;
}

ToolActivitySource source(const char* title, const char* url, std::optional<QDate> date = std::nullopt) {
    return {QString::fromUtf8(title), QUrl(QString::fromLatin1(url)), date};
}

class TranscriptToolActivityRowTest : public ServerKitTest {
protected:
    // The lambda reads launcherAnswers when it is called, so a test can change the answer between
    // two taps without a new container. The address is noted before the answer is given, so
    // launched also holds pages that then failed to open.
    std::vector<ProviderOverride> extraOverrides() override {
        return {webSearchSourceLauncherProvider.overrideWithValue(WebSourceLauncher([this](QUrl url) {
            launched.push_back(url);
            return answer(launcherAnswers);
        }))};
    }
    // A separate coroutine with a by-value parameter: the value lives in the coroutine's own frame
    // and does not depend on the launcher lambda.
    static QCoro::Task<bool> answer(bool value) { co_return value; }

    // The row becomes a child of the current page, from which it inherits the layout direction, so
    // page settings must be made before this call.
    TranscriptToolActivityRow* make(TranscriptToolActivity activity) {
        return place(
            new TranscriptToolActivityRow(std::move(activity), container.get(), view->currentPage()));
    }
    static QString textOf(QWidget* row, const char* name) {
        auto* label = row->findChild<ElidedLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Addresses in the order they reached the launcher; one the row refuses by itself leaves no
    // entry.
    std::vector<QUrl> launched;
    bool launcherAnswers = true;
};

TEST_F(TranscriptToolActivityRowTest, TitleDetailGlyphAndTapTargetByState) {
    struct Row {
        const char* name;
        TranscriptToolActivity activity;
        const char* title;
        const char* detail; // "<none>": no detail line
        char16_t glyph;
        bool openable;
    };
    TranscriptToolActivity three = activityOf("contact_search", ToolActivityOutcome::ok);
    three.count = 3;
    // Zero and absent counts differ: 0 gives the detail "Nothing found", while a reset count gives
    // no detail line.
    TranscriptToolActivity zero = three;
    zero.count = 0;
    TranscriptToolActivity uncounted = three;
    uncounted.count.reset();
    // Copied from three, so the count stays 3 and the detail still reads "3 found"; only the ids
    // and what they open make this row tappable.
    TranscriptToolActivity found = three;
    found.entity = QStringLiteral("contact");
    found.opens = ToolActivityOpens::found;
    found.foundIds = {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
    // Names an item to open and its id, yet is expected without a tap target: the failed outcome
    // outweighs the ids.
    TranscriptToolActivity failedMail = activityOf("email_sent", ToolActivityOutcome::failed);
    failedMail.entity = QStringLiteral("contact");
    failedMail.opens = ToolActivityOpens::item;
    failedMail.itemIds = {QStringLiteral("c1")};
    const Row rows[] = {
        {"running search", activityOf("event_search", ToolActivityOutcome::running),
         "Checking your calendar…", "<none>", toolActivityPresenter(QStringLiteral("event_search")).glyph,
         false},
        {"counted", three, "Searched your contacts", "3 found", toolActivityPresenter(three.kind).glyph,
         false},
        {"zero", zero, "Searched your contacts", "Nothing found", toolActivityPresenter(three.kind).glyph,
         false},
        {"uncounted", uncounted, "Searched your contacts", "<none>", toolActivityPresenter(three.kind).glyph,
         false},
        {"opens found items", found, "Searched your contacts", "3 found",
         toolActivityPresenter(three.kind).glyph, true},
        {"failed", failedMail, "Couldn’t send an email", "<none>", icon_glyphs::alertCircleOutline, false},
        {"unknown kind", activityOf("teleport", ToolActivityOutcome::ok), "Used a tool", "<none>",
         icon_glyphs::wrench, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TranscriptToolActivityRow* w = make(row.activity);
        // The expected texts hold an ellipsis and a curly apostrophe, so they are decoded as
        // UTF-8, not Latin-1.
        EXPECT_EQ(textOf(w, "toolActivity.title"), QString::fromUtf8(row.title));
        EXPECT_EQ(textOf(w, "toolActivity.detail"), QString::fromUtf8(row.detail));
        EXPECT_EQ(w->findChild<KitGlyph*>(QStringLiteral("toolActivity.glyph"))->glyph(), row.glyph);
        EXPECT_EQ(w->openTarget() != nullptr, row.openable);
        if (row.openable) {
            // A tappable row keeps a touch height of at least 48 and shows its title in the tint
            // colour, which sets it apart from a plain row.
            EXPECT_GE(w->openTarget()->minimumHeight(), 48);
            EXPECT_EQ(w->findChild<ElidedLabel*>(QStringLiteral("toolActivity.title"))->currentColor(),
                      AppColors::of(w).tintForeground);
        }
        // Removed at once, so the next state is built on a page without this row.
        delete w;
    }
}

TEST_F(TranscriptToolActivityRowTest, TappableAndPlainRowsLineUpAndTheOpenGlyphEndsTheRow) {
    TranscriptToolActivity found = activityOf("contact_search", ToolActivityOutcome::ok);
    found.entity = QStringLiteral("contact");
    found.opens = ToolActivityOpens::found;
    found.foundIds = {QStringLiteral("c1")};
    found.count = 1;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        view->currentPage()->setLayoutDirection(direction);
        auto* tappable = make(found);
        auto* plain = make(activityOf("time_check", ToolActivityOutcome::ok));
        // The start-side edge: left, or right in right to left.
        const auto xIn = [direction](QWidget* row, const char* name) {
            auto* w = row->findChild<QWidget*>(QString::fromLatin1(name));
            const int left = w->mapTo(row, QPoint(0, 0)).x();
            // In right to left the start edge is the right one: a glyph at x 300 that is 20 wide
            // starts at 320.
            return direction == Qt::LeftToRight ? left : left + w->width();
        };
        EXPECT_EQ(xIn(tappable, "toolActivity.glyph"), xIn(plain, "toolActivity.glyph"));
        EXPECT_EQ(xIn(tappable, "toolActivity.title"), xIn(plain, "toolActivity.title"));
        // The open glyph at the row's end, not right after the text.
        InteractiveSurface* target = tappable->openTarget();
        ASSERT_NE(target, nullptr);
        // The target must span the whole row, otherwise a glyph at the target's end would not
        // stand at the row's end.
        EXPECT_EQ(target->width(), tappable->width());
        // The open glyph is found by elimination, as the glyph in the target that does not carry
        // the leading glyph's name.
        KitGlyph* open = nullptr;
        for (auto* g : target->findChildren<KitGlyph*>()) {
            if (g->objectName() != QLatin1String("toolActivity.glyph")) {
                open = g;
            }
        }
        ASSERT_NE(open, nullptr);
        const QRect at(open->mapTo(tappable, QPoint(0, 0)), open->size());
        if (direction == Qt::LeftToRight) {
            // QRect::right() is left + width - 1, so in a row 400 wide the last column is 399.
            EXPECT_EQ(at.right(), tappable->width() - 1);
        } else {
            EXPECT_EQ(at.left(), 0);
        }
        delete tappable;
        delete plain;
    }
    view->currentPage()->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(TranscriptToolActivityRowTest, RingOnlyWhileRunningAndNotUnderReducedMotion) {
    const TranscriptToolActivity running = activityOf("event_search", ToolActivityOutcome::running);
    EXPECT_EQ(make(running)->ring(), nullptr) << "the fixture's window reduces motion";
    // Starts from the window's own media data and changes one flag, so the rest stays as the
    // fixture set it. It is published before the next row is made.
    MediaData moving = MediaData::of(&window);
    moving.disableAnimations = false;
    MediaScope::publish(&window, moving);
    EXPECT_NE(make(running)->ring(), nullptr);
    // Motion is still allowed here, so the missing ring comes from the finished outcome alone.
    EXPECT_EQ(make(activityOf("event_search", ToolActivityOutcome::ok))->ring(), nullptr);
}

TEST_F(TranscriptToolActivityRowTest, SystemActivityIsSmallerAndDimmer) {
    // Both activities are the same but for the system flag, so a difference in size or colour
    // comes from that flag. Sizes are compared with each other, not with fixed numbers.
    TranscriptToolActivity system = activityOf("time_check", ToolActivityOutcome::ok);
    system.system = true;
    auto* title = make(system)->findChild<ElidedLabel*>(QStringLiteral("toolActivity.title"));
    auto* plain = make(activityOf("time_check", ToolActivityOutcome::ok))
                      ->findChild<ElidedLabel*>(QStringLiteral("toolActivity.title"));
    EXPECT_LT(title->textStyle().size, plain->textStyle().size);
    EXPECT_EQ(title->currentColor(), AppColors::of(title).textTertiary);
    EXPECT_EQ(plain->currentColor(), AppColors::of(plain).textSecondary);
}

TEST_F(TranscriptToolActivityRowTest, WebSearchListsItsSourcesAndOpensOnlySafeOnes) {
    TranscriptToolActivity search = activityOf("web_search", ToolActivityOutcome::ok);
    search.opens = ToolActivityOpens::links;
    // One source per case: a dated https page with www and a capital in the host, a page without a
    // title, a local file, and plain http to another host.
    search.sources = {source("Opening hours", "https://www.Example.com/hours", QDate(2026, 1, 5)),
                      source("", "https://example.com/menu"), source("Local file", "file:///etc/passwd"),
                      source("Plain", "http://example.org/x")};
    TranscriptToolActivityRow* row = make(search);
    EXPECT_EQ(textOf(row, "toolActivity.detail"), QStringLiteral("<none>")) << "its sources stand instead";
    const QList<InteractiveSurface*> links = row->sourceLinks();
    // Unopenable sources are listed too; they are refused at the tap, not left out. Asserted
    // because the lines below index into the list.
    ASSERT_EQ(links.size(), 4);
    const auto line = [](QWidget* link, const char* name) {
        return link->findChild<ElidedLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(line(links[0], "toolActivity.sourceTitle"), QStringLiteral("Opening hours"));
    // The shown host is lower case and without www, followed by the date when the source has one.
    EXPECT_EQ(line(links[0], "toolActivity.sourceHost"), QStringLiteral("example.com · Jan 5, 2026"));
    EXPECT_EQ(line(links[1], "toolActivity.sourceTitle"), QStringLiteral("example.com"))
        << "the host stands in";
    EXPECT_EQ(links[0]->semantics().role, QAccessible::Link);

    const QString failed = QStringLiteral("Couldn’t open this page. Try again.");
    links[0]->tap();
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 1; }));
    // The launcher gets the source's full address, not the shortened host shown in the row.
    EXPECT_EQ(launched[0], QUrl(QStringLiteral("https://www.Example.com/hours")));
    // A failure toast would only come after the launcher has answered, so pending work is let
    // through before checking that none appeared.
    settle();
    EXPECT_FALSE(toastTexts().contains(failed));

    // Neither a local file nor plain http to another machine reaches the launcher.
    links[2]->tap();
    links[3]->tap();
    // The toast count adds up over the test: two refusals give 2 here, and the launcher's own
    // refusal below makes it 3.
    ASSERT_TRUE(waitUntil([&] { return toastTexts().count(failed) == 2; }));
    EXPECT_EQ(launched.size(), 1u);

    launcherAnswers = false;
    links[1]->tap();
    ASSERT_TRUE(waitUntil([&] { return toastTexts().count(failed) == 3; }));
    // Unlike the refused addresses, this one did reach the launcher; the toast comes from its
    // false answer.
    EXPECT_EQ(launched.size(), 2u);

    // Running: no links yet.
    search.outcome = ToolActivityOutcome::running;
    EXPECT_TRUE(make(search)->sourceLinks().isEmpty());
}

TEST_F(TranscriptToolActivityRowTest, TappingAnOpenableRowOpensItsItem) {
    TranscriptToolActivity a = activityOf("conversation_search", ToolActivityOutcome::ok);
    a.entity = QStringLiteral("conversation");
    a.opens = ToolActivityOpens::item;
    a.itemIds = {QStringLiteral("conv-1")};
    TranscriptToolActivityRow* row = make(a);
    ASSERT_NE(row->openTarget(), nullptr);
    row->openTarget()->tap();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/conversation/conv-1"); }));
    // The route is built from the entity and the id alone, without asking the server.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(TranscriptToolActivityRowTest, LineReadsTheOneLineForm) {
    TranscriptToolActivity search = activityOf("web_search", ToolActivityOutcome::ok);
    search.opens = ToolActivityOpens::links;
    // Both addresses shorten to the same host once www is dropped, so the line names example.com a
    // single time.
    search.sources = {source("A", "https://www.example.com/a"), source("B", "https://example.com/b")};
    auto* line = place(new TranscriptToolActivityLine(search, view->currentPage()));
    EXPECT_EQ(line->findChild<ElidedLabel*>(QStringLiteral("toolActivity.lineText"))->text(),
              QStringLiteral("Searched the web · example.com"));
    EXPECT_EQ(line->findChild<ElidedLabel*>(QStringLiteral("toolActivity.lineText"))->maxLines(), 2);
}

TEST(ToolActivityPresenterCatalogue, EveryTitleIsInEveryCatalogue) {
    // A title missing from a language would fall back to the English text.
    const AppLocalizations english(l10n::CatalogueLocale::En);
    for (const l10n::CatalogueLocale locale : l10n::catalogueLocales()) {
        if (locale == l10n::CatalogueLocale::En) {
            continue;
        }
        const AppLocalizations l10n(locale);
        SCOPED_TRACE(l10n::catalogueLocaleName(locale).toStdString());
        for (const QString& kind : toolActivityPresenterKinds()) {
            SCOPED_TRACE(kind.toStdString());
            const ToolActivityPresenter& p = toolActivityPresenter(kind);
            // The presenter holds pointers to catalogue methods, so the same pointer can be called
            // on both languages and the results compared.
            for (const auto text : {p.finished, p.running, p.failed}) {
                EXPECT_FALSE((l10n.*text)().trimmed().isEmpty());
                // Text equal to the English counts as missing, so a translation that is spelled
                // the same as the English fails here too.
                EXPECT_NE((l10n.*text)(), (english.*text)());
            }
        }
    }
}

} // namespace
} // namespace velquin
