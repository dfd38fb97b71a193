#pragma once
// Which page listens to which event, so the shell sends each event only where a listener waits.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EventRegistry {
 public:
  struct Listener {
    std::uintptr_t target;  // the web view, as an opaque key
    std::uint32_t id;
  };

  std::uint32_t listen(std::uintptr_t target, std::string event);
  void unlisten(std::uintptr_t target, std::string_view event, std::uint32_t id);
  void forget_target(std::uintptr_t target);
  std::vector<Listener> listeners(std::string_view event) const;

 private:
  std::uint32_t next_id_ = 1;
  std::multimap<std::string, Listener, std::less<>> by_event_;
};

// Event names are letters, digits and "-", "/", ":", "_" only; anything else is refused.
bool is_valid_event_name(std::string_view name);

}  // namespace platform
