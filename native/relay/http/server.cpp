#include "relay/http/server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iterator>
#include <optional>
#include <chrono>
#include <string>
#include <tuple>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/write.hpp>

#include "platform/peer_state.h"
#include "relay/http/body_storage.h"
#include "relay/http/cors.h"
#include "relay/http/open_connections.h"
#include "relay/http/json_body.h"
#include "relay/http/plain_answers.h"
#include "relay/http/request_target.h"

namespace vendaro::relay::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::use_awaitable;
using boost::system::error_code;

namespace {

constexpr std::uint32_t HEADER_LIMIT = 64 * 1024;
// What a route that reads nothing still accepts (and drops) before the
// connection is closed instead.
constexpr std::uint64_t DROPPED_BODY_LIMIT = 2'097'152;

// Room for each read of a body: the buffer only grows when full, and a body
// read into what the head left (512 bytes) took thousands of reads per MiB.
constexpr std::size_t BODY_READ_SIZE = 64 * 1024;
// Smaller bodies are not counted against the body memory: the cap on
// connections bounds them.
constexpr std::size_t COUNTED_BODY_MIN = 64 * 1024;

constexpr auto LINGER_TIME = std::chrono::seconds(5);
constexpr std::size_t LINGER_BYTES = 64 * 1024 * 1024;

// How often a request waiting for room for its body looks whether its client
// is still there.
constexpr auto ROOM_CHECK = std::chrono::milliseconds(100);

// How long the accepting loop waits before it looks for room again when
// every connection is busy.
constexpr auto FULL_PAUSE = std::chrono::milliseconds(50);

auto nothrow = asio::as_tuple(use_awaitable);

// Notices a client that closes its side while we work on its request, so the
// work is cancelled (lock waiters then leave their queue). One per
// connection; its signal is bound to the task that serves the connection, so
// the cancellation reaches whatever that task is waiting for.
struct PeerWatch : std::enable_shared_from_this<PeerWatch> {
  asio::cancellation_signal signal;
  std::uint64_t turn = 0;  // the request being watched
  bool watching = false, gone = false;
  // The client's side ended, also when seen after the answer was made: the
  // reactor tells of an end once, so the next read would not hear of it.
  bool ended = false;
  char peeked = 0;
};

// A connection's socket as its request reads see it: the watch learns when
// the connection starts to wait for its client, and when bytes came (before
// whatever the read's caller does with them, however late that runs).
class WatchedReads {
 public:
  using executor_type = beast::tcp_stream::executor_type;

  WatchedReads(beast::tcp_stream& stream, ConnectionWatch& watch) : stream_(stream), watch_(watch) {}
  executor_type get_executor() { return stream_.get_executor(); }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return asio::async_compose<Token, void(error_code, std::size_t)>(
        [this, buffers, started = false](auto& self, error_code ec = {}, std::size_t n = 0) mutable {
          if (!started) {
            started = true;
            watch_.awaiting_bytes();
            stream_.async_read_some(buffers, std::move(self));
            return;
          }
          if (n > 0) watch_.bytes_at_hand();
          self.complete(ec, n);
        },
        token, stream_);
  }

 private:
  beast::tcp_stream& stream_;
  ConnectionWatch& watch_;
};

// One connection being served.
struct Connection {
  beast::tcp_stream& stream;
  Server& server;
  std::shared_ptr<ConnectionWatch> limits;
  WatchedReads reads;
  std::shared_ptr<PeerWatch> peer;
  beast::flat_buffer buffer;
  bool answered = false;  // a request was answered and the connection kept

  Connection(beast::tcp_stream& stream, Server& server)
      : stream(stream),
        server(server),
        limits(server.connections.add(stream, server.limits)),
        reads(stream, *limits),
        peer(std::make_shared<PeerWatch>()) {}
  ~Connection() { limits->end(); }

  // Bytes in the buffer are a request's (or a body's) that came: reading
  // them needs nothing of the client.
  void note_buffered() {
    if (buffer.size() > 0) limits->bytes_at_hand();
  }
};

// One request on its way through, and what its answer needs of it once the
// request itself has moved to its route.
struct Exchange {
  bhttp::request_parser<bhttp::string_body> parser;
  bhttp::fields origin_only;  // for the cross-origin rules
  bool is_head = false;
  bool keep_alive = false;
  bool decorate = true;
  BodyBudget::Grant body_room;
};

