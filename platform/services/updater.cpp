/*
 * Answers the page's updater commands in two steps linked by an id. check asks the endpoints in
 * turn, and keep stores a newer version as an Offer under a fresh rid, which the page passes back
 * to download, install or both. carry_out then does that work on the downloads worker: fetch_build
 * downloads and verifies, and the verified bytes wait in the Offer until install_program takes
 * them. The offers table is guarded by the service's mutex, and each Offer has a mutex of its own
 * for its progress. Events go to the page through post_to_main.
 */
#include "platform/services/updater.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/desktop_entry.hpp"
#include "platform/event_registry.hpp"
#include "platform/main_thread.hpp"
#include "platform/services/blocking_worker.hpp"
#include "platform/services/minisign.hpp"
#include "platform/services/process.hpp"
#include "platform/services/program_install.hpp"
#include "platform/services/reply.hpp"
#include "platform/services/service_args.hpp"
#include "platform/services/update_fetch.hpp"
#include "platform/services/update_manifest.hpp"
#include "platform/services/updater_settings.hpp"

namespace platform {
namespace {

constexpr std::size_t MAX_MANIFEST_BYTES = 1 << 20;
// This is 536,870,912 bytes. The whole build is held in memory until it is installed, so the limit
// also bounds that buffer.
constexpr std::size_t MAX_BUILD_BYTES = std::size_t{512} << 20;
// Offers kept for the page at once; a newer check pushes the oldest out.
constexpr std::size_t MAX_OFFERS = 4;
// Progress is reported in pieces of at least this size, or after this long.
constexpr std::size_t PROGRESS_STEP = 64 * 1024;
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);

// keep fills in details before the offer is shared, and it is only read afterwards, so it needs no
// lock. The mutex guards busy and verified.
struct Offer {
  UpdateOffer details;
  std::mutex mutex;
  bool busy = false;
  std::optional<Bytes> verified;  // the downloaded build, once it verified
};

class UpdaterService final : public Service {
 public:
  std::string_view name() const override { return "updater"; }

  // Fills in the settings before the commands are registered. The worker jobs later read these
  // members without a lock, so they must not change after this point.
  Result<void> start(ServiceHost& host) override {
    app_ = &host.app();
    const auto& manifest = app_->manifest();
    current_ = manifest.identity.version;
    current_text_ = manifest.config.version;
    auto settings = updater_settings(manifest.plugins, app_->args());
    endpoints_ = std::move(settings.endpoints);
    pubkey_ = std::move(settings.pubkey);
    // A failure here does not stop the service: program_ stays empty, checks and downloads still
    // work, and carry_out refuses the install.
    if (auto program = current_executable()) program_ = *program;

    host.register_command("plugin:updater|check", [this](App&, const InvokeRequest&, const Responder& r) {
      checks_.run([this, r] { reply(r, check()); });
      return true;
    });
    register_with_offer(host, "download", true, false);
    register_with_offer(host, "install", false, true);
    register_with_offer(host, "download_and_install", true, true);
    return success();
  }

 private:
  // Returns true so that a command handler can reject and leave in one statement.
  static bool reject(const Responder& r, const Error& error) {
    r->reject(error.message);
    return true;
  }

  // The three commands differ only in the two flags passed to carry_out. Arguments and the rid are
  // checked before a job is queued, so bad input is rejected without waiting for the worker.
  void register_with_offer(ServiceHost& host, const char* command, bool download, bool install) {
    host.register_command(std::string("plugin:updater|") + command,
                          [this, command, download, install](App&, const InvokeRequest& call, const Responder& r) {
                            const ServiceArgs args(call, command);
                            auto rid = args.u32("rid");
                            auto channel = args.optional_string("onEvent");
                            std::shared_ptr<Offer> offer;
                            if (!rid) return reject(r, rid.error());
                            if (!channel) return reject(r, channel.error());
                            if (*channel && !is_valid_event_name(**channel)) {
                              return reject(r, args.invalid("onEvent", "not an event name"));
                            }
                            if (offer = find(*rid); !offer) {
                              return reject(r, failure("no update with the id " + std::to_string(*rid)));
                            }
                            // The job holds its own shared_ptr, so the offer outlives its removal
                            // from the table when newer checks push it out. A missing onEvent
                            // becomes an empty channel, for which send does nothing.
                            downloads_.run([this, r, offer, channel = channel->value_or(""), download, install] {
                              reply(r, carry_out(*offer, channel, download, install));
                            });
                            return true;
                          });
  }

