// The streamed record text must be byte for byte what the JSON document's dump writes:
// stored saves are compared and restored by it, and golden files hold it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "platform/RecordJson.h"

namespace {

using namespace luma;

enum class Kind { A = 0, B = 7 };

struct Inner {
    std::string name;
    Vec3 pos;
    template <class V>
    void fields(V& v) {
        v("name", name);
        v("pos", pos);
    }
};

// Holds a member for each kind of value tried here, so one comparison of the written text covers
// them all. There is no operator==, which is why the tests compare RecordJson::write output
// instead of the structs.
struct Everything {
    bool flag = false;
    int i = 0;
    long long big = 0;
    unsigned u = 0;
    Kind kind = Kind::A;
    float f = 0;
    double d = 0;
    std::string s;
    std::optional<std::string> maybe;
    Vec2 v2;
    Color color;
    std::vector<Inner> inner;
    std::vector<int> numbers;
    std::map<std::string, int> table;
    std::optional<std::string> absent;
    // The visitor gets each name and a reference to the member, so one list serves code that reads
    // the members and code that fills them. The names must match the keys in the literal texts
    // below.
    template <class V>
    void fields(V& v) {
        v("flag", flag);
        v("i", i);
        v("big", big);
        v("u", u);
        v("kind", kind);
        v("f", f);
        v("d", d);
        v("s", s);
        v("maybe", maybe);
        v("v2", v2);
        v("color", color);
        v("inner", inner);
        v("numbers", numbers);
        v("table", table);
        v.optional("absent", absent);
    }
};

// What reading through the JSON document gives: the streamed reader must agree with it.
template <class T>
std::optional<T> documentRead(std::string_view text) {
    // With no callback and exceptions turned off, a syntax error comes back as a discarded value
    // that the next line can test.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    // "[]" and "null" are valid JSON and pass the first check; the second refuses them, since a
    // record has to be an object.
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    T out{};
    RefContext none;
    if (!FieldTraits<T>::load(out, j, none)) return std::nullopt;
    return out;
}

// Checks first that both ways agree on taking the text at all, then compares what they read by
// writing both out again. When both refuse, the check passes, so a caller that needs a text to be
// accepted must assert that separately.
void expectSameReading(std::string_view text) {
    auto streamed = RecordJson::read<Everything>(text);
    auto document = documentRead<Everything>(text);
    ASSERT_EQ(streamed.has_value(), document.has_value()) << text;
    if (streamed) {
        EXPECT_EQ(RecordJson::write(*streamed), RecordJson::write(*document)) << text;
    }
}

std::string documentDump(const Everything& e) {
    RefContext none;
    return FieldTraits<Everything>::save(e, none).dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(RecordJson, StreamedTextMatchesTheDocumentDump) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float f;
        double d;
        std::string s;
    };
    // JSON has no infinity or NaN, and the document's dump writes null for them. The string with a
    // zero byte is built with its length, 6, because a plain literal would end at the zero.
    Case cases[] = {
        {"plain", 0.1f, 0.1, "Casa da Ana"},
        {"whole numbers keep their point", 3.f, 1e6, ""},
        {"negative zero", -0.f, -0.0, "ç ã é"},
        {"huge and tiny", 3.4e38f, 1e-300, "\xF0\x9F\x8F\xA0 emoji"},
        {"denormal", 1e-45f, 5e-324, "tab\there\nnew \"quoted\" back\\slash"},
        {"not finite", inf, std::numeric_limits<double>::quiet_NaN(), std::string("nul\0x\x1f\x7f", 6)},
        {"nan", nan, -std::numeric_limits<double>::infinity(), "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D rtl"},
        {"invalid UTF-8", 12.5f, 2.5, "bad \xC3 byte \xFF and \xED\xA0\x80 surrogate \xC0\xAF overlong"},
        {"cut sequence", -7.25f, 0, "end \xE2\x82"},
        {"long UTF-8", 1e-7f, 123456789.125, "\xF4\x8F\xBF\xBF max \xF4\x90\x80\x80 past"},
    };
    for (auto& c : cases) {
        Everything e;
        e.flag = true;
        e.i = -42;
        e.big = std::numeric_limits<long long>::min();
        e.u = std::numeric_limits<unsigned>::max();
        e.kind = Kind::B;
        e.f = c.f;
        e.d = c.d;
        e.s = c.s;
        e.maybe = c.s;
        e.v2 = {c.f, -c.f};
        e.color = {0.2f, 0.4f, c.f, 1};
        e.inner = {{c.s, {c.f, 1.5f, -2}}, {"x", {}}};
        e.numbers = {1, -2, 3};
        // The case's string serves as a key as well, so keys must be escaped and repaired like
        // values. The map sorts by key, so the order given here does not matter.
        e.table = {{"b", 2}, {c.s, 1}};
        EXPECT_EQ(RecordJson::write(e), documentDump(e)) << c.what;
    }
    Everything empty;
    EXPECT_EQ(RecordJson::write(empty), documentDump(empty));
}

