/*
 * Moves drop files between disk, byte strings and vectors of lines. CrLfLines is strict and suits
 * files that must have come back with CR LF, while AnyLines takes any mix of line ends. SessionFor
 * leaves a session with just its path set, ready for a reader.
 */
#include "drop_test_util.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace hwtest {

std::string FixtureBytes(const std::string& name) {
  // Binary mode keeps CR and LF bytes as they are in the fixture.
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/tests/dropfiles/fixtures/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << "fixture " << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF";
      // The unfinished line is still returned, so a later comparison can show it.
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in: " << line;
  }
  return lines;
}

std::vector<std::string> AnyLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The CR of a pair is skipped and its LF ends the line, so "A\r\nB\rC" gives A, B and C.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n' || bytes[i] == '\r') {
      lines.push_back(line);
      line.clear();
    } else {
      line += bytes[i];
    }
  }
  // A line end at the very end adds no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

hw::DoorSession SessionFor(const TempDir& dir, const std::string& name, const std::string& bytes) {
  dir.Write(name, bytes);
  hw::DoorSession s;
  s.dropFilePath = dir.File(name);
  return s;
}

}  // namespace hwtest
