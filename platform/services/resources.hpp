#pragma once
// Objects the page holds by a number between calls (an open file, a picture), shared by
// the services that make them and closed with "plugin:resources|close".
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/builder.hpp"

namespace platform {

class Resource {
 public:
  virtual ~Resource() = default;
  // Called once when the page closes it; a failure reaches the page.
  virtual Result<void> close() { return success(); }
};

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);

  template <typename T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    return it == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }

  // Takes the resource out of the table; nothing when there is none by that number.
  std::shared_ptr<Resource> take(std::uint32_t rid);

  // Every resource of kind T, for clean-up at exit.
  template <typename T>
  std::vector<std::shared_ptr<T>> all() const {
    std::vector<std::shared_ptr<T>> found;
    std::lock_guard lock(mutex_);
    for (const auto& [rid, resource] : resources_) {
      if (auto typed = std::dynamic_pointer_cast<T>(resource)) found.push_back(std::move(typed));
    }
    return found;
  }

  // Drops the oldest resources of kind T until at most `keep` are left.
  template <typename T>
  void limit(std::size_t keep) {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [rid, resource] : resources_) count += dynamic_cast<T*>(resource.get()) != nullptr;
    for (auto it = resources_.begin(); it != resources_.end() && count > keep;) {
      if (dynamic_cast<T*>(it->second.get()) != nullptr) {
        it = resources_.erase(it);
        --count;
      } else {
        ++it;
      }
    }
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
};

// The program's one table.
ResourceTable& resources();

// The core service "resources": close {rid} ends what the page holds by that number.
std::unique_ptr<Service> make_resources_service();

}  // namespace platform