TEST(RecordJson, RandomValuesMatchTheDocumentDumpAndReadBack) {
    // The fixed seed repeats the same values on each run with the same library, so the round
    // number in a failure is enough to find the case again.
    std::mt19937 rng(2026);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_int_distribution<int> byte(0, 255), len(0, 12);
    for (int round = 0; round < 2000; ++round) {
        Everything e;
        uint32_t fb = bits(rng);
        std::memcpy(&e.f, &fb, sizeof fb);
        uint64_t db = (static_cast<uint64_t>(bits(rng)) << 32) | bits(rng);
        std::memcpy(&e.d, &db, sizeof db);
        e.i = static_cast<int>(bits(rng));
        for (int k = len(rng); k > 0; --k) e.s += static_cast<char>(byte(rng));
        e.v2 = {static_cast<float>(bits(rng) % 100000) / 100, -0.5f};
        std::string text = RecordJson::write(e);
        ASSERT_EQ(text, documentDump(e)) << "round " << round;
        // Infinity and NaN have no number in JSON, so only finite values are read back.
        if (std::isfinite(e.f) && std::isfinite(e.d)) {
            auto back = RecordJson::read<Everything>(text);
            ASSERT_TRUE(back) << text;
            EXPECT_EQ(back->i, e.i);
            EXPECT_EQ(back->f, e.f);
            // Compares texts and not back->s with e.s: bytes that are not UTF-8 were replaced when
            // text was written, so the string read may differ from the first one, but writing it
            // again must change nothing.
            EXPECT_EQ(RecordJson::write(*back), text);
        }
    }
}

// big is 2^53 + 1, the first whole number a double cannot hold, so a reader that goes through
// double gives 9007199254740992. pos comes with two and with three numbers, numbers has an int
// written as 3e2, and s mixes escapes with a surrogate pair.
const char* kValid =
    R"({"flag":true,"i":-42,"big":9007199254740993,"u":4294967295,"kind":7,"f":0.1,"d":1e-300,)"
    R"("s":"a\u00e7\ud83c\udfe0\n\"x\"\/","maybe":null,"v2":[1,2.5],"color":"#FF8000CC",)"
    R"("inner":[{"name":"q","pos":[1,2]},{"name":"r","pos":[1,2,3],"extra":[[{}],{"a":[]}]}],)"
    R"("numbers":[1,-2,3e2],"table":{"b":2,"a":1},"absent":"here"})";

