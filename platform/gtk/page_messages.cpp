/*
 * Runs a short script in the page with the string as its `message` argument; the call returns
 * without waiting, a page lacking the hook drops the message, and no callback reports a failure.
 */
#include "platform/gtk/page_messages.hpp"

namespace platform::gtk {

void deliver_to_page(WebKitWebView* view, const std::string& message) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "message", "s", message.c_str());
  GVariant* arguments = g_variant_dict_end(&dict);  // floating: the call takes it
  constexpr const char* body = "if (window.__BRINDLEMOOR_IPC__) { window.__BRINDLEMOOR_IPC__.dispatch(message); }";
  webkit_web_view_call_async_javascript_function(view, body, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

}  // namespace platform::gtk
