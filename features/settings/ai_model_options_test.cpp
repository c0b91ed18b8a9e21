/*
 * Checks how the AI model catalogue is read from JSON, how a stored choice becomes a model, a
 * voice and display names, and how sample addresses and language recommendations are derived.
 * These groups are tables of cases run over JSON texts, small hand-built catalogues and plain
 * functions, with no service involved. The provider tests at the end watch catalogues through a
 * container while a scripted service answers and records the requests. Their request counts add up
 * over a whole test, so the order of steps and of table rows matters there.
 */
#include "features/settings/ai_model_options.h"

#include "core/api/http_types.h"
#include "core/server_kit/server_kit_test_support.h"
#include "features/settings/ai_voice_constants.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velquin;
using namespace velquin::server_kit_testing;

namespace {

// Takes raw text rather than a built Json value, so that a case can spell a field just as it would
// arrive, such as 1e300 or a number where a text belongs.
AIModelsResponse read(const char* text) {
    return AIModelsResponse::fromJson(Json::parse(text));
}

// Options A (Alpha, not default, voices Puck and Kore, default voice Kore)
// and B (Beta, default, no voices and no default voice).
AIModelsResponse twoModels(const char* selected) {
    // The default model comes second here and A's default voice is its second voice. A fallback to
    // the first entry therefore gives another answer than a fallback to the marked one, and a test
    // can tell them apart. Kore has no display name, so its id is shown.
    return AIModelsResponse::fromJson(
        Json{{"selected", selected},
             {"options",
              {{{"model", "A"},
                {"display_name", "Alpha"},
                {"default_voice", "Kore"},
                {"voices", {{{"name", "Puck"}, {"display_name", "Puck (warm)"}}, {{"name", "Kore"}}}}},
               {{"model", "B"}, {"display_name", "Beta"}, {"default", true}}}}});
}

TEST(AIModelsResponseTest, ReadsTheCatalogueLenientlyButRefusesTextsOfAnotherKind) {
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const AIModelsResponse&)> check; // none: the read fails
    };
    const Case cases[] = {
        {"an empty object", "{}",
         [](const AIModelsResponse& r) {
             // An empty object is a valid answer: every field takes its empty value and nothing
             // throws.
             EXPECT_TRUE(r.selected.isEmpty());
             EXPECT_TRUE(r.options.empty());
             EXPECT_FALSE(r.resolve(QString()).has_value());
             // Without options there is no model to check the voice against, so Puck comes back
             // unchanged instead of being cleared.
             EXPECT_EQ(r.reconcileVoice(QStringLiteral("A"), QStringLiteral("Puck")), QStringLiteral("Puck"));
             EXPECT_FALSE(r.displayNames(QStringLiteral("A"), QString()).has_value());
         }},
        {"entries without ids or of other kinds are left out",
         R"({"options": [5, "x", null, {"display_name": "Nameless"}, {"model": ""},
                          {"model": "A", "voices": [{"display_name": "No id"}, {"name": ""}, 3, {"name": "Puck"}]}]})",
         [](const AIModelsResponse& r) {
             // ASSERT protects the index below from an empty vector; inside a lambda it leaves
             // only the lambda. Of the six entries only A has a usable id, and of its four voices
             // only Puck.
             ASSERT_EQ(r.options.size(), 1u);
             EXPECT_EQ(r.options[0].model, QStringLiteral("A"));
             ASSERT_EQ(r.options[0].voices.size(), 1u);
             EXPECT_EQ(r.options[0].voices[0].name, QStringLiteral("Puck"));
         }},
        {"a list of another kind reads as none", R"({"options": {"model": "A"}})",
         [](const AIModelsResponse& r) { EXPECT_TRUE(r.options.empty()); }},
        {"a missing or empty display name shows the id",
         R"({"options": [{"model": "A", "display_name": "", "voices": [{"name": "Puck"}]}, {"model": "B"}]})",
         [](const AIModelsResponse& r) {
             // The three lines cover an empty name on a model, a missing one on a model and a
             // missing one on a voice.
             EXPECT_EQ(r.options[0].displayName, QStringLiteral("A"));
             EXPECT_EQ(r.options[1].displayName, QStringLiteral("B"));
             EXPECT_EQ(r.options[0].voices[0].displayName, QStringLiteral("Puck"));
         }},
        {"only the JSON true is true",
         R"({"admission_enabled": "true", "options": [{"model": "A", "default": "true",
             "voices": [{"name": "Puck", "sample": 1}, {"name": "Kore", "sample": true}]},
             {"model": "B", "default": true}]})",
         [](const AIModelsResponse& r) {
             // The text "true" and the number 1 both read as false without failing the read,
             // unlike a text field of the wrong kind.
             EXPECT_FALSE(r.admissionEnabled);
             EXPECT_FALSE(r.options[0].isDefault);
             EXPECT_TRUE(r.options[1].isDefault);
             EXPECT_FALSE(r.options[0].voices[0].sample);
             EXPECT_TRUE(r.options[0].voices[1].sample);
         }},
        {"null texts read as missing", R"({"selected": null, "options": [{"model": "A", "provider": null}]})",
         [](const AIModelsResponse& r) {
             // Null counts as absent for a text, while the number in the next case makes the whole
             // read fail.
             EXPECT_TRUE(r.selected.isEmpty());
             EXPECT_TRUE(r.options[0].provider.isEmpty());
         }},
        {"a selected that is a number", R"({"selected": 3})", nullptr},
        {"a service that is a list", R"({"service": ["ai_live"]})", nullptr},
        {"a model id that is a number", R"({"options": [{"model": 5}]})", nullptr},
        {"a display name that is an object", R"({"options": [{"model": "A", "display_name": {}}]})", nullptr},
        {"a voice name that is a number", R"({"options": [{"model": "A", "voices": [{"name": 1}]}]})",
         nullptr},
        {"a default voice that is true", R"({"options": [{"model": "A", "default_voice": true}]})", nullptr},
        {"an answer that is a list", "[]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a check expects the read to throw. The continue is needed as well, because
        // calling an empty std::function throws std::bad_function_call.
        if (!c.check) {
            EXPECT_THROW(read(c.json), JsonTypeError);
            continue;
        }
        c.check(read(c.json));
    }
}

