#pragma once
// The tray's menu as a com.canonical.dbusmenu object, which the notification area reads
// and draws itself. Lives on the main thread.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/result.hpp"
#include "platform/tray.hpp"

namespace platform::gtk {

// The protocol reads "_" as a mnemonic marker; doubling it shows the text as given.
std::string dbusmenu_label(const std::string& text);

class DbusMenu {
 public:
  // Called with the chosen item's own id, after the D-Bus call has been answered.
  using ClickSink = std::function<void(const std::string& item_id)>;

  static Result<std::unique_ptr<DbusMenu>> export_on(GDBusConnection* connection, std::string object_path,
                                                     const Menu& menu, ClickSink on_click);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  const std::string& object_path() const { return object_path_; }

  // Replaces every item and tells the notification area to read the layout again.
  void set_menu(const Menu& menu);

 private:
  struct Entry {
    std::int32_t number;  // the item's id on the bus; 0 is the root
    MenuItem item;
  };

  DbusMenu(GDBusConnection* connection, std::string object_path, ClickSink on_click);
  void replace_entries(const Menu& menu);
  const Entry* find(std::int32_t number) const;
  GVariant* properties_of(const Entry* entry, const std::vector<std::string>& wanted) const;
  GVariant* layout_of(const Entry* entry, std::int32_t depth, const std::vector<std::string>& wanted) const;
  // One per method of the interface, chosen by name in handle_call.
  void handle_call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  void get_layout(GVariant* parameters, GDBusMethodInvocation* invocation);
  void get_group_properties(GVariant* parameters, GDBusMethodInvocation* invocation);
  void get_property(GVariant* parameters, GDBusMethodInvocation* invocation);
  void on_event(GVariant* parameters, GDBusMethodInvocation* invocation);
  void on_event_group(GVariant* parameters, GDBusMethodInvocation* invocation);
  void about_to_show(GVariant* parameters, GDBusMethodInvocation* invocation);
  void about_to_show_group(GVariant* parameters, GDBusMethodInvocation* invocation);
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError**, gpointer);

  GObjectPtr<GDBusConnection> connection_;
  std::string object_path_;
  ClickSink on_click_;
  guint registration_ = 0;
  std::uint32_t revision_ = 1;
  std::vector<Entry> entries_;
  // An item keeps its bus number across menus, so a click on a menu drawn from an older
  // layout still reaches the item the user saw.
  std::map<std::string, std::int32_t> numbers_by_id_;
  std::int32_t next_number_ = 1;
};

}  // namespace platform::gtk
