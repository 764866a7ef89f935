// Routines: timed behaviour written as C++20 coroutines.
//
//   Routine Blink(float period) {
//     for (int i = 0; i < 3; ++i) { Show(); co_await Seconds{period}; Hide(); co_await NextFrame{}; }
//   }
//   blink = StartRoutine(Blink(0.2f));     // runs up to its first wait before returning
//   Restart(blink, Blink(0.2f));           // stop the held one, store and start the new one
//
// A routine belongs to the behaviour that started it. Stopping it means it never
// resumes. The frame loop steps routines once per wait in the order they were started.
#pragma once

#include "platform/loop/coro.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

// What a routine waits for; see the frame order in loop.h.
struct NextFrame {};
struct NextPhysicsStep {};
struct EndOfFrame {};
struct Seconds {
  float value;
};

enum class WaitKind : uint8_t { None, NextFrame, NextPhysicsStep, EndOfFrame, Seconds };

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct Awaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle) const noexcept {}
    void await_resume() const noexcept {}
  };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    float seconds = 0;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept { wait = WaitKind::None; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    Awaiter await_transform(NextFrame) noexcept { return Set(WaitKind::NextFrame, 0); }
    Awaiter await_transform(NextPhysicsStep) noexcept {
      return Set(WaitKind::NextPhysicsStep, 0);
    }
    Awaiter await_transform(EndOfFrame) noexcept { return Set(WaitKind::EndOfFrame, 0); }
    Awaiter await_transform(Seconds s) noexcept { return Set(WaitKind::Seconds, s.value); }

   private:
    Awaiter Set(WaitKind k, float s) noexcept {
      wait = k;
      seconds = s;
      return {};
    }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  // Hands the coroutine frame to the scheduler, which destroys it.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

// A weak reference to a started routine: empty until something was started.
// Stopping through a handle whose routine has ended is harmless.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
