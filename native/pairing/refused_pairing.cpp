#include "pairing/refused_pairing.h"

#include <fstream>
#include <iterator>
#include <string>

#include "pairing/pairing_store.h"

namespace vendaro::pairing {

namespace {

// Whether pairing.json still holds the pairing of `device_id` with the main
// PC of `fingerprint` and not one saved since (a new pairing writes its file
// before it is installed). A file that cannot be read is no pairing worth
// keeping.
bool file_holds(const std::filesystem::path& data_dir, const std::string& device_id, const std::string& fingerprint) {
  std::ifstream in(data_dir / "pairing.json", std::ios::binary);
  if (!in) return true;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto stored = parse_pairing_file(bytes);
  return !stored || (stored->deviceId == device_id && stored->fingerprint == fingerprint);
}

}  // namespace

boost::asio::awaitable<void> clear_if_current(PairingPtr state, std::shared_ptr<relay::PairedLink> refused) {
  auto slot = co_await state->main_pc.write();
  if (slot->get() != refused.get()) co_return;
  const Pairing& current = (*slot)->pairing;
  co_await state->blocking->run(
      [data_dir = state->data_dir, device_id = current.deviceId, fingerprint = current.fingerprint] {
        if (file_holds(data_dir, device_id, fingerprint)) remove_pairing_file(data_dir);
      });
  slot->reset();
}

}  // namespace vendaro::pairing
