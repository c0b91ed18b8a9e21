#pragma once

// The reader of large job answers: simdjson's parsed document read with the
// same rules as JsonReader (fallback keys, strict types, times, variable
// maps), so a record reads the same whichever reader built it. Small parts
// of a document go on as nlohmann values (toJson).

#include "core/jobs/job_json.h"

#include <simdjson.h>

#include <memory>
#include <string_view>

namespace velquin::jobs {

// A parsed document; its elements live as long as it does.
class FastJsonDocument {
public:
    // Throws JsonTypeError for text that is not JSON or nests deeper than
    // wire::kMaxNesting.
    explicit FastJsonDocument(std::string_view text);
    simdjson::dom::element root() const { return root_; }

private:
    std::unique_ptr<simdjson::dom::parser> parser_;
    simdjson::dom::element root_;
};

// The same value as an nlohmann document (integers stay integers).
Json toJson(simdjson::dom::element value);

class FastJsonReader {
public:
    using Value = simdjson::dom::element;
    using Fallback = JsonReader::Fallback;

    // Throws JsonTypeError when value is not an object.
    FastJsonReader(Value value, const char* what, Fallback fallback = Fallback::pascal);

    // The non-null value under key or its fallback.
    std::optional<Value> find(const char* key) const;
    std::optional<Value> find(const char* key, const char* fallback) const;

    std::optional<QString> text(const char* key) const { return textOf(key, find(key)); }
    std::optional<QString> text(const char* key, const char* fb) const { return textOf(key, find(key, fb)); }
    std::optional<qint64> integer(const char* key) const { return integerOf(key, find(key)); }
    std::optional<qint64> integer(const char* key, const char* fb) const {
        return integerOf(key, find(key, fb));
    }
    // An integer within lo..hi, else nothing (never a type error).
    std::optional<qint64> integerWithin(const char* key, qint64 lo, qint64 hi) const;
    std::optional<bool> flag(const char* key) const { return flagOf(key, find(key)); }
    // A present value other than false.
    bool presentAndNotFalse(const char* key) const;
    std::optional<QStringList> texts(const char* key) const { return textsOf(key, find(key)); }
    std::optional<VariableMap> variables(const char* key) const { return variablesOf(key, find(key)); }
    std::optional<VariableMap> variables(const char* key, const char* fb) const {
        return variablesOf(key, find(key, fb));
    }
    // The object at key as an nlohmann value; another type throws.
    std::optional<Json> objectJson(const char* key) const;
    std::optional<QDateTime> time(const char* key) const { return timeOf(key, find(key)); }

    template <typename F>
    auto record(const char* key, F read) const -> std::optional<decltype(read(Value()))> {
        const std::optional<Value> v = find(key);
        if (!v) {
            return std::nullopt;
        }
        if (!v->is_object()) {
            typeError(key, "an object");
        }
        return read(*v);
    }
    template <typename F>
    auto records(const char* key, F read) const -> std::optional<std::vector<decltype(read(Value()))>> {
        const std::optional<Value> v = find(key);
        if (!v) {
            return std::nullopt;
        }
        simdjson::dom::array items;
        if (v->get_array().get(items) != simdjson::SUCCESS) {
            typeError(key, "a list");
        }
        std::vector<decltype(read(Value()))> out;
        out.reserve(items.size());
        for (Value item : items) {
            if (!item.is_object()) {
                typeError(key, "a list of objects");
            }
            out.push_back(read(item));
        }
        return out;
    }

    [[noreturn]] void typeError(const char* key, const char* expected) const;

private:
    std::optional<Value> member(std::string_view key) const;
    std::optional<QString> textOf(const char* key, const std::optional<Value>& v) const;
    std::optional<qint64> integerOf(const char* key, const std::optional<Value>& v) const;
    std::optional<bool> flagOf(const char* key, const std::optional<Value>& v) const;
    std::optional<QStringList> textsOf(const char* key, const std::optional<Value>& v) const;
    std::optional<VariableMap> variablesOf(const char* key, const std::optional<Value>& v) const;
    std::optional<QDateTime> timeOf(const char* key, const std::optional<Value>& v) const;

    simdjson::dom::object object_;
    const char* what_;
    Fallback fallback_;
    bool hasPascalKeys_ = false;
};

// The reader of each kind of document, for readers written once for both.
inline JsonReader readerOf(const Json& value, const char* what) {
    return JsonReader(value, what);
}
inline FastJsonReader readerOf(simdjson::dom::element value, const char* what) {
    return FastJsonReader(value, what);
}

} // namespace velquin::jobs
