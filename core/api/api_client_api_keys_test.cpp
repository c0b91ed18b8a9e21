/*
 * Checks the API key and OAuth grant calls of ApiClient with a single table: checkRows makes each
 * call and compares the request with the row.
 */
#include "core/api/api_client_endpoint_test_support.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

using ApiKeyEndpointsTest = EndpointTest;

// The two create rows pin down the expiry rule: 0 days leaves expires_in_days out of the body,
// while 30 sends it as a number. An empty scope list is still sent, as []. The update row uses
// different lists for its two arguments, so swapping them would fail: the first goes out as
// "expected" and the second as "scopes", both nested under scope_edit.
TEST_F(ApiKeyEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    checkRows({
        {.name = "listAPIKeys",
         .call = ENDPOINT_CALL(listAPIKeys()),
         .method = "GET",
         .path = "/auth/api-keys"},
        {.name = "createAPIKey (no expiry)",
         .call = ENDPOINT_CALL(createAPIKey(0, "ci", QStringList(QStringLiteral("jobs:read")))),
         .method = "POST",
         .path = "/auth/api-keys",
         .body = Json{{"name", "ci"}, {"scopes", Json::array({"jobs:read"})}}},
        {.name = "createAPIKey (30 days)",
         .call = ENDPOINT_CALL(createAPIKey(30, "ci", QStringList())),
         .method = "POST",
         .path = "/auth/api-keys",
         .body = Json{{"name", "ci"}, {"scopes", Json::array()}, {"expires_in_days", 30}}},
        {.name = "updateAPIKey",
         .call = ENDPOINT_CALL(
             updateAPIKey("k1", QStringList(QStringLiteral("a")), QStringList(QStringLiteral("b")))),
         .method = "PATCH",
         .path = "/auth/api-keys/k1",
         .body = Json{{"scope_edit", {{"expected", Json::array({"a"})}, {"scopes", Json::array({"b"})}}}}},
        {.name = "deleteAPIKey",
         .call = ENDPOINT_VOID_CALL(deleteAPIKey("k1")),
         .method = "DELETE",
         .path = "/auth/api-keys/k1",
         .shape = Shape::nothing},
        {.name = "listOAuthGrants",
         .call = ENDPOINT_CALL(listOAuthGrants()),
         .method = "GET",
         .path = "/auth/oauth-grants"},
        {.name = "revokeOAuthGrant",
         .call = ENDPOINT_VOID_CALL(revokeOAuthGrant("g1")),
         .method = "DELETE",
         .path = "/auth/oauth-grants/g1",
         .shape = Shape::nothing},
    });
}

} // namespace
} // namespace velquin