using ConnectionCut = ConnectionWatch::Cut;

// Drains what the client still sends (an unread body), so closing does not
// reset the connection before it has read our answer.
asio::awaitable<void> close_gracefully(Connection& c) {
  c.limits->working();  // the linger has a limit of its own
  error_code ignored;
  c.stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  c.stream.expires_after(LINGER_TIME);
  std::array<char, 16384> sink;
  for (std::size_t drained = 0; drained < LINGER_BYTES;) {
    auto [rec, rn] = co_await c.stream.async_read_some(asio::buffer(sink), nothrow);
    if (rec) break;
    drained += rn;
  }
}

// Answers a request that is not served and closes the connection.
asio::awaitable<void> refuse(Connection& c, Response refusal) {
  decorate_answer(bhttp::fields{}, refusal.base());
  refusal.keep_alive(false);
  c.limits->moving();
  auto [wec, wn] = co_await bhttp::async_write(c.stream, refusal, nothrow);
  if (!wec && c.limits->cut() == ConnectionCut::none) co_await close_gracefully(c);
}

// The answer to a request head the parser refused; none when the connection
// merely ended or broke.
std::optional<Response> refusal_of_head(const error_code& ec) {
  if (ec.category() != bhttp::make_error_code(bhttp::error::bad_target).category()) return std::nullopt;
  if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return std::nullopt;
  if (ec == bhttp::error::header_limit) return plain_text(431, "Request header fields too large");
  return plain_text(400, "Invalid request: " + ec.message());
}

// Reads the next request's head: its first byte within the idle limit, the
// rest within the head limit. False when the connection is to end; a head
// that is refused, or that came too slowly, has been answered.
asio::awaitable<bool> read_head(Connection& c, Exchange& x) {
  x.parser.header_limit(HEADER_LIMIT);
  x.parser.body_limit(boost::none);  // each route sets its own before the body is read
  c.limits->awaiting_request(c.answered && c.buffer.size() == 0);
  if (c.buffer.size() == 0) {
    if (c.peer->ended) co_return false;
    auto [ec, n] = co_await c.reads.async_read_some(c.buffer.prepare(beast::read_size(c.buffer, 65536)), nothrow);
    c.buffer.commit(n);
    if (ec || c.limits->cut() != ConnectionCut::none) co_return false;  // closed, idle too long or evicted
  }
  c.limits->head_started();
  // A head that came whole is parsed without a read, and its completion may
  // wait for a busy worker: a late one is not a slow client.
  c.note_buffered();
  auto [ec, n] = co_await bhttp::async_read_header(c.reads, c.buffer, x.parser, nothrow);
  if (c.limits->cut() != ConnectionCut::none) {
    co_await refuse(c, plain_text(408, "The request head did not arrive in time"));
    co_return false;
  }
  if (ec) {
    if (auto refusal = refusal_of_head(ec)) co_await refuse(c, std::move(*refusal));
    co_return false;
  }
  const auto& header = x.parser.get().base();
  if (auto origin = header.find(bhttp::field::origin); origin != header.end())
    x.origin_only.set(bhttp::field::origin, origin->value());
  x.is_head = x.parser.get().method() == bhttp::verb::head;
  x.keep_alive = x.parser.get().keep_alive();
  co_return true;
}

// A head that leaves the request's end unclear or names its host twice: the
// parser takes both, so they are refused here (and the connection closed, as
// its next request cannot be found).
std::optional<Response> framing_refusal(const bhttp::request_parser<bhttp::string_body>& parser) {
  const auto& request = parser.get();
  if (request.count(bhttp::field::host) > 1) return plain_text(400, "Invalid request: more than one Host header");
  if (request.find(bhttp::field::transfer_encoding) == request.end()) return std::nullopt;
  if (request.version() < 11)
    return plain_text(400, "Invalid request: Transfer-Encoding in an HTTP/1.0 request");
  // The parser takes a body as chunked only when chunked is the last coding;
  // otherwise it would read none and take the body for the next request.
  if (!parser.chunked())
    return plain_text(400, "Invalid request: the body's length is unknown (chunked is not the last transfer coding)");
  for (const auto& field : request.base()) {
    if (field.name() != bhttp::field::transfer_encoding) continue;
    for (const auto& coding : bhttp::token_list{field.value()})
      if (!beast::iequals(coding, "chunked")) return plain_text(501, "Transfer coding not supported");
  }
  return std::nullopt;
}

