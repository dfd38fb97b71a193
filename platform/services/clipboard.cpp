#include "platform/services/clipboard.hpp"

#include "platform/services/image.hpp"
#include "platform/services/reply.hpp"
#include "platform/services/service_args.hpp"

namespace platform {
namespace {

class ClipboardService final : public Service {
 public:
  explicit ClipboardService(std::unique_ptr<ClipboardWriter> clipboard) : clipboard_(std::move(clipboard)) {}
  std::string_view name() const override { return "clipboard-manager"; }

  Result<void> start(ServiceHost& host) override {
    register_image_commands(host);
    host.register_command("plugin:clipboard-manager|write_image",
                          [this](App&, const InvokeRequest& call, const Responder& r) {
                            auto rid = ServiceArgs(call, "write_image").u32("image");
                            if (!rid) {
                              r->reject(rid.error().message);
                              return true;
                            }
                            auto image = resources().get<ImageResource>(*rid);
                            if (!image) {
                              r->reject("no image with the id " + std::to_string(*rid));
                              return true;
                            }
                            reply(r, clipboard_ ? clipboard_->write_image(image->image())
                                                : Result<void>(failure("no clipboard is available")));
                            return true;
                          });
    return success();
  }

 private:
  std::unique_ptr<ClipboardWriter> clipboard_;
};

}  // namespace

std::unique_ptr<Service> make_clipboard_service(std::unique_ptr<ClipboardWriter> clipboard) {
  return std::make_unique<ClipboardService>(std::move(clipboard));
}

}  // namespace platform
