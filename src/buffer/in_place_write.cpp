#include "buffer/in_place_write.hpp"

namespace buffer {

std::expected<void, std::string> rewrite_in_place(const InPlaceFile& file, std::string_view bytes) {
  const auto old = file.read_all();
  if (!old) return std::unexpected(old.error());
  // Best effort: the error being reported is the first one.
  const auto restore = [&](std::string error) -> std::expected<void, std::string> {
    if (file.write_from_start(*old)) (void)file.resize(old->size());
    (void)file.flush();
    return std::unexpected(std::move(error));
  };
  if (bytes.size() > old->size()) {
    if (auto grown = file.resize(bytes.size()); !grown) {
      // Nothing old was touched; a partial extension is cut off again.
      (void)file.resize(old->size());
      return std::unexpected(grown.error());
    }
  }
  if (auto written = file.write_from_start(bytes); !written) return restore(written.error());
  if (bytes.size() < old->size()) {
    if (auto cut = file.resize(bytes.size()); !cut) return restore(cut.error());
  }
  if (auto flushed = file.flush(); !flushed) return restore(flushed.error());
  return {};
}

}  // namespace buffer
