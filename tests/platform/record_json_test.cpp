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
        v.optional("absent", absent);
    }
};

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
        e.table = {{"b", 2}, {c.s, 1}};
        EXPECT_EQ(RecordJson::write(e), documentDump(e)) << c.what;
    }
    Everything empty;
    EXPECT_EQ(RecordJson::write(empty), documentDump(empty));
}

TEST(RecordJson, RandomValuesMatchTheDocumentDumpAndReadBack) {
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
        if (std::isfinite(e.f) && std::isfinite(e.d)) {
            auto back = RecordJson::read<Everything>(text);
            ASSERT_TRUE(back) << text;
            EXPECT_EQ(back->i, e.i);
            EXPECT_EQ(back->f, e.f);
            EXPECT_EQ(RecordJson::write(*back), text);
        }
    }
}

}  // namespace
