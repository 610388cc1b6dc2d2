#pragma once
// The JSON reader for text from other programs and pages: one value, nested
// no deeper than a fixed limit.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vendaro::text {

// Every JSON reader here refuses values nested deeper than this: copying,
// writing and comparing a value recurse once per level.
inline constexpr int MAX_JSON_DEPTH = 128;

// Whether the parser's event opens a container beyond MAX_JSON_DEPTH.
bool opens_too_deep(int depth, nlohmann::json::parse_event_t event);

// The parser takes a NUL byte for the end of the text and reads no further.
// JSON has no place for one, not even inside a string, so a text holding one
// is never whole: where the first stands ("line 1 column 15"), if anywhere.
std::optional<std::string> nul_byte_place(std::string_view text);

// Exactly one JSON value (JSON white space around it), nested at most
// MAX_JSON_DEPTH deep; a member given twice keeps its last value. Empty for
// any other text.
std::optional<nlohmann::json> parse_json_value(std::string_view text);

}  // namespace vendaro::text
