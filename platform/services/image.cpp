/*
 * Turns PNG data or raw pixels into one picture type and keeps the result under a number that the
 * page uses afterwards. Both creating commands take the same path: a function that checks and
 * builds the picture, then keep(), whose number is the answer. The reading commands come back with
 * that number through image_arg(). Decoding has its own thread while the other commands run on the
 * main one, so the shared resource table is reached from both.
 */
#include "platform/services/image.hpp"

namespace platform {
namespace {

std::uint32_t keep(manifest::RgbaImage image) {
  const std::uint32_t rid = resources().add(std::make_shared<ImageResource>(std::move(image)));
  // Applied after the add, so a ninth picture is in the table briefly before the count returns to
  // 8. A page still using the dropped picture's number gets the error of image_arg().
  resources().limit<ImageResource>(MAX_HELD_IMAGES);
  return rid;
}

Result<std::shared_ptr<ImageResource>> image_arg(const Call& call) {
  const auto rid = call.args.get<std::uint32_t>("rid");
  auto image = resources().get<ImageResource>(rid);
  if (!image) return failure("no image with the id " + std::to_string(rid));
  return image;
}

class ImageService final : public Service {
 public:
  std::string_view name() const override { return "image"; }

  std::vector<Command> commands() override {
    const Arguments by_rid = Arguments::json({{"rid", ValueType::u32()}});
    return {
        // Decoding a large picture takes a while: not on the main thread.
        {"plugin:image|from_bytes", Arguments::bytes(), Thread::named("decoder"),
         answer_with([](const Call& call) -> Result<nlohmann::json> {
           auto image = image_from_png(*call.args.bytes());
           if (!image) return image.error();
           return keep(std::move(*image));
         })},
        {"plugin:image|new", Arguments::bytes({{"width", ValueType::u32()}, {"height", ValueType::u32()}}),
         Thread::main(), answer_with([](const Call& call) -> Result<nlohmann::json> {
           auto image = image_from_rgba(*call.args.bytes(), call.args.get<std::uint32_t>("width"),
                                        call.args.get<std::uint32_t>("height"));
           if (!image) return image.error();
           return keep(std::move(*image));
         })},
        {"plugin:image|size", by_rid, Thread::main(), answer_with([](const Call& call) -> Result<nlohmann::json> {
           auto image = image_arg(call);
           if (!image) return image.error();
           return nlohmann::json{{"width", (*image)->image().width}, {"height", (*image)->image().height}};
         })},
        {"plugin:image|rgba", by_rid, Thread::main(), [](const Call& call, const Responder& r) {
           // Answers through the responder itself, because answer_with() carries JSON and the
           // pixels go out as raw bytes.
           auto image = image_arg(call);
           if (!image) return r->reject(image.error().message);
           r->resolve_bytes((*image)->image().rgba);
         }},
    };
  }
};

}  // namespace

Result<manifest::RgbaImage> image_from_png(std::span<const std::uint8_t> png) {
  auto image = manifest::decode_png(png, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
  if (!image) return failure("the image is not a PNG of at most 8192 x 8192 pixels");
  return std::move(*image);
}

Result<manifest::RgbaImage> image_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height) {
  // Comes before the multiplication below: with both sides at most 8192, the product is at most
  // 8192 * 8192 * 4 = 268435456, which fits std::size_t.
  if (width == 0 || height == 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
    return failure("an image is from 1 x 1 to 8192 x 8192 pixels");
  }
  // Four bytes per pixel and no padding between rows: 2 x 3 needs exactly 24 bytes, and a longer
  // body is refused like a shorter one.
  if (rgba.size() != std::size_t{width} * height * 4) {
    return failure("the pixels do not match the size: " + std::to_string(width) + " x " + std::to_string(height) +
                   " RGBA needs " + std::to_string(std::size_t{width} * height * 4) + " bytes");
  }
  return manifest::RgbaImage{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
}

std::unique_ptr<Service> make_image_service() { return std::make_unique<ImageService>(); }

}  // namespace platform