// Numbers and texts follow different rules: the number 7.9 is cut to 7, but the text "7.9" is not
// an integer and gives 0.
TEST(AIModelsResponseTest, CountsAreIntegersTruncatedTextsParsedAndAllElseZero) {
    struct Case {
        const char* value;
        qint64 expected;
    };
    // Numbers out of range are clamped to the nearest qint64 limit, also 18446744073709551615,
    // which fits only an unsigned 64-bit integer. A text out of range is not clamped and gives 0.
    const Case cases[] = {
        {"12", 12},
        {"\"12\"", 12},
        {"7.9", 7},
        {"-7.9", -7},
        {"\"7.9\"", 0},
        {"\"twelve\"", 0},
        {"\"\"", 0},
        {"true", 0},
        {"null", 0},
        {"[3]", 0},
        {"1e300", std::numeric_limits<qint64>::max()},
        {"-1e300", std::numeric_limits<qint64>::min()},
        {"18446744073709551615", std::numeric_limits<qint64>::max()},
        {"\"99999999999999999999\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is pasted in as it stands, so its own quotes decide whether the field is a
        // text or a number. It fills two count fields to show that both follow the same rule.
        const std::string text = std::string(R"({"options": [{"model": "A", "hold_credits_per_minute": )") +
                                 c.value + R"(, "session_max_seconds": )" + c.value + "}]}";
        const AIModelsResponse r = read(text.c_str());
        EXPECT_EQ(r.options[0].holdCreditsPerMinute, c.expected);
        EXPECT_EQ(r.options[0].sessionMaxSeconds, c.expected);
    }
}

// The key is chosen first and looked up once; a failed lookup goes straight to the default option.
TEST(AIModelsResponseTest, ResolveLooksUpExactlyOneKeyAndFallsToTheDefault) {
    struct Case {
        const char* selected;
        const char* model;
        const char* inherited;
        const char* expected;
    };
    // Traced for selected A, model Z, inherited A: the model id is not empty, so Z is the key. Z
    // is not offered, so the result is B, the marked default, although A is both the inherited and
    // the selected model.
    const Case cases[] = {
        {"A", "", "", "A"},   // the account's model
        {"Z", "", "", "B"},   // an account model not offered: the default
        {"A", "Z", "A", "B"}, // a model not offered never falls to the inherited one
        {"B", "A", "B", "A"}, // the model wins
        {"A", "", "B", "B"},  // the inherited model beats the account's
        {"A", "", "Z", "B"},  // an inherited model not offered: the default, not the account's
        {"A", "a", "", "B"},  // ids are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.inherited + "/" + c.selected);
        // The catalogue is built anew for each row because the selected model is part of it.
        const auto resolved =
            twoModels(c.selected).resolve(QString::fromLatin1(c.model), QString::fromLatin1(c.inherited));
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->model, QString::fromLatin1(c.expected));
    }
    const AIModelsResponse unmarked = read(R"({"options": [{"model": "A"}, {"model": "B"}]})");
    EXPECT_EQ(unmarked.defaultOption()->model, QStringLiteral("A")) << "no default marked: the first";
    // option() is the plain lookup: an empty id matches nothing and does not fall back to a
    // default as resolve() does.
    EXPECT_FALSE(unmarked.option(QString()).has_value());
}