enum class BodyRead { ok, too_large, unreadable, too_slow, no_room };

struct BodyOutcome {
  BodyRead result = BodyRead::ok;
  std::string description;
};

// Why a wait for room for a body ended without it.
enum class RoomWaitEnd { timed_out, cut, client_gone };

asio::awaitable<RoomWaitEnd> watch_room_wait(Connection& c) {
  const auto give_up = std::chrono::steady_clock::now() + c.server.limits.body_room_wait;
  asio::steady_timer tick(co_await asio::this_coro::executor);
  for (;;) {
    if (c.limits->cut() != ConnectionCut::none) co_return RoomWaitEnd::cut;
    if (platform::peer_has_closed(static_cast<std::intptr_t>(c.stream.socket().native_handle())))
      co_return RoomWaitEnd::client_gone;
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) co_return RoomWaitEnd::timed_out;
    tick.expires_after(std::min<std::chrono::steady_clock::duration>(ROOM_CHECK, give_up - now));
    co_await tick.async_wait(use_awaitable);
  }
}

// Room in memory for a body of `size`, or why there is none: the wait ends
// at its limit, when the connection is cut, or when the client leaves.
asio::awaitable<std::optional<BodyOutcome>> wait_for_room(Connection& c, Exchange& x, std::uint64_t size) {
  using namespace asio::experimental::awaitable_operators;
  c.limits->waiting_for_room();
  auto ended = co_await (c.server.bodies.take(static_cast<std::size_t>(size)) || watch_room_wait(c));
  if (auto* room = std::get_if<0>(&ended)) {
    x.body_room = std::move(*room);
    co_return std::nullopt;
  }
  switch (std::get<1>(ended)) {
    case RoomWaitEnd::timed_out:
      co_return BodyOutcome{BodyRead::no_room, "no room for the body in time"};
    case RoomWaitEnd::cut:
      // Closed to make room for another connection: its body was not asked
      // for yet, so it is the relay that is busy.
      co_return BodyOutcome{BodyRead::no_room, "closed to make room"};
    case RoomWaitEnd::client_gone:
      break;
  }
  co_return BodyOutcome{BodyRead::unreadable, "the client went away"};
}

// When the whole of a body of `bytes` must have come, reading from `start`.
std::chrono::steady_clock::time_point body_due(const ServerLimits& limits, std::chrono::steady_clock::time_point start,
                                               std::uint64_t bytes) {
  const auto at_rate = std::chrono::milliseconds(bytes * 1000 / std::max<std::size_t>(limits.body_rate, 1));
  return start + limits.body_floor + at_rate;
}

