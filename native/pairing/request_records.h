#pragma once
// The request records of the probe and pair routes, read strictly: known
// keys only by exact name, right JSON types, ports 0 to 65535, also as an
// array in field order. A record that does not fit gives the reader's
// description (the framework answers it 422).
#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace vendaro::pairing {

struct Target {
  std::string host;
  std::uint16_t port = 0;
};

struct PairInput {
  std::string host;
  std::uint16_t port = 0;
  std::string code;
  std::string fingerprint;
};

std::variant<Target, std::string> read_target(const nlohmann::json& body);
std::variant<PairInput, std::string> read_pair_input(const nlohmann::json& body);

}  // namespace vendaro::pairing
