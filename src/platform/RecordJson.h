#pragma once
// Records to JSON text and back: one object whose members are the record's fields, named
// as the fields, in declaration order, without line breaks. A text that is not a valid
// record (bad JSON, a missing member, a member of the wrong kind) reads as no record.
//
// Writing streams the text straight from the record instead of building a JSON document
// first: a save of a large household is mostly this text, and the document's thousands of
// small allocations cost more than the writing itself. The text is the same, byte for byte,
// as the document's compact dump, so stored records never change shape.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace luma::RecordJson {

namespace detail {

// A JSON string as the document dump writes it: UTF-8 passed through, control characters
// escaped, bytes that are not UTF-8 replaced by U+FFFD.
void appendString(std::string& out, std::string_view s);
// A number as the document dump writes it (shortest form, "1.0" for whole numbers).
void appendDouble(std::string& out, double d);
void appendInteger(std::string& out, long long v);
void appendUnsigned(std::string& out, unsigned long long v);

template <class T>
void append(std::string& out, const T& v);

inline void appendFloat(std::string& out, float f) {
    if (!std::isfinite(f))
        out += "null";
    else
        appendDouble(out, floatForJson(f));
}

inline void appendFloats(std::string& out, std::initializer_list<float> values) {
    out += '[';
    for (const float* f = values.begin(); f != values.end(); ++f) {
        if (f != values.begin()) out += ',';
        appendFloat(out, *f);
    }
    out += ']';
}

template <class T>
struct RecordWriter {
    std::string& out;
    bool first = true;
    template <class M>
    void operator()(const char* name, M& m) {
        out += first ? "\"" : ",\"";
        first = false;
        out += name;  // field names are plain identifiers
        out += "\":";
        append(out, m);
    }
    template <class M>
    void optional(const char* name, M& m) {
        (*this)(name, m);
    }
};

template <class T>
void append(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        appendInteger(out, static_cast<long long>(v));
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        appendUnsigned(out, v);
    } else if constexpr (std::is_integral_v<T>) {
        appendInteger(out, v);
    } else if constexpr (std::is_same_v<T, float>) {
        appendFloat(out, v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v))
            out += "null";
        else
            appendDouble(out, v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        appendString(out, v);
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (v)
            appendString(out, *v);
        else
            out += "null";
    } else if constexpr (std::is_same_v<T, Vec2>) {
        appendFloats(out, {v.x, v.y});
    } else if constexpr (std::is_same_v<T, Vec3>) {
        appendFloats(out, {v.x, v.y, v.z});
    } else if constexpr (std::is_same_v<T, Color>) {
        appendFloats(out, {v.r, v.g, v.b, v.a});
    } else if constexpr (IsRef<T>::value) {
        out += "null";  // a record has no scene to name the target by
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ',';
            append(out, v[i]);
        }
        out += ']';
    } else if constexpr (IsRecord<T>::value) {
        out += '{';
        RecordWriter<T> w{out};
        const_cast<T&>(v).fields(w);
        out += '}';
    } else {
        // Anything else (maps, wired events) goes through the document: rare in records.
        RefContext none;
        out += FieldTraits<T>::save(v, none).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

}  // namespace detail

template <class T>
std::string write(const T& record) {
    std::string out;
    out.reserve(256);
    detail::append(out, record);
    return out;
}

template <class T>
std::optional<T> read(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    T out{};
    RefContext none;
    if (!FieldTraits<T>::load(out, j, none)) return std::nullopt;
    return out;
}

}  // namespace luma::RecordJson
