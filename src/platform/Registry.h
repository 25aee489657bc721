#pragma once
// One registry of component classes: each class declares its scene-data fields, its
// state and its callable operations once, in its describe() function. Loading scene
// data, copying nodes, wiring buttons, delayed calls by name, the runner's `call` and
// `dump` all go through it; nothing parses or copies a class by hand.
//
//   class Bed : public luma::SceneComponent {
//       LUMA_COMPONENT(Bed)
//   public:
//       int size = 1;           // scene data
//       void wake();
//   private:
//       float timer_ = 0;       // state held only in code
//   };
//   LUMA_REGISTER(Bed) {
//       b.data("size", &Bed::size);
//       b.state("timer", &Bed::timer_);
//       b.op("wake", &Bed::wake);
//   }

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/SceneNode.h"
#include "platform/StdCompat.h"

namespace luma {

using Json = nlohmann::ordered_json;

// How references are written, read and carried over to copies.
struct RefContext {
    // Saving (dump): a node's path, "@Resource/path..." for a template's node.
    std::function<std::string(const SceneNode*)> nodeToPath;
    // Loading scene data: a path relative to the file's root, or "@Resource/path".
    std::function<SceneNode*(const std::string&)> pathToNode;
    // Copying: original object -> its copy, for references inside the copied subtree,
    // sorted by the original's address (one allocation per copy, not one per object).
    const std::vector<std::pair<const Object*, Object*>>* remap = nullptr;

    template <class T>
    T* mapped(T* original) const {
        if (!remap || !original) return original;
        const Object* key = static_cast<const Object*>(original);
        auto it = std::lower_bound(remap->begin(), remap->end(), key,
                                   [](const auto& entry, const Object* k) { return entry.first < k; });
        return it == remap->end() || it->first != key ? original : static_cast<T*>(it->second);
    }
};

// Records (save records, table rows) describe their members with a fields() visitor:
//   template <class V> void fields(V& v) { v("jobEXP", jobEXP); v("jobLvl", jobLvl); }
// A member read with v.optional(...) may be missing from a stored text.
template <class T, class = void>
struct IsRecord : std::false_type {};
struct ProbeVisitor {
    template <class M>
    void operator()(const char*, M&) {}
    template <class M>
    void optional(const char*, M&) {}
};
template <class T>
struct IsRecord<T, std::void_t<decltype(std::declval<T&>().fields(std::declval<ProbeVisitor&>()))>>
    : std::true_type {};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

// Writes a float as its shortest decimal form, so 0.1f is stored as 0.1.
inline double floatForJson(float f) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
}

template <class T, class = void>
struct FieldTraits;

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_same_v<T, bool>>> {
    static Json save(const T& v, const RefContext&) { return v; }
    static bool load(T& v, const Json& j, const RefContext&) {
        if (!j.is_boolean()) return false;
        v = j.get<bool>();
        return true;
    }
    static void copy(T& d, const T& s, const RefContext&) { d = s; }
};

