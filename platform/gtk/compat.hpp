#pragma once
// Every toolkit and web-view version check lives here, nowhere else.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or later is needed (request bodies of custom schemes, JavaScript calls with arguments)"
#endif

#if !GTK_CHECK_VERSION(3, 24, 0)
#error "GTK 3.24 or later is needed"
#endif
