// Stored records keep one shape: saves are compared and restored by their text, and
// golden files hold it. These pin the text written and what a text must be to read.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "platform/RecordJson.h"

namespace {

using namespace luma;

// B is 7 and not 1, so the expected "kind":7 can only come from the enumerator's value, not from
// its position in the list.
enum class Kind { A = 0, B = 7 };

// The record inside a record, reached through a list. The texts below give its pos two numbers or
// three, and both are read.
struct Inner {
    std::string name;
    Vec3 pos;
    // One list of members serves both directions: writing takes the names and values from it,
    // reading fills the same references. The order of the calls is the order of the members in the
    // written text, so moving a line here changes every expected text; reading takes them in any
    // order.
    template <class V>
    void fields(V& v) {
        v("name", name);
        v("pos", pos);
    }
};

// Holds one member of each kind the tests cover. A new member must also go into fields(), and then
// into the expected texts and the accepted ones, unless it is registered as optional.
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
        // Unlike the members above, this one may be missing from a text: three of the accepted
        // texts below leave it out. When empty it is still written, as null, the same as "maybe".
        v.optional("absent", absent);
    }
};

// The members that filled() sets alike for every case. It ends in a comma, so each expected text
// goes on from "f" and brings the closing brace.
constexpr const char* kPrefix = R"({"flag":true,"i":-42,"big":-9223372036854775808,"u":4294967295,"kind":7,)";

// Puts f in four places (f, v2, color and the pos of inner), so one value is checked alone and
// inside each kind of list. maybe and absent stay empty and come out as null.
Everything filled(float f, double d, std::string s) {
    Everything e;
    e.flag = true;
    e.i = -42;
    // The least value has no positive counterpart in a long long, so code that negates it before
    // writing the digits would overflow.
    e.big = std::numeric_limits<long long>::min();
    e.u = std::numeric_limits<unsigned>::max();
    e.kind = Kind::B;
    e.f = f;
    e.d = d;
    e.s = std::move(s);
    e.v2 = {f, -f};
    // 0.2f is not exactly 0.2; the expected text holds the shortest digits that give the same
    // float back, not those of its value as a double.
    e.color = {0.2f, 0.4f, f, 1};
    e.inner = {{"q", {f, 1.5f, -2}}};
    e.numbers = {1, -2};
    // Given with b first; the map sorts by key, so the text has a before b.
    e.table = {{"b", 2}, {"a", 1}};
    return e;
}

TEST(RecordJson, WritesTheStoredShape) {
    using namespace std::string_literals;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float f;
        double d;
        std::string s;
        std::string expected;  // after kPrefix
    };
    // Bytes outside ASCII stand in ordinary literals between the raw ones, since a raw literal
    // would keep \xC3 as four characters. The s suffix on the escapes case keeps the text going
    // past its \0. In the last case the surrogate's three bytes give three U+FFFD, the overlong
    // form's two give two, and the cut E2 82 gives a single one.
    const Case cases[] = {
        {"shortest floats, sorted map", 0.1f, 0.1, "Casa da Ana",
         R"("f":0.1,"d":0.1,"s":"Casa da Ana","maybe":null,"v2":[0.1,-0.1],"color":[0.2,0.4,0.1,1.0],)"
         R"("inner":[{"name":"q","pos":[0.1,1.5,-2.0]}],"numbers":[1,-2],"table":{"a":1,"b":2},"absent":null})"},
        {"whole numbers keep their point", 3.f, 1e6, "",
         R"("f":3.0,"d":1000000.0,"s":"","maybe":null,"v2":[3.0,-3.0],"color":[0.2,0.4,3.0,1.0],)"
         R"("inner":[{"name":"q","pos":[3.0,1.5,-2.0]}],"numbers":[1,-2],"table":{"a":1,"b":2},"absent":null})"},
        {"extremes, UTF-8 passed through", 3.4e38f, 1e-300, "\xC3\xA7 \xF0\x9F\x8F\xA0",
         R"("f":3.4e+38,"d":1e-300,"s":")"
         "\xC3\xA7 \xF0\x9F\x8F\xA0"
         R"(","maybe":null,"v2":[3.4e+38,-3.4e+38],"color":[0.2,0.4,3.4e+38,1.0],)"
         R"("inner":[{"name":"q","pos":[3.4e+38,1.5,-2.0]}],"numbers":[1,-2],"table":{"a":1,"b":2},"absent":null})"},
        {"escapes", -0.f, 5e-324, "t\tn\n\"q\" b\\ nul\0\x1f\x7f"s,
         R"("f":-0.0,"d":5e-324,"s":"t\tn\n\"q\" b\\ nul\u0000\u001f)"
         "\x7f"
         R"(","maybe":null,"v2":[-0.0,0.0],"color":[0.2,0.4,-0.0,1.0],)"
         R"("inner":[{"name":"q","pos":[-0.0,1.5,-2.0]}],"numbers":[1,-2],"table":{"a":1,"b":2},"absent":null})"},
        {"not finite as null", inf, std::numeric_limits<double>::quiet_NaN(), "x",
         R"("f":null,"d":null,"s":"x","maybe":null,"v2":[null,null],"color":[0.2,0.4,null,1.0],)"
         R"("inner":[{"name":"q","pos":[null,1.5,-2.0]}],"numbers":[1,-2],"table":{"a":1,"b":2},"absent":null})"},
        // Bytes that are not UTF-8 (a lone lead, a surrogate, an overlong form, a cut
        // sequence) become U+FFFD, so the text stays valid JSON.
        {"invalid UTF-8 replaced", 12.5f, 2.5, "a\xC3 b\xED\xA0\x80 c\xC0\xAF d\xE2\x82",
         R"("f":12.5,"d":2.5,"s":"a)"
         "\xEF\xBF\xBD b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD c\xEF\xBF\xBD\xEF\xBF\xBD d\xEF\xBF\xBD"
         R"(","maybe":null,"v2":[12.5,-12.5],"color":[0.2,0.4,12.5,1.0],)"
         R"("inner":[{"name":"q","pos":[12.5,1.5,-2.0]}],"numbers":[1,-2],"table":{"a":1,"b":2},"absent":null})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordJson::write(filled(c.f, c.d, c.s)), kPrefix + c.expected) << c.what;
}

