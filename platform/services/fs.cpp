#include "platform/services/fs.hpp"

#include "platform/services/blocking_worker.hpp"
#include "platform/services/dialog.hpp"
#include "platform/services/reply.hpp"
#include "platform/services/resources.hpp"
#include "platform/services/service_args.hpp"

namespace platform {
namespace {

class OpenFile final : public Resource {
 public:
  explicit OpenFile(std::unique_ptr<PendingWrite> write) : write_(std::move(write)) {}
  Result<void> append(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!write_) return failure("the file is closed");
    return write_->append(bytes);
  }
  Result<void> close() override {
    std::lock_guard lock(mutex_);
    if (!write_) return success();
    auto committed = write_->commit();
    write_.reset();
    return committed;
  }
  // Removes the unfinished new file; the target stays as it was.
  void drop() {
    std::lock_guard lock(mutex_);
    write_.reset();
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<PendingWrite> write_;
};

const Bytes* bytes_of(const InvokeRequest& call) { return std::get_if<Bytes>(&call.payload); }

// Only a new whole file is written: reading, appending to what is there, or leaving the
// old contents in place are not offered.
Result<void> check_open_options(const ServiceArgs& args) {
  auto it = args.all().find("options");
  if (it == args.all().end() || !it->is_object()) return args.invalid("options", "expected a map with write: true");
  const auto flag = [&](const char* key) {
    auto v = it->find(key);
    return v != it->end() && v->is_boolean() && v->get<bool>();
  };
  if (!flag("write")) return failure("files are opened for writing only");
  if (flag("read") || flag("append")) return failure("files are opened for writing only, as a new whole file");
  if (auto v = it->find("truncate"); v != it->end() && v->is_boolean() && !v->get<bool>()) {
    return failure("files are opened for writing only, as a new whole file");
  }
  return success();
}

class FsService final : public Service {
 public:
  std::string_view name() const override { return "fs"; }

  Result<void> start(ServiceHost& host) override {
    // Without a dialog nothing can be picked, so nothing is ever written.
    auto* dialog = dynamic_cast<DialogService*>(host.app().service("dialog"));
    picked_ = dialog != nullptr ? dialog->picked() : std::make_shared<PickedPaths>();
    register_resource_commands(host);

    host.register_command("plugin:fs|write_file", [this](App&, const InvokeRequest& call, const Responder& r) {
      const ServiceArgs args(call, "write_file");
      auto path = args.string("path");
      const Bytes* bytes = bytes_of(call);
      if (!path) return reject(r, path.error());
      if (bytes == nullptr) return reject(r, args.invalid("data", "expected the file's bytes as the body"));
      if (auto options = args.all().find("options"); options != args.all().end() && options->is_object() &&
                                                     options->value("append", false)) {
        return reject(r, failure("appending is not offered: a chosen file is written whole"));
      }
      worker_.run([picked = picked_, path = std::move(*path), bytes = *bytes, r] {
        reply(r, picked->write_file(path, bytes));
      });
      return true;
    });
    host.register_command("plugin:fs|open", [this](App&, const InvokeRequest& call, const Responder& r) {
      const ServiceArgs args(call, "open");
      auto path = args.string("path");
      if (!path) return reject(r, path.error());
      if (auto checked = check_open_options(args); !checked) return reject(r, checked.error());
      worker_.run([picked = picked_, path = std::move(*path), r] {
        auto pending = picked->begin_write(path);
        if (!pending) return r->reject(pending.error().message);
        r->resolve(resources().add(std::make_shared<OpenFile>(std::move(*pending))));
      });
      return true;
    });
    host.register_command("plugin:fs|write", [this](App&, const InvokeRequest& call, const Responder& r) {
      const ServiceArgs args(call, "write");
      auto rid = args.u32("rid");
      const Bytes* bytes = bytes_of(call);
      if (!rid) return reject(r, rid.error());
      if (bytes == nullptr) return reject(r, args.invalid("data", "expected the bytes as the body"));
      auto file = resources().get<OpenFile>(*rid);
      if (!file) return reject(r, failure("no open file with the id " + std::to_string(*rid)));
      worker_.run([file, bytes = *bytes, r] {
        auto appended = file->append(bytes);
        if (!appended) return r->reject(appended.error().message);
        r->resolve(bytes.size());
      });
      return true;
    });
    // A file left open must not take the old one's place half-written.
    host.on_run_event([](const RunEvent& event) {
      if (!std::holds_alternative<RunExit>(event)) return;
      for (const auto& file : resources().all<OpenFile>()) file->drop();
    });
    return success();
  }

 private:
  static bool reject(const Responder& r, const Error& error) {
    r->reject(error.message);
    return true;
  }

  std::shared_ptr<PickedPaths> picked_;
  BlockingWorker worker_;
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<FsService>(); }

}  // namespace platform
