#pragma once
// The page's files, built into the program Brotli-compressed and unpacked
// when the webview asks for one.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vendaro::shell {

// One entry of a generated table: the request path ("/index.html") and the
// Brotli stream of the file.
struct EmbeddedAsset {
  std::string_view path;
  const unsigned char* data;
  std::size_t size;
  std::size_t original_size;
};

struct Asset {
  std::string bytes;
  std::string_view content_type;
};

class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const EmbeddedAsset> entries);

  // Exact path match; nothing when the path is not in the table or its
  // stream does not unpack.
  std::optional<Asset> load(std::string_view path) const;
  bool contains(std::string_view path) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string_view, EmbeddedAsset> entries_;
};

// Content type of a file by its extension (ASCII case ignored); unknown
// kinds are "application/octet-stream".
std::string_view content_type_for(std::string_view path);

// Unpacks a Brotli stream whose unpacked size is known; nothing on a
// damaged stream or a size that does not match.
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size,
                                             std::size_t original_size);

}  // namespace vendaro::shell
