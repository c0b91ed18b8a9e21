#pragma once

// A record's fields as one table: per field its key, its member and the kind
// that reads and writes it, optionally the member of the record's Changes that
// replaces it on copy. Reading, writing and copying walk the same table, so a
// key is named once.
//
// A kind is a type with
//   static void read(const Source&, const wire::Keys&, T& member);
//   static void write(OrderedJson& out, const char* key, const T& member);
// (a kind without write reads only), where Source is the kind's `using Source = ...` (Json when it has none).
// A kind decides the absent-versus-null rules; read may leave the member as the record's default.

#include "core/utils/json.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace velquin::wire {

// The keys a field is read under, in order; errors name the first.
struct Keys {
    const char* first = nullptr;
    const char* second = nullptr;
};

// The Changes of a record that has one, else an empty stand-in.
struct NoChanges {};
template <typename Record> struct ChangesOf { using type = NoChanges; };
template <typename Record>
requires requires {
    typename Record::Changes;
}
struct ChangesOf<Record> {
    using type = typename Record::Changes;
};

template <typename Kind> struct SourceOf { using type = Json; };
template <typename Kind>
requires requires {
    typename Kind::Source;
}
struct SourceOf<Kind> {
    using type = typename Kind::Source;
};

template <typename Record, typename Source = Json> struct Field {
    using Changes = typename ChangesOf<Record>::type;

    const char* key = nullptr;
    // Another key also read; before key when aliasFirst.
    const char* alias = nullptr;
    bool aliasFirst = false;
    // Written ahead of the fields not so marked.
    bool leads = false;
    void (*read)(const Source&, const Keys&, Record&) = nullptr;
    void (*write)(OrderedJson&, const char*, const Record&) = nullptr;
    void (*copy)(const Changes&, Record&) = nullptr;

    constexpr Keys keys() const { return aliasFirst ? Keys{alias, key} : Keys{key, alias}; }
    // Read under alias first (errors name it), else under key; written under key.
    constexpr Field readFirst(const char* name) const {
        Field f = *this;
        f.alias = name;
        f.aliasFirst = true;
        return f;
    }
    // Read under key, else under name.
    constexpr Field orElse(const char* name) const {
        Field f = *this;
        f.alias = name;
        f.aliasFirst = false;
        return f;
    }
    constexpr Field readOnly() const {
        Field f = *this;
        f.write = nullptr;
        return f;
    }
    constexpr Field writtenFirst() const {
        Field f = *this;
        f.leads = true;
        return f;
    }
    // A writer that sees the whole record.
    constexpr Field writtenBy(void (*writer)(OrderedJson&, const char*, const Record&)) const {
        Field f = *this;
        f.write = writer;
        return f;
    }
};

namespace field_detail {

template <typename M> struct MemberOf;
template <typename C, typename T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

} // namespace field_detail

// field<&Record::member, Kind>("key"), or with &Record::Changes::member third
// when a copy may replace it.
template <auto Member, typename Kind, auto Change = nullptr>
constexpr Field<typename field_detail::MemberOf<decltype(Member)>::Class, typename SourceOf<Kind>::type>
field(const char* key) {
    using Record = typename field_detail::MemberOf<decltype(Member)>::Class;
    using Source = typename SourceOf<Kind>::type;
    Field<Record, Source> f;
    f.key = key;
    f.read = [](const Source& source, const Keys& keys, Record& record) {
        Kind::read(source, keys, record.*Member);
    };
    // A kind without write reads only.
    if constexpr (requires(OrderedJson & out, const char* name, const Record& record) {
                      Kind::write(out, name, record.*Member);
                  }) {
        f.write = [](OrderedJson& out, const char* name, const Record& record) {
            Kind::write(out, name, record.*Member);
        };
    }
    if constexpr (!std::is_same_v<decltype(Change), std::nullptr_t>) {
        f.copy = [](const typename Field<Record, Source>::Changes& changes, Record& record) {
            if (const auto& change = changes.*Change) {
                record.*Member = *change;
            }
        };
    }
    return f;
}

template <typename Record, typename Source, std::size_t N>
void readFields(const std::array<Field<Record, Source>, N>& fields, const Source& source, Record& record) {
    for (const auto& f : fields) {
        f.read(source, f.keys(), record);
    }
}

template <typename Record, typename Source, std::size_t N>
Record readFields(const std::array<Field<Record, Source>, N>& fields, const Source& source) {
    Record record;
    readFields(fields, source, record);
    return record;
}

template <typename Record, typename Source, std::size_t N>
void writeFields(const std::array<Field<Record, Source>, N>& fields, const Record& record, OrderedJson& out) {
    for (const bool leading : {true, false}) {
        for (const auto& f : fields) {
            if (f.write && f.leads == leading) {
                f.write(out, f.key, record);
            }
        }
    }
}

// An object of the written fields, in table order (leading ones first).
template <typename Record, typename Source, std::size_t N>
OrderedJson writeFields(const std::array<Field<Record, Source>, N>& fields, const Record& record) {
    OrderedJson out = OrderedJson::object();
    writeFields(fields, record, out);
    return out;
}

// The record with every field its change sets replaced.
template <typename Record, typename Source, std::size_t N>
Record copyFields(const std::array<Field<Record, Source>, N>& fields, const Record& record,
                  const typename Field<Record, Source>::Changes& changes) {
    Record copy = record;
    for (const auto& f : fields) {
        if (f.copy) {
            f.copy(changes, copy);
        }
    }
    return copy;
}

} // namespace velquin::wire
