#pragma once
// One request to the main PC on a libcurl easy handle: the handle's options,
// what the answer's callbacks collect, and how the outcome reads.
#include <curl/curl.h>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pairing/main_pc_client.h"
#include "pairing/tls_trust.h"

namespace vendaro::pairing {

class SocketWatches;

// What every transfer of one client shares.
struct ClientSettings {
  std::shared_ptr<const Pinned> pinned;
  MainPcClientLimits limits;
  std::optional<std::string> proxy;  // nothing: direct connections
  std::optional<std::string> no_proxy;
};

// The options an easy handle keeps while its lane holds it for the next
// requests (setting them anew per request cost more than the request's own
// work). Its connections are opened and closed by `sockets`.
void set_lane_options(CURL* easy, const ClientSettings& settings, SocketWatches& sockets, CURLSH* share);

// Clears what one request set, so the handle can serve the next.
void clear_request_options(CURL* easy);

// The request a redirection asks for: `location` (absolute), and the method,
// body and headers that go there.
void redirect(MainPcRequest& request, unsigned status, std::string_view location);

// One line of an answer's head as libcurl hands it over (line end included).
// A status line starts a new answer (an interim one, or after a redirection);
// the empty line ends the head of a final answer.
void read_head_line(std::string_view line, MainPcAnswer& answer, bool& head_done);

struct Transfer {
  std::uint64_t id = 0;
  MainPcRequest request;
  // The caller's side: its handler runs on `work`, which keeps that run time
  // going meanwhile; `owner` keeps the client alive until then.
  boost::asio::any_io_executor work;
  // Only ever move-constructed: the move assignment of Boost 1.81's
  // any_completion_handler recurses without end.
  std::shared_ptr<boost::asio::any_completion_handler<void(MainPcResult)>> handler;
  std::shared_ptr<MainPcClient> owner;

  CURL* easy = nullptr;  // lent by the lane for the transfer's life
  curl_slist* header_list = nullptr;
  MainPcAnswer answer;
  bool head_done = false;
  // The request went out on a connection: from then on the main PC may act
  // on it, whatever happens to the answer.
  bool sent = false;
  bool answer_begun = false;    // a status line came after it went out
  bool on_the_wire = false;     // the request in hand (a redirection's too) went out
  bool bad_head = false;        // the answer's head can be no answer's (a 101)
  bool resend_refused = false;  // libcurl's own second send was stopped
  bool sent_again = false;  // this transfer's own second send
  int redirects = 0;
  bool too_many_redirects = false;
  char error_buffer[CURL_ERROR_SIZE] = {};

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  // Puts this request on `easy`; what failed when it cannot be sent.
  std::optional<SendFailure> attach(CURL* easy);
  // Whether the request goes out once more on its handle (already taken off
  // the multi handle) before its outcome is read; then it is set up for it.
  bool send_again(CURLcode code);
  MainPcResult outcome(CURLcode code);

 private:
  static constexpr int MAX_REDIRECTS = 10;
  bool follow_redirect();
};

}  // namespace vendaro::pairing
