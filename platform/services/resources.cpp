#include "platform/services/resources.hpp"

#include "platform/services/blocking_worker.hpp"
#include "platform/services/reply.hpp"
#include "platform/services/service_args.hpp"

namespace platform {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  if (next_ == 0) ++next_;
  const std::uint32_t rid = next_++;
  resources_[rid] = std::move(resource);
  return rid;
}

std::shared_ptr<Resource> ResourceTable::take(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  if (it == resources_.end()) return nullptr;
  auto resource = std::move(it->second);
  resources_.erase(it);
  return resource;
}

ResourceTable& resources() {
  static ResourceTable table;
  return table;
}

void register_resource_commands(ServiceHost& host) {
  host.register_command("plugin:resources|close", [](App&, const InvokeRequest& call, const Responder& r) {
    auto rid = ServiceArgs(call, "close").u32("rid");
    if (!rid) {
      r->reject(rid.error().message);
      return true;
    }
    auto resource = resources().take(*rid);
    // Closing what is already gone is no failure: the page may close twice.
    if (!resource) {
      r->resolve(nullptr);
      return true;
    }
    // Closing may flush a file to disk, which the main thread does not wait for.
    static BlockingWorker closer;
    closer.run([resource = std::move(resource), r] { reply(r, resource->close()); });
    return true;
  });
}

}  // namespace platform
