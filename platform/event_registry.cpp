/*
 * Keeps listeners in a multimap keyed by event name, so one event can have several, even from the
 * same window; the id from listen() tells them apart.
 */
#include "platform/event_registry.hpp"

#include <cctype>

namespace platform {

std::uint32_t EventRegistry::listen(std::string window_label, std::string event) {
  const std::uint32_t id = next_id_++;
  by_event_.emplace(std::move(event), Listener{std::move(window_label), id});
  return id;
}

void EventRegistry::unlisten(std::string_view window_label, std::string_view event, std::uint32_t id) {
  auto [first, last] = by_event_.equal_range(event);
  for (auto it = first; it != last; ++it) {
    // Label and id must both match, so another window's id removes nothing. Returning right after
    // the erase avoids stepping an invalid iterator.
    if (it->second.window_label == window_label && it->second.id == id) {
      by_event_.erase(it);
      return;
    }
  }
}

void EventRegistry::forget_window(std::string_view window_label) {
  std::erase_if(by_event_, [window_label](const auto& entry) { return entry.second.window_label == window_label; });
}

std::vector<EventRegistry::Listener> EventRegistry::listeners(std::string_view event) const {
  std::vector<Listener> out;
  auto [first, last] = by_event_.equal_range(event);
  // These are copies, so the caller may change the registry while going through the result.
  for (auto it = first; it != last; ++it) out.push_back(it->second);
  return out;
}

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

}  // namespace platform
