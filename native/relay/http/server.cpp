#include "relay/http/server.h"

#include <array>
#include <iterator>
#include <optional>
#include <chrono>
#include <string>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "relay/http/body_storage.h"
#include "relay/http/cors.h"
#include "relay/http/json_body.h"
#include "relay/http/plain_answers.h"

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

constexpr auto LINGER_TIME = std::chrono::seconds(5);
constexpr std::size_t LINGER_BYTES = 64 * 1024 * 1024;

auto nothrow = asio::as_tuple(use_awaitable);

// Notices a client that closes its side while we work on its request, so the
// work is cancelled (lock waiters then leave their queue). One per
// connection; its signal is bound to the task that serves the connection, so
// the cancellation reaches whatever that task is waiting for.
struct PeerWatch : std::enable_shared_from_this<PeerWatch> {
  asio::cancellation_signal signal;
  std::uint64_t turn = 0;  // the request being watched
  bool watching = false, gone = false;
  char peeked = 0;
};

enum class BodyRead { ok, too_large, unreadable };

struct BodyOutcome {
  BodyRead result = BodyRead::ok;
  std::string description;
};

asio::awaitable<BodyOutcome> read_body(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                       bhttp::request_parser<bhttp::string_body>& parser, std::uint64_t limit) {
  if (parser.is_done()) co_return BodyOutcome{};
  if (auto length = parser.content_length(); length && *length > limit) co_return BodyOutcome{BodyRead::too_large, {}};
  parser.body_limit(limit);
  // A client that asked to wait (curl does for large bodies) sends the body
  // only after this interim answer.
  auto expect = parser.get().find(bhttp::field::expect);
  if (expect != parser.get().end() && beast::iequals(expect->value(), "100-continue")) {
    static constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
    auto [wec, wn] = co_await asio::async_write(stream, asio::buffer(CONTINUE), nothrow);
    if (wec) co_return BodyOutcome{BodyRead::unreadable, wec.message()};
  }
  // Trailers of a chunked body land among the fields; they are dropped.
  const auto header_fields = std::distance(parser.get().begin(), parser.get().end());
  const auto length = parser.content_length();
  if (length && *length >= KEPT_BODY_MIN) parser.get().body() = take_body_storage(*length);
  if (!length || *length > buffer.size()) buffer.reserve(BODY_READ_SIZE);
  auto [ec, n] = co_await bhttp::async_read(stream, buffer, parser, nothrow);
  buffer.shrink_to_fit();
  if (ec == bhttp::error::body_limit) co_return BodyOutcome{BodyRead::too_large, {}};
  if (ec) co_return BodyOutcome{BodyRead::unreadable, ec.message()};
  auto& fields = parser.get().base();
  for (auto it = std::next(fields.begin(), header_fields); it != fields.end();) it = fields.erase(it);
  co_return BodyOutcome{};
}

// The answer to a request head the parser refused; none when the connection
// merely ended or broke.
std::optional<Response> refusal_of_head(const error_code& ec) {
  if (ec.category() != bhttp::make_error_code(bhttp::error::bad_target).category()) return std::nullopt;
  if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return std::nullopt;
  if (ec == bhttp::error::header_limit) return plain_text(431, "Request header fields too large");
  return plain_text(400, "Invalid request: " + ec.message());
}

