/*
 * Turns files and JSON values of unknown shape into optionals and pointers, so that a caller tests
 * for absence at each step. ReadJsonObject chains ReadSmallFile and JsonObject; the typed readers
 * look their key up through Member, and IntMember narrows what Int64Member gives. Nothing is kept
 * between calls.
 */
#include "web/json_read.hpp"

#include <exception>
#include <limits>

#include "console/charset.hpp"
#include "platform/files.hpp"

namespace zq {

std::optional<std::string> ReadSmallFile(const std::string& path) {
  try {
    const std::optional<uint64_t> length = hw::FileLength(path);
    // The length is checked before the read, so that a huge file is not loaded just to be refused;
    // exactly 1048576 bytes still passes.
    if (!length || *length > kMaxReadBackBytes) return std::nullopt;
    std::string bytes = hw::ReadWholeFile(path);
    // The file may have grown between the two looks.
    if (bytes.size() > kMaxReadBackBytes) return std::nullopt;
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<nlohmann::json> JsonObject(const std::string& text) {
  // The false turns parse exceptions off: bad text comes back as a discarded value instead.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

std::optional<nlohmann::json> ReadJsonObject(const std::string& path) {
  const std::optional<std::string> text = ReadSmallFile(path);
  return text ? JsonObject(*text) : std::nullopt;
}

const nlohmann::json* Member(const nlohmann::json& object, const char* key,
                             bool (nlohmann::json::*isType)() const noexcept) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  // The end test must come first, as end() may not be dereferenced. The pointer leads into object
  // and is good only while that lives unchanged.
  return it != object.end() && ((*it).*isType)() ? &*it : nullptr;
}

std::optional<std::string> TextMember(const nlohmann::json& object, const char* key) {
  const nlohmann::json* text = Member(object, key, &nlohmann::json::is_string);
  if (text == nullptr) return std::nullopt;
  return text->get<std::string>();
}

std::optional<int64_t> Int64Member(const nlohmann::json& object, const char* key) {
  const nlohmann::json* n = Member(object, key, &nlohmann::json::is_number_integer);
  if (n == nullptr) return std::nullopt;
  // Positive numbers are read as unsigned, negative ones as signed.
  if (n->is_number_unsigned()) {
    const uint64_t value = n->get<uint64_t>();
    // 9223372036854775808 is one past the limit and would turn negative in the cast.
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  return n->get<int64_t>();
}

std::optional<int> IntMember(const nlohmann::json& object, const char* key) {
  const std::optional<int64_t> value = Int64Member(object, key);
  if (!value || *value < std::numeric_limits<int>::min() ||
      *value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

std::string Cp437FromUtf8(const std::string& text) {
  std::string out;
  hw::Utf8Decoder().Append(text, out);
  return out;
}

}  // namespace zq