asio::awaitable<BodyOutcome> read_body(Connection& c, Exchange& x, std::uint64_t limit) {
  auto& parser = x.parser;
  if (parser.is_done()) co_return BodyOutcome{};
  const auto length = parser.content_length();
  if (length && *length > limit) co_return BodyOutcome{BodyRead::too_large, {}};
  parser.body_limit(limit);
  // Room in memory first: a chunked body may grow to the limit.
  const std::uint64_t size = length ? *length : limit;
  if (size >= COUNTED_BODY_MIN) {
    if (auto refused = co_await wait_for_room(c, x, size)) co_return std::move(*refused);
  }
  const auto start = std::chrono::steady_clock::now();
  c.limits->body_moved(body_due(c.server.limits, start, length.value_or(0)));
  // A client that asked to wait (curl does for large bodies) sends the body
  // only after this interim answer.
  auto expect = parser.get().find(bhttp::field::expect);
  if (expect != parser.get().end() && beast::iequals(expect->value(), "100-continue")) {
    static constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
    auto [wec, wn] = co_await asio::async_write(c.stream, asio::buffer(CONTINUE), nothrow);
    if (wec) co_return BodyOutcome{BodyRead::unreadable, wec.message()};
  }
  // Trailers of a chunked body land among the fields (next to a field of the
  // same name, not after the head's); the head's fields are put back.
  std::optional<bhttp::fields> head_fields;
  if (parser.chunked()) head_fields = parser.get().base();
  if (length && *length >= KEPT_BODY_MIN) parser.get().body() = take_body_storage(*length);
  if (!length || *length > c.buffer.size()) c.buffer.reserve(BODY_READ_SIZE);
  error_code ec;
  while (!parser.is_done() && !ec) {
    std::size_t n = 0;
    c.note_buffered();
    std::tie(ec, n) = co_await bhttp::async_read_some(c.reads, c.buffer, parser, nothrow);
    // A chunked body's limit grows with what came.
    if (n > 0) c.limits->body_moved(body_due(c.server.limits, start, length.value_or(parser.get().body().size())));
  }
  c.buffer.shrink_to_fit();
  if (c.limits->cut() != ConnectionCut::none)
    co_return BodyOutcome{BodyRead::too_slow, "the body did not arrive in time"};
  if (ec == bhttp::error::body_limit) co_return BodyOutcome{BodyRead::too_large, {}};
  if (ec) co_return BodyOutcome{BodyRead::unreadable, ec.message()};
  if (head_fields) static_cast<bhttp::fields&>(parser.get()) = std::move(*head_fields);
  co_return BodyOutcome{};
}

// The answer to a body that came too slowly, or had no room in time; the
// connection closes after it.
std::optional<Response> body_refusal(const BodyOutcome& body) {
  if (body.result == BodyRead::too_slow) return plain_text(408, "The request body did not arrive in time");
  if (body.result == BodyRead::no_room) return plain_text(503, "The relay is busy with other uploads; try again");
  return std::nullopt;
}

const Route* find_route(const RouteTable& table, std::string_view path, bhttp::verb method, bool* path_known) {
  *path_known = false;
  const Route* get_route = nullptr;
  for (const auto& route : table.routes) {
    if (route.path != path) continue;
    *path_known = true;
    if (route.method == method) return &route;
    if (method == bhttp::verb::head && route.method == bhttp::verb::get)
      get_route = &route;
  }
  return get_route;
}

// Runs the handler, abandoning it when the client goes away first. A peeking
// read on the socket, not a second task: its first try also sees a close that
// came with the request, and a pipelined request (data, not a close) leaves
// it be.
asio::awaitable<std::optional<Response>> run_watched(Connection& c, asio::awaitable<Response> work) {
  c.limits->working();
  auto& socket = c.stream.socket();
  PeerWatch& watch = *c.peer;
  const std::uint64_t turn = ++watch.turn;
  watch.watching = true;
  socket.async_receive(asio::buffer(&watch.peeked, 1), asio::socket_base::message_peek,
                       [keep = watch.shared_from_this(), turn](error_code ec, std::size_t) {
                         if (!ec || ec == asio::error::operation_aborted) return;
                         keep->ended = true;
                         if (!keep->watching || keep->turn != turn) return;
                         keep->gone = true;
                         keep->signal.emit(asio::cancellation_type::terminal);
                       });
  std::optional<Response> answer;
  std::exception_ptr failure;
  try {
    answer = co_await std::move(work);
  } catch (...) {
    failure = std::current_exception();
  }
  watch.watching = false;
  error_code ignored;
  socket.cancel(ignored);  // the peek is the socket's only operation now
  if (watch.gone) co_return std::nullopt;
  if (failure) std::rethrow_exception(failure);
  co_return answer;
}

// A WebSocket upgrade: the route takes the connection over, or refuses.
asio::awaitable<std::optional<Response>> answer_upgrade(Connection& c, Exchange& x, const Route& route) {
  c.limits->working();
  auto slot = c.server.event_socket_slot();
  if (!slot) {
    x.keep_alive = false;
    co_return plain_text(503, "Too many event sockets are open");
  }
  UpgradeConnection connection{c.stream, c.buffer, [&x](bhttp::fields& f) { decorate_answer(x.origin_only, f); },
                               std::move(slot)};
  auto answer = co_await route.upgrade_handler(c.server.state, x.parser.release(), connection);
  if (connection.taken) co_return std::nullopt;
  x.keep_alive = false;
  co_return answer;
}