template <class T>
struct FieldTraits<
    T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static Json save(const T& v, const RefContext&) {
        if constexpr (std::is_enum_v<T>)
            return static_cast<long long>(v);
        else
            return v;
    }
    static bool load(T& v, const Json& j, const RefContext&) {
        long long x = 0;
        if (j.is_number_integer()) {
            x = j.get<long long>();
        } else if (j.is_number_float()) {
            double d = j.get<double>();
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9e18) return false;
            x = static_cast<long long>(d);
        } else {
            return false;
        }
        using Under = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
        using U = typename Under::type;
        if constexpr (sizeof(U) < sizeof(long long)) {
            if (x < static_cast<long long>(std::numeric_limits<U>::min()) ||
                x > static_cast<long long>(std::numeric_limits<U>::max()))
                return false;
        }
        v = static_cast<T>(x);
        return true;
    }
    static void copy(T& d, const T& s, const RefContext&) { d = s; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Json save(const T& v, const RefContext&) {
        if (!std::isfinite(v)) return nullptr;  // JSON has no NaN; never written by the game
        if constexpr (std::is_same_v<T, float>)
            return floatForJson(v);
        else
            return v;
    }
    static bool load(T& v, const Json& j, const RefContext&) {
        if (!j.is_number()) return false;
        double d = j.get<double>();
        // Out of a float's range it would read as infinity, which cannot be written back.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        v = static_cast<T>(d);
        return true;
    }
    static void copy(T& d, const T& s, const RefContext&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static Json save(const std::string& v, const RefContext&) { return v; }
    static bool load(std::string& v, const Json& j, const RefContext&) {
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    }
    static void copy(std::string& d, const std::string& s, const RefContext&) { d = s; }
};

// A text that may be absent ("no text"): null in JSON.
template <>
struct FieldTraits<std::optional<std::string>> {
    static Json save(const std::optional<std::string>& v, const RefContext&) {
        return v ? Json(*v) : Json(nullptr);
    }
    static bool load(std::optional<std::string>& v, const Json& j, const RefContext&) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    }
    static void copy(std::optional<std::string>& d, const std::optional<std::string>& s, const RefContext&) {
        d = s;
    }
};

template <>
struct FieldTraits<Vec2> {
    static Json save(const Vec2& v, const RefContext&) {
        return Json::array({floatForJson(v.x), floatForJson(v.y)});
    }
    static bool load(Vec2& v, const Json& j, const RefContext&) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
        v = {j[0].get<float>(), j[1].get<float>()};
        return true;
    }
    static void copy(Vec2& d, const Vec2& s, const RefContext&) { d = s; }
};

template <>
struct FieldTraits<Vec3> {
    static Json save(const Vec3& v, const RefContext&) {
        return Json::array({floatForJson(v.x), floatForJson(v.y), floatForJson(v.z)});
    }
    static bool load(Vec3& v, const Json& j, const RefContext&) {
        if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
        for (auto& e : j)
            if (!e.is_number()) return false;
        v = {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : 0.f};
        return true;
    }
    static void copy(Vec3& d, const Vec3& s, const RefContext&) { d = s; }
};

// Colours: [r, g, b] or [r, g, b, a] from 0 to 1, or "#RRGGBB" / "#RRGGBBAA".
bool parseHexColor(std::string_view text, Color& out);
int hexDigit(char c);                    // 0 to 15, or -1 for a character that is not one
std::string toHexColor(const Color& c);  // "RRGGBBAA"

template <>
struct FieldTraits<Color> {
    static Json save(const Color& c, const RefContext&) {
        return Json::array({floatForJson(c.r), floatForJson(c.g), floatForJson(c.b), floatForJson(c.a)});
    }
    static bool load(Color& c, const Json& j, const RefContext&) {
        if (j.is_string()) return parseHexColor(j.get<std::string>(), c);
        if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
        for (auto& e : j)
            if (!e.is_number()) return false;
        c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.f};
        return true;
    }
    static void copy(Color& d, const Color& s, const RefContext&) { d = s; }
};

template <class T>
struct FieldTraits<Ref<T>> {
    static SceneNode* nodeOf(T* p) {
        if constexpr (std::is_same_v<T, SceneNode>)
            return p;
        else
            return p ? p->node() : nullptr;
    }
    static Json save(const Ref<T>& r, const RefContext& ctx) {
        T* p = r.get();
        if (!p || !ctx.nodeToPath) return nullptr;
        return ctx.nodeToPath(nodeOf(p));
    }
    static bool load(Ref<T>& r, const Json& j, const RefContext& ctx) {
        if (j.is_null()) {
            r = nullptr;
            return true;
        }
        if (!j.is_string() || !ctx.pathToNode) return false;
        SceneNode* n = ctx.pathToNode(j.get<std::string>());
        if constexpr (std::is_same_v<T, SceneNode>)
            r = n;
        else
            r = n ? n->getComponent<T>() : nullptr;
        return true;  // a reference to something missing loads as empty
    }
    static void copy(Ref<T>& d, const Ref<T>& s, const RefContext& ctx) { d = ctx.mapped(s.get()); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static Json save(const std::vector<T>& v, const RefContext& ctx) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldTraits<T>::save(e, ctx));
        return a;
    }
    static bool load(std::vector<T>& v, const Json& j, const RefContext& ctx) {
        if (!j.is_array()) return false;
        std::vector<T> out;
        out.reserve(j.size());
        for (auto& e : j) {
            T t{};
            if (!FieldTraits<T>::load(t, e, ctx)) return false;
            out.push_back(std::move(t));
        }
        v = std::move(out);
        return true;
    }
    static void copy(std::vector<T>& d, const std::vector<T>& s, const RefContext& ctx) {
        std::vector<T> out(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldTraits<T>::copy(out[i], s[i], ctx);
        d = std::move(out);
    }
};

