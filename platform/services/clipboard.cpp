/*
 * Puts a picture on the clipboard by looking up its id in the shared resource table and handing
 * its pixels to the ClipboardWriter given at construction. The picture must therefore have been
 * stored as an ImageResource before the command is called.
 */
#include "platform/services/clipboard.hpp"

#include "platform/services/image.hpp"

namespace platform {
namespace {

class ClipboardService final : public Service {
 public:
  explicit ClipboardService(std::unique_ptr<ClipboardWriter> clipboard) : clipboard_(std::move(clipboard)) {}
  std::string_view name() const override { return "clipboard-manager"; }


  std::vector<Command> commands() override {
    return {{"plugin:clipboard-manager|write_image", Arguments::json({{"image", ValueType::u32()}}), Thread::main(),
             answer_with([this](const Call& call) -> Result<nlohmann::json> {
               const auto rid = call.args.get<std::uint32_t>("image");
               // The lookup is by type as well as id, so an id without an ImageResource ends in
               // the failure below.
               auto image = resources().get<ImageResource>(rid);
               if (!image) return failure("no image with the id " + std::to_string(rid));
               // The service can be built with a null writer; the command then fails while the
               // service stays registered.
               if (!clipboard_) return failure("no clipboard is available");
               return answer_of(clipboard_->write_image(image->image()));
             })}};
  }

 private:
  std::unique_ptr<ClipboardWriter> clipboard_;
};

}  // namespace

std::unique_ptr<Service> make_clipboard_service(std::unique_ptr<ClipboardWriter> clipboard) {
  return std::make_unique<ClipboardService>(std::move(clipboard));
}

}  // namespace platform