// A route that takes a JSON body: declared as JSON, read and parsed first.
asio::awaitable<std::optional<Response>> answer_json(Connection& c, Exchange& x, const Route& route) {
  const auto& header = x.parser.get().base();
  auto content_type = header.find(bhttp::field::content_type);
  if (content_type == header.end() || !is_json_content_type(content_type->value()))
    co_return unsupported_json_content_type();
  auto body = co_await read_body(c, x, JSON_BODY_LIMIT);
  if (auto refusal = body_refusal(body)) co_return refusal;
  if (body.result == BodyRead::too_large) co_return json_body_too_large();
  if (body.result == BodyRead::unreadable) co_return json_body_unreadable(body.description);
  auto parsed = parse_json_body(x.parser.get().body());
  if (!parsed.value)
    co_return parsed.wrong_shape ? json_body_mistyped(parsed.description) : json_body_malformed(parsed.description);
  co_return co_await run_watched(c, route.json_handler(c.server.state, x.parser.release(), std::move(*parsed.value)));
}

// A route that reads no body or a raw one, or the catch-all.
asio::awaitable<std::optional<Response>> answer_plain(Connection& c, Exchange& x, const Route* route) {
  const RouteTable& table = *c.server.table;
  const bool is_fallback = route == nullptr;
  const std::uint64_t limit = is_fallback ? table.fallback.body_limit
                              : route->body == BodyKind::raw ? route->body_limit
                                                              : DROPPED_BODY_LIMIT;
  auto body = co_await read_body(c, x, limit);
  if (auto refusal = body_refusal(body)) co_return refusal;
  if (body.result != BodyRead::ok) {
    if (is_fallback) co_return table.fallback.body_rejected();
    if (route->body == BodyKind::raw) co_return json_body_too_large();
    x.keep_alive = false;  // the rest of the body is not read
  }
  Request request = x.parser.release();
  if (route && route->body == BodyKind::none) request.body().clear();
  const Handler& handler = is_fallback ? table.fallback.handler : route->handler;
  co_return co_await run_watched(c, handler(c.server.state, std::move(request)));
}

// The answer to a request whose head was read: the cross-origin rules
// first, then its route. None when the connection was handed over or the
// client went away.
asio::awaitable<std::optional<Response>> route_request(Connection& c, Exchange& x) {
  const auto& request = x.parser.get();
  if (request.method() == bhttp::verb::options) {
    x.decorate = false;
    co_return preflight_answer(request.base());
  }
  if (!request.target().starts_with('/')) {
    auto own = own_target(request.target(), c.server.port);
    if (!own) {
      x.keep_alive = false;
      co_return plain_text(400, "Invalid request: the target is not a path on this server");
    }
    x.parser.get().target(*own);
  }
  if (auto refusal = foreign_request_refusal(request.base(), c.server.port)) co_return refusal;
  const std::string_view target = request.target();
  bool path_known = false;
  const Route* route = find_route(*c.server.table, target.substr(0, target.find('?')), request.method(), &path_known);
  if (path_known && route == nullptr) co_return method_not_allowed();
  if (route && route->upgrade_handler) co_return co_await answer_upgrade(c, x, *route);
  if (route && route->body == BodyKind::json) co_return co_await answer_json(c, x, *route);
  co_return co_await answer_plain(c, x, route);
}

// False when the connection is to end.
asio::awaitable<bool> write_answer(Connection& c, Exchange& x, Response& answer) {
  if (!x.parser.is_done()) x.keep_alive = false;
  if (x.decorate) decorate_answer(x.origin_only, answer.base());
  answer.keep_alive(x.keep_alive);
  c.limits->moving();
  error_code ec;
  if (x.is_head) {
    bhttp::response_serializer<bhttp::string_body> serializer(answer);
    std::tie(ec, std::ignore) = co_await bhttp::async_write_header(c.stream, serializer, nothrow);
  } else {
    std::tie(ec, std::ignore) = co_await bhttp::async_write(c.stream, answer, nothrow);
  }
  co_return !ec && c.limits->cut() == ConnectionCut::none;
}

