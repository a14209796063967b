/*
 * Runs queued functions on a fixed set of threads and hands results back to the GLib main context.
 * spawn() and the workers share the queue and stop flag under one mutex.
 */
#include "desktop/tasks.hpp"

#include <glib.h>

namespace plumo::desktop {

TaskPool::TaskPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joining waits for queued tasks too, since workers leave only once the queue is empty.
  for (auto& t : threads_) t.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      // Called with the mutex released, so a task may itself call spawn().
      task();
    } catch (...) {
    }
  }
}

void run_on_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  // Runs at once if the caller already owns the context; otherwise it is queued.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace plumo::desktop