template <class T>
struct FieldTraits<std::map<std::string, T>> {
    static Json save(const std::map<std::string, T>& v, const RefContext& ctx) {
        Json o = Json::object();
        for (auto& [k, e] : v) o[k] = FieldTraits<T>::save(e, ctx);
        return o;
    }
    static bool load(std::map<std::string, T>& v, const Json& j, const RefContext& ctx) {
        if (!j.is_object()) return false;
        std::map<std::string, T> out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            T t{};
            if (!FieldTraits<T>::load(t, it.value(), ctx)) return false;
            out[it.key()] = std::move(t);
        }
        v = std::move(out);
        return true;
    }
    static void copy(std::map<std::string, T>& d, const std::map<std::string, T>& s, const RefContext&) {
        d = s;
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<IsRecord<T>::value>> {
    struct Saver {
        Json& out;
        const RefContext& ctx;
        template <class M>
        void operator()(const char* name, M& m) {
            out[name] = FieldTraits<M>::save(m, ctx);
        }
        template <class M>
        void optional(const char* name, M& m) {
            (*this)(name, m);
        }
    };
    struct Loader {
        const Json& in;
        const RefContext& ctx;
        bool ok = true;
        template <class M>
        void operator()(const char* name, M& m) {
            if (!ok) return;
            auto it = in.find(name);
            if (it == in.end() || !FieldTraits<M>::load(m, *it, ctx)) ok = false;
        }
        template <class M>
        void optional(const char* name, M& m) {
            if (!ok) return;
            auto it = in.find(name);
            if (it != in.end() && !FieldTraits<M>::load(m, *it, ctx)) ok = false;
        }
    };
    static Json save(const T& v, const RefContext& ctx) {
        Json out = Json::object();
        Saver s{out, ctx};
        const_cast<T&>(v).fields(s);
        return out;
    }
    static bool load(T& v, const Json& j, const RefContext& ctx) {
        if (!j.is_object()) return false;
        T fresh{};
        Loader l{j, ctx};
        fresh.fields(l);
        if (!l.ok) return false;
        v = std::move(fresh);
        return true;
    }
    static void copy(T& d, const T& s, const RefContext&) { d = s; }
};

// ---- Classes -----------------------------------------------------------------

// One argument of a wired call or of the runner's `call`: a JSON value, or a node.
struct CallArg {
    Json value;
    Ref<SceneNode> node;
    bool isNode = false;
};

template <class T, class = void>
struct ArgTraits {
    static T from(const CallArg& a, Engine&) {
        T v{};
        RefContext none;
        if (!FieldTraits<T>::load(v, a.value, none))
            throw std::invalid_argument("argument does not fit the operation");
        return v;
    }
};
SceneNode* findNodeForArg(Engine& e, const std::string& path);
template <class T>
struct ArgTraits<T*> {
    static T* from(const CallArg& a, Engine& e) {
        SceneNode* n = a.isNode
                           ? a.node.get()
                           : (a.value.is_string() ? findNodeForArg(e, a.value.get<std::string>()) : nullptr);
        if constexpr (std::is_same_v<T, SceneNode>)
            return n;
        else
            return n ? n->getComponent<T>() : nullptr;
    }
};

struct FieldInfo {
    std::string name;
    bool sceneData = false;  // loaded from scene data and carried to copies
    bool isStatic = false;
    std::function<Json(const SceneComponent&, const RefContext&)> save;
    std::function<bool(SceneComponent&, const Json&, const RefContext&)> load;
    std::function<void(SceneComponent&, const SceneComponent&, const RefContext&)> copy;
};

struct OpInfo {
    std::string name;
    size_t arity = 0;
    std::function<Json(SceneComponent&, const std::vector<CallArg>&, Engine&)> call;
};

struct ClassInfo {
    std::string name;
    std::function<std::unique_ptr<SceneComponent>()> create;  // empty for abstract classes
    std::vector<FieldInfo> fields;                            // base class fields first
    std::vector<OpInfo> ops;
    std::vector<std::function<void()>> resetStatics;
    std::vector<std::string> lineage;  // this class and its bases, most derived first
    bool pointerEvents = false;        // takes the interface's pointer pressed/released events

    const OpInfo* findOp(std::string_view op) const;
    const FieldInfo* findField(std::string_view field) const;
    bool isA(std::string_view className) const;
};

class Registry {
public:
    static Registry& instance();
    const ClassInfo* find(std::string_view name) const;
    // Registers a class under its name. A second class under a name already taken is a
    // mistake in the program (scene data would get the wrong one): it stops at start,
    // saying which name.
    template <class C>
    const ClassInfo& define(const char* name);
    // Puts every class's static fields back to their first-use values: a new run.
    void resetAllStatics();
    std::vector<const ClassInfo*> all() const;

private:
    [[noreturn]] static void duplicateClass(const char* name);
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
};

// Calls a registered operation; throws std::invalid_argument when it is unknown or the
// arguments do not fit.
Json callOperation(SceneComponent& target, std::string_view op, const std::vector<CallArg>& args);

namespace detail {
template <class R>
Json returnToJson(R&& r, SceneComponent& self) {
    using D = std::decay_t<R>;
    if constexpr (std::is_same_v<D, Routine>) {
        startRoutineObject(self, std::move(r));
        return nullptr;
    } else if constexpr (std::is_pointer_v<D>) {
        return r ? Json(true) : Json(nullptr);
    } else {
        RefContext none;
        return FieldTraits<D>::save(r, none);
    }
}
}  // namespace detail

template <class C>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    // Inherit the fields and operations of a registered base class.
    template <class B>
    void base() {
        static_assert(std::is_base_of_v<B, C>);
        const ClassInfo& b = B::staticClassInfo();
        info_.fields.insert(info_.fields.end(), b.fields.begin(), b.fields.end());
        info_.ops.insert(info_.ops.end(), b.ops.begin(), b.ops.end());
        info_.lineage.insert(info_.lineage.end(), b.lineage.begin(), b.lineage.end());
        info_.pointerEvents = info_.pointerEvents || b.pointerEvents;
    }

    template <class T, class K>
    void data(const char* name, T K::*m) {
        addField<T, K>(name, m, true);
    }
    template <class T, class K>
    void state(const char* name, T K::*m) {
        addField<T, K>(name, m, false);
    }
    // A static field, shown by dump; never loaded or copied.
    template <class T>
    void staticState(const char* name, T* m) {
        FieldInfo f;
        f.name = name;
        f.isStatic = true;
        f.save = [m](const SceneComponent&, const RefContext& ctx) { return FieldTraits<T>::save(*m, ctx); };
        f.load = [](SceneComponent&, const Json&, const RefContext&) { return true; };
        f.copy = [](SceneComponent&, const SceneComponent&, const RefContext&) {};
        info_.fields.push_back(std::move(f));
    }

    template <class R, class K, class... A>
    void op(const char* name, R (K::*fn)(A...)) {
        static_assert(std::is_base_of_v<K, C>);
        OpInfo o;
        o.name = name;
        o.arity = sizeof...(A);
        o.call = [fn](SceneComponent& self, const std::vector<CallArg>& args, Engine& e) -> Json {
            if (args.size() != sizeof...(A)) throw std::invalid_argument("wrong number of arguments");
            return invokeWith<R>(
                self, e, args, std::index_sequence_for<A...>{},
                [&](auto&&... a) -> R {
                    return (static_cast<K&>(self).*fn)(std::forward<decltype(a)>(a)...);
                },
                static_cast<std::tuple<A...>*>(nullptr));
        };
        info_.ops.push_back(std::move(o));
    }
    // A static operation, callable on any instance of the class.
    template <class R, class... A>
    void staticOp(const char* name, R (*fn)(A...)) {
        OpInfo o;
        o.name = name;
        o.arity = sizeof...(A);
        o.call = [fn](SceneComponent& self, const std::vector<CallArg>& args, Engine& e) -> Json {
            if (args.size() != sizeof...(A)) throw std::invalid_argument("wrong number of arguments");
            return invokeWith<R>(
                self, e, args, std::index_sequence_for<A...>{},
                [&](auto&&... a) -> R { return fn(std::forward<decltype(a)>(a)...); },
                static_cast<std::tuple<A...>*>(nullptr));
        };
        info_.ops.push_back(std::move(o));
    }

    // The class takes interface pointer events (onPointerDown/onPointerUp) bubbling up
    // from the node that was pressed.
    void receivesPointer() { info_.pointerEvents = true; }

    // Runs at the start of every new run (new Engine), so statics start as on first use.
    void resetStatics(std::function<void()> fn) { info_.resetStatics.push_back(std::move(fn)); }

private:
    template <class R, size_t... I, class F, class... A>
    static Json invokeWith(SceneComponent& self, Engine& e, const std::vector<CallArg>& args,
                           std::index_sequence<I...>, F&& f, std::tuple<A...>*) {
        if constexpr (std::is_void_v<R>) {
            f(ArgTraits<std::decay_t<A>>::from(args[I], e)...);
            return nullptr;
        } else {
            return detail::returnToJson(f(ArgTraits<std::decay_t<A>>::from(args[I], e)...), self);
        }
    }

    template <class T, class K>
    void addField(const char* name, T K::*m, bool sceneData) {
        static_assert(std::is_base_of_v<K, C>);
        FieldInfo f;
        f.name = name;
        f.sceneData = sceneData;
        f.save = [m](const SceneComponent& c, const RefContext& ctx) {
            return FieldTraits<T>::save(static_cast<const K&>(c).*m, ctx);
        };
        f.load = [m](SceneComponent& c, const Json& j, const RefContext& ctx) {
            return FieldTraits<T>::load(static_cast<K&>(c).*m, j, ctx);
        };
        f.copy = [m](SceneComponent& d, const SceneComponent& s, const RefContext& ctx) {
            FieldTraits<T>::copy(static_cast<K&>(d).*m, static_cast<const K&>(s).*m, ctx);
        };
        info_.fields.push_back(std::move(f));
    }

    ClassInfo& info_;
};

template <class C>
const ClassInfo& Registry::define(const char* name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->lineage.push_back(name);
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        info->create = [] { return std::unique_ptr<SceneComponent>(new C()); };
    ClassBuilder<C> b(*info);
    C::describe(b);
    ClassInfo& ref = *info;
    if (!classes_.emplace(name, std::move(info)).second) duplicateClass(name);
    return ref;
}

}  // namespace luma

#define LUMA_COMPONENT(Class)                             \
public:                                                   \
    static const ::luma::ClassInfo& staticClassInfo();    \
    const ::luma::ClassInfo& classInfo() const override { \
        return staticClassInfo();                         \
    }                                                     \
    static void describe(::luma::ClassBuilder<Class>& b); \
                                                          \
private:

#define LUMA_REGISTER(Class)                                                                       \
    const ::luma::ClassInfo& Class::staticClassInfo() {                                            \
        static const ::luma::ClassInfo& info = ::luma::Registry::instance().define<Class>(#Class); \
        return info;                                                                               \
    }                                                                                              \
    [[maybe_unused]] static const bool luma_registered_##Class = (Class::staticClassInfo(), true); \
    void Class::describe([[maybe_unused]] ::luma::ClassBuilder<Class>& b)
