#include "platform/services/resources.hpp"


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

namespace {

class ResourcesService final : public Service {
 public:
  std::string_view name() const override { return "resources"; }

  // Closing may flush a file to disk, which the main thread does not wait for.
  std::vector<Command> commands() override {
    return {{"plugin:resources|close", Arguments::json({{"rid", ValueType::u32()}}), Thread::named("resource"),
             answer_with([](const Call& call) -> Result<nlohmann::json> {
               auto resource = resources().take(call.args.get<std::uint32_t>("rid"));
               // Closing what is already gone is no failure: the page may close twice.
               if (!resource) return nullptr;
               return answer_of(resource->close());
             })}};
  }
};

}  // namespace

std::unique_ptr<Service> make_resources_service() { return std::make_unique<ResourcesService>(); }

}  // namespace platform
