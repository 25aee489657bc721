#pragma once
// Basic value types and the lifetime-checked reference used everywhere in the game.
//
// Every node and component is an Object. A Ref<T> remembers an object without owning
// it; once the object is really deleted (at the end of the frame it was destroyed in)
// the Ref reads as empty, so "look again while the field is empty or its node is gone"
// is just `if (!ref)`.

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace luma {

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// Thrown where the engine's model says "fails with an error": a null reference used,
// an index out of range. The engine catches it around every callback and logs it.
class NullReference : public std::runtime_error {
public:
    explicit NullReference(const std::string& what) : std::runtime_error(what) {}
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // Made when the first reference is taken: most nodes of a copied template are never
    // referenced, and one allocation fewer per object is a large part of a copy's cost.
    std::weak_ptr<char> lifeToken() const {
        if (!life_) life_ = std::make_shared<char>(0);
        return life_;
    }

private:
    mutable std::shared_ptr<char> life_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->lifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const {
        T* p = get();
        if (!p) throw NullReference("reference is empty or its object was destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    // The raw pointer even when expired: only for identity while remapping copies.
    T* rawUnchecked() const { return ptr_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> life_;
};

}  // namespace luma
