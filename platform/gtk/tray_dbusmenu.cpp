/*
 * Answers the calls a notification area makes to read and operate a flat, one-level menu. A call
 * enters at on_method_call, is matched by name in handle_call, and its handler finds entries by
 * bus number and builds a GVariant reply from them. The entries are filled by replace_entries,
 * first from export_on and later from set_menu, which also raises the revision and announces it.
 * Clicks travel the other way: the handler answers the call, then gives the item's own id to the
 * click sink.
 */
#include "platform/gtk/tray_dbusmenu.hpp"

#include <algorithm>
#include <exception>
#include <span>
#include <string_view>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace platform::gtk {
namespace {

// Must equal the interface name inside INTROSPECTION, because interface_info looks the parsed
// interface up by this text.
constexpr const char* INTERFACE = "com.canonical.dbusmenu";

// GLib checks the arguments of a call against these signatures before it reaches a handler, so the
// handlers unpack them without a check of their own. A type changed here must be changed in the
// matching g_variant_get or g_variant_new format as well.
constexpr const char* INTROSPECTION = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed once and kept for the life of the process, as every registration refers to it.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr);
  // The result belongs to the parsed node, so callers do not release it.
  return g_dbus_node_info_lookup_interface(node, INTERFACE);
}

// Copies the strings, so the result outlives the array. A null or empty array gives an empty
// vector, which properties_of takes as a request for every property.
std::vector<std::string> strings_of(gchar** strv) {
  std::vector<std::string> out;
  for (gchar** s = strv; s != nullptr && *s != nullptr; ++s) out.emplace_back(*s);
  return out;
}

// The numbers of an "ai" value, which GLib keeps as one array.
std::span<const gint32> numbers_of(GVariant* ids) {
  // The span points into the variant's own memory, so the caller keeps `ids` alive for as long as
  // it loops over the numbers.
  gsize count = 0;
  const auto* numbers = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
  return {numbers, count};
}

// Answering uses up the invocation, so callers return straight after this; a second answer to the
// same call would be an error.
void return_unknown_item(GDBusMethodInvocation* invocation, std::int32_t number) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d",
                                        static_cast<int>(number));
}

}  // namespace

// For example "save_as" becomes "save__as". Going byte by byte suits UTF-8, where no byte of a
// multi-byte character equals '_'.
std::string dbusmenu_label(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

// Takes its own reference to the connection, which the destructor needs to withdraw the object.
DbusMenu::DbusMenu(GDBusConnection* connection, std::string object_path, ClickSink on_click)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      object_path_(std::move(object_path)),
      on_click_(std::move(on_click)) {}

// GLib holds a raw pointer to this object while it is registered, so the registration has to end
// here. It is 0 when export_on failed to register, and then there is nothing to withdraw.
DbusMenu::~DbusMenu() {
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_.get(), registration_);
}

// Fills the entries before registering, so the first call to arrive already finds the menu. The
// constructor is private, which is why make_unique is not used.
Result<std::unique_ptr<DbusMenu>> DbusMenu::export_on(GDBusConnection* connection, std::string object_path,
                                                      const Menu& menu, ClickSink on_click) {
  std::unique_ptr<DbusMenu> self(new DbusMenu(connection, std::move(object_path), std::move(on_click)));
  self->replace_entries(menu);
  static const GDBusInterfaceVTable vtable = {&DbusMenu::on_method_call, &DbusMenu::on_get_property, nullptr, {}};
  GError* raw_error = nullptr;
  // GLib keeps the raw pointer as user data. It stays valid when the result is handed on, since
  // only the unique_ptr moves and not the object.
  self->registration_ = g_dbus_connection_register_object(connection, self->object_path_.c_str(), interface_info(),
                                                          &vtable, self.get(), nullptr, &raw_error);
  GErrorPtr error(raw_error);
  if (self->registration_ == 0) {
    return failure("cannot export the tray menu: " + std::string(error ? error->message : "unknown error"));
  }
  return self;
}

// The order matters: a reader that reacts to the signal must get the new entries together with the
// new revision.
void DbusMenu::set_menu(const Menu& menu) {
  replace_entries(menu);
  ++revision_;
  // Parent 0 is the root, so the whole layout is declared stale and not one branch of it.
  g_dbus_connection_emit_signal(connection_.get(), nullptr, object_path_.c_str(), INTERFACE, "LayoutUpdated",
                                g_variant_new("(ui)", revision_, 0), nullptr);
}

