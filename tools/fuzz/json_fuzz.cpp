// The one parse of outside JSON and the strict readers on what it gives.
#include "core/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

// The body is not narrowed to an object before the readers run, so arrays, strings and numbers
// reach the lookups by key as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Json value = wire::parse(text);
    if (value.is_discarded()) {
        return 0;
    }
    // What was read re-reads to the same value.
    const Json again = wire::parse(value.dump());
    // Both tests are needed: the first catches a dump that no longer parses, the second one that
    // parses to something else.
    if (again.is_discarded() || again != value) {
        abort();
    }
    const Json copy = value;
    for (const char* key : {"id", "status", "created_at", "amount", "data", "items"}) {
        const Json* found = wire::find(copy, key);
        (void)wire::integer(found, 0, wire::kMaxSafeInteger);
        (void)wire::booleanAt(copy, key);
        (void)wire::utcDateTimeAt(copy, key);
        (void)wire::dateTimeAt(copy, key);
        // Only a JsonTypeError from these four readers counts as a refusal. The readers above the
        // try have no such allowance, so an exception from them ends the run.
        try {
            (void)wire::optTextAt(copy, key);
            (void)wire::optIntegerAt(copy, key);
            (void)wire::optBooleanAt(copy, key);
            (void)wire::optListAt(copy, key);
        } catch (const JsonTypeError&) {
        }
    }
    (void)wire::find(copy, {"data", "items"});
    return 0;
}
