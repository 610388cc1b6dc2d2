// The one translation unit that compiles Asio, Asio SSL and Beast; every
// other file includes only their headers (separate compilation).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