TEST(RecordJson, RandomValuesReadBackTheSame) {
    // The fixed seed repeats the same rounds on each run with one build; another standard library
    // may draw other values from it.
    std::mt19937 rng(2026);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_int_distribution<int> byte(0, 255), len(0, 12);
    for (int round = 0; round < 2000; ++round) {
        Everything e;
        // Random bits rather than a random number reach every exponent, subnormals and both zeros
        // included.
        uint32_t fb = bits(rng);
        std::memcpy(&e.f, &fb, sizeof fb);
        uint64_t db = (static_cast<uint64_t>(bits(rng)) << 32) | bits(rng);
        std::memcpy(&e.d, &db, sizeof db);
        // Infinity and NaN are written as null and could not compare equal afterwards. About 1
        // float in 256 and 1 double in 2048 is one of them, so some 9 of the 2000 rounds end here.
        if (!std::isfinite(e.f) || !std::isfinite(e.d)) continue;
        e.i = static_cast<int>(bits(rng));
        // Any byte may come up, so many of these strings are not valid UTF-8.
        for (int k = len(rng); k > 0; --k) e.s += static_cast<char>(byte(rng));
        // Hundredths from 0 to 999.99.
        e.v2 = {static_cast<float>(bits(rng) % 100000) / 100, -0.5f};
        std::string text = RecordJson::write(e);
        auto back = RecordJson::read<Everything>(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->i, e.i);
        EXPECT_EQ(back->f, e.f);
        EXPECT_EQ(back->d, e.d);
        // s is compared only through the text: its invalid bytes were replaced in the first
        // writing, so back->s may differ from e.s, yet must be written the same again. This also
        // catches a lost sign of zero, as -0.0 == 0.0 passes the checks above.
        EXPECT_EQ(RecordJson::write(*back), text);
    }
}

// Uses the looser forms a reader must take: a colour as hex text, 3e2 for an int, \/ for a slash,
// a surrogate pair, and an unknown member with nested lists. big is 2^53 + 1, which a double would
// round to 9007199254740992.
const char* kValid =
    R"({"flag":true,"i":-42,"big":9007199254740993,"u":4294967295,"kind":7,"f":0.1,"d":1e-300,)"
    R"("s":"a\u00e7\ud83c\udfe0\n\"x\"\/","maybe":null,"v2":[1,2.5],"color":"#FF8000CC",)"
    R"("inner":[{"name":"q","pos":[1,2]},{"name":"r","pos":[1,2,3],"extra":[[{}],{"a":[]}]}],)"
    R"("numbers":[1,-2,3e2],"table":{"b":2,"a":1},"absent":"here"})";

TEST(RecordJson, ReadsOnlyWholeValidRecords) {
    // The check after the list picks the accepted texts by position (0, 1, 3 and 4), so a text put
    // in before those moves them and the condition must follow.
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
    // Taken: the plain record, members reordered with unknown ones, a repeated member
    // whose last value fits, a whole number written as a float. Every other text is refused.
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(RecordJson::read<Everything>(cases[k]).has_value(), k == 0 || k == 1 || k == 3 || k == 4)
            << cases[k];
    auto valid = RecordJson::read<Everything>(kValid);
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->s, "a\xC3\xA7\xF0\x9F\x8F\xA0\n\"x\"/");
    // Fails if whole numbers are read by way of a double.
    EXPECT_EQ(valid->big, 9007199254740993LL);
    EXPECT_EQ(valid->inner.size(), 2u);
    EXPECT_EQ(RecordJson::read<Everything>(cases[1])->i, 5);  // the repeated member's last value
}

}  // namespace
