/*
 * Looks up embedded files by path and unpacks them from Brotli on each load, so no unpacked copy
 * is kept here. The content type comes from the requested path alone, never from the bytes. An
 * unknown path and a stream that fails to unpack both end in nullopt; contains tells them apart,
 * since it checks the index without unpacking.
 */
#include "shell/asset_table.h"

#include <array>
#include <utility>

#include <brotli/decode.h>

#include "text/letter_case.h"

namespace vendaro::shell {

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries) {
  for (const auto& entry : entries) entries_.emplace(entry.path, entry);
}

bool AssetTable::contains(std::string_view path) const { return entries_.contains(path); }

std::optional<Asset> AssetTable::load(std::string_view path) const {
  auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  const EmbeddedAsset& entry = it->second;
  auto bytes = brotli_decompress(entry.data, entry.size, entry.original_size);
  if (!bytes) return std::nullopt;
  return Asset{std::move(*bytes), content_type_for(path)};
}

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size,
                                             std::size_t original_size) {
  std::string out(original_size, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  std::size_t out_size = original_size;
  // One-shot decoding fails when the buffer is too small, which also catches
  // a stream longer than the size the table claims.
  auto result = BrotliDecoderDecompress(size, data, &out_size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // The length test catches a stream that is too short: one claimed as 100 bytes that yields 90
  // decodes successfully but is refused.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != original_size) return std::nullopt;
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kinds = {{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"wasm", "application/wasm"},
      {"txt", "text/plain; charset=utf-8"},
  }};
  // Cutting at the last slash keeps a dot in a folder name from counting: "v1.2/app" has no
  // extension.
  auto name_start = path.find_last_of('/');
  std::string_view name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
  auto dot = name.find_last_of('.');
  // A leading dot starts a name, not an extension, so ".html" gets the generic type.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  // "app.min.JS" gives "js"; a trailing dot gives an empty extension, which matches no entry.
  const std::string ext = text::ascii_lower(name.substr(dot + 1));
  for (const auto& [e, type] : kinds)
    if (e == ext) return type;
  return "application/octet-stream";
}

}  // namespace vendaro::shell