TEST(AIModelsResponseTest, ReconcileVoiceKeepsTheDefaultAndMovesToAVoiceTheModelHas) {
    const AIModelsResponse models = twoModels("A");
    const AIModelOption alpha = *models.option(QStringLiteral("A"));
    const AIModelOption beta = *models.option(QStringLiteral("B"));
    // Has voices but no default voice, which makes it the one model here that reaches the step to
    // the first voice.
    const AIModelOption bare =
        AIModelOption::fromJson(Json{{"model", "C"}, {"voices", {{{"name", "Leda"}}, {{"name", "Orus"}}}}});
    struct Case {
        const char* name;
        // A reference, so the models named in the table must be declared before it and outlive the
        // loop.
        const AIModelOption& model;
        const char* voice;
        const char* expected;
    };
    // The steps for Zephyr, which none of the models has: alpha names Kore as its default voice,
    // bare has no default and gives its first voice Leda, and beta has neither and gives an empty
    // id.
    const Case cases[] = {
        {"the default voice stays the default", alpha, "", ""},
        {"on a model without voices too", beta, "", ""},
        {"a voice the model has stays", alpha, "Puck", "Puck"},
        {"else the model's default voice", alpha, "Zephyr", "Kore"},
        {"else its first voice", bare, "Zephyr", "Leda"},
        {"else none", beta, "Zephyr", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.model.reconcileVoice(QString::fromLatin1(c.voice)), QString::fromLatin1(c.expected));
    }
    // The empty model id lets the inherited A become the key; A lacks Zephyr, so its default voice
    // Kore is the answer.
    EXPECT_EQ(models.reconcileVoice(QString(), QStringLiteral("Zephyr"), QStringLiteral("A")),
              QStringLiteral("Kore"))
        << "through the resolved (inherited) model";
    EXPECT_EQ(models.reconcileVoice(QStringLiteral("Z"), QStringLiteral("Zephyr")), QString())
        << "an unoffered model resolves to B, which has no voices";
}

TEST(AIModelsResponseTest, DisplayNamesOfAChoice) {
    const AIModelsResponse models = twoModels("A");
    using Names = std::pair<QString, QString>;
    struct Case {
        const char* model;
        const char* voice;
        std::optional<Names> expected;
    };
    // In the last row Z resolves to B, which lists no voices, so Puck is shown as its bare id and
    // not as "Puck (warm)", the name that only A gives it.
    const Case cases[] = {
        {"A", "Puck", Names{QStringLiteral("Alpha"), QStringLiteral("Puck (warm)")}},
        {"A", "", Names{QStringLiteral("Alpha"), QStringLiteral("Kore")}},         // the default voice
        {"A", "Zephyr", Names{QStringLiteral("Alpha"), QStringLiteral("Zephyr")}}, // not listed: the id
        {"", "", Names{QStringLiteral("Alpha"), QStringLiteral("Kore")}},          // the account's model
        {"B", "", Names{QStringLiteral("Beta"), QString()}},                       // no default voice
        {"Z", "Puck", Names{QStringLiteral("Beta"), QStringLiteral("Puck")}},      // unoffered: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.voice);
        EXPECT_EQ(models.displayNames(QString::fromLatin1(c.model), QString::fromLatin1(c.voice)),
                  c.expected);
    }
}

