/*
 * Supplies a service that only reports the name it was built with and leaves the other parts of
 * Service at their defaults.
 */
#include "platform/services/basic_service.hpp"

namespace platform {
namespace {

class BasicService final : public Service {
 public:
  explicit BasicService(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<Service> make_basic_service(std::string name) { return std::make_unique<BasicService>(std::move(name)); }

}  // namespace platform
