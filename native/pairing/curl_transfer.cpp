#include "pairing/curl_transfer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>

#include "pairing/curl_sockets.h"
#include "platform/socket_options.h"
#include "text/letter_case.h"

namespace vendaro::pairing {

namespace {

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool valid_header(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (char c : name)
    if (!is_token_char(c)) return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

SendFailure::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_PROXY:
      return SendFailure::Kind::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return SendFailure::Kind::timeout;
    default:
      return SendFailure::Kind::other;
  }
}

// Failures of a connection that carried the request.
bool lost_on_the_way(CURLcode code) {
  switch (code) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return true;
    default:
      return false;
  }
}

std::string_view authority_of(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return url.substr(0, url.find_first_of("/?#"));
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) transfer.answer_begun = true;
  read_head_line(line, transfer.answer, transfer.head_done);
  // A switch of protocols that no request of ours asks for: libcurl would
  // take what follows for a body that ends only when the connection does.
  if (line.starts_with("HTTP/") && transfer.answer.status == 101) {
    transfer.bad_head = true;
    return 0;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->answer.body.append(data, size * count);
  return size * count;
}

// Called each time the request is about to go out on a connection. libcurl
// sends a request a second time on a fresh connection when a reused one
// broke before any answer byte; the main PC may have acted on the first, so
// a request that must not run twice stops there. A redirection is a new
// request the main PC asked for, so an answer in between lets it go.
int on_prereq(void* user, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.sent && !transfer.answer_begun && !resend_is_safe(transfer.request.method)) {
    transfer.resend_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  transfer.sent = true;
  transfer.on_the_wire = true;
  transfer.answer_begun = false;
  return CURL_PREREQFUNC_OK;
}

CURLcode on_ssl_ctx(CURL*, void* ssl_ctx, void* user) {
  // libcurl has OpenSSL free a connection's buffers whenever it is idle,
  // which allocates them anew for every request on a pooled connection.
  SSL_CTX_clear_mode(static_cast<SSL_CTX*>(ssl_ctx), SSL_MODE_RELEASE_BUFFERS);
  apply_pinned_tls(static_cast<SSL_CTX*>(ssl_ctx), static_cast<const ClientSettings*>(user)->pinned);
  return CURLE_OK;
}

int on_socket_options(void*, curl_socket_t fd, curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN) {
    const int probes = 3;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    // A pooled connection to an address that vanished fails soon instead
    // of holding the request for the whole-request limit.
    (void)platform::limit_unacknowledged_data(fd, MAIN_PC_UNACKNOWLEDGED_LIMIT);
  }
  return CURL_SOCKOPT_OK;
}

}  // namespace

void set_lane_options(CURL* e, const ClientSettings& settings, SocketWatches& sockets, CURLSH* share) {
  const auto& limits = settings.limits;
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A name lookup given up (time-out, or the caller left) is left to end on
  // its own thread; else libcurl waits for it on the lane's thread, which
  // may be a relay worker.
  curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(e, CURLOPT_SHARE, share);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole_request.count()));
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(limits.idle_pooled.count()));
  // Redirections are followed by the lane (Transfer::send_again): libcurl
  // 7.88 keeps a custom method over a 303 and drops its body.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPIDLE, 15L);
  curl_easy_setopt(e, CURLOPT_TCP_KEEPINTVL, 15L);
  curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &on_socket_options);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &SocketWatches::on_open);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &sockets);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &SocketWatches::on_close);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &sockets);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // The pin is the only authority: no CA store, no host-name check.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(e, CURLOPT_SSL_ENABLE_ALPN, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &on_ssl_ctx);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &settings);
  curl_easy_setopt(e, CURLOPT_PROXY, settings.proxy ? settings.proxy->c_str() : "");
  if (settings.no_proxy) curl_easy_setopt(e, CURLOPT_NOPROXY, settings.no_proxy->c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &on_prereq);
}

void clear_request_options(CURL* e) {
  curl_easy_setopt(e, CURLOPT_PRIVATE, nullptr);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, nullptr);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);  // also ends HEAD's "no body"
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 0L);
}

void redirect(MainPcRequest& request, unsigned status, std::string_view location) {
  // RFC 9110 15.4: what a 303 points at is fetched with GET (a HEAD stays
  // HEAD); a POST answered 301 or 302 becomes a GET too, as browsers do.
  const bool to_get = request.method != "GET" && request.method != "HEAD" &&
                      (status == 303 || ((status == 301 || status == 302) && request.method == "POST"));
  // Credentials are not handed to another address.
  const bool elsewhere = !text::equals_ignoring_ascii_case(authority_of(request.url), authority_of(location));
  std::erase_if(request.headers, [&](const auto& header) {
    const auto& name = header.first;
    return (to_get && text::equals_ignoring_ascii_case(name, "content-type")) ||
           (elsewhere && (text::equals_ignoring_ascii_case(name, "authorization") ||
                          text::equals_ignoring_ascii_case(name, "cookie")));
  });
  if (to_get) {
    request.method = "GET";
    request.body.reset();
  }
  request.url = std::string(location);
}

