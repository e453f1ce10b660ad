#pragma once
// Text files as tests build and read them: lines joined with a line end, and
// one line of a text picked out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hwtest {

// Lines joined with the given line end after each (CR LF unless given).
std::string JoinLines(const std::vector<std::string>& lines, std::string_view end = "\r\n");

// Line n (1-based) of a text with LF or CR LF line ends, "" past the end.
std::string NthLine(const std::string& text, size_t n);

}  // namespace hwtest
