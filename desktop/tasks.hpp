// Worker threads for long work, and the hand-back to the GTK main loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plumo::desktop {

class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Runs `task` on a worker; an exception escaping it is swallowed (callers
  // catch and answer first).
  void spawn(std::function<void()> task);

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Runs `fn` on the thread of the default GLib main context (the GTK main thread).
void run_on_main(std::function<void()> fn);

}  // namespace plumo::desktop
