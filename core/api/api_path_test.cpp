/*
 * Checks apiPath from the caller's side: plain ids pass unchanged, ids with reserved characters
 * stay in one segment, and bad values or a wrong parameter count throw.
 */
#include "core/api/api_path.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(ApiPath, OrdinaryIdsStayAsTheyAre) {
    EXPECT_EQ(apiPath(u"/me/jobs/{}", QStringLiteral("job_123-abc.def~x")),
              QStringLiteral("/me/jobs/job_123-abc.def~x"));
    EXPECT_EQ(apiPath(u"/me/jobs/{}/targets/{}", QStringLiteral("j1"), QStringLiteral("t2")),
              QStringLiteral("/me/jobs/j1/targets/t2"));
    EXPECT_EQ(apiPath(u"/me/profile"), QStringLiteral("/me/profile"));
}

TEST(ApiPath, HostileIdsStayOneSegment) {
    struct Case {
        QString id;
        QString expected;
    };
    // The pattern's own slashes stay while those of the id are encoded. An id that already reads
    // "%2F" becomes "%252F", since its percent sign is encoded too, and decoding once gives the id
    // back. "é" gives two escapes, one per UTF-8 byte.
    const Case cases[] = {
        {QStringLiteral("../admin"), QStringLiteral("/me/jobs/..%2Fadmin")},
        {QStringLiteral("a/b"), QStringLiteral("/me/jobs/a%2Fb")},
        {QStringLiteral("x?y=1#z"), QStringLiteral("/me/jobs/x%3Fy%3D1%23z")},
        {QStringLiteral("sp ace"), QStringLiteral("/me/jobs/sp%20ace")},
        {QStringLiteral("%2F"), QStringLiteral("/me/jobs/%252F")},
        {QStringLiteral("é"), QStringLiteral("/me/jobs/%C3%A9")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(apiPath(u"/me/jobs/{}", c.id), c.expected) << c.id.toStdString();
    }
}

TEST(ApiPath, RefusesEmptyAndDotSegments) {
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_THROW(apiPath(u"/me/jobs/{}", id), InvalidPathSegment) << id.toStdString();
    }
}

TEST(ApiPath, PlaceholderCountMustMatch) {
    // Two placeholders with one value run out at the second; in the next check a value is left
    // over.
    EXPECT_THROW(apiPath(u"/me/jobs/{}/x/{}", QStringLiteral("a")), std::logic_error);
    EXPECT_THROW(apiPath(u"/me/jobs", QStringLiteral("a")), std::logic_error);
}

} // namespace
} // namespace velquin
