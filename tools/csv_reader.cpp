/*
 * Splits CSV text into records in one forward pass, with a cursor and a line counter that the
 * methods share. Run asks for records until the text ends or a quote is left open; each record
 * asks for fields until one stops at a line end instead of a comma. A parser is good for one Run,
 * which moves the result out.
 */
#include "csv_reader.hpp"

namespace zqtool {
namespace {

class CsvParser {
 public:
  explicit CsvParser(std::string_view text) : text_(text) {}

  CsvFile Run() {
    while (p_ < text_.size() && out_.unclosedQuoteLine == 0) ReadRecord();
    return std::move(out_);
  }

 private:
  bool AtLineEnd() const { return p_ >= text_.size() || text_[p_] == '\n' || text_[p_] == '\r'; }

  // Past CR LF, LF or a lone CR.
  void SkipLineEnd() {
    if (p_ < text_.size() && text_[p_] == '\r') ++p_;
    if (p_ < text_.size() && text_[p_] == '\n') ++p_;
    ++line_;
  }

  void ReadRecord() {
    // Taken before the fields are read, since a quoted field can move line_ on.
    CsvRecord record{.line = line_, .fields = {}};
    if (AtLineEnd()) {  // an empty line
      SkipLineEnd();
      return;
    }
    while (true) {
      record.fields.push_back(ReadField());
      // The record in progress is dropped with the fields already read; earlier records stay.
      if (out_.unclosedQuoteLine != 0) return;
      if (p_ < text_.size() && text_[p_] == ',') {
        // Another field is read after each comma, so "a," gives two fields, the second empty.
        ++p_;
        continue;
      }
      SkipLineEnd();
      break;
    }
    out_.records.push_back(std::move(record));
  }

  // One field; a quoted one ends at its closing quote, and whatever follows up
  // to the next comma is kept as written.
  std::string ReadField() {
    std::string field;
    if (p_ < text_.size() && text_[p_] == '"') {
      const size_t openedOn = line_;
      ++p_;
      while (true) {
        if (p_ >= text_.size()) {
          out_.unclosedQuoteLine = openedOn;
          return field;
        }
        const char c = text_[p_++];
        if (c == '"') {
          if (p_ < text_.size() && text_[p_] == '"') {
            field += '"';
            ++p_;
            continue;
          }
          break;
        }
        // CR LF is counted once, at its LF; a CR counts only when no LF follows.
        if (c == '\n' || (c == '\r' && (p_ >= text_.size() || text_[p_] != '\n'))) ++line_;
        field += c;
      }
    }
    while (!AtLineEnd() && text_[p_] != ',') field += text_[p_++];
    return field;
  }

  std::string_view text_;
  size_t p_ = 0;
  size_t line_ = 1;
  CsvFile out_;
};

}  // namespace

CsvFile ReadCsv(std::string_view text) { return CsvParser(text).Run(); }

}  // namespace zqtool
