#pragma once
// The requests the relay sends the paired main PC and what comes back, in the
// relay's own terms; the main-PC client that pairing builds speaks them.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vendaro::relay {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct MainPcRequest {
  std::string method = "GET";
  std::string url;  // "https://{host}:{port}{target}"
  HeaderList headers;
  // Attached only when present; shared, so retries copy no bytes.
  std::shared_ptr<const std::string> body;
};

struct MainPcAnswer {
  // 0 when the main PC's head held no status an answer may have.
  unsigned status = 0;
  HeaderList headers;  // the final answer's, in arrival order, names as sent
  std::string body;
  // False when the answer's head arrived but its body failed (then empty).
  bool body_complete = true;
};

struct SendFailure {
  // connect: resolving, TCP, or the TLS handshake with the pin check.
  enum class Kind { connect, timeout, other } kind;
  std::string text;
  // The request had gone out on a connection: the main PC may have acted on
  // it although no answer came back.
  bool may_have_arrived = false;
};

using MainPcResult = std::variant<MainPcAnswer, SendFailure>;

// Whether a request whose answer was lost may be sent again. Any other
// method is sent at most once: a payment, a bill or a cash move must not be
// made twice because a connection broke.
bool resend_is_safe(std::string_view method);

}  // namespace vendaro::relay