// Gives each item a bus number. A first menu of "open", a separator and "quit" gets 1, 2 and 3. If
// the next menu is "quit" and a separator, "quit" keeps 3 and the separator gets 4. Numbers are
// not handed out again to other items, so a late click on "open" finds nothing and cannot hit a
// different item.
void DbusMenu::replace_entries(const Menu& menu) {
  std::vector<Entry> entries;
  entries.reserve(menu.items.size());
  for (const MenuItem& item : menu.items) {
    std::int32_t number = 0;
    if (!item.separator && !item.id.empty()) {
      // An id seen before keeps its stored number, and the counter moves on only for a new one.
      // Ids stay in the map after their item is dropped, so an item that returns gets its old
      // number back.
      auto [it, added] = numbers_by_id_.try_emplace(item.id, next_number_);
      if (added) ++next_number_;
      number = it->second;
    }
    // Separators, and an id given twice, get numbers of their own: every number on the
    // bus names one item.
    const bool taken = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.number == number; });
    // With "open" given twice, the first entry has 1 and the second finds it taken and gets a
    // fresh number. The map still says 1, and both entries report the same item id when clicked.
    if (number == 0 || taken) number = next_number_++;
    entries.push_back(Entry{number, item});
  }
  // Ends the life of every Entry pointer that find has returned before.
  entries_ = std::move(entries);
}

// Returns a pointer into entries_, valid until the entries are next replaced. No entry has number
// 0, so asking for the root gives null just as an unknown number does; callers that accept the
// root test for 0 themselves.
const DbusMenu::Entry* DbusMenu::find(std::int32_t number) const {
  for (const Entry& entry : entries_) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

// `entry` null is the root. An empty `wanted` asks for every property.
GVariant* DbusMenu::properties_of(const Entry* entry, const std::vector<std::string>& wanted) const {
  // The finished dictionary is returned as a floating reference, which the caller must either put
  // into another variant or sink.
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  // The value is created before the filter is consulted, so both branches have to take over its
  // floating reference; otherwise an unwanted one would leak.
  auto add = [&](const char* name, GVariant* value) {
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end()) {
      g_variant_builder_add(&builder, "{sv}", name, value);
    } else {
      sink(value);  // not asked for: dropped
    }
  };
  if (entry == nullptr) {
    // The root has no text or state of its own; this property is what marks it as having children
    // to show.
    add("children-display", g_variant_new_string("submenu"));
  } else {
    if (entry->item.separator) {
      add("type", g_variant_new_string("separator"));
    } else {
      add("label", g_variant_new_string(dbusmenu_label(entry->item.text).c_str()));
    }
    add("enabled", g_variant_new_boolean(TRUE));
    add("visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&builder);
}

// Children are listed for the root alone, because entries have no submenus. Depth 0 gives the root
// without children, and any other depth, 1 or -1 alike, gives the full list. Children are built
// with depth 0, which ends the recursion.
GVariant* DbusMenu::layout_of(const Entry* entry, std::int32_t depth, const std::vector<std::string>& wanted) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (entry == nullptr && depth != 0) {
    for (const Entry& child : entries_) {
      g_variant_builder_add(&children, "v", layout_of(&child, 0, wanted));
    }
  }
  // The "av" part takes the builder itself and finishes it, so children needs no separate end or
  // clear.
  return g_variant_new("(i@a{sv}av)", entry == nullptr ? 0 : entry->number, properties_of(entry, wanted), &children);
}

void DbusMenu::get_layout(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 parent = 0, depth = 0;
  gchar** raw_names = nullptr;
  // "^as" allocates a new array of strings, so it goes straight into an owning pointer that also
  // covers the early return below.
  g_variant_get(parameters, "(ii^as)", &parent, &depth, &raw_names);
  GStrvPtr names(raw_names);
  // Null stands for the root from here on, so an unknown parent has to be turned away before the
  // layout is built.
  const Entry* entry = parent == 0 ? nullptr : find(parent);
  if (parent != 0 && entry == nullptr) return return_unknown_item(invocation, parent);
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(u@(ia{sv}av))", revision_, layout_of(entry, depth, strings_of(names.get()))));
}

// Answers for many items at once. Asked for 0 and 7 when no item 7 exists, it returns the root's
// properties alone and does not fail.
void DbusMenu::get_group_properties(GVariant* parameters, GDBusMethodInvocation* invocation) {
  GVariant* raw_ids = nullptr;
  gchar** raw_names = nullptr;
  g_variant_get(parameters, "(@ai^as)", &raw_ids, &raw_names);
  GVariantPtr ids(raw_ids);
  GStrvPtr names(raw_names);
  const std::vector<std::string> wanted = strings_of(names.get());
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
  for (const gint32 number : numbers_of(ids.get())) {
    const Entry* entry = find(number);
    if (number != 0 && entry == nullptr) continue;  // unknown ids are left out
    g_variant_builder_add(&builder, "(i@a{sv})", number, properties_of(entry, wanted));
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &builder));
}

// Builds a dictionary filtered to the one name and looks the value up in it, so the rules for
// which item has which property stay in properties_of. Asking a separator for "label" finds an
// empty dictionary and gives the error below.
void DbusMenu::get_property(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 number = 0;
  const gchar* property = nullptr;
  g_variant_get(parameters, "(i&s)", &number, &property);
  const Entry* entry = find(number);
  if (number != 0 && entry == nullptr) return return_unknown_item(invocation, number);
  const GVariantPtr all = sink(properties_of(entry, {property}));
  const GVariantPtr value(g_variant_lookup_value(all.get(), property, nullptr));
  if (!value) {
    return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                 "menu item %d has no property %s", static_cast<int>(number), property);
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
}

