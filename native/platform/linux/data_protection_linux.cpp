/*
 * Seals a string with AES-256-GCM under a key tied to this user and PC, and opens it again. Both
 * directions derive that key in sealing_key from a random key file, the machine identity and the
 * user id, so a change in one of the three leaves earlier sealed data unreadable. protect_data
 * creates the key file when there is none; unprotect_data only reads it. The two must agree on the
 * byte layout, and a failed step ends in nullopt.
 */
#include "platform/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/env.h"
#include "platform/read_file.h"

namespace vendaro::platform {

namespace {

// Layout of protected bytes: version, 12-byte nonce, ciphertext, 16-byte tag.
constexpr unsigned char FORMAT_VERSION = 1;
constexpr size_t KEY_SIZE = 32;
constexpr size_t NONCE_SIZE = 12;
constexpr size_t TAG_SIZE = 16;
using Key = std::array<unsigned char, KEY_SIZE>;

std::string read_small_file(const char* path) {
  std::string text = read_regular_file(path, 4096).value_or(std::string());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// What binds the key to this PC: the machine identity of the system.
std::string machine_id() {
  std::string id = read_small_file("/etc/machine-id");
  if (id.empty()) id = read_small_file("/var/lib/dbus/machine-id");
  return id;
}

// write may take fewer bytes than asked, so the rest is offered again until none is left. A return
// of 0 counts as failure, since repeating it could loop without end.
bool write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::optional<Key> read_key_file(const std::filesystem::path& path) {
  const auto bytes = read_regular_file(path, KEY_SIZE, Links::refuse);
  if (!bytes || bytes->size() != KEY_SIZE) return std::nullopt;
  Key key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

// The stored random key, created on first use. `create` false only reads it.
std::optional<Key> file_key(const std::filesystem::path& path, bool create) {
  if (auto key = read_key_file(path)) return key;
  if (!create) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  ::chmod(path.parent_path().c_str(), 0700);
  Key key{};
  if (RAND_bytes(key.data(), KEY_SIZE) != 1) return std::nullopt;
  // Written beside the target and linked into place, so a second writer
  // never sees half a key and the first key to land wins.
  std::filesystem::path temp = path;
  temp += ".new-" + std::to_string(::getpid());
  // O_TRUNC clears what an earlier process with the same id left behind, and O_NOFOLLOW refuses a
  // symbolic link under that name.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  // Flushed before the link below, so that the final name does not appear ahead of the key's bytes
  // on the disk.
  const bool written = write_all(fd, key.data(), KEY_SIZE) && ::fsync(fd) == 0;
  ::close(fd);
  if (written) (void)::link(temp.c_str(), path.c_str());
  ::unlink(temp.c_str());
  // Read back instead of returning `key`: when another process linked first, link fails and that
  // process's key is the one to use. A file of the wrong length also blocks the link and stays, so
  // the result is then nullopt.
  return read_key_file(path);
}

// The sealing key: the stored key mixed with this PC's identity and the user.
std::optional<Key> sealing_key(const std::filesystem::path& key_file, bool create) {
  const auto stored = file_key(key_file, create);
  if (!stored) return std::nullopt;
  const std::string context =
      "vendaro device token\n" + machine_id() + "\n" + std::to_string(::getuid());
  Key key{};
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), stored->data(), KEY_SIZE, reinterpret_cast<const unsigned char*>(context.data()),
           context.size(), key.data(), &size) == nullptr ||
      size != KEY_SIZE)
    return std::nullopt;
  return key;
}

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

std::filesystem::path default_device_key_file() {
  std::filesystem::path base;
  // A relative XDG_CONFIG_HOME is passed over, as is an empty HOME; the user database is asked
  // last.
  if (auto xdg = env_var("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    base = *xdg;
  } else if (auto home = env_var("HOME"); home && !home->empty()) {
    base = std::filesystem::path(*home) / ".config";
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    base = std::filesystem::path(pw->pw_dir) / ".config";
  }
  return base / "tavolen-vendaro" / "device-key";
}

std::optional<std::string> protect_data(std::string_view plain, const std::filesystem::path& key_file) {
  const auto key = sealing_key(key_file, true);
  if (!key || plain.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  // Five bytes of text become 1 + 12 + 5 + 16 = 34.
  std::string out(1 + NONCE_SIZE + plain.size() + TAG_SIZE, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  bytes[0] = FORMAT_VERSION;
  unsigned char* nonce = bytes + 1;
  unsigned char* body = nonce + NONCE_SIZE;
  // GCM must not see one nonce twice under the same key, so each call draws a new one; the same
  // text therefore seals to different bytes.
  if (RAND_bytes(nonce, NONCE_SIZE) != 1) return std::nullopt;
  CipherContext c;
  int length = 0;
  // The first update has no output buffer: it feeds the version byte in as additional data, so the
  // tag covers it too. The tag can be fetched only after the final call.
  if (c.ctx == nullptr ||
      EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_EncryptUpdate(c.ctx, nullptr, &length, bytes, 1) != 1 ||
      EVP_EncryptUpdate(c.ctx, body, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(c.ctx, body + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TAG_SIZE, body + plain.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> unprotect_data(std::string_view sealed, const std::filesystem::path& key_file) {
  // At least 29 bytes, the size of a sealed empty text; without this check the subtraction for
  // body_size could wrap around.
  if (sealed.size() < 1 + NONCE_SIZE + TAG_SIZE || sealed.size() > static_cast<size_t>(INT32_MAX) ||
      static_cast<unsigned char>(sealed[0]) != FORMAT_VERSION)
    return std::nullopt;
  const auto key = sealing_key(key_file, false);
  if (!key) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  const unsigned char* nonce = bytes + 1;
  const unsigned char* body = nonce + NONCE_SIZE;
  const size_t body_size = sealed.size() - 1 - NONCE_SIZE - TAG_SIZE;
  std::string plain(body_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  unsigned char tag[TAG_SIZE];
  std::copy(body + body_size, body + body_size + TAG_SIZE, tag);
  CipherContext c;
  int length = 0;
  // The updates fill `plain` before anything is verified. Just the final call compares the tag, so
  // the text may not be handed out until it succeeds.
  if (c.ctx == nullptr ||
      EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_DecryptUpdate(c.ctx, nullptr, &length, bytes, 1) != 1 ||
      EVP_DecryptUpdate(c.ctx, out, &length, body, static_cast<int>(body_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag) != 1 ||
      EVP_DecryptFinal_ex(c.ctx, out + length, &length) != 1)
    return std::nullopt;
  return plain;
}

std::optional<std::string> protect_data(std::string_view plain) {
  return protect_data(plain, default_device_key_file());
}

std::optional<std::string> unprotect_data(std::string_view sealed) {
  return unprotect_data(sealed, default_device_key_file());
}

}  // namespace vendaro::platform
