#pragma once
// Step-wise routines: C++ coroutines that the engine resumes at fixed points of the frame.
//
//   luma::Routine Shooter::captureIt() {
//       doSomething();
//       co_await luma::WaitForEndOfFrame{};
//       finish();
//   }
// A routine runs at once up to its first wait when started, then resumes after the
// update phase (next frame or after some seconds) or at the end of the frame.

#include <exception>
#include <utility>

#include "platform/StdCompat.h"

namespace luma {

class SceneComponent;

struct WaitForEndOfFrame {};
struct WaitForNextFrame {};
struct WaitForSeconds {
    double seconds = 0;
};

class Routine {
public:
    enum class Wait { None, NextFrame, EndOfFrame, Seconds };

    struct promise_type {
        Wait wait = Wait::None;
        double seconds = 0;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::suspend_always await_transform(WaitForEndOfFrame) {
            wait = Wait::EndOfFrame;
            return {};
        }
        std::suspend_always await_transform(WaitForNextFrame) {
            wait = Wait::NextFrame;
            return {};
        }
        std::suspend_always await_transform(WaitForSeconds w) {
            wait = Wait::Seconds;
            seconds = w.seconds;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    // Runs to the next wait; rethrows what the routine threw. Returns true while unfinished.
    bool resume() {
        if (done()) return false;
        h_.promise().wait = Wait::None;
        h_.resume();
        if (auto e = h_.promise().error) {
            h_.promise().error = nullptr;
            std::rethrow_exception(e);
        }
        return !h_.done();
    }
    Wait wait() const { return h_ ? h_.promise().wait : Wait::None; }
    double waitSeconds() const { return h_ ? h_.promise().seconds : 0; }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_{};
};

// Hands a routine to the engine of its owner (used by the registry for operations that
// return a Routine).
void startRoutineObject(SceneComponent& owner, Routine&& routine);

}  // namespace luma
