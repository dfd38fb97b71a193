#pragma once
// The one connection to the session bus that the shell's parts share (the tray, the
// notifications, the system theme): GLib's shared connection, which libnotify uses too.
//
// GLib makes that connection end the whole process when the bus drops it. A bus drops a
// client that sends a message beyond its limits, and it may restart or go away with the
// desktop; none of that should cost the member the program. Here the connection is taken
// with that exit turned off, and once it is lost the shell goes on without it: the tray
// and the notifications are off, and the window, the page and the state kept at quit are not
// touched.
#include <gio/gio.h>

#include <string>

namespace platform::gtk {

// The shared connection (borrowed: it lives as long as the process), or null when there is
// no session bus or the connection to it was lost; `why_not`, when given, then says which.
// Any thread; the first call may wait for the bus to answer.
GDBusConnection* session_bus(std::string* why_not = nullptr);

}  // namespace platform::gtk