// Drains what the client still sends (an unread body), so closing does not
// reset the connection before it has read our answer.
asio::awaitable<void> close_gracefully(beast::tcp_stream& stream) {
  error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream.expires_after(LINGER_TIME);
  std::array<char, 16384> sink;
  for (std::size_t drained = 0; drained < LINGER_BYTES;) {
    auto [rec, rn] = co_await stream.async_read_some(asio::buffer(sink), nothrow);
    if (rec) break;
    drained += rn;
  }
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
asio::awaitable<std::optional<Response>> run_watched(asio::ip::tcp::socket& socket, PeerWatch& watch,
                                                     asio::awaitable<Response> work) {
  const std::uint64_t turn = ++watch.turn;
  watch.watching = true;
  socket.async_receive(asio::buffer(&watch.peeked, 1), asio::socket_base::message_peek,
                       [keep = watch.shared_from_this(), turn](error_code ec, std::size_t) {
                         if (!keep->watching || keep->turn != turn) return;
                         if (!ec || ec == asio::error::operation_aborted) return;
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

asio::awaitable<void> serve_requests(beast::tcp_stream& stream, std::shared_ptr<PeerWatch> watch,
                                     std::shared_ptr<const RouteTable> table, StatePtr state,
                                     std::uint16_t port);

}  // namespace

asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, std::shared_ptr<const RouteTable> table,
                                       StatePtr state, std::uint16_t port) {
  beast::tcp_stream stream(std::move(socket));
  auto watch = std::make_shared<PeerWatch>();
  // The watch, with its signal, outlives the task its slot is bound to.
  co_await asio::co_spawn(co_await asio::this_coro::executor,
                          serve_requests(stream, watch, std::move(table), std::move(state), port),
                          asio::bind_cancellation_slot(watch->signal.slot(), use_awaitable));
}

namespace {

asio::awaitable<void> serve_requests(beast::tcp_stream& stream, std::shared_ptr<PeerWatch> watch,
                                     std::shared_ptr<const RouteTable> table, StatePtr state,
                                     std::uint16_t port) {
  beast::flat_buffer buffer;
  for (;;) {
    bhttp::request_parser<bhttp::string_body> parser;
    parser.header_limit(HEADER_LIMIT);
    parser.body_limit(boost::none);  // each route sets its own before the body is read
    auto [ec, n] = co_await bhttp::async_read_header(stream, buffer, parser, nothrow);
    if (ec) {
      if (auto refusal = refusal_of_head(ec)) {
        decorate_answer(bhttp::fields{}, refusal->base());
        refusal->keep_alive(false);
        auto [wec, wn] = co_await bhttp::async_write(stream, *refusal, nothrow);
        if (!wec) co_await close_gracefully(stream);
      }
      co_return;
    }

    const auto& header = parser.get().base();
    // The request moves to its handler; the cross-origin rules need its Origin after that.
    bhttp::fields origin_only;
    if (auto origin = header.find(bhttp::field::origin); origin != header.end())
      origin_only.set(bhttp::field::origin, origin->value());
    const bool is_head = parser.get().method() == bhttp::verb::head;
    bool keep_alive = parser.get().keep_alive();
    std::optional<Response> answer;
    bool decorate = true;

    std::string_view target = parser.get().target();
    std::string_view path = target.substr(0, target.find('?'));

    if (parser.get().method() == bhttp::verb::options) {
      answer = preflight_answer(header);
      decorate = false;
    } else if (auto refusal = foreign_request_refusal(header, port)) {
      answer = std::move(*refusal);
    } else {
      bool path_known = false;
      const Route* route = find_route(*table, path, parser.get().method(), &path_known);
      if (path_known && route == nullptr) {
        answer = method_not_allowed();
      } else if (route && route->upgrade_handler) {
        UpgradeConnection connection{stream, buffer,
                                     [&origin_only](bhttp::fields& f) { decorate_answer(origin_only, f); }};
        answer = co_await route->upgrade_handler(state, parser.release(), connection);
        if (connection.taken) co_return;
        keep_alive = false;
      } else if (route && route->body == BodyKind::json) {
        auto content_type = header.find(bhttp::field::content_type);
        if (content_type == header.end() || !is_json_content_type(content_type->value())) {
          answer = unsupported_json_content_type();
        } else {
          auto body = co_await read_body(stream, buffer, parser, JSON_BODY_LIMIT);
          if (body.result == BodyRead::too_large) {
            answer = json_body_too_large();
          } else if (body.result == BodyRead::unreadable) {
            answer = json_body_unreadable(body.description);
          } else {
            auto parsed = parse_json_body(parser.get().body());
            if (!parsed.value) {
              answer = parsed.wrong_shape ? json_body_mistyped(parsed.description)
                                          : json_body_malformed(parsed.description);
            } else {
              Request request = parser.release();
              answer = co_await run_watched(stream.socket(), *watch,
                                            route->json_handler(state, std::move(request), std::move(*parsed.value)));
              if (!answer) co_return;
            }
          }
        }
      } else {
        const bool is_fallback = route == nullptr;
        const std::uint64_t limit = is_fallback ? table->fallback.body_limit
                                    : route->body == BodyKind::raw ? route->body_limit
                                                                    : DROPPED_BODY_LIMIT;
        auto body = co_await read_body(stream, buffer, parser, limit);
        if (body.result != BodyRead::ok && (is_fallback || route->body == BodyKind::raw)) {
          answer = is_fallback ? table->fallback.body_rejected() : json_body_too_large();
        } else {
          if (body.result != BodyRead::ok) keep_alive = false;  // the rest of the body is not read
          Request request = parser.release();
          if (route && route->body == BodyKind::none) request.body().clear();
          const Handler& handler = is_fallback ? table->fallback.handler : route->handler;
          answer = co_await run_watched(stream.socket(), *watch, handler(state, std::move(request)));
          if (!answer) co_return;
        }
      }
    }

    if (!parser.is_done()) keep_alive = false;
    if (decorate) decorate_answer(origin_only, answer->base());
    answer->keep_alive(keep_alive);
    if (is_head) {
      bhttp::response_serializer<bhttp::string_body> serializer(*answer);
      auto [wec, wn] = co_await bhttp::async_write_header(stream, serializer, nothrow);
      if (wec) co_return;
    } else {
      auto [wec, wn] = co_await bhttp::async_write(stream, *answer, nothrow);
      if (wec) co_return;
    }
    if (!keep_alive) {
      co_await close_gracefully(stream);
      co_return;
    }
  }
}

}  // namespace

asio::awaitable<error_code> serve_connections(asio::ip::tcp::acceptor& acceptor,
                                              std::vector<asio::any_io_executor> workers,
                                              std::shared_ptr<const RouteTable> table, StatePtr state,
                                              std::uint16_t port) {
  for (std::size_t turn = 0;; ++turn) {
    // Each connection's work, including a cancellation when its client goes
    // away, runs on its worker's one thread: Asio's cancellation slots are
    // not safe to emit from another thread than the one running the
    // operation. A strand on top would only cost (about 8% of the rate).
    const auto& worker = workers[turn % workers.size()];
    auto [ec, socket] = co_await acceptor.async_accept(worker, nothrow);
    if (!ec) {
      // Answers are written whole; nothing is gained by holding them back.
      error_code ignored;
      socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      asio::co_spawn(worker, serve_connection(std::move(socket), table, state, port),
                     [](std::exception_ptr) { /* a failed request ends only its own connection */ });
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