asio::awaitable<void> serve_requests(Connection& c) {
  for (;;) {
    Exchange x;
    if (!co_await read_head(c, x)) co_return;
    std::optional<Response> answer = framing_refusal(x.parser);
    if (answer) {
      x.keep_alive = false;
    } else {
      answer = co_await route_request(c, x);
      if (!answer) co_return;
    }
    x.body_room.reset();
    if (!co_await write_answer(c, x, *answer)) co_return;
    if (!x.keep_alive) {
      co_await close_gracefully(c);
      co_return;
    }
    c.answered = true;
  }
}

}  // namespace

Server::Server(ServerLimits limits, std::shared_ptr<const RouteTable> table, StatePtr state, std::uint16_t port)
    : limits(limits),
      table(std::move(table)),
      state(std::move(state)),
      port(port),
      caps(connection_caps(limits)),
      connections(caps.connections),
      bodies(limits.body_memory) {}

std::shared_ptr<void> Server::event_socket_slot() {
  if (event_sockets_->fetch_add(1) >= caps.event_sockets) {
    --*event_sockets_;
    return nullptr;
  }
  return std::shared_ptr<void>(event_sockets_.get(), [open = event_sockets_](void*) { --*open; });
}

asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<Server> server) {
  beast::tcp_stream stream(std::move(socket));
  Connection c(stream, *server);
  // The peer watch, with its signal, outlives the task its slot is bound to.
  auto peer = c.peer;
  co_await asio::co_spawn(co_await asio::this_coro::executor, serve_requests(c),
                          asio::bind_cancellation_slot(peer->signal.slot(), use_awaitable));
}

namespace {

// The next connection, as a socket that child processes never inherit: Asio
// accepts without close-on-exec, and a helper the webview starts on another
// thread before the flag could be set would hold the connection open after
// we close it (the client would wait for an end that never comes).
asio::awaitable<std::tuple<error_code, asio::ip::tcp::socket>> accept_private(asio::ip::tcp::acceptor& acceptor,
                                                                             const asio::ip::tcp& protocol,
                                                                             const asio::any_io_executor& worker) {
  asio::ip::tcp::socket socket(worker);
  for (;;) {
    const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      error_code ec;
      socket.assign(protocol, fd, ec);
      if (ec) ::close(fd);
      co_return std::tuple{ec, std::move(socket)};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      co_return std::tuple{error_code(errno, boost::system::system_category()), std::move(socket)};
    auto [ec] = co_await acceptor.async_wait(asio::socket_base::wait_read, nothrow);
    if (ec) co_return std::tuple{ec, std::move(socket)};
  }
}

}  // namespace

asio::awaitable<error_code> serve_connections(asio::ip::tcp::acceptor& acceptor,
                                              std::vector<asio::any_io_executor> workers,
                                              std::shared_ptr<Server> server) {
  // Accepting tries first and waits only when nobody is there.
  error_code setup;
  acceptor.native_non_blocking(true, setup);
  if (setup) co_return setup;
  const auto protocol = acceptor.local_endpoint(setup).protocol();
  if (setup) co_return setup;
  for (std::size_t turn = 0;; ++turn) {
    // Each connection's work, including a cancellation when its client goes
    // away, runs on its worker's one thread: Asio's cancellation slots are
    // not safe to emit from another thread than the one running the
    // operation. A strand on top would only cost (about 8% of the rate).
    const auto& worker = workers[turn % workers.size()];
    auto [ec, socket] = co_await accept_private(acceptor, protocol, worker);
    if (!ec) {
      // Answers are written whole; nothing is gained by holding them back.
      error_code ignored;
      socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      server->connections.arriving();
      asio::co_spawn(worker, serve_connection(std::move(socket), server),
                     [](std::exception_ptr) { /* a failed request ends only its own connection */ });
      // Over the cap with every connection busy: the next ones wait in the
      // listen queue until one ends or goes idle.
      while (!server->connections.make_room()) {
        asio::steady_timer pause(co_await asio::this_coro::executor, FULL_PAUSE);
        co_await pause.async_wait(nothrow);
      }
      continue;
    }
    if (ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::connection_refused)
      continue;
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) co_return ec;
    asio::steady_timer pause(co_await asio::this_coro::executor, std::chrono::seconds(1));
    co_await pause.async_wait(nothrow);
  }
}

}  // namespace vendaro::relay::http
