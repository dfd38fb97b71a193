#pragma once
// Which page listens to which event, so the shell sends each event only where a listener
// waits. A window shows one page, so the window's label names the page.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EventRegistry {
 public:
  struct Listener {
    std::string window_label;
    std::uint32_t id;
  };

  std::uint32_t listen(std::string window_label, std::string event);
  void unlisten(std::string_view window_label, std::string_view event, std::uint32_t id);
  // The window's page went (another document loaded, or the window closed).
  void forget_window(std::string_view window_label);
  std::vector<Listener> listeners(std::string_view event) const;

 private:
  std::uint32_t next_id_ = 1;
  std::multimap<std::string, Listener, std::less<>> by_event_;
};

// Event names are letters, digits and "-", "/", ":", "_" only; anything else is refused.
bool is_valid_event_name(std::string_view name);

}  // namespace platform
