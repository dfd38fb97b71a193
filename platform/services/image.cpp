#include "platform/services/image.hpp"

#include "platform/services/blocking_worker.hpp"
#include "platform/services/reply.hpp"
#include "platform/services/service_args.hpp"

namespace platform {
namespace {

bool reject(const Responder& r, const Error& error) {
  r->reject(error.message);
  return true;
}

std::uint32_t keep(manifest::RgbaImage image) {
  const std::uint32_t rid = resources().add(std::make_shared<ImageResource>(std::move(image)));
  resources().limit<ImageResource>(MAX_HELD_IMAGES);
  return rid;
}

Result<std::shared_ptr<ImageResource>> image_arg(const InvokeRequest& call, const char* command) {
  auto rid = ServiceArgs(call, command).u32("rid");
  if (!rid) return rid.error();
  auto image = resources().get<ImageResource>(*rid);
  if (!image) return failure("no image with the id " + std::to_string(*rid));
  return image;
}

BlockingWorker& decoder() {
  static BlockingWorker worker;
  return worker;
}

}  // namespace

Result<manifest::RgbaImage> image_from_png(std::span<const std::uint8_t> png) {
  auto image = manifest::decode_png(png, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
  if (!image) return failure("the image is not a PNG of at most 8192 x 8192 pixels");
  return std::move(*image);
}

Result<manifest::RgbaImage> image_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height) {
  if (width == 0 || height == 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
    return failure("an image is from 1 x 1 to 8192 x 8192 pixels");
  }
  if (rgba.size() != std::size_t{width} * height * 4) {
    return failure("the pixels do not match the size: " + std::to_string(width) + " x " + std::to_string(height) +
                   " RGBA needs " + std::to_string(std::size_t{width} * height * 4) + " bytes");
  }
  return manifest::RgbaImage{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
}

void register_image_commands(ServiceHost& host) {
  register_resource_commands(host);
  host.register_command("plugin:image|from_bytes", [](App&, const InvokeRequest& call, const Responder& r) {
    const auto* bytes = std::get_if<Bytes>(&call.payload);
    if (bytes == nullptr) return reject(r, ServiceArgs(call, "from_bytes").invalid("bytes", "expected the PNG as the body"));
    decoder().run([png = *bytes, r] {
      auto image = image_from_png(png);
      if (!image) return r->reject(image.error().message);
      r->resolve(keep(std::move(*image)));
    });
    return true;
  });
  host.register_command("plugin:image|new", [](App&, const InvokeRequest& call, const Responder& r) {
    const ServiceArgs args(call, "new");
    const auto* bytes = std::get_if<Bytes>(&call.payload);
    auto width = args.u32("width");
    auto height = args.u32("height");
    if (bytes == nullptr) return reject(r, args.invalid("rgba", "expected the pixels as the body"));
    if (!width) return reject(r, width.error());
    if (!height) return reject(r, height.error());
    auto image = image_from_rgba(*bytes, *width, *height);
    if (!image) return reject(r, image.error());
    r->resolve(keep(std::move(*image)));
    return true;
  });
  host.register_command("plugin:image|size", [](App&, const InvokeRequest& call, const Responder& r) {
    auto image = image_arg(call, "size");
    if (!image) return reject(r, image.error());
    r->resolve({{"width", (*image)->image().width}, {"height", (*image)->image().height}});
    return true;
  });
  host.register_command("plugin:image|rgba", [](App&, const InvokeRequest& call, const Responder& r) {
    auto image = image_arg(call, "rgba");
    if (!image) return reject(r, image.error());
    r->resolve_bytes((*image)->image().rgba);
    return true;
  });
}

}  // namespace platform
