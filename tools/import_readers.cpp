// The two formats `zqtool import` reads, each into the same list of questions.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <random>

#include "csv_reader.hpp"
#include "html_entities.hpp"
#include "platform/numbers.hpp"
#include "question_import.hpp"

namespace zqtool {
namespace {

// TakeCsvRow reads fields by these positions (0 the question, 1 to 4 the answers, 5 the right
// one), so the two must agree. The names are in lower case because the header is lowered before it
// is compared.
constexpr std::array<std::string_view, 6> kCsvHeader = {"question", "a", "b", "c", "d", "answer"};

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// The right answer of a CSV row: its letter, or the text of one of the answers.
std::optional<size_t> CsvRightAnswer(const std::string& given,
                                     const std::vector<std::string>& answers) {
  const std::string upper = hw::Upper(hw::Trim(given));
  // The letter is tried before the texts and counts only within the answers present: with two of
  // them "b" gives 1, while "c" can match only as an answer's text.
  if (upper.size() == 1 && upper[0] >= 'A' && upper[0] < 'A' + static_cast<int>(answers.size())) {
    return static_cast<size_t>(upper[0] - 'A');
  }
  for (size_t i = 0; i < answers.size(); ++i) {
    if (hw::Upper(hw::Trim(answers[i])) == upper) return i;
  }
  return std::nullopt;
}

// Adds either one question or one error to out, so a bad row does not stop the rows after it.
void TakeCsvRow(const CsvRecord& row, ImportReading& out) {
  const std::string place = "line " + std::to_string(row.line);
  if (row.fields.size() != kCsvHeader.size()) {
    out.errors.push_back({place, "has " + std::to_string(row.fields.size()) +
                                     " fields, not the 6 of question,a,b,c,d,answer"});
    return;
  }
  ImportedQuestion q{
      .place = place, .category = "", .text = row.fields[0], .answers = {}, .right = 0};
  // C and D left empty together: a question with two answers.
  const bool two = hw::Trim(row.fields[3]).empty() && hw::Trim(row.fields[4]).empty();
  q.answers.assign(row.fields.begin() + 1, row.fields.begin() + (two ? 3 : 5));
  const std::optional<size_t> right = CsvRightAnswer(row.fields[5], q.answers);
  if (!right) {
    out.errors.push_back({place, "the answer \"" + row.fields[5] + "\" is not one of A to " +
                                     std::string(1, static_cast<char>('A' + q.answers.size() - 1)) +
                                     " nor the text of an answer"});
    return;
  }
  q.right = *right;
  out.questions.push_back(std::move(q));
}

// A 32-bit hash of a text (FNV-1a): the same on every machine.
uint32_t TextHash(std::string_view text) {
  uint32_t h = 2166136261u;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed; the product
  // wraps modulo 2^32.
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// Fisher-Yates with the raw output of mt19937, which the language fixes, so an
// import gives the same order wherever it runs.
void PlaceAnswers(ImportedQuestion& q, uint32_t seed) {
  // The seed is mixed with the text and not with the entry's position, so adding or removing other
  // entries leaves this question's order as it was.
  std::mt19937 random(seed ^ TextHash(q.text));
  const std::string right = q.answers[q.right];
  // Needs at least one answer, or size() - 1 would wrap round. Four answers take three draws, with
  // i = 3, 2, 1 and a partner from 0 to i.
  for (size_t i = q.answers.size() - 1; i > 0; --i) {
    std::swap(q.answers[i], q.answers[random() % (i + 1)]);
  }
  // The swaps do not track where the right answer went, so it is found again by its text.
  q.right =
      static_cast<size_t>(std::find(q.answers.begin(), q.answers.end(), right) - q.answers.begin());
}

bool IsTrueFalse(const std::string& a, const std::string& b) {
  return hw::Upper(a) == "TRUE" && hw::Upper(b) == "FALSE";
}

// Checks and converts JSON entries one at a time. place_ and unknown_ belong to the entry in hand
// and are reset by Take; Text, Decoded and Error use them. out_ is a reference, so the
// ImportReading must outlive the reader.
class JsonEntryReader {
 public:
  JsonEntryReader(ImportReading& out, uint32_t seed) : out_(out), seed_(seed) {}

  void Take(size_t number, const nlohmann::json& entry) {
    place_ = "entry " + std::to_string(number);
    unknown_.clear();
    if (!entry.is_object()) return Error("is not an object");
    const std::optional<std::string> text = Text(entry, "question");
    const std::optional<std::string> correct = Text(entry, "correct_answer");
    const auto wrong = entry.find("incorrect_answers");
    // Tested after both lookups, so an entry lacking both texts gets two errors.
    if (!text || !correct) return;
    if (wrong == entry.end() || !wrong->is_array()) return Error("has no incorrect_answers list");
    ImportedQuestion q{.place = place_,
                       .category = Text(entry, "category", false).value_or(""),
                       .text = *text,
                       .answers = {*correct},
                       .right = 0};
    for (const nlohmann::json& answer : *wrong) {
      if (!answer.is_string()) return Error("has an incorrect answer that is not a text");
      q.answers.push_back(Decoded(answer.get<std::string>()));
    }
    if (q.answers.size() != 2 && q.answers.size() != 4) {
      return Error("has " + std::to_string(q.answers.size() - 1) +
                   " incorrect answers; a question takes 3, or 1 for true or false");
    }
    // Comes after the checks that can reject the entry, so a refused one leaves errors but no
    // warnings.
    if (!unknown_.empty()) {
      out_.warnings.push_back(
          {place_, "unknown HTML references kept as written: " + Joined(unknown_)});
    }
    // True goes first and false second, with no shuffle. When "False" is right, the answers start
    // as False, True and become True, False with right = 1.
    if (q.answers.size() == 2 &&
        (IsTrueFalse(q.answers[0], q.answers[1]) || IsTrueFalse(q.answers[1], q.answers[0]))) {
      const bool trueIsRight = hw::Upper(q.answers[0]) == "TRUE";
      // The braced list copies both strings before the assignment replaces the vector they come
      // from.
      q.answers = {trueIsRight ? q.answers[0] : q.answers[1],
                   trueIsRight ? q.answers[1] : q.answers[0]};
      q.right = trueIsRight ? 0 : 1;
    } else {
      PlaceAnswers(q, seed_);
    }
    out_.questions.push_back(std::move(q));
  }

 private:
  void Error(const std::string& message) { out_.errors.push_back({place_, message}); }

  std::string Decoded(const std::string& text) { return DecodeHtmlEntities(text, unknown_); }

  // Gives nullopt for an absent key and for a value that is not a string; an error is added only
  // when the key is required, so a category may be left out.
  std::optional<std::string> Text(const nlohmann::json& entry, const char* key,
                                  bool required = true) {
    const auto it = entry.find(key);
    if (it != entry.end() && it->is_string()) return Decoded(it->get<std::string>());
    if (required) Error(std::string("has no text \"") + key + "\"");
    return std::nullopt;
  }

  ImportReading& out_;
  uint32_t seed_;
  std::string place_;
  std::vector<std::string> unknown_;
};

}  // namespace

ImportReading ReadCsvQuestions(std::string_view text) {
  // Left in place, the UTF-8 byte order mark would be part of the first header field, which would
  // then not equal "question".
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const CsvFile csv = ReadCsv(text);
  if (csv.records.empty()) throw ImportFormatError("holds no header line question,a,b,c,d,answer");
  const CsvRecord& header = csv.records.front();
  bool headerFits = header.fields.size() == kCsvHeader.size();
  // Testing headerFits first keeps fields from being indexed when the counts differ.
  for (size_t i = 0; headerFits && i < kCsvHeader.size(); ++i) {
    headerFits = hw::Lower(hw::Trim(header.fields[i])) == kCsvHeader[i];
  }
  if (!headerFits) {
    throw ImportFormatError("line " + std::to_string(header.line) +
                            ": the header must be question,a,b,c,d,answer");
  }
  ImportReading out;
  for (size_t i = 1; i < csv.records.size(); ++i) TakeCsvRow(csv.records[i], out);
  // Rows completed before the open quote have been taken already and stay in out.
  if (csv.unclosedQuoteLine != 0) {
    out.errors.push_back({"line " + std::to_string(csv.unclosedQuoteLine),
                          "a quote opened here is never closed; the rest of the file is lost"});
  }
  return out;
}

// Takes either a bare list or an object holding it under "results". Trouble with the document as a
// whole throws; trouble with one entry is collected in the returned reading, and the other entries
// are still read.
ImportReading ReadJsonQuestions(std::string_view text, uint32_t seed) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // A syntax error, or a number beyond a double ("1e999"): both are the file's.
    throw ImportFormatError(std::string("is not valid JSON: ") + e.what());
  }
  const nlohmann::json* results = &document;
  if (document.is_object()) {
    const auto it = document.find("results");
    if (it == document.end()) throw ImportFormatError("has no \"results\" list");
    results = &*it;
  }
  if (!results->is_array()) throw ImportFormatError("\"results\" is not a list");
  ImportReading out;
  JsonEntryReader reader(out, seed);
  for (size_t i = 0; i < results->size(); ++i) reader.Take(i + 1, (*results)[i]);
  return out;
}

}  // namespace zqtool