// The two checks look at different things: the function at the start of a model id, isGemini() at
// the provider. Both are case-sensitive.
TEST(AIModelOptionsTest, GeminiOrDefaultModels) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},        {"gemini-2.5-flash", true}, {"gemini", true}, {"Gemini-2.5", false},
        {"gpt-4o", false}, {"xgemini", false},
    };
    for (const auto& [id, expected] : cases) {
        EXPECT_EQ(isGeminiOrDefaultModel(QString::fromLatin1(id)), expected) << id;
    }
    // The id "m" would not pass the prefix check; the provider alone decides here.
    EXPECT_TRUE(AIModelOption::fromJson(Json{{"model", "m"}, {"provider", "gemini"}}).isGemini());
    EXPECT_FALSE(AIModelOption::fromJson(Json{{"model", "m"}, {"provider", "Gemini"}}).isGemini());
}

TEST(AIVoiceConstantsTest, ThirtyFallbackVoicesInOrderEachWithASample) {
    const std::vector<AIVoiceOption>& voices = kFallbackGeminiVoices();
    // Has to hold before the fixed index 19 and back() are used below.
    ASSERT_EQ(voices.size(), 30u);
    EXPECT_EQ(voices.front().name, QStringLiteral("Achernar"));
    EXPECT_EQ(voices[19].name, QStringLiteral("Puck"));
    EXPECT_EQ(voices.back().name, QStringLiteral("Zubenelgenubi"));
    for (size_t i = 0; i < voices.size(); ++i) {
        EXPECT_TRUE(voices[i].sample);
        EXPECT_EQ(voices[i].displayName, voices[i].name);
        if (i > 0) {
            // The comparison is strict, so a name listed twice fails as well as one out of order.
            EXPECT_LT(voices[i - 1].name, voices[i].name) << "alphabetical";
        }
    }
    // Comparing addresses shows that a second call returns the same vector and not an equal copy,
    // so a reference to it stays usable.
    EXPECT_EQ(&kFallbackGeminiVoices(), &voices) << "built once";
}

TEST(AIVoiceConstantsTest, RecommendedVoiceByLanguage) {
    // The language part decides, whatever its case and whether a hyphen or an underscore follows:
    // "EN_us" gives the same voice as "en". A null voice means that no recommendation is expected,
    // as for an empty tag.
    const std::pair<const char*, const char*> cases[] = {
        {"en", "Puck"},         {"EN_us", "Puck"},      {"es", "Aoede"},   {"fr", "Callirrhoe"},
        {"de-AT", "Charon"},    {"pt-BR", "Laomedeia"}, {"tr", "Sulafat"}, {"ja", "Kore"},
        {"zh-Hans", "Despina"}, {"ar", "Achernar"},     {"it", nullptr},   {"ko", nullptr},
        {"", nullptr},
    };
    for (const auto& [tag, voice] : cases) {
        const auto got = recommendedVoiceForLocale(QString::fromLatin1(tag));
        if (voice) {
            EXPECT_EQ(got, QString::fromLatin1(voice)) << tag;
        } else {
            EXPECT_FALSE(got.has_value()) << tag;
        }
    }
}

// Both the host and the voice id can rule an address out; the result is then empty rather than a
// partial address.
TEST(AIVoiceConstantsTest, SampleUrlsOnlyFromAnHttpsHostWithTheIdAsOneSegment) {
    const QString cdn = QStringLiteral("https://cdn.example.com");
    struct Case {
        QString base;
        const char* voice;
        std::optional<QString> expected;
    };
    // A trailing slash on the host does not double the slash in the path. Slashes inside an id
    // become %2F, which keeps the id in one segment; ".." holds nothing that encoding would
    // change, so it gives no address at all. Plain http passes for the loopback host but not for a
    // named one, and a host with a path or a user name is refused.
    const Case cases[] = {
        {cdn, "Puck", QStringLiteral("https://cdn.example.com/voice-samples/Puck.mp3")},
        {cdn + u'/', "Puck", QStringLiteral("https://cdn.example.com/voice-samples/Puck.mp3")},
        {cdn, "Deep Voice", QStringLiteral("https://cdn.example.com/voice-samples/Deep%20Voice.mp3")},
        {cdn, "../private/key",
         QStringLiteral("https://cdn.example.com/voice-samples/..%2Fprivate%2Fkey.mp3")},
        {cdn, "..", std::nullopt},
        {cdn, "", std::nullopt},
        {QString(), "Puck", std::nullopt}, // no sample host set
        {QStringLiteral("http://cdn.example.com"), "Puck", std::nullopt},
        {QStringLiteral("http://127.0.0.1:8787"), "Puck",
         QStringLiteral("http://127.0.0.1:8787/voice-samples/Puck.mp3")},
        {QStringLiteral("https://cdn.example.com/samples"), "Puck", std::nullopt},
        {QStringLiteral("https://user@cdn.example.com"), "Puck", std::nullopt},
        {QStringLiteral("ftp://cdn.example.com"), "Puck", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.base + u' ' + QString::fromLatin1(c.voice)).toStdString());
        EXPECT_EQ(voiceSampleUrl(c.base, QString::fromLatin1(c.voice)), c.expected);
    }
    // The two voices differ only in the flag, so the flag alone explains the different results.
    const AIVoiceOption withSample{QStringLiteral("Puck"), QStringLiteral("Puck"), true};
    const AIVoiceOption without{QStringLiteral("Puck"), QStringLiteral("Puck"), false};
    EXPECT_EQ(withSample.sampleUrl(cdn), QStringLiteral("https://cdn.example.com/voice-samples/Puck.mp3"));
    EXPECT_FALSE(without.sampleUrl(cdn).has_value()) << "no sample, whatever the name";
    // The sample host of the build is not known to the test, so the result is compared with the
    // function that uses the same host. This holds with or without a host set.
    EXPECT_EQ(withSample.sampleUrl(), getVoiceSampleUrl(QStringLiteral("Puck"))) << "the build's host";
}

