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
#include <limits>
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
    // Field names are plain identifiers written as literals, so their length is known
    // here and nothing needs escaping.
    template <size_t N, class M>
    void operator()(const char (&name)[N], M& m) {
        if (first)
            out += '"';
        else
            out.append(",\"", 2);
        first = false;
        out.append(name, N - 1);
        out.append("\":", 2);
        append(out, m);
    }
    template <size_t N, class M>
    void optional(const char (&name)[N], M& m) {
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

// ---- Reading ----
//
// The text is read straight into the record, with no document in between, and accepts
// and refuses exactly what the document path does: strict JSON (the whole text), members
// in any order, unknown members skipped, a repeated member read from its last
// occurrence, and the same rules for each kind of field.

enum class Got { Ok, Mismatch, Bad };  // Bad: not JSON, the whole text is refused

struct Number {
    enum Kind { Integer, Unsigned, Float } kind = Integer;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    // As the document reads numbers: as a double, or as a float straight from the value.
    double asDouble() const {
        return kind == Float ? d : kind == Integer ? static_cast<double>(i) : static_cast<double>(u);
    }
    float asFloat() const {
        return kind == Float     ? static_cast<float>(d)
               : kind == Integer ? static_cast<float>(i)
                                 : static_cast<float>(u);
    }
};

class Reader {
public:
    explicit Reader(std::string_view text);
    void skipSpace();
    bool atEnd() {
        skipSpace();
        return pos_ == text_.size();
    }
    // The next character after white space, or 0 at the end.
    char peek() {
        skipSpace();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    bool string(std::string& out);
    bool number(Number& out);
    bool literal(std::string_view word);
    // Any one value, checked but not kept.
    bool skipValue();
    // Skips one value and gives its text, for fields read through the document.
    std::optional<std::string_view> rawValue();

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// A value that is valid JSON but not of the field's kind: skipped, and reported so.
inline Got mismatch(Reader& r) {
    return r.skipValue() ? Got::Mismatch : Got::Bad;
}

template <class T>
Got read(Reader& r, T& out);

// The elements of an array, each read by `element`; a mismatched element still lets the
// rest be checked for syntax.
template <class F>
Got readArray(Reader& r, F&& element) {
    if (r.peek() != '[') return mismatch(r);
    r.take('[');
    Got result = Got::Ok;
    if (r.take(']')) return result;
    for (;;) {
        Got g = element();
        if (g == Got::Bad) return Got::Bad;
        if (g == Got::Mismatch) result = Got::Mismatch;
        if (r.take(']')) return result;
        if (!r.take(',')) return Got::Bad;
    }
}

// Up to N numbers as floats, for vectors and colours: `count` says how many arrived.
template <size_t N>
Got readFloats(Reader& r, float (&out)[N], size_t& count) {
    count = 0;
    bool tooMany = false;
    Got g = readArray(r, [&] {
        Number n;
        if (r.peek() != '-' && (r.peek() < '0' || r.peek() > '9')) return mismatch(r);
        if (!r.number(n)) return Got::Bad;
        if (count < N)
            out[count++] = n.asFloat();
        else
            tooMany = true;
        return Got::Ok;
    });
    return g == Got::Ok && tooMany ? Got::Mismatch : g;
}

template <class T>
struct RecordReader {
    // Per member: seen at all, and whether its last occurrence read well.
    Reader& r;
    std::string_view key;
    bool matched = false;
    Got got = Got::Ok;
    template <class M>
    void operator()(const char* name, M& m) {
        if (matched || key != name) return;
        matched = true;
        got = read(r, m);
    }
    template <class M>
    void optional(const char* name, M& m) {
        (*this)(name, m);
    }
};

struct RecordCheck {
    const std::vector<std::pair<std::string, bool>>& last;  // member name -> read well
    bool ok = true;
    const std::pair<std::string, bool>* find(const char* name) const {
        for (auto it = last.rbegin(); it != last.rend(); ++it)
            if (it->first == name) return &*it;
        return nullptr;
    }
    template <class M>
    void operator()(const char* name, M&) {
        auto* seen = find(name);
        if (!seen || !seen->second) ok = false;
    }
    template <class M>
    void optional(const char* name, M&) {
        auto* seen = find(name);
        if (seen && !seen->second) ok = false;
    }
};

template <class T>
Got read(Reader& r, T& out) {
    char c = r.peek();
    if constexpr (std::is_same_v<T, bool>) {
        if (c == 't' || c == 'f') {
            out = c == 't';
            return r.literal(c == 't' ? "true" : "false") ? Got::Ok : Got::Bad;
        }
        return mismatch(r);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        if (c != '-' && (c < '0' || c > '9')) return mismatch(r);
        Number n;
        if (!r.number(n)) return Got::Bad;
        long long x = 0;
        if (n.kind == Number::Float) {
            if (!std::isfinite(n.d) || n.d != std::floor(n.d) || std::fabs(n.d) > 9e18) return Got::Mismatch;
            x = static_cast<long long>(n.d);
        } else {
            x = n.kind == Number::Integer ? n.i : static_cast<long long>(n.u);
        }
        using Under = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
        using U = typename Under::type;
        if constexpr (sizeof(U) < sizeof(long long)) {
            if (x < static_cast<long long>(std::numeric_limits<U>::min()) ||
                x > static_cast<long long>(std::numeric_limits<U>::max()))
                return Got::Mismatch;
        }
        out = static_cast<T>(x);
        return Got::Ok;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (c != '-' && (c < '0' || c > '9')) return mismatch(r);
        Number n;
        if (!r.number(n)) return Got::Bad;
        double d = n.asDouble();
        // Refused like an int out of its range: a float would turn 1e39 into infinity,
        // which the writer cannot write back.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            return Got::Mismatch;
        out = static_cast<T>(d);
        return Got::Ok;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (c != '"') return mismatch(r);
        return r.string(out) ? Got::Ok : Got::Bad;
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (c == 'n') {
            out.reset();
            return r.literal("null") ? Got::Ok : Got::Bad;
        }
        if (c != '"') return mismatch(r);
        std::string s;
        if (!r.string(s)) return Got::Bad;
        out = std::move(s);
        return Got::Ok;
    } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3>) {
        constexpr size_t kMin = 2, kMax = std::is_same_v<T, Vec2> ? 2 : 3;
        float f[kMax] = {};
        size_t count = 0;
        Got g = readFloats(r, f, count);
        if (g != Got::Ok) return g;
        if (count < kMin) return Got::Mismatch;
        if constexpr (std::is_same_v<T, Vec2>)
            out = {f[0], f[1]};
        else
            out = {f[0], f[1], count > 2 ? f[2] : 0.f};
        return Got::Ok;
    } else if constexpr (std::is_same_v<T, Color>) {
        if (c == '"') {
            std::string s;
            if (!r.string(s)) return Got::Bad;
            return parseHexColor(s, out) ? Got::Ok : Got::Mismatch;
        }
        float f[4] = {};
        size_t count = 0;
        Got g = readFloats(r, f, count);
        if (g != Got::Ok) return g;
        if (count < 3) return Got::Mismatch;
        out = {f[0], f[1], f[2], count > 3 ? f[3] : 1.f};
        return Got::Ok;
    } else if constexpr (IsRef<T>::value) {
        // A record has no scene to find a target in: only "none" reads.
        if (c == 'n') {
            out = nullptr;
            return r.literal("null") ? Got::Ok : Got::Bad;
        }
        return mismatch(r);
    } else if constexpr (IsVector<T>::value) {
        T items;
        Got g = readArray(r, [&] {
            typename IsVector<T>::Element e{};
            Got one = read(r, e);
            if (one == Got::Ok) items.push_back(std::move(e));
            return one;
        });
        if (g == Got::Ok) out = std::move(items);
        return g;
    } else if constexpr (IsRecord<T>::value) {
        if (c != '{') return mismatch(r);
        r.take('{');
        T fresh{};
        std::vector<std::pair<std::string, bool>> last;
        if (!r.take('}')) {
            for (;;) {
                if (r.peek() != '"') return Got::Bad;
                std::string key;
                if (!r.string(key) || !r.take(':')) return Got::Bad;
                RecordReader<T> one{r, key};
                fresh.fields(one);
                if (!one.matched) {
                    if (!r.skipValue()) return Got::Bad;
                } else {
                    if (one.got == Got::Bad) return Got::Bad;
                    last.emplace_back(std::move(key), one.got == Got::Ok);
                }
                if (r.take('}')) break;
                if (!r.take(',')) return Got::Bad;
            }
        }
        RecordCheck check{last};
        fresh.fields(check);
        if (!check.ok) return Got::Mismatch;
        out = std::move(fresh);
        return Got::Ok;
    } else {
        // Anything else (maps, wired events) is read through the document: rare in records.
        std::optional<std::string_view> raw = r.rawValue();
        if (!raw) return Got::Bad;
        Json j = Json::parse(raw->begin(), raw->end(), nullptr, false);
        RefContext none;
        return !j.is_discarded() && FieldTraits<T>::load(out, j, none) ? Got::Ok : Got::Mismatch;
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
    detail::Reader r(text);
    if (r.peek() != '{') return std::nullopt;
    T out{};
    if (detail::read(r, out) != detail::Got::Ok || !r.atEnd()) return std::nullopt;
    return out;
}

}  // namespace luma::RecordJson
