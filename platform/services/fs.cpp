/*
 * Writes files for pages, but only through the PickedPaths object shared with the dialog service.
 * A file is sent whole in one write_file call, or opened, filled by write calls under a resource
 * id, and committed when the resource is closed. Until then the data belongs to a PendingWrite,
 * which is dropped if the program exits first. start() fetches the shared paths, so it has to run
 * before the commands.
 */
#include "platform/services/fs.hpp"

#include <optional>

#include "platform/services/dialog.hpp"
#include "platform/services/resources.hpp"

namespace platform {
namespace {

// Owns one unfinished write. A null write_ means closed or dropped, and the lock keeps append,
// close and drop from overlapping when they come from different threads.
class OpenFile final : public Resource {
 public:
  explicit OpenFile(std::unique_ptr<PendingWrite> write) : write_(std::move(write)) {}
  Result<void> append(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!write_) return failure("the file is closed");
    return write_->append(bytes);
  }
  // Closing again succeeds without doing anything, because the first close has emptied write_.
  Result<void> close() override {
    std::lock_guard lock(mutex_);
    if (!write_) return success();
    auto committed = write_->commit();
    // Released even when the commit failed: the failure is reported once, and later appends are
    // told the file is closed.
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

// Only a new whole file is written: reading, appending to what is there, or leaving the
// old contents in place are not offered.
Result<void> check_open_options(const nlohmann::json& options) {
  // Keeps a missing flag apart from false, since the defaults differ: write has to be given as
  // true, while truncate counts as true when left out. So {"write": true} passes and {"write":
  // true, "truncate": false} is refused.
  const auto flag = [&](const char* key) -> std::optional<bool> {
    const auto* v = field_of(options, key);
    return v != nullptr ? std::optional<bool>(v->get<bool>()) : std::nullopt;
  };
  if (!flag("write").value_or(false)) return failure("files are opened for writing only");
  if (flag("read").value_or(false) || flag("append").value_or(false) || !flag("truncate").value_or(true)) {
    return failure("files are opened for writing only, as a new whole file");
  }
  return success();
}

// Builds an object type of optional booleans, which lets check_open_options read the flags as bool
// without checking again.
ValueType flags(std::initializer_list<const char*> keys) {
  std::vector<Field> fields;
  for (const char* key : keys) fields.push_back({key, ValueType::boolean(), Presence::Optional});
  return ValueType::object(std::move(fields));
}

class FsService final : public Service {
 public:
  std::string_view name() const override { return "fs"; }

  Result<void> start(ServiceHost& host) override {
    // Without a dialog nothing can be picked, so nothing is ever written.
    auto* dialog = dynamic_cast<DialogService*>(host.app().service("dialog"));
    // The pointer is shared, so a path picked after this start is seen here too. Without a dialog
    // service the fallback is a fresh list nobody else adds to.
    picked_ = dialog != nullptr ? dialog->picked() : std::make_shared<PickedPaths>();
    // A file left open must not take the old one's place half-written.
    host.on_run_event([](const RunEvent& event) {
      // Acts on the exit event alone; files still open then are dropped, not committed.
      if (!std::holds_alternative<RunExit>(event)) return;
      for (const auto& file : resources().all<OpenFile>()) file->drop();
    });
    return success();
  }

  // Every command runs on the file worker, in the order the page sent them.
  std::vector<Command> commands() override {
    // The same named thread for all of these commands keeps an open ahead of the writes that
    // follow it.
    const Thread files = Thread::named("file");
    return {
        {"plugin:fs|write_file",
         Arguments::bytes({{"path", ValueType::string()}, {"options", flags({"append"}), Presence::Optional}}), files,
         answer_with([this](const Call& call) -> Result<nlohmann::json> {
           // The append flag is part of the accepted shape, so asking for it gets this
           // explanation, while an explicit false goes through.
           if (const auto* options = call.args.find("options"); options != nullptr && options->value("append", false)) {
             return failure("appending is not offered: a chosen file is written whole");
           }
           return answer_of(picked_->write_file(call.args.get<std::string>("path"), *call.args.bytes()));
         })},
        {"plugin:fs|open",
         Arguments::json({{"path", ValueType::string()},
                          {"options", flags({"read", "write", "append", "truncate", "create"})}}),
         files, answer_with([this](const Call& call) -> Result<nlohmann::json> {
           // The options are a required argument of this command, so the pointer can be used
           // without a null check.
           if (auto checked = check_open_options(*call.args.find("options")); !checked) return checked.error();
           auto pending = picked_->begin_write(call.args.get<std::string>("path"));
           if (!pending) return pending.error();
           // The page gets the id of the new resource and passes it as "rid" to the write command.
           return resources().add(std::make_shared<OpenFile>(std::move(*pending)));
         })},
        {"plugin:fs|write", Arguments::bytes({{"rid", ValueType::u32()}}), files,
         answer_with([](const Call& call) -> Result<nlohmann::json> {
           const auto rid = call.args.get<std::uint32_t>("rid");
           auto file = resources().get<OpenFile>(rid);
           if (!file) return failure("no open file with the id " + std::to_string(rid));
           if (auto appended = file->append(*call.args.bytes()); !appended) return appended.error();
           // The append takes the whole body or fails, so success answers with the body's full
           // size: 10 bytes sent gives 10.
           return call.args.bytes()->size();
         })},
    };
  }

 private:
  std::shared_ptr<PickedPaths> picked_;
};

}  // namespace

std::unique_ptr<Service> make_fs_service() { return std::make_unique<FsService>(); }

}  // namespace platform
