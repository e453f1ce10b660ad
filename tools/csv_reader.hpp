#pragma once
// Comma-separated records as RFC 4180 writes them: fields in double quotes may
// hold commas, line ends and doubled quotes; lines end in CR LF or LF.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zqtool {

struct CsvRecord {
  size_t line = 0;  // 1-based line the record starts on
  std::vector<std::string> fields;
};

struct CsvFile {
  std::vector<CsvRecord> records;  // empty lines left out
  size_t unclosedQuoteLine = 0;    // line of a quote never closed (the rest is lost), or 0
};

CsvFile ReadCsv(std::string_view text);

}  // namespace zqtool
