/*
 * Tests the line format, the entries devLog hands to a local writer, and the fallback to Qt's
 * logging. The fixture installs a writer that collects entries in a vector, while the last test
 * runs without the fixture so that the fallback is reached. Writer, message handler and filter
 * rules are process-wide, so each test has to put back or switch off what it sets.
 */
#include "core/logging/dev_log.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Neither JSON nor string conversion knows this type, which drives renderLogValue to its last
// resort, the type name.
struct NoJsonForm {};

class DevLogTest : public ::testing::Test {
protected:
    std::vector<LocalLogEntry> local;
    void SetUp() override {
        // The writer captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { local.push_back(e); });
    }
    void TearDown() override { setLocalDevLogWriter({}); }
};

TEST_F(DevLogTest, FormatsPayloadInCallerOrder) {
    struct Case {
        QString message;
        LogPayload payload;
        QString expected;
    };
    // Covers two scalars, a message without payload, an invalid value, nested containers and a
    // real number. The keys b and a show that entries are not sorted.
    const Case cases[] = {
        {QStringLiteral("Saved"), {{"count", 3}, {"ok", true}}, QStringLiteral("Saved | count=3; ok=true;")},
        {QStringLiteral("Plain  "), {}, QStringLiteral("Plain")},
        {QStringLiteral("Z"),
         {{"b", QStringLiteral("t")}, {"a", QVariant()}},
         QStringLiteral("Z | b=t; a=null;")},
        {QStringLiteral("Nested"),
         {{"map", QVariantMap{{QStringLiteral("k"), 1}}}, {"list", QVariantList{1, QStringLiteral("x")}}},
         QStringLiteral("Nested | map={\"k\":1}; list=[1,\"x\"];")},
        {QStringLiteral("Real"), {{"ratio", 0.5}}, QStringLiteral("Real | ratio=0.5;")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDevLogLine(c.message, c.payload), c.expected);
    }
    // A value without a JSON form falls back to a text form of its own.
    EXPECT_TRUE(renderLogValue(QVariant::fromValue(NoJsonForm{})).contains(QStringLiteral("NoJsonForm")));
}

TEST_F(DevLogTest, WritesLocallyAtSeverityZeroWhateverTheLevel) {
    devLog(QStringLiteral("Message  "), QStringLiteral("Tag"),
           {.payload = {{"k", 1}}, .level = LogLevel::warn});
    devError(QStringLiteral("Failed"), QStringLiteral("Tag"),
             LogError::of(std::runtime_error("secret text")));
    ASSERT_EQ(local.size(), 2u);
    // The two trailing spaces of the message survive, followed by the one that opens " | ".
    EXPECT_EQ(local[0].line, QStringLiteral("Message   | k=1;"));
    EXPECT_EQ(local[0].loggerName, QStringLiteral("Tag"));
    EXPECT_EQ(local[0].severity, 0);
    EXPECT_EQ(local[1].severity, 0);
    ASSERT_TRUE(local[1].error.has_value());
    EXPECT_EQ(local[1].error->type, QStringLiteral("std::runtime_error"));
    EXPECT_EQ(local[1].error->text, QStringLiteral("secret text")) << "the upload redacts it, not the record";
}

std::vector<QString> g_messages;
// Qt takes a plain function pointer as handler, so the messages are kept in a global. Other
// categories are ignored, or unrelated Qt output could upset the comparison.
void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QLatin1String(context.category) == QLatin1String("velquin.devlog")) {
        g_messages.push_back(message);
    }
}

// Without a writer the line goes to Qt's logging, shown only when a rule asks.
TEST(DevLogOutputTest, TheDeveloperLogShowsOnlyWhenARuleAsksForIt) {
    g_messages.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepMessage);
    const LocalLogEntry entry{QStringLiteral("Saved | count=3;"), QStringLiteral("Tag"), 0, std::nullopt, {}};
    // As a user starts the client: no rules.
    QLoggingCategory::setFilterRules(QString());
    writeLocalDevLog(entry);
    // The category starts at info level, so a debug line is dropped.
    EXPECT_TRUE(g_messages.empty());
    QLoggingCategory::setFilterRules(QStringLiteral("velquin.devlog.debug=true"));
    writeLocalDevLog(entry);
    // Turns the category off again for whatever runs next in this process.
    QLoggingCategory::setFilterRules(QStringLiteral("velquin.devlog.debug=false"));
    // The handler is restored before the final check, so a failure there is reported with normal
    // output.
    qInstallMessageHandler(before);
    EXPECT_EQ(g_messages, std::vector<QString>{QStringLiteral("[Tag] Saved | count=3;")});
}

} // namespace
} // namespace velquin