  // Tries the endpoints in order and stops at the first usable answer. A failed fetch or an
  // invalid manifest moves on to the next one, and if all fail the reply carries the last failure.
  // An answer of "nothing newer" is also final: it gives null, and later endpoints are not asked.
  Result<nlohmann::json> check() {
    if (endpoints_.empty()) return failure("no update endpoint is configured");
    Error last = failure("no update endpoint answered");
    for (const auto& endpoint : endpoints_) {
      UpdateGet get;
      get.url = endpoint;
      get.accept = "application/json";
      get.max_bytes = MAX_MANIFEST_BYTES;
      auto answer = update_get(get);
      if (!answer) {
        last = answer.error();
        continue;
      }
      if (answer->status == 204) return nlohmann::json(nullptr);
      const std::string_view text(reinterpret_cast<const char*>(answer->body.data()), answer->body.size());
      auto offer = read_update_manifest(text, current_, update_platform());
      if (!offer) {
        last = offer.error();
        continue;
      }
      if (!*offer) return nlohmann::json(nullptr);
      const auto& details = **offer;
      nlohmann::json metadata = {{"currentVersion", current_text_},
                                 {"version", details.version},
                                 {"date", details.pub_date.empty() ? nlohmann::json(nullptr) : nlohmann::json(details.pub_date)},
                                 {"notes", details.notes}};
      metadata["rid"] = keep(std::move(**offer));
      return metadata;
    }
    return last;
  }

  // The busy flag keeps a second command off the same offer while the mutex is free during the
  // long download and install. The work sits in a lambda so that each of its early returns still
  // reaches the lines that clear the flag.
  Result<void> carry_out(Offer& offer, const std::string& channel, bool download, bool install) {
    {
      std::lock_guard lock(offer.mutex);
      if (offer.busy) return failure("the update is already being downloaded or installed");
      offer.busy = true;
    }
    auto outcome = [&]() -> Result<void> {
      if (download) {
        // A failed download returns before the assignment, so a build verified by an earlier
        // download stays in place.
        auto build = fetch_build(offer.details, channel);
        if (!build) return build.error();
        std::lock_guard lock(offer.mutex);
        offer.verified = std::move(*build);
      }
      if (install) {
        std::optional<Bytes> build;
        {
          std::lock_guard lock(offer.mutex);
          // The swap takes the build out of the offer, leaving it empty. After a successful
          // install, another install of this offer therefore needs a new download.
          build.swap(offer.verified);
        }
        if (!build) return failure("the update has not been downloaded");
        if (program_.empty()) return failure("the installed program could not be found");
        if (auto installed = install_program(program_, *build); !installed) {
          std::lock_guard lock(offer.mutex);
          // Puts the build back, so that install can be tried again without downloading.
          offer.verified = std::move(build);
          return installed;
        }
        note_program_replaced();
      }
      return success();
    }();
    std::lock_guard lock(offer.mutex);
    offer.busy = false;
    return outcome;
  }

