/*
 * Checks the chip's rules for hiding and labelling against a cache with one contact, then
 * CollapsibleSection in a shown window. The chip test calls the free functions directly and
 * creates no ActorChip. The section test is one sequence from collapsed through a tap, opening and
 * closing, in which each step relies on the state the last one left.
 */
#include "features/dashboard/actor_chip.h"

#include "core/services/contacts_cache_service.h"
#include "core/storage/preferences.h"
#include "core/utils/clock.h"
#include "core/widgets/interactive_surface.h"
#include "features/dashboard/collapsible_section.h"
#include "tools/testing/test_support.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

namespace velquin {
namespace {

class ActorChipTest : public ::testing::Test {
protected:
    // Declared before the override that refers to it, so the clock is constructed first and
    // destroyed last.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::shared_ptr<ContactsCacheService> cache;

    void SetUp() override {
        cache = ContactsCacheService::create(std::make_shared<InMemoryPreferences>(),
                                             []() -> QCoro::Task<std::optional<QString>> {
                                                 co_return std::optional<QString>(QStringLiteral("u1"));
                                             });
        // The load is run through before the contact is added, so the two can't overlap.
        testing::run(cache->cacheLoaded());
        ServerContact ada;
        ada.contactId = QStringLiteral("c1");
        ada.displayName = QStringLiteral("Ada Lovelace");
        ada.phoneNumbers.push_back({QStringLiteral("+1 555 123 4567"), QStringLiteral("mobile")});
        cache->addServerContact(ada, 1);
    }
    void TearDown() override { cache->dispose(); }
};

TEST_F(ActorChipTest, HidesTheUsersOwnAndNamesNumbersFromTheCache) {
    for (const char* own : {"personal", "PERSONAL", "Personal", ""}) {
        EXPECT_TRUE(actorChipHidden(QString::fromLatin1(own))) << own;
    }
    EXPECT_TRUE(actorChipHidden(std::nullopt));
    // Nothing is trimmed: the leading space makes this a different string, so the chip shows.
    EXPECT_FALSE(actorChipHidden(QStringLiteral(" personal")));

    struct Case {
        const char* actor;
        const char* label;
    };
    // "12345" has five digits where isPhoneLike asks for at least seven, and "Grace Hopper" leaves
    // none, so neither is looked up in the cache.
    const Case cases[] = {
        // Written with spaces, still the contact's number.
        {"+1 555 123 4567", "Ada Lovelace"},
        {"15551234567", "Ada Lovelace"},
        // A name reads as written; too few digits is no number.
        {"Grace Hopper", "Grace Hopper"},
        {"12345", "12345"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actorChipLabel(QString::fromLatin1(c.actor), cache.get()), QString::fromLatin1(c.label))
            << c.actor;
    }
    // An unknown number reads as the cache shows it, never as a contact.
    EXPECT_NE(actorChipLabel(QStringLiteral("+44 20 7946 0958"), cache.get()),
              QStringLiteral("Ada Lovelace"));
}

TEST(CollapsibleSectionTest, FollowsTheCallersStateWithItsMotion) {
    QWidget window;
    window.resize(400, 300);
    // Counts the calls to the section's callback, so the tap and the change of state can be
    // checked apart.
    int toggles = 0;
    auto* section = new CollapsibleSection(
        {.title = QStringLiteral("Completed"), .count = 1234, .onToggle = [&toggles] { ++toggles; }},
        &window);
    section->addRow(new QLabel(QStringLiteral("Row 1")));
    section->addRow(new QLabel(QStringLiteral("Row 2")));
    section->setGeometry(0, 0, 400, 300);
    // The window has to be shown first: a child of a hidden window is never visible, so the next
    // check would prove nothing.
    window.show();
    EXPECT_FALSE(section->body()->isVisible());

    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(section->header());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_FALSE(header->state().expanded);
    EXPECT_TRUE(header->state().collapsed);

    // A tap only tells the caller; the caller opens it.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(section->isExpanded());
    section->setExpanded(true);
    // The semantics change inside setExpanded(), before the motion ends, so this needs no wait.
    EXPECT_TRUE(header->state().expanded);
    // Body and chevron move in two separate animations, so both factors are waited for.
    ASSERT_TRUE(
        testing::waitUntil([&] { return section->openFactor() == 1 && section->chevronTurn() == 1; }, 2000));
    EXPECT_TRUE(section->body()->isVisible());
    section->setExpanded(false);
    // The body hides once its open factor is 0. The chevron is read right after without a wait of
    // its own, so its turn back has to be over by then.
    ASSERT_TRUE(testing::waitUntil([&] { return !section->body()->isVisible(); }, 2000));
    EXPECT_EQ(section->chevronTurn(), 0);
}

} // namespace
} // namespace velquin
