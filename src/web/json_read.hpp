#pragma once
// Reading back JSON files others may have written (the web folder, the league
// folder): a size limit, and no member or type ever assumed.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zq {

// The files the page reads are small; anything larger is not one of them.
inline constexpr uint64_t kMaxReadBackBytes = 1 << 20;

// A file's bytes, nullopt when missing, unreadable or over kMaxReadBackBytes.
std::optional<std::string> ReadSmallFile(const std::string& path);
// The JSON object text holds, nullopt when it is not one.
std::optional<nlohmann::json> JsonObject(const std::string& text);
// Both: a small file holding one JSON object.
std::optional<nlohmann::json> ReadJsonObject(const std::string& path);

// The member of an object when it is there and of the type asked for (the
// library's const operator[] has no answer for a missing one).
const nlohmann::json* Member(const nlohmann::json& object, const char* key,
                             bool (nlohmann::json::*isType)() const noexcept);
std::optional<std::string> TextMember(const nlohmann::json& object, const char* key);
// An integer member that fits the type; nullopt for another type or range.
std::optional<int64_t> Int64Member(const nlohmann::json& object, const char* key);
std::optional<int> IntMember(const nlohmann::json& object, const char* key);

// UTF-8 text back to the CP437 the page's builders take; what the code page
// lacks is dropped.
std::string Cp437FromUtf8(const std::string& text);

}  // namespace zq
