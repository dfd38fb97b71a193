#pragma once
// Owning pointers for GLib/GTK handles: one deleter per kind of handle.
#include <memory>

#include <glib-object.h>
#include <glib.h>

namespace platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value != nullptr) g_variant_unref(value);
  }
};
// Adopts a full reference (what g_variant_get, a D-Bus reply or a lookup hands over); a
// new, floating value goes through sink() instead.
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GVariantIterFree {
  void operator()(GVariantIter* iter) const {
    if (iter != nullptr) g_variant_iter_free(iter);
  }
};
using GVariantIterPtr = std::unique_ptr<GVariantIter, GVariantIterFree>;

struct GStrvFree {
  void operator()(gchar** strv) const { g_strfreev(strv); }
};
// A NULL-terminated vector of strings, each freed with the vector.
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GUriUnref {
  void operator()(GUri* uri) const {
    if (uri != nullptr) g_uri_unref(uri);
  }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A new, floating GVariant as ours.
inline GVariantPtr sink(GVariant* value) { return GVariantPtr(value != nullptr ? g_variant_ref_sink(value) : nullptr); }

// Takes a floating or full reference as ours.
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

}  // namespace platform::gtk
