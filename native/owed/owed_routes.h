#pragma once
// GET, PUT and DELETE /kesta/owed: the station's record of money still owed,
// kept for the interface whether or not the station is paired.
#include <memory>

#include "owed/owed_record.h"
#include "relay/http/types.h"

namespace vendaro::owed {

using relay::http::Request;
using relay::http::Response;
using relay::http::StatePtr;
using OwedPtr = std::shared_ptr<OwedRecord>;

boost::asio::awaitable<Response> get_owed(OwedPtr record, StatePtr state, Request request);
// Body {"entry": {...}}.
boost::asio::awaitable<Response> put_owed(OwedPtr record, StatePtr state, Request request, nlohmann::json body);
// Query ?id=<id>.
boost::asio::awaitable<Response> delete_owed(OwedPtr record, StatePtr state, Request request);

}  // namespace vendaro::owed