// ---- the catalogues against the stand-in service ---------------------------

class AIModelOptionsProviderTest : public ServerKitTest {
protected:
    // The answer as body text, with the selected model left to the caller so that two catalogues
    // can be told apart.
    static std::string catalogue(const char* selected) {
        return Json{
            {"service", "job_call"},
            {"selected", selected},
            {"options", {{{"model", "A"}, {"display_name", "Alpha"}}, {{"model", "B"}, {"default", true}}}}}
            .dump();
    }
    // Follows one service id's catalogue for as long as owner lives.
    void follow(const QString& serviceId, QObject* owner) {
        // The subscription stays in keep_ until the test ends, so in these tests it is the
        // deletion of owner that ends a watch.
        keep_.push_back(container->watch(aiModelOptionsProvider(serviceId), owner,
                                         [](const AsyncValue<AIModelsResponse>&) {}));
    }
    // Counts by the service query value, which keeps requests for different service ids on the
    // same path apart.
    int asked(const char* serviceId) {
        int n = 0;
        for (const auto& r : service.requests("GET", api("/me/ai-models"))) {
            n += r.queryValue("service") == std::optional<std::string>(serviceId) ? 1 : 0;
        }
        return n;
    }

    std::vector<ProviderSubscription> keep_;
};

TEST_F(AIModelOptionsProviderTest, OneCataloguePerServiceIdDroppedWhenItsLastWatcherGoes) {
    // Only ai_live is told that B is selected. A catalogue handed to the wrong service id would
    // show up in the check of selected below.
    service.onHandler("GET", api("/me/ai-models"), [](const fake::RecordedRequest& r) {
        return ScriptedResponse::text(
            200, catalogue(r.queryValue("service") == std::optional<std::string>("ai_live") ? "B" : "A"));
    });
    // first watches both service ids and second only job_call, so deleting first takes away the
    // last watcher of ai_live but not of job_call.
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    follow(QStringLiteral("job_call"), first.get());
    follow(QStringLiteral("job_call"), second.get());
    follow(QStringLiteral("ai_live"), first.get());
    // Both catalogues must have arrived before requests are counted, or a count could be taken too
    // early.
    ASSERT_TRUE(waitUntil([&] {
        return container->read(aiModelOptionsProvider(QStringLiteral("job_call"))).hasData() &&
               container->read(aiModelOptionsProvider(QStringLiteral("ai_live"))).hasData();
    }));
    EXPECT_EQ(asked("job_call"), 1) << "two watchers share one request";
    EXPECT_EQ(asked("ai_live"), 1);
    EXPECT_EQ(container->read(aiModelOptionsProvider(QStringLiteral("ai_live"))).value->selected,
              QStringLiteral("B"));

    first.reset();
    // Pending work runs before the container is asked what it still holds.
    settle();
    EXPECT_TRUE(container->exists(aiModelOptionsProvider(QStringLiteral("job_call")))) << "still watched";
    EXPECT_FALSE(container->exists(aiModelOptionsProvider(QStringLiteral("ai_live"))));
    second.reset();
    settle();
    EXPECT_FALSE(container->exists(aiModelOptionsProvider(QStringLiteral("job_call"))));

    auto again = std::make_unique<QObject>();
    follow(QStringLiteral("job_call"), again.get());
    ASSERT_TRUE(waitUntil(
        [&] { return container->read(aiModelOptionsProvider(QStringLiteral("job_call"))).hasData(); }));
    // The count includes the request from the start of the test: 1 + 1 = 2. A catalogue still
    // cached would have left it at 1.
    EXPECT_EQ(asked("job_call"), 2) << "the next watch asks again";
}