// The root is refused here, as find has no entry for 0. Events other than "clicked", and clicks on
// separators, are answered but not passed on.
void DbusMenu::on_event(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 number = 0;
  const gchar* event = nullptr;
  // The event's data and timestamp are skipped by passing null for them.
  g_variant_get(parameters, "(i&svu)", &number, &event, nullptr, nullptr);
  const Entry* entry = find(number);
  if (entry == nullptr) return return_unknown_item(invocation, number);
  const bool clicked = std::string(event) == "clicked" && !entry->item.separator;
  // Copied because `entry` points into entries_, which the handler can replace through set_menu.
  const std::string item_id = entry->item.id;
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The handler may replace the menu or end the program; nothing of ours is used after it.
  ClickSink sink = on_click_;
  if (clicked && sink) sink(item_id);
}

// Handles a batch in three steps: sort the events, answer, then deliver the clicks in order. With
// events for 2 and 9 where only 2 exists, the reply lists 9 as an error and the click on 2 still
// goes through.
void DbusMenu::on_event_group(GVariant* parameters, GDBusMethodInvocation* invocation) {
  GVariantIter* raw_events = nullptr;
  g_variant_get(parameters, "(a(isvu))", &raw_events);
  GVariantIterPtr events(raw_events);
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  std::vector<std::string> clicked;
  std::size_t total = 0, unknown = 0;
  gint32 number = 0;
  const gchar* event = nullptr;
  while (g_variant_iter_next(events.get(), "(i&svu)", &number, &event, nullptr, nullptr)) {
    ++total;
    const Entry* entry = find(number);
    if (entry == nullptr) {
      ++unknown;
      g_variant_builder_add(&errors, "i", number);
    } else if (std::string(event) == "clicked" && !entry->item.separator) {
      // Kept as ids and not delivered yet, since a handler that replaces the menu would change
      // what find returns for the rest of the batch.
      clicked.push_back(entry->item.id);
    }
  }
  // The call fails as a whole when every event named an unknown item. An empty batch is not such a
  // case and gets an empty error list.
  if (total > 0 && unknown == total) {
    // The builder is normally used up by the reply; on this path nothing takes it, so it is
    // released by hand.
    g_variant_builder_clear(&errors);
    return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                 "none of the menu items exists");
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
  // The sink and the ids are both local copies, so the loop does not read this object between
  // handlers.
  ClickSink sink = on_click_;
  for (const std::string& item_id : clicked) {
    if (sink) sink(item_id);
  }
}

void DbusMenu::about_to_show(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 number = 0;
  g_variant_get(parameters, "(i)", &number);
  if (number != 0 && find(number) == nullptr) return return_unknown_item(invocation, number);
  // The menu is always current: every change is announced with a new layout.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
}

// Reports unknown ids and leaves the list of needed updates empty, for the same reason that
// about_to_show answers false.
void DbusMenu::about_to_show_group(GVariant* parameters, GDBusMethodInvocation* invocation) {
  GVariant* raw_ids = nullptr;
  g_variant_get(parameters, "(@ai)", &raw_ids);
  GVariantPtr ids(raw_ids);
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  for (const gint32 number : numbers_of(ids.get())) {
    if (number != 0 && find(number) == nullptr) g_variant_builder_add(&errors, "i", number);
  }
  // An empty array has no element to take its type from, so the type is given. The second "ai"
  // uses up the errors builder.
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), &errors));
}

void DbusMenu::handle_call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  using Method = void (DbusMenu::*)(GVariant*, GDBusMethodInvocation*);
  // std::less<> lets the map be searched with a string_view, without building a string for each
  // call.
  static const std::map<std::string, Method, std::less<>> methods = {
      {"GetLayout", &DbusMenu::get_layout},
      {"GetGroupProperties", &DbusMenu::get_group_properties},
      {"GetProperty", &DbusMenu::get_property},
      {"Event", &DbusMenu::on_event},
      {"EventGroup", &DbusMenu::on_event_group},
      {"AboutToShow", &DbusMenu::about_to_show},
      {"AboutToShowGroup", &DbusMenu::about_to_show_group},
  };
  auto it = methods.find(std::string_view(method));
  if (it == methods.end()) {
    return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                                 "no method %s", method);
  }
  (this->*(it->second))(parameters, invocation);
}

void DbusMenu::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  // No exception may cross back into GLib's dispatcher.
  try {
    // Exceptions thrown by the click sink also arrive here, after their call has been answered.
    static_cast<DbusMenu*>(self)->handle_call(method, parameters, invocation);
  } catch (const std::exception& e) {
    g_warning("tray menu call %s failed: %s", method, e.what());
  }
}

GVariant* DbusMenu::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError**, gpointer) {
  // GLib asks for the properties declared in INTROSPECTION, so the last return is left to
  // IconThemePath. A new property needs its own branch before it, returning the declared type.
  const std::string property = name;
  if (property == "Version") return g_variant_new_uint32(3);
  if (property == "TextDirection") return g_variant_new_string("ltr");
  if (property == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

}  // namespace platform::gtk
