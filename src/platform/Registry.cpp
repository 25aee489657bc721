/*
 * Finds component classes by name, and operations and fields within a class. Failed lookups return
 * null; callOperation turns a missing operation into an exception, otherwise running the stored
 * closure, which checks and converts the arguments.
 */
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Engine.h"

namespace luma {

// The first match wins, so an operation taken in earlier through base() hides a later one of the
// same name.
const OpInfo* ClassInfo::findOp(std::string_view op) const {
    for (auto& o : ops)
        if (o.name == op) return &o;
    return nullptr;
}

const FieldInfo* ClassInfo::findField(std::string_view field) const {
    for (auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

bool ClassInfo::isA(std::string_view className) const {
    for (auto& l : lineage)
        if (l == className) return true;
    return false;
}

void Registry::duplicateClass(const char* name) {
    std::fprintf(stderr, "lumavila: two classes are registered as %s\n", name);
    // Returning would let define() hand out a reference to a ClassInfo the map did not keep.
    std::abort();
}

Registry& Registry::instance() {
    // Built on first use, because LUMA_REGISTER registers classes during static initialisation, in
    // no fixed order across source files.
    static Registry r;
    return r;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

void Registry::resetAllStatics() {
    // base() does not copy resetStatics, so a base's functions run once, not again for each
    // subclass.
    for (auto& [name, info] : classes_)
        for (auto& fn : info->resetStatics) fn();
}

std::vector<const ClassInfo*> Registry::all() const {
    std::vector<const ClassInfo*> out;
    for (auto& [name, info] : classes_) out.push_back(info.get());
    return out;
}

Json callOperation(SceneComponent& target, std::string_view op, const std::vector<CallArg>& args) {
    const OpInfo* o = target.classInfo().findOp(op);
    if (!o) throw std::invalid_argument(target.className() + " has no operation " + std::string(op));
    return o->call(target, args, target.engine());
}

SceneNode* findNodeForArg(Engine& e, const std::string& path) {
    return e.find(path);
}

}  // namespace luma