TEST_F(AIModelOptionsProviderTest, AFailedOrMisshapenAnswerIsTheErrorState) {
    // The failures lie at three depths: the HTTP status, the kind of the whole body and one field
    // inside an entry. All end in the same error state.
    const std::pair<const char*, ScriptedResponse> answers[] = {
        {"a server failure", ScriptedResponse::json(500, {{"error", "down"}})},
        {"a list", ScriptedResponse::json(200, Json::array())},
        {"a number as model id", ScriptedResponse::json(200, {{"options", {{{"model", 5}}}}})},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        service.on("GET", api("/me/ai-models"), answer);
        auto owner = std::make_unique<QObject>();
        follow(QStringLiteral("receptionist"), owner.get());
        ASSERT_TRUE(waitUntil([&] {
            return container->read(aiModelOptionsProvider(QStringLiteral("receptionist"))).hasError();
        }));
        // Every round uses the same service id, so its entry has to go before the next one.
        // Otherwise the error left from the previous answer could satisfy the wait.
        owner.reset();
        settle();
    }
}

TEST_F(AIModelOptionsProviderTest, OnlyAnAISelectionRefusalReloadsEveryCatalogue) {
    service.onHandler("GET", api("/me/ai-models"), [](const fake::RecordedRequest&) {
        return ScriptedResponse::text(200, catalogue("A"));
    });
    auto owner = std::make_unique<QObject>();
    follow(QStringLiteral("job_call"), owner.get());
    follow(QStringLiteral("receptionist"), owner.get());
    // One request for each of the two service ids, which is the starting count for the table
    // below.
    ASSERT_TRUE(sawRequests("GET", api("/me/ai-models"), 2));
    settle();

    // Wraps a response in the exception type the check looks for; the refusal code travels in its
    // body.
    const auto failure = [](int status, Json body) {
        http::Response response;
        response.statusCode = status;
        response.body = std::move(body);
        return std::make_exception_ptr(http::HttpFailure(
            http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("failed")));
    };
    struct Case {
        const char* name;
        std::exception_ptr error;
        // A running total since the start of the test, not the number of requests this row causes.
        int expectedRequests;
    };
    // Rows that change nothing keep the total at 2, and each refusal adds one request per watched
    // id: 4, 6, 8. The rows therefore cannot be reordered alone. The code counts only under the
    // key "code" of an HTTP failure, so the same word under "error" or as the message of another
    // exception has no effect.
    const Case cases[] = {
        {"another code", failure(400, {{"code", "validation_error"}}), 2},
        {"the code under another key", failure(400, {{"error", "ai_voice_not_offered"}}), 2},
        {"not an HTTP failure", std::make_exception_ptr(std::runtime_error("ai_model_not_offered")), 2},
        {"a model not offered", failure(400, {{"code", "ai_model_not_offered"}}), 4},
        {"a voice not offered", failure(400, {{"code", "ai_voice_not_offered"}}), 6},
        {"a model unavailable", failure(409, {{"code", "ai_model_unavailable"}}), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        invalidateAIModelOptionsOnRefusal(*container, c.error);
        // Waiting shows that enough requests came; the exact count after settling shows that no
        // further one followed.
        EXPECT_TRUE(sawRequests("GET", api("/me/ai-models"), c.expectedRequests));
        settle();
        EXPECT_EQ(service.count("GET", api("/me/ai-models")), c.expectedRequests);
    }
    // One first read and three reloads for each id, so the total of 8 is evenly split and no
    // refusal reloaded just one catalogue.
    EXPECT_EQ(asked("job_call"), 4);
    EXPECT_EQ(asked("receptionist"), 4);
}

} // namespace
