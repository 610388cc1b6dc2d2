/*
 * Passes a client's request on to the paired main PC over HTTPS and turns the outcome into the
 * client's response. forward_to_main_pc prepares target, method, headers and body once, then makes
 * at most two passes with one rediscovery between them. Each pass tries the paired addresses in
 * turn and yields either an answer already filtered by relay_answer or a failure that says whether
 * sending again is forbidden. A 401 with the not-paired marker also clears the pairing before the
 * client gets its response.
 */
#include "relay/forward.h"

#include <exception>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "relay/error_response.h"
#include "relay/http/body_storage.h"
#include "relay/forward_headers.h"
#include "relay/relay_state.h"

namespace vendaro::relay {

namespace asio = boost::asio;

namespace {

constexpr std::string_view NOT_PAIRED_MARKER = "DEVICE_NOT_PAIRED";

// Runs the clearing as a task of its own so it finishes even when the
// caller goes away (which cancels the caller's handler).
asio::awaitable<void> clear_refused_pairing(http::StatePtr state, std::shared_ptr<PairedLink> refused) {
  auto executor = co_await asio::this_coro::executor;
  // The empty slot takes the place of the caller's own, so a cancellation there is not passed to
  // the spawned task.
  co_await asio::co_spawn(executor, state->pairing.clear_if_current(std::move(refused)),
                          asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
}

}  // namespace

http::Response forward_body_rejected() { return error_response(413, "TOO_LARGE", "The request is too large."); }

std::string upstream_target(std::string_view target) {
  // The server hands on paths only (a full URL naming the relay as its path).
  return target.starts_with('/') ? std::string(target) : "/";
}

ForwardAnswer relay_answer(MainPcAnswer answer) {
  ForwardAnswer out;
  // Read before the body is moved out below. A 401 whose body was cut short does not count, even
  // if the marker is in it. The flag outlives the catch below, so the pairing is cleared even when
  // the client gets a 502.
  out.not_paired = answer.status == 401 && answer.body_complete &&
                   answer.body.find(NOT_PAIRED_MARKER) != std::string::npos;
  // A status HTTP does not define cannot be passed on as one.
  if (answer.status < 100 || answer.status > 599) {
    out.response = error_response(502, "KESTA_ERROR", "Bad answer.");
    return out;
  }
  try {
    http::Response& res = out.response;
    res.version(11);
    res.result(answer.status);
    const auto hop_names = connection_listed_names(answer.headers);
    // insert, unlike set, keeps repeated names such as several Set-Cookie lines.
    for (const auto& [name, value] : answer.headers)
      if (!dropped_answer_header(name) && !listed(hop_names, name)) res.base().insert(name, value);
    res.body() = std::move(answer.body);
    // Comes after the body is in place, because the length header is computed from it.
    res.prepare_payload();
  } catch (const std::exception&) {
    out.response = error_response(502, "KESTA_ERROR", "Bad answer.");
  }
  return out;
}

asio::awaitable<std::variant<ForwardAnswer, PassFailure>> forward_pass(PairedLink& paired, std::string_view method,
                                                                       const HeaderList& headers,
                                                                       std::string_view target,
                                                                       std::shared_ptr<const std::string> body) {
  PassFailure failure{"no address"};
  const auto& hosts = paired.hosts();
  const std::size_t count = hosts.size();
  if (count == 0 || !paired.can_send()) co_return failure;
  // The remainder keeps an old index in range if the list has shrunk. With 3 hosts and preferred
  // 2, the tries go 2, 0, 1. The empty list has to be ruled out first.
  const std::size_t preferred = paired.preferred_host.load(std::memory_order_relaxed) % count;
  const bool resendable = resend_is_safe(method);

  HeaderList with_token = headers;
  with_token.emplace_back("X-Device-Token", paired.device_token());
  const std::string port = std::to_string(paired.port());
  if (body && body->empty()) body.reset();

  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = (preferred + k) % count;
    MainPcRequest request;
    request.method = std::string(method);
    request.url = "https://" + hosts[i] + ":" + port + std::string(target);
    if (k + 1 == count)
      request.headers = std::move(with_token);  // the last try: no copy
    else
      request.headers = with_token;
    request.body = body;
    auto result = co_await paired.send(std::move(request));
    if (auto* answer = std::get_if<MainPcAnswer>(&result)) {
      // An answer of any status, even an error, makes this address the first one tried next time.
      paired.preferred_host.store(i, std::memory_order_relaxed);
      co_return relay_answer(std::move(*answer));
    }
    auto& sent = std::get<SendFailure>(result);
    failure.text = std::move(sent.text);
    // Kind other ends the pass even when final is false; forward_to_main_pc may then still
    // rediscover and send once more.
    failure.final = sent.may_have_arrived && !resendable;
    // Only an address that could not be reached lets the next one try; any
    // other failure may have reached the main PC already.
    if (failure.final || sent.kind == SendFailure::Kind::other) break;
  }
  co_return failure;
}

asio::awaitable<http::Response> forward_to_main_pc(http::StatePtr state, http::Request request) {
  // The body's room goes back for the next request once the client is done.
  auto body = std::shared_ptr<const std::string>(new std::string(std::move(request.body())), [](const std::string* kept) {
    http::give_back_body_storage(std::move(*const_cast<std::string*>(kept)));
    delete kept;
  });
  const std::string target = upstream_target(request.target());
  const std::string method(request.method_string());
  const HeaderList headers = forwarded_request_headers(request.base());

  bool rescanned = false;
  std::string last_failure;
  for (;;) {
    // Declared outside the block so that the refused link can still be named for clearing after
    // held is gone. The hold itself ends with the block, before any clearing or rediscovery
    // starts.
    std::shared_ptr<PairedLink> paired;
    std::variant<ForwardAnswer, PassFailure> outcome;
    {
      const auto held = co_await state->pairing.hold_current();
      paired = held.paired;
      if (!paired) co_return error_response(503, "KESTA_NOT_PAIRED", NOT_PAIRED_MESSAGE);
      outcome = co_await forward_pass(*paired, method, headers, target, body);
    }
    if (auto* answer = std::get_if<ForwardAnswer>(&outcome)) {
      if (answer->not_paired) co_await clear_refused_pairing(state, std::move(paired));
      co_return std::move(answer->response);
    }
    auto& failure = std::get<PassFailure>(outcome);
    last_failure = std::move(failure.text);
    // A second failed pass ends here whatever its kind. After a rediscovery the loop takes the
    // current pairing afresh, so it can also end in the 503 above.
    if (failure.final || rescanned) break;
    rescanned = true;
    if (!co_await state->pairing.rediscover()) break;
  }
  co_return error_response(502, "MAIN_PC_UNREACHABLE",
                           "Cannot reach the main PC (" + last_failure +
                               "). Check that it is on and on the same network.");
}

}  // namespace vendaro::relay
