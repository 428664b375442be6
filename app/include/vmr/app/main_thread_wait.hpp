#pragma once
// Asks the main thread for something that answers later (a dialog's response
// handler) and blocks the calling thread until then, with no nested main
// loop. The native dialogs all go through it.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "vmr/app/platform.hpp"

namespace vmr::app {

// Runs `start` on the main thread with a `fulfil` callback that the answer's
// handler calls once. Must not be called on the main thread. None when every
// copy of `fulfil` is dropped without an answer.
template <class T>
std::optional<T> post_and_wait(MainThreadPoster& main_thread,
                               std::function<void(std::function<void(T)> fulfil)> start) {
  struct Slot {
    std::promise<T> promise;
    std::atomic<bool> answered{false};
  };
  auto slot = std::make_shared<Slot>();
  auto answer = slot->promise.get_future();
  main_thread.post([slot, start = std::move(start)]() mutable {
    start([slot](T value) {
      if (!slot->answered.exchange(true)) slot->promise.set_value(std::move(value));
    });
  });
  slot.reset();
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

}  // namespace vmr::app
