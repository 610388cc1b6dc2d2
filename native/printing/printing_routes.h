#pragma once
#include "relay/http/types.h"

namespace vendaro::printing {

using relay::http::Request;
using relay::http::Response;
using relay::http::StatePtr;

boost::asio::awaitable<Response> list_printers(StatePtr state, Request request);
boost::asio::awaitable<Response> probe_paper(StatePtr state, Request request);
boost::asio::awaitable<Response> get_settings(StatePtr state, Request request);
boost::asio::awaitable<Response> save_settings(StatePtr state, Request request, nlohmann::json body);
boost::asio::awaitable<Response> print_bill_handler(StatePtr state, Request request, nlohmann::json body);

}  // namespace vendaro::printing
