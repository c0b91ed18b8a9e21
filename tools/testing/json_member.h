#pragma once

// A member of a JSON record read without touching the record: null when the
// record is no object or has no such member. A const record's operator[]
// asserts on a missing key (and is undefined behaviour without assertions);
// a read of a record the code did not make goes through this.

#include <nlohmann/json.hpp>

namespace velquin::testing {

template <class Json>
const Json& jsonMember(const Json& record, const typename Json::object_t::key_type& key) {
    static const Json none;
    if (!record.is_object()) {
        return none;
    }
    const auto it = record.find(key);
    return it == record.end() ? none : *it;
}

} // namespace velquin::testing
