#pragma once
// Query strings: form-decoded pairs, and the fields of a query record.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendaro::relay::http {

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);

// The named fields, each exactly once; unknown keys are ignored. On a missing
// or repeated field, empty with the description ("missing field `printer`").
std::optional<std::map<std::string, std::string>> query_fields(std::string_view query,
                                                               const std::vector<std::string>& names,
                                                               std::string* description);

std::string form_decode(std::string_view text);

}  // namespace vendaro::relay::http