TEST(RecordJson, StreamedReadingAgreesWithTheDocument) {
    // The second entry is read again by index at the end of the test, so new texts belong after
    // it.
    const char* cases[] = {
        kValid,
        // Members in another order, unknown members, repeats (the last one counts).
        R"({"table":{},"numbers":[],"inner":[],"color":[0,0,0],"v2":[0,0],"maybe":"m","s":"","d":0,)"
        R"("f":0,"kind":0,"u":0,"big":0,"i":0,"flag":false,"i":5,"zzz":{"deep":[1,[2,[3]]]}})",
        R"({"flag":true,"flag":"no","i":1,"big":1,"u":1,"kind":0,"f":1,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,1],"color":[1,1,1,1],"inner":[],"numbers":[],"table":{}})",
        R"({"flag":"no","flag":true,"i":1,"big":1,"u":1,"kind":0,"f":1,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,1],"color":[1,1,1,1],"inner":[],"numbers":[],"table":{}})",
        // Wrong kinds: a whole float in an int, a fraction in an int, out of range.
        R"({"flag":true,"i":2.0,"big":1e3,"u":1,"kind":0,"f":1,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,1],"color":[1,1,1],"inner":[],"numbers":[],"table":{}})",
        R"({"flag":true,"i":2.5,"big":1,"u":1,"kind":0,"f":1,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,1],"color":[1,1,1],"inner":[],"numbers":[],"table":{}})",
        R"({"flag":true,"i":1,"big":1,"u":-1,"kind":0,"f":1,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,1],"color":[1,1,1],"inner":[],"numbers":[],"table":{}})",
        R"({"flag":true,"i":1,"big":18446744073709551615,"u":1,"kind":0,"f":1e400,"d":1,"s":"",)"
        R"("maybe":null,"v2":[1,1],"color":[1,1,1],"inner":[],"numbers":[],"table":{}})",
        // A float beyond a float's range, however finite as a double.
        R"({"flag":true,"i":1,"big":1,"u":1,"kind":0,"f":1e39,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,1],"color":[1,1,1],"inner":[],"numbers":[],"table":{}})",
        R"({"flag":true,"i":1,"big":1,"u":1,"kind":0,"f":1,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,1,1],"color":[1,1],"inner":[],"numbers":[],"table":{}})",
        R"({"flag":true,"i":1,"big":1,"u":1,"kind":0,"f":1,"d":1,"s":"","maybe":null,)"
        R"("v2":[1,"1"],"color":"#12","inner":[{"name":1,"pos":[0,0]}],"numbers":[],"table":{}})",
        // Not JSON, or not an object.
        "",
        "[]",
        "null",
        "{",
        R"({"i":1,})",
        R"({"i":01})",
        "{\"s\":\"tab\tin\"}",
        R"({"s":"\ud800"})",
        R"({"s":"\udc00"})",
        R"({"s":"\x"})",
        "{} x",
        "\xEF\xBB\xBF{}",
        "\xEF\xBB{}",
        R"({"a":tru})",
        R"({"a":-})",
        R"({"a":1.})",
        R"({"a":1e})",
        R"({"a":[1 2]})",
        R"({"a":{"b"}})",
        "{\"s\":\"\xC3\"}",
    };
    for (const char* text : cases) expectSameReading(text);
    // Agreement alone would also hold if both readers refused or misread kValid alike, so its
    // values are pinned here.
    auto valid = RecordJson::read<Everything>(kValid);
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->s, "a\xC3\xA7\xF0\x9F\x8F\xA0\n\"x\"/");
    EXPECT_EQ(valid->big, 9007199254740993LL);
    EXPECT_EQ(valid->inner.size(), 2u);
    EXPECT_EQ(RecordJson::read<Everything>(cases[1])->i, 5);  // the repeated member's last value
}

TEST(RecordJson, DamagedTextsReadAlikeBothWays) {
    // Record texts damaged by flipped, lost or added bytes must be taken or refused alike.
    std::mt19937 rng(7);
    const std::string valid = kValid;
    // Mostly characters with a meaning in JSON, so an edit often changes the structure or a
    // number; the last three bytes can break the UTF-8.
    const char bytes[] = "{}[]\",:0123456789.eE+-tfnul \\\x80\xC3\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
            // The + 1 lets an insertion land after the last byte; the other two edits skip that
            // position.
            size_t at = rng() % (text.size() + 1);
            char b = bytes[rng() % (sizeof bytes - 1)];
            switch (rng() % 3) {
                case 0:
                    if (at < text.size()) text[at] = b;
                    break;
                case 1:
                    if (at < text.size()) text.erase(at, 1);
                    break;
                default:
                    text.insert(text.begin() + static_cast<long>(at), b);
            }
        }
        expectSameReading(text);
    }
}

}  // namespace