void read_head_line(std::string_view line, MainPcAnswer& answer, bool& head_done) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    answer.headers.clear();
    answer.body.clear();
    head_done = false;
    answer.status = 0;
    if (const size_t space = line.find(' '); space != line.npos) {
      const auto code = line.substr(space + 1, 3);
      (void)std::from_chars(code.data(), code.data() + code.size(), answer.status);
    }
  } else if (line.empty()) {
    head_done = answer.status >= 200;
  } else if (const size_t colon = line.find(':'); colon != line.npos && !head_done) {
    // A name that is not a token cannot be passed on; control bytes in a
    // value (a CR or NUL among them) become spaces, as RFC 9110 5.5 asks.
    const auto name = line.substr(0, colon);
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_token_char)) return;
    std::string value(line.substr(colon + 1));
    for (char& c : value)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = ' ';
    answer.headers.emplace_back(std::string(name), std::string(trimmed(value)));
  }
}

Transfer::~Transfer() {
  if (header_list != nullptr) curl_slist_free_all(header_list);
}

std::optional<SendFailure> Transfer::attach(CURL* e) {
  easy = e;
  if (header_list != nullptr) curl_slist_free_all(header_list);
  header_list = nullptr;
  const auto& r = request;
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  if (curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()) != CURLE_OK)
    return SendFailure{SendFailure::Kind::other, "\"" + r.url + "\" is not a valid address"};

  bool has_content_type = false, has_expect = false;
  for (const auto& [name, value] : r.headers) {
    if (!valid_header(name, value))
      return SendFailure{SendFailure::Kind::other, "the header \"" + name + "\" has no valid value"};
    has_content_type |= text::equals_ignoring_ascii_case(name, "content-type");
    has_expect |= text::equals_ignoring_ascii_case(name, "expect");
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    header_list = curl_slist_append(header_list, line.c_str());
  }
  // libcurl would add a form content type and "Expect: 100-continue".
  if (!has_content_type) header_list = curl_slist_append(header_list, "Content-Type:");
  if (!has_expect) header_list = curl_slist_append(header_list, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list);

  const std::string& method = r.method;
  if (r.body && !r.body->empty()) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  return std::nullopt;
}

bool Transfer::send_again(CURLcode code) {
  if (code == CURLE_OK && head_done) return follow_redirect();
  // An answer that ended inside its head on a pooled connection: a read
  // goes once more on a fresh connection, as libcurl does when a pooled
  // connection ends before any answer byte.
  long new_connections = 1;
  if (code != CURLE_OK || sent_again || !resend_is_safe(request.method) ||
      curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &new_connections) != CURLE_OK || new_connections != 0)
    return false;
  sent_again = true;
  answer = {};
  answer_begun = false;
  error_buffer[0] = '\0';
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  return true;
}

bool Transfer::follow_redirect() {
  const unsigned status = answer.status;
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
  char* location = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr) return false;
  if (redirects == MAX_REDIRECTS) {
    too_many_redirects = true;
    return false;
  }
  ++redirects;
  redirect(request, status, location);
  answer = {};
  head_done = false;
  on_the_wire = false;
  error_buffer[0] = '\0';
  clear_request_options(easy);
  return !attach(easy);
}

MainPcResult Transfer::outcome(CURLcode code) {
  if (too_many_redirects)
    return SendFailure{SendFailure::Kind::other, "the main PC redirected more than 10 times", true};
  if (code == CURLE_OK && head_done) return std::move(answer);
  // The main PC answered, but with a head no answer may have: a status that
  // is not three digits from 100 on (libcurl refuses those), no status line
  // at all, or a 101. That is its answer, not a failure to reach it: the
  // request is not tried at another address.
  if (bad_head || (code == CURLE_UNSUPPORTED_PROTOCOL && on_the_wire)) {
    MainPcAnswer unusable;
    unusable.status = 0;
    unusable.body_complete = false;
    return unusable;
  }
  // libcurl ends a transfer as done when the connection closes cleanly
  // inside the answer's head; without the whole head there is no answer.
  if (code == CURLE_OK || resend_refused)
    return SendFailure{SendFailure::Kind::other, std::string(ANSWER_LOST), true};
  const auto kind = kind_of(code);
  if (head_done && kind != SendFailure::Kind::connect) {
    answer.body.clear();
    answer.body_complete = false;
    return std::move(answer);
  }
  if (code == CURLE_PEER_FAILED_VERIFICATION) return SendFailure{kind, std::string(CERTIFICATE_CHANGED), sent};
  // Once the request went out, libcurl's words for a broken connection
  // ("Connection died, tried 5 times", "Empty reply from server") say less
  // than what is known: it may have reached the main PC, no answer came.
  if (sent && kind == SendFailure::Kind::other && lost_on_the_way(code))
    return SendFailure{kind, std::string(ANSWER_LOST), true};
  return SendFailure{kind, error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code), sent};
}

}  // namespace vendaro::pairing