  // Downloads the build and returns its bytes only once verify_update accepts them. The callbacks
  // capture locals by reference, which works because update_get calls them before it returns.
  Result<Bytes> fetch_build(const UpdateOffer& details, const std::string& channel) {
    std::size_t pending = 0;
    auto last_report = std::chrono::steady_clock::now();
    const auto flush = [&] {
      if (pending == 0) return;
      send(channel, {{"event", "Progress"}, {"data", {{"chunkLength", pending}}}});
      pending = 0;
      last_report = std::chrono::steady_clock::now();
    };
    UpdateGet get;
    get.url = details.url;
    get.accept = "application/octet-stream";
    get.max_bytes = MAX_BUILD_BYTES;
    get.on_started = [&](std::optional<std::uint64_t> length) {
      send(channel, {{"event", "Started"},
                     {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}}}});
    };
    // Pieces are added up to limit the number of events. Three pieces of 30,000 bytes within 100
    // ms give one Progress of 90,000, sent when the sum passes 65,536.
    get.on_chunk = [&](std::size_t n) {
      pending += n;
      if (pending >= PROGRESS_STEP || std::chrono::steady_clock::now() - last_report >= PROGRESS_INTERVAL) flush();
    };
    auto answer = update_get(get);
    // Reports the bytes still pending, also when the download failed midway.
    flush();
    if (!answer) return answer.error();
    if (answer->status != 200) return failure("the update service offered no file at " + details.url);
    // Finished marks the end of the transfer, not a verified build: the signature is checked next,
    // and the command's reply carries that result.
    send(channel, {{"event", "Finished"}});
    if (auto verified = verify_update(pubkey_, details.signature, answer->body, details.version); !verified) {
      return verified.error();
    }
    return std::move(answer->body);
  }

  void send(const std::string& channel, nlohmann::json message) {
    if (channel.empty()) return;
    // The posted task captures the App pointer and its own copies of channel and message, so it
    // does not refer to the service.
    App* app = app_;
    post_to_main([app, channel, message = std::move(message)] { (void)app->emit(channel, message); });
  }

  std::uint32_t keep(UpdateOffer details) {
    auto offer = std::make_shared<Offer>();
    offer->details = std::move(details);
    std::lock_guard lock(mutex_);
    // Ids grow with each offer and the map is ordered by id, so its first entry is the oldest.
    // When offer 5 is stored, offer 1 is dropped and its rid no longer resolves.
    const std::uint32_t rid = next_rid_++;
    offers_[rid] = std::move(offer);
    while (offers_.size() > MAX_OFFERS) offers_.erase(offers_.begin());
    return rid;
  }

  std::shared_ptr<Offer> find(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto it = offers_.find(rid);
    return it == offers_.end() ? nullptr : it->second;
  }

  App* app_ = nullptr;
  manifest::SemVer current_;
  std::string current_text_;
  std::vector<std::string> endpoints_;
  std::string pubkey_;
  std::filesystem::path program_;
  std::mutex mutex_;
  std::uint32_t next_rid_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Offer>> offers_;
  // Checks never wait behind a long download.
  BlockingWorker checks_;
  // The workers are declared last and so are destroyed first, while the table and settings their
  // jobs use still exist.
  BlockingWorker downloads_;
};

}  // namespace

// Walks the tab-separated fields, and the prefix must open a field: "file:a\tversion:0.5.2" gives
// "0.5.2". A second version field gives nothing even if it repeats the first, and "version:" alone
// gives an empty string, which check_signed_version refuses.
std::optional<std::string> signed_version(std::string_view trusted_comment) {
  std::optional<std::string> found;
  while (true) {
    const std::size_t tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with("version:")) {
      // Two versions in one comment name none for certain.
      if (found) return std::nullopt;
      found = std::string(field.substr(std::string_view("version:").size()));
    }
    if (tab == std::string_view::npos) break;
    trusted_comment.remove_prefix(tab + 1);
  }
  return found;
}

// Compares parsed versions rather than text, and refuses if either does not parse. A signature
// naming 0.5.1 fails for an offered 0.5.2.
Result<void> check_signed_version(std::string_view trusted_comment, const std::string& offered) {
  const auto version = signed_version(trusted_comment);
  if (!version || version->empty()) return failure("the signature does not name the version it is for");
  const auto signed_semver = manifest::parse_semver(*version);
  const auto offered_semver = manifest::parse_semver(offered);
  if (!signed_semver || !offered_semver || !(*signed_semver == *offered_semver)) {
    return failure("the signature is for version " + *version + ", not " + offered);
  }
  return success();
}

// Decodes the key and the signature, checks the signature over the whole build, and only then
// reads the version from the comment that verify_minisign returns. Keep that order: before
// verification the comment proves nothing.
Result<void> verify_update(const std::string& pubkey, const std::string& signature,
                           std::span<const std::uint8_t> build, const std::string& offered_version) {
  if (signature.empty()) return failure("the update is not signed");
  auto key_text = decode_base64(pubkey);
  if (!key_text) return failure("the update key is not a minisign public key");
  auto key = parse_minisign_public_key(*key_text);
  if (!key) return key.error();
  auto signature_text = decode_base64(signature);
  if (!signature_text) return failure("the signature is not a minisign signature");
  auto verified = verify_minisign(*key, *signature_text, build);
  if (!verified) return verified.error();
  // The signed comment binds the build to its version, so an older signed build cannot
  // be offered under a newer number.
  return check_signed_version(*verified, offered_version);
}

std::unique_ptr<Service> make_updater_service() { return std::make_unique<UpdaterService>(); }

}  // namespace platform
