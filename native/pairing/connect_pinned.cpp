#include "pairing/connect_pinned.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>

#include "pairing/addresses.h"
#include "pairing/lookup_slots.h"
#include "pairing/main_pc_client.h"
#include "platform/error_code_text.h"
#include "platform/socket_options.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace vendaro::pairing {

namespace {

constexpr auto as_tuple_awaitable = asio::as_tuple(asio::use_awaitable);

using ResolveChannel =
    asio::experimental::concurrent_channel<void(boost::system::error_code, tcp::resolver::results_type)>;

// Lookups at once; more wait for room (within their own time limit).
constexpr std::size_t MAX_LOOKUPS = 32;
// Threads at once, lookups given up and still waiting for the system among
// them.
constexpr std::size_t MAX_LOOKUP_THREADS = 256;

// Each lookup runs on a thread of its own: a context's own resolver has one
// thread, so one name server that never answers would hold every lookup
// behind it. Never destroyed: a given-up lookup may still end while the
// program ends.
LookupSlots& lookup_slots() {
  static auto* slots = new LookupSlots(MAX_LOOKUPS, MAX_LOOKUP_THREADS);
  return *slots;
}

// The synchronous lookups need a context, which they never run. It is never
// destroyed: a given-up lookup may still use it while the program ends.
asio::io_context& lookup_context() {
  static auto* context = new asio::io_context(1);
  return *context;
}

// Resolves within `deadline`; an IP address text is used as it stands. The
// lookup is raced against the timer and, when the timer wins, left to end
// on its own: its answer is dropped.
asio::awaitable<std::variant<tcp::resolver::results_type, ConnectFailure>> resolve(
    const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline) {
  auto executor = co_await asio::this_coro::executor;
  boost::system::error_code parse_error;
  const auto address = asio::ip::make_address(host, parse_error);
  if (!parse_error)
    co_return tcp::resolver::results_type::create(tcp::endpoint(address, port), host, std::to_string(port));

  // The answer goes through a channel with room for it, which this
  // coroutine owns: the lookup may end long after the coroutine (and even
  // its context) has gone, so it sends only while the channel is there.
  struct Answer {
    std::mutex mutex;
    std::optional<ResolveChannel> channel;
  };
  auto answer = std::make_shared<Answer>();
  answer->channel.emplace(executor, 1);
  struct Abandon {
    std::shared_ptr<Answer> answer;
    std::shared_ptr<LookupSlots::Ticket> ticket;
    ~Abandon() {
      if (ticket) lookup_slots().give_up(ticket);
      std::lock_guard lock(answer->mutex);
      answer->channel.reset();
    }
  } abandon{answer, nullptr};
  abandon.ticket = lookup_slots().submit([answer, host, service = std::to_string(port)] {
    tcp::resolver resolver(lookup_context());
    boost::system::error_code ec;
    auto results = resolver.resolve(host, service, ec);
    std::lock_guard lock(answer->mutex);
    if (answer->channel) answer->channel->try_send(ec, std::move(results));
  });
  asio::steady_timer timer(executor, deadline);
  using namespace asio::experimental::awaitable_operators;
  auto first =
      co_await (answer->channel->async_receive(as_tuple_awaitable) || timer.async_wait(as_tuple_awaitable));
  if (first.index() == 1) co_return ConnectFailure{ConnectFailure::Stage::connect, true, "no answer"};
  auto [ec, results] = std::get<0>(std::move(first));
  if (ec) co_return ConnectFailure{ConnectFailure::Stage::connect, false, platform::error_code_text(ec)};
  co_return results;
}

// Connects to the first endpoint that takes the connection, within the
// stream's time limit, like Beast's own connect over a sequence, but on
// sockets that child processes never inherit: Asio opens them without
// close-on-exec, and a helper started meanwhile by another thread would
// keep the connection to the main PC open after we close it.
asio::awaitable<boost::system::error_code> connect_private(beast::tcp_stream& stream,
                                                           const tcp::resolver::results_type& endpoints) {
  boost::system::error_code last = asio::error::not_found;
  for (const auto& entry : endpoints) {
    auto& socket = stream.socket();
    if (socket.is_open()) socket.close(last);
    const auto protocol = entry.endpoint().protocol();
    const int fd = ::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol());
    if (fd < 0) {
      last.assign(errno, boost::system::system_category());
      continue;
    }
    socket.assign(protocol, fd, last);
    if (last) {
      ::close(fd);
      continue;
    }
    auto [ec] = co_await stream.async_connect(entry.endpoint(), as_tuple_awaitable);
    if (!ec || ec == beast::error::timeout || ec == asio::error::operation_aborted) co_return ec;
    last = ec;
  }
  co_return last;
}

}  // namespace

