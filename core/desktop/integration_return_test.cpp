/*
 * Checks which links count as an integration return and whether their code reaches the holder
 * waiting under a state. Each test opens a holder under "s1" with begin, passes links to receive,
 * and then reads the holder. The functions are static, so registered holders and the accepted
 * origin outlive a single test; the fixture sets the origin up front and clears both afterwards.
 */
#include "core/desktop/integration_return.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

class IntegrationReturnTest : public ::testing::Test {
protected:
    // The https rows compare against this origin, so setting it here keeps them independent of the
    // build setting.
    void SetUp() override {
        IntegrationReturn::setWebAppOriginForTests(QUrl(QStringLiteral("https://app.example.com")));
    }
    // Disposes the holder a test leaves registered under "s1", then gives the origin back to the
    // build setting. Ending a state that was already ended has no effect, so this also works after
    // a test that ended it.
    void TearDown() override {
        IntegrationReturn::end(QStringLiteral("s1"));
        IntegrationReturn::setWebAppOriginForTests(QUrl());
    }
};

// The two expectations are separate: handled is what receive returns, delivered is whether the
// holder got the code. A link can be handled and still deliver nothing.
TEST_F(IntegrationReturnTest, AcceptanceRules) {
    // Sixteen characters. The refused variants each change one thing: lower case, 15 characters, a
    // final 1 in place of the 3, or 17 characters.
    const QString code = QStringLiteral("ABCDEFGHIJKLMN23");
    const QString page = QStringLiteral("/settings/integration-return.html");
    struct Case {
        QString link;
        bool handled;
        bool delivered;
    };
    // The prefix is 5 + 16 + 12 = 33 characters, so 95 filler letters make a fragment of exactly
    // 128, which is delivered, and 96 make 129, which is not.
    const QString padTo128 = QStringLiteral("code=") + code + QStringLiteral("&state=s1&x=");
    const Case cases[] = {
        {QStringLiteral("velquin://app") + page + QStringLiteral("#code=") + code +
             QStringLiteral("&state=s1"),
         true, true},
        {QStringLiteral("https://app.example.com") + page + QStringLiteral("#state=s1&code=") + code, true,
         true},
        {QStringLiteral("https://app.example.com:443") + page + QStringLiteral("#code=") + code +
             QStringLiteral("&state=s1"),
         true, true},
        // Handled, nothing delivered: bad codes, an unknown state, no fragment.
        {QStringLiteral("velquin://app") + page + QStringLiteral("#code=") + code.toLower() +
             QStringLiteral("&state=s1"),
         true, false},
        {QStringLiteral("velquin://app") + page + QStringLiteral("#code=ABCDEFGHIJKLMN2&state=s1"), true,
         false},
        {QStringLiteral("velquin://app") + page + QStringLiteral("#code=ABCDEFGHIJKLMN21&state=s1"), true,
         false},
        {QStringLiteral("velquin://app") + page + QStringLiteral("#code=ABCDEFGHIJKLMN234&state=s1"), true,
         false},
        {QStringLiteral("velquin://app") + page + QStringLiteral("#code=") + code +
             QStringLiteral("&state=other"),
         true, false},
        {QStringLiteral("velquin://app") + page + QStringLiteral("#code=") + code, true, false},
        {QStringLiteral("velquin://app") + page, true, false},
        {QStringLiteral("velquin://app") + page + QStringLiteral("#") + padTo128 +
             QString(128 - padTo128.size(), QLatin1Char('a')),
         true, true},
        {QStringLiteral("velquin://app") + page + QStringLiteral("#") + padTo128 +
             QString(129 - padTo128.size(), QLatin1Char('a')),
         true, false},
        // Not an integration return: the shell routes these.
        {QStringLiteral("https://app.example.com:8443") + page + QStringLiteral("#code=") + code, false,
         false},
        {QStringLiteral("http://app.example.com") + page + QStringLiteral("#code=") + code, false, false},
        {QStringLiteral("https://evil.example.com") + page + QStringLiteral("#code=") + code, false, false},
        {QStringLiteral("velquin://app/settings/integration-return#code=") + code, false, false},
        {QStringLiteral("velquin://web") + page + QStringLiteral("#code=") + code, false, false},
        {QStringLiteral("other://app") + page + QStringLiteral("#code=") + code, false, false},
        {QStringLiteral("not a link"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // A new begin on each pass disposes the previous row's holder and returns an empty one, so
        // a code delivered by one row cannot satisfy the next.
        const auto holder = IntegrationReturn::begin(QStringLiteral("s1"));
        EXPECT_EQ(IntegrationReturn::receive(c.link), c.handled);
        EXPECT_EQ(holder->value().has_value(), c.delivered);
        if (c.delivered) {
            EXPECT_EQ(*holder->value(), code);
        }
    }
}

TEST_F(IntegrationReturnTest, ASecondBeginReplacesTheFirstAndEndDisposesIt) {
    const auto first = IntegrationReturn::begin(QStringLiteral("s1"));
    const auto second = IntegrationReturn::begin(QStringLiteral("s1"));
    EXPECT_TRUE(first->disposed());
    QString heard;
    // A connection to a lambda without a context object runs during the emit, so heard is already
    // filled when receive returns.
    QObject::connect(second.get(), &IntegrationCodeHolder::valueChanged,
                     [&](const QString& c) { heard = c; });
    EXPECT_TRUE(IntegrationReturn::receive(
        QStringLiteral("velquin://app/settings/integration-return.html#code=QRSTUVWXYZ234567&state=s1")));
    // Delivery goes to the holder now registered under the state. The test's own pointer keeps the
    // replaced one alive so that it can be inspected.
    EXPECT_FALSE(first->value());
    EXPECT_EQ(heard, QStringLiteral("QRSTUVWXYZ234567"));
    IntegrationReturn::end(QStringLiteral("s1"));
    EXPECT_TRUE(second->disposed());
    IntegrationReturn::end(QStringLiteral("s1")); // nothing left: no effect
    // With no holder left under "s1" the link is still handled, so the shell does not route it;
    // the code is dropped.
    EXPECT_TRUE(IntegrationReturn::receive(
        QStringLiteral("velquin://app/settings/integration-return.html#code=AAAAAAAAAAAAAAAA&state=s1")));
    // The ended holder keeps the code it received earlier.
    EXPECT_EQ(*second->value(), QStringLiteral("QRSTUVWXYZ234567"));
}

} // namespace
} // namespace velquin
