/*
 * Takes the program from its arguments to the event loop: gather the builder, build the manifest,
 * build the application, run it with on_run_event. A failed manifest or application build ends the
 * process with a message on stderr and status 101.
 */
#include "src/run.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "manifest/app_manifest.hpp"
#include "manifest/embedded_assets.hpp"
#include "platform/builder.hpp"
#include "src/assemble.hpp"
#include "src/quit_guard.hpp"

namespace brindlemoor {
namespace {

// _exit skips static destructors, exit handlers and the flushing of streams, hence the explicit
// flush before it.
[[noreturn]] void die(const std::string& line, int status) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  _exit(status);
}

// Shared by build_context, which owns it on its stack, and the manifest thread, which fills either
// result or error.
struct ManifestJob {
  manifest::AssetTable assets;
  std::optional<manifest::AppManifest> result;
  std::string error;
};

void* build_manifest_on_thread(void* data) {
  auto* job = static_cast<ManifestJob*>(data);
  // An exception leaving a thread's function would terminate the process without the message, so
  // it is carried back as text.
  try {
    job->result.emplace(manifest::build_app_manifest(job->assets));
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown failure";
  }
  return nullptr;
}

// The manifest is built on a thread with a large stack of its own, not on the main thread.
manifest::AppManifest build_context() {
  ManifestJob job{manifest::embedded_asset_table(), std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, MANIFEST_THREAD_STACK);
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, build_manifest_on_thread, &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number instead of setting errno, so that value goes to
  // strerror.
  if (created != 0) die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created), 101);
  // The join must come before job is read or leaves scope; it also makes the thread's writes
  // visible here without a lock.
  pthread_join(thread, nullptr);
  if (!job.result) die("the generated application context failed during its creation: " + job.error, 101);
  return std::move(*job.result);
}

}  // namespace

void run(std::vector<std::string> args) {
  platform::Builder builder = assemble();
  auto context = build_context();
  auto app = platform::build_application(std::move(builder), std::move(context), std::move(args));
  if (!app) die("error while building Brindlemoor: " + app.error().message, 101);
  app.value()->run(on_run_event);
  std::abort();  // run() never returns
}

void app_main(std::vector<std::string> args) { run(std::move(args)); }

}  // namespace brindlemoor
