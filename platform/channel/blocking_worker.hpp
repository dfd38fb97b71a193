#pragma once
// One thread for the channel's commands of one worker name, which may block (a D-Bus
// round trip, a file flushed to disk), so the main thread never waits on them. Tasks run in order; the thread starts with the
// first task and is joined, after the tasks already handed over, when the worker goes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class BlockingWorker {
 public:
  BlockingWorker() = default;
  ~BlockingWorker();
  BlockingWorker(const BlockingWorker&) = delete;
  BlockingWorker& operator=(const BlockingWorker&) = delete;

  void run(std::function<void()> task);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
