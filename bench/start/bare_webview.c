/* A bare WebKitGTK window that loads the built web UI straight from its files, as the
 * yardstick for the program's start and memory: same page, same window, no shell around it.
 *
 *   bare_webview [--automation] <dist folder>
 *
 * With --automation, WebKitWebDriver can drive it the way it drives the program, so that the
 * benchmarks bring both to the same page state by the same steps. */
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* dist_dir;
static gint64 started_us;

static const char* type_of(const char* path) {
  const char* dot = strrchr(path, '.');
  if (dot == NULL) return "application/octet-stream";
  if (strcmp(dot, ".html") == 0) return "text/html";
  if (strcmp(dot, ".js") == 0) return "text/javascript";
  if (strcmp(dot, ".css") == 0) return "text/css";
  if (strcmp(dot, ".png") == 0) return "image/png";
  if (strcmp(dot, ".svg") == 0) return "image/svg+xml";
  if (strcmp(dot, ".ttf") == 0) return "font/ttf";
  return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path == NULL || strcmp(path, "/") == 0 || strstr(path, "..") != NULL) path = "/index.html";
  char* file = g_build_filename(dist_dir, path, NULL);
  gchar* contents = NULL;
  gsize length = 0;
  if (!g_file_get_contents(file, &contents, &length, NULL)) {
    g_free(file);
    file = g_build_filename(dist_dir, "index.html", NULL);
    g_file_get_contents(file, &contents, &length, NULL);
    path = "/index.html";
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, (gssize)length, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)length, type_of(path));
  g_object_unref(stream);
  g_free(file);
}

static GtkWidget* view;

static WebKitWebView* automation_view(WebKitAutomationSession* session, gpointer data) {
  (void)session;
  (void)data;
  return WEBKIT_WEB_VIEW(view);
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer data) {
  (void)context;
  (void)data;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare_webview");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), NULL);
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_FINISHED) {
    fprintf(stderr, "page-loaded %.1f\n", (g_get_monotonic_time() - started_us) / 1000.0);
    fflush(stderr);
  }
}

int main(int argc, char** argv) {
  started_us = g_get_monotonic_time();
  gboolean automation = argc > 1 && strcmp(argv[1], "--automation") == 0;
  if (argc < 2 + automation) {
    fprintf(stderr, "usage: bare_webview [--automation] <dist folder>\n");
    return 2;
  }
  dist_dir = argv[1 + automation];
  gtk_init(&argc, &argv);
  /* Stored data and cache in folders of their own under the user's, as the program keeps them. */
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), "bare_webview", "webview", NULL);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "bare_webview", "webview", NULL);
  WebKitWebsiteDataManager* data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL));
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), "bare");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                 automation, NULL));
  /* The program's page reaches the community's service through the shell; this page can only
   * fetch it itself, and the local service answers cross-origin requests from http pages alone. */
  webkit_settings_set_disable_web_security(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  g_signal_connect(view, "close", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_main();
  return 0;
}