asio::awaitable<ConnectResult> connect_pinned(std::string host, std::uint16_t port, TlsClientConfig config,
                                              ConnectLimits limits) {
  auto executor = co_await asio::this_coro::executor;
  const auto connect_deadline = std::chrono::steady_clock::now() + limits.connect;

  auto resolved = co_await resolve(host, port, connect_deadline);
  if (auto* failure = std::get_if<ConnectFailure>(&resolved)) co_return std::move(*failure);

  beast::tcp_stream tcp_stream(executor);
  tcp_stream.expires_at(connect_deadline);
  const auto connect_error = co_await connect_private(tcp_stream, std::get<tcp::resolver::results_type>(resolved));
  // A limit that ran out can also surface as the cancellation it caused.
  const auto ran_out = [](const boost::system::error_code& ec, std::chrono::steady_clock::time_point deadline) {
    return ec == beast::error::timeout ||
           (ec == asio::error::operation_aborted && std::chrono::steady_clock::now() >= deadline);
  };
  if (ran_out(connect_error, connect_deadline))
    co_return ConnectFailure{ConnectFailure::Stage::connect, true, "no answer"};
  if (connect_error)
    co_return ConnectFailure{ConnectFailure::Stage::connect, false, platform::error_code_text(connect_error)};

  auto server_name = server_name_for(host);
  if (auto* message = std::get_if<std::string>(&server_name))
    co_return ConnectFailure{ConnectFailure::Stage::server_name, false, std::move(*message)};
  const auto& name = std::get<ServerName>(server_name);

  // The stream's SSL object keeps its own reference on the context.
  asio::ssl::context context(config.new_ctx_reference());
  auto stream = std::make_unique<PinnedTlsStream>(std::move(tcp_stream), context);
  if (name.kind == ServerName::Kind::dns) SSL_set_tlsext_host_name(stream->native_handle(), name.text.c_str());

  const auto handshake_deadline = std::chrono::steady_clock::now() + limits.handshake;
  beast::get_lowest_layer(*stream).expires_at(handshake_deadline);
  auto [handshake_error] = co_await stream->async_handshake(asio::ssl::stream_base::client, as_tuple_awaitable);
  if (handshake_error) {
    const bool timed_out = ran_out(handshake_error, handshake_deadline);
    std::string text = timed_out                              ? "no answer"
                       : refused_by_pin(stream->native_handle()) ? std::string(CERTIFICATE_CHANGED)
                                                                 : platform::error_code_text(handshake_error);
    co_return ConnectFailure{ConnectFailure::Stage::handshake, timed_out, std::move(text)};
  }
  beast::get_lowest_layer(*stream).expires_never();
  co_return std::move(stream);
}

asio::awaitable<std::unique_ptr<PinnedTlsStream>> connect_for_events(std::string host, std::uint16_t port,
                                                                     std::string fingerprint) {
  auto connected = co_await connect_pinned(std::move(host), port, make_pinned_config(fingerprint));
  auto* tls = std::get_if<std::unique_ptr<PinnedTlsStream>>(&connected);
  if (!tls) co_return nullptr;
  // A main PC whose address vanished shows as a failed send soon after, not
  // only when the retransmissions give up.
  (void)platform::limit_unacknowledged_data(beast::get_lowest_layer(**tls).socket().native_handle(),
                                             MAIN_PC_UNACKNOWLEDGED_LIMIT);
  co_return std::move(*tls);
}

}  // namespace vendaro::pairing
