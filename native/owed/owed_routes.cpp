/*
 * Answers the requests that read, store and delete entries of the station's record. Each handler
 * checks its input on the relay's side, then hands one OwedRecord call to the blocking pool and
 * awaits it. The outcome becomes either the whole list as it now stands or an error whose code
 * depends on the kind of failure. The handlers share one OwedRecord, whose mutex puts their
 * changes in order.
 */
#include "owed/owed_routes.h"

#include <string>
#include <string_view>
#include <vector>

#include "relay/error_response.h"
#include "relay/http/json_body.h"
#include "relay/http/plain_answers.h"
#include "relay/http/query.h"
#include "relay/relay_state.h"

namespace vendaro::owed {

namespace {

Response validation_failed(const std::string& sentence) {
  return relay::error_response(422, "VALIDATION_FAILED", sentence);
}

Response answer(const Outcome& outcome) {
  if (const auto* entries = std::get_if<Entries>(&outcome))
    return relay::json_answer(nlohmann::json{{"entries", *entries}});
  // A full record is the caller's to resolve and gets 422, like a bad entry; trouble with the file
  // gets 500, with separate codes for a failed read and a failed save.
  const auto& failure = std::get<Failure>(outcome);
  switch (failure.kind) {
    case Failure::Kind::refused: return validation_failed(failure.message);
    case Failure::Kind::unreadable: return relay::error_response(500, "KESTA_ERROR", failure.message);
    case Failure::Kind::unsaved: break;
  }
  return relay::error_response(500, "KESTA_SAVE_FAILED", failure.message);
}

// Reading and flushing to disk may take a while: not on a relay worker. Once
// started, a change finishes even when the client goes away.
template <typename Change>
boost::asio::awaitable<Response> on_pool(const StatePtr& state, Change change) {
  // The state is held by reference, so callers must await this in place, while their own StatePtr
  // parameter is still alive.
  auto pool = state->blocking;
  co_return answer(co_await pool->run(std::move(change)));
}

// The view points into the request's target, so the request must outlive it. "/kesta/owed?id=a"
// gives "id=a"; a target without "?" gives an empty query.
std::string_view query_of(const Request& request) {
  std::string_view target = request.target();
  auto mark = target.find('?');
  return mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);
}

}  // namespace

boost::asio::awaitable<Response> get_owed(OwedPtr record, StatePtr state, Request) {
  co_return co_await on_pool(state, [record] { return record->read(); });
}

boost::asio::awaitable<Response> put_owed(OwedPtr record, StatePtr state, Request, nlohmann::json body) {
  using relay::http::json_body_mistyped;
  if (!body.is_object()) co_return json_body_mistyped(relay::http::invalid_type(body, "struct OwedEntryPut"));
  auto entry = body.find("entry");
  if (entry == body.end()) co_return json_body_mistyped(relay::http::missing_field("entry"));
  // Must come before put, which reads the entry's id without checking that it is there and is a
  // string.
  if (auto fault = entry_fault(*entry)) co_return validation_failed(*fault);
  co_return co_await on_pool(state,
                             [record, entry = std::move(*entry)]() mutable { return record->put(std::move(entry)); });
}

boost::asio::awaitable<Response> delete_owed(OwedPtr record, StatePtr state, Request request) {
  // Exactly one id, and one an entry could have.
  std::vector<std::string> ids;
  for (auto& [key, value] : relay::http::parse_query(query_of(request)))
    if (key == "id") ids.push_back(std::move(value));
  // "?id=a&id=b" is refused rather than one of the two picked. An id that is well formed but not
  // in the record passes, and the answer is the unchanged list.
  if (ids.size() != 1 || !is_entry_id(ids.front()))
    co_return validation_failed(entry_id_fault());
  co_return co_await on_pool(state, [record, id = std::move(ids.front())] { return record->remove(id); });
}

}  // namespace vendaro::owed
