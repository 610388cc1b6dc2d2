/*
 * Pairs this PC with a main PC. The input is checked first; then, one request at a time, a client
 * pinned to the given fingerprint posts the code, read_pair_answer sorts the reply into pairing
 * fields or a ready error answer, and install_pairing receives the finished record. A step that
 * fails ends the coroutine with its own error answer, so install_pairing is reached only when
 * everything before it succeeded. The client that carried the request goes on as the installed
 * pairing's client.
 */
#include "pairing/pair_route.h"

#include "pairing/addresses.h"
#include "pairing/current_pairing.h"
#include "pairing/main_pc_client.h"
#include "pairing/pairing_state.h"
#include "pairing/pairing_store.h"
#include "pairing/request_records.h"
#include "pairing/status_routes.h"
#include "relay/error_response.h"
#include "relay/http/json_body.h"
#include "relay/http/plain_answers.h"

namespace vendaro::pairing {

namespace {

using relay::error_response;
using Response = relay::http::Response;

// Pairings run one at a time, so two overlapping requests cannot save one
// pairing and install the other.
relay::AsyncMutex<int>& pairing_turn() {
  // Made on the first call and shared by the whole process, whichever PairingState a request
  // belongs to.
  static relay::AsyncMutex<int> turn;
  return turn;
}

// A missing key, a value that is not a string and an answer that is not an object all give an
// empty string, so the caller cannot tell them from a text that was sent empty.
std::string text_member(const nlohmann::json& answer, const char* key) {
  if (!answer.is_object()) return {};
  const auto it = answer.find(key);
  return it != answer.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Response json_with_status(unsigned status, const nlohmann::json& value) {
  // 11 is Beast's way of writing HTTP/1.1.
  Response res{static_cast<boost::beast::http::status>(status), 11};
  res.set(boost::beast::http::field::content_type, "application/json");
  // A 1xx, 204 or 304 answer cannot carry a body: it is passed on without.
  const bool bodiless = status < 200 || status == 204 || status == 304;
  // The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw here.
  if (!bodiless) res.body() = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Comes after the body is set, because Content-Length is worked out from it.
  res.prepare_payload();
  return res;
}

}  // namespace

std::variant<PairAnswer, Response> read_pair_answer(const MainPcAnswer& answer) {
  // A body that is not JSON, or nests too deep to handle, counts as {}.
  std::optional<nlohmann::json> parsed;
  // While body_complete is false the value stays {}: a 200 then ends as NOT_A_KESTA_CODE below,
  // and a 403 is passed on as 403 with the body {}.
  if (answer.body_complete) parsed = relay::http::parse_json_value(answer.body);
  const nlohmann::json value = parsed ? std::move(*parsed) : nlohmann::json::object();
  // A status HTTP does not define cannot be passed on as one.
  if (answer.status < 100 || answer.status > 599) return error_response(502, "KESTA_ERROR", "Bad answer.");
  // The range check above must come first: json_with_status casts the number straight to a Beast
  // status.
  if (answer.status < 200 || answer.status > 299) return json_with_status(answer.status, value);

  // Only a JSON true passes; "true" or 1 is refused like a missing member. The type is tested
  // before get<bool>, which throws on anything but a boolean.
  const auto kesta = value.is_object() ? value.find("kestaPc") : value.end();
  if (!value.is_object() || kesta == value.end() || !kesta->is_boolean() || !kesta->get<bool>())
    return error_response(
        422, "NOT_A_KESTA_CODE",
        "This code was made for a phone or a kitchen screen. On the main PC remove that device in Admin Control "
        "\u2192 Devices, then choose Cashier PC (Vendaro) or Kitchen PC (Vendaro) and use the new code.");

  // Of these five only deviceToken is required; the others may stay empty.
  PairAnswer out;
  out.deviceId = text_member(value, "deviceId");
  out.kind = text_member(value, "kind");
  out.name = text_member(value, "name");
  out.restaurantName = text_member(value, "restaurantName");
  out.deviceToken = text_member(value, "deviceToken");
  if (out.deviceToken.empty()) return error_response(502, "KESTA_ERROR", "The main PC did not send a device key.");
  return out;
}

boost::asio::awaitable<Response> pair_with_main_pc(PairingPtr state, relay::http::Request,
                                                   nlohmann::json body) {
  auto record = read_pair_input(body);
  if (auto* error = std::get_if<std::string>(&record)) co_return relay::http::json_body_mistyped(*error);
  const auto& input = std::get<PairInput>(record);

  const auto host = normalize_host(input.host);
  if (!host) co_return error_response(422, "ADDRESS_INVALID", ADDRESS_INVALID_MESSAGE);
  const auto fingerprint = normalize_fingerprint(input.fingerprint);
  if (!fingerprint) co_return error_response(422, "FINGERPRINT_INVALID", "Check the main PC first.");

  // Held until the coroutine returns, so it covers the exchange with the main PC as well as the
  // install. Input errors are answered above without waiting for a turn.
  auto turn = co_await pairing_turn().lock();

  // The {} takes the default limits, 5 s to connect and 90 s for the whole request.
  auto built = build_main_pc_client(*fingerprint, {}, state->client_hosts);
  if (auto* error = std::get_if<std::string>(&built)) co_return error_response(500, "KESTA_ERROR", *error);
  auto client = std::get<std::shared_ptr<MainPcClient>>(std::move(built));

  const nlohmann::json request_body = {
      {"code", input.code}, {"deviceName", device_name()}, {"platform", pairing_platform()}};
  MainPcRequest request;
  request.method = "POST";
  request.url = "https://" + *host + ":" + std::to_string(input.port) + "/api/v1/devices/pair";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = std::make_shared<const std::string>(
      request_body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  const auto result = co_await client->send(std::move(request));
  if (const auto* failure = std::get_if<SendFailure>(&result))
    co_return error_response(502, "MAIN_PC_UNREACHABLE",
                             "Cannot reach the main PC at " + *host + ":" + std::to_string(input.port) + " (" +
                                 failure->text + ").");
  auto read = read_pair_answer(std::get<MainPcAnswer>(result));
  if (auto* refusal = std::get_if<Response>(&read)) co_return std::move(*refusal);
  auto& fields = std::get<PairAnswer>(read);

  Pairing pairing;
  // The list starts with the one address that just answered.
  pairing.hosts = {*host};
  pairing.port = input.port;
  pairing.fingerprint = *fingerprint;
  pairing.deviceId = std::move(fields.deviceId);
  pairing.kind = std::move(fields.kind);
  pairing.name = std::move(fields.name);
  pairing.restaurantName = std::move(fields.restaurantName);
  // The token is kept in plain form in memory, and tokenProtected stays empty here: save_pairing
  // fills it in on its own copy.
  pairing.deviceToken = std::move(fields.deviceToken);

  auto installed = std::make_shared<PairedMainPc>();
  installed->pairing = std::move(pairing);
  installed->client = std::move(client);
  if (auto error = co_await install_pairing(state, installed))
    co_return error_response(500, "KESTA_SAVE_FAILED", "The pairing could not be saved on this PC: " + *error + ".");
  co_return relay::json_answer(pairing_view(&installed->pairing));
}

}  // namespace vendaro::pairing
