// Preloaded into the program by a test: holds back the program's first step of its main loop
// (the first high-priority idle the program itself adds) by BRINDLEMOOR_LOOP_READY_DELAY_MS,
// as a busy machine can, so that a driver's requests come before it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int from_the_program(const void* caller) {
  Dl_info info;
  if (!dladdr(caller, &info) || info.dli_fname == NULL) return 0;
  const char* name = strrchr(info.dli_fname, '/');
  return strcmp(name ? name + 1 : info.dli_fname, "brindlemoor") == 0;
}

guint g_idle_add_full(gint priority, GSourceFunc function, gpointer data, GDestroyNotify notify) {
  static guint (*real)(gint, GSourceFunc, gpointer, GDestroyNotify);
  static int held;
  if (real == NULL) real = (guint(*)(gint, GSourceFunc, gpointer, GDestroyNotify))dlsym(RTLD_NEXT, "g_idle_add_full");
  if (!held && priority == G_PRIORITY_HIGH_IDLE && from_the_program(__builtin_return_address(0))) {
    held = 1;
    const char* delay = getenv("BRINDLEMOOR_LOOP_READY_DELAY_MS");
    const guint ms = delay ? (guint)strtoul(delay, NULL, 10) : 5000;
    fprintf(stderr, "the first loop step is held back %u ms\n", ms);
    fflush(stderr);
    return g_timeout_add_full(priority, ms, function, data, notify);
  }
  return real(priority, function, data, notify);
}
