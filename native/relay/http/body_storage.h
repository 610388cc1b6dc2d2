#pragma once
#include <cstddef>
#include <string>

namespace vendaro::relay::http {

// Room for a large request body, kept from an earlier one when it fits:
// a fresh allocation of a MiB or more is mapped, faulted in and zeroed anew
// for every request. Empty, with at least `length` reserved when one fits.
std::string take_body_storage(std::size_t length);

// Hands a body's room back for the next request (kept within a bound).
void give_back_body_storage(std::string storage);

// Bodies smaller than this are allocated as usual.
inline constexpr std::size_t KEPT_BODY_MIN = 64 * 1024;

}  // namespace vendaro::relay::http
