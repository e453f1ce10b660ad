// zqtool: the sysop's tool for the trivia door's files. Compiles the readable
// question source into ZQ.DAT, checks a ZQ.DAT for what the game would get wrong,
// lists PLAYERS.DAT, and dumps a drop file or a screen file the way the door sees
// them, for bug reports.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "door/error_report.hpp"
#include "drop_dump.hpp"
#include "file_problem.hpp"
#include "game/duel_results.hpp"
#include "game/game_main.hpp"
#include "game/game_options.hpp"
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "league_cli.hpp"
#include "monitor_client.hpp"
#include "pack_list.hpp"
#include "platform/dos_path.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "player_list.hpp"
#include "question_check.hpp"
#include "question_import.hpp"
#include "question_source.hpp"
#include "screen_dump.hpp"
#include "text_encoding.hpp"
#include "web_command.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFaults = 1;  // compile errors, or faults found by check
constexpr int kExitUsage = 2;   // bad command line or an unreadable file

// One subcommand: its arguments, one line for the command list, and what
// "zqtool COMMAND --help" adds.
struct Command {
  // The word typed on the command line; RunCommand compares against it too.
  const char* name;
  // An empty string means the command takes no arguments, and Synopsis then prints the name alone.
  const char* arguments;
  const char* summary;
  // May be empty; both help functions then leave the section out.
  const char* details;
};

// Help compares a command's details with this pointer to recognise the text, so the compile entry
// has to refer to this constant and not to a copy.
constexpr const char* kSourceFormat = R"(Question source (UTF-8 text, stored in code page 437):
  One question per block; blocks are separated by blank lines. Lines whose first
  non-blank character is # are comments. Each block has six lines, keys in any
  case:

    Q: Which planet is known as the red planet?
    A: Venus
    B: Mars
    C: Jupiter
    D: Saturn
    Answer: B

  A question with two answers (true or false) leaves out C: and D: and has the
  answer A or B. Questions are numbered 1, 2, 3 ... in source order (at most
  999). A question is at most 79 characters (an 80th would wrap on the round's
  screen), each answer at most 25, the right answer one of A to D. Any error is
  reported with its line number, and then nothing is written; the question file
  is replaced only when the whole source is correct.
)";

// The order here is the order of the help text. An entry makes a command known to FindCommand and
// the help, but RunCommand picks the action by name, so a new entry needs a branch there as well.
constexpr Command kCommands[] = {
    {"compile", "SOURCE ZQ.DAT", "compile the question source into the question file",
     kSourceFormat},
    {"check", "[ZQ.DAT]", "find what the game would get wrong in a question file",
     R"(  Without a file, every question pack of ZQOPTS.CFG in the current folder is
  checked (ZQ.DAT alone when there is no ZQOPTS.CFG). Names every question the
  game would never ask (duplicate or zero-padded numbers, numbers after a gap,
  no question 1), right answers that are not A to D, questions over 79
  characters (they wrap on the screen), answers that fill their whole field and
  may have been cut, and a partial record at the end. It warns when the right
  answers, in the order they are asked, follow a short cycle a caller could
  guess (the letter after the last right one, the same letter every few
  questions); warnings leave the exit status 0. A question source text is not a
  question file: compile it first.
)"},
    {"import", "FILE SOURCE|--pack NAME [--seed N]",
     "add the questions of a CSV or JSON file to a source",
     R"(  FILE is CSV or JSON, told apart by its name (.csv, .json) or else by its first
  character. CSV: a header line question,a,b,c,d,answer, then one question per
  record (fields in double quotes may hold commas, line ends and doubled
  quotes); answer is the letter or the text of the right answer; c and d left
  empty make a question with two answers. JSON: as trivia databases export it,
  {"results":[{"category":..., "type":..., "question":..., "correct_answer":...,
  "incorrect_answers":[...]}]}, HTML references (&quot; &#039; &eacute;)
  decoded; the answers are placed in an order fixed by the seed (1 unless
  given), so the same file always gives the same source, and a true/false
  question keeps True as A and False as B. Characters code page 437 lacks become
  their closest ASCII form, with a warning. A question whose field is too long,
  or that repeats one of the source or of the file, is not imported; each is
  named with its line or entry. The questions are added to the end of SOURCE
  (the question source that compile reads; made when missing), numbered after
  those already there, up to 999. The question file itself is never written:
  compile SOURCE afterwards. With --pack NAME instead of SOURCE, the source is
  the one ZQOPTS.CFG names for that pack (NAME is the pack's file name, with or
  without .DAT).
)"},
    {"players", "PLAYERS.DAT", "list the players: question number, score, last date", ""},
    {"packs", "", "list the question packs and the players' places",
     R"(  Reads ZQOPTS.CFG in the current folder (the game's folder); without it the one
  pack is ZQ.DAT. For each pack: its file, title, lowest security level, number
  of questions and source, then one line per player with the player's place: the
  next question of ZQ.DAT from PLAYERS.DAT, of the other packs from ZQPLACES.DAT
  (a position in the player's own order when questions are shuffled).
)"},
    {"dropdump", "FILE", "read a drop file as the door does, print the session",
     R"(  FILE is a drop file (DOOR.SYS, PCBOARD.SYS, DORINFO1.DEF, ...) or a door
  configuration file whose name ends in .CFG. For a configuration, its line 1 is
  printed as written and then as the door reads it: trimmed, and %PCBDRIVE%,
  %PCBDIR%, %PCBNODE% and %WCNODEID% filled in from the environment variables of
  those names; a relative path is taken from the current folder, as the door
  takes it from its own. Every session field the reader set is printed as
  "name = value", texts in quotes; fields that keep a fresh session's value
  (mostly empty, 0 or false) are not listed. The password is shown only as (set)
  or (empty). When the door could not read the file, its message, error number
  and line tag are printed instead.
)"},
    {"screendump", "FILE [--attrs]", "show a screen file as the local console shows it",
     R"(  The file's bytes go through the door's ANSI console on a blank 80 x 25 screen;
  the 25 rows are printed as text, trailing blanks cut. With --attrs, an empty
  line and the same 25 rows follow as one hex pair per cell: the attribute,
  background (plus 8 for blink) in the first digit, foreground in the second.
)"},
    {"duels", "[DUELS.LOG]", "print the duel ladder from the duels' log",
     R"(  With live nodes on, each duel between two nodes is one line of DUELS.LOG in
  the door's folder (date, time, each side's node, caller, points and ms, the
  winner first, then points, time, draw or forfeit, separated by tabs). The
  ladder ranks the callers by duels won, then drawn, then points; the door
  writes the same ladder to DUELS.BUL after every duel.
)"},
    {"monitor", "[NODE]", "list the running nodes, or watch one node's console",
     R"(  Without NODE, one line per node whose door is running: node, caller, minutes
  left, line, minutes in the door, and the node it duels, if any. With NODE,
  that node's local screen and its two status rows, live, in this terminal
  (80 x 25 or larger), and the sysop keys of the live session as on the door's
  own console: Up/Down, Right/Left, Home, F3, F4, F7, F8, F9, F10 (chat: type
  here, ESC ends it), Alt-N, Alt-X. F5 is not offered. Ctrl-] detaches and
  leaves the call as it was. The doors' sockets are in the folder "monitor" of
  the installation (run zqtool there), or in the folder HATCHWORK_MONITOR_DIR
  names; only the doors' own user and root are let in.
)"},
    {"web", "DIR [--board NAME] [--watch]", "write the top ten as a web page and JSON to DIR",
     R"(  Run in the door's folder: its top ten (ZQKWZ1.BUL) becomes DIR/index.html (the
  list in the bulletin's colours, an 80-column block in the PC font) and
  DIR/top10.json; /usr/share/doc/zqtrivia/web.md describes both. NAME is the
  board's name the page shows (without it, the name DIR/top10.json already has).
  Every file is written to a temporary file and renamed, so a web server never
  serves half a file. The PC font (Debian's fonts-pc) is copied to DIR when DIR
  has none. The door writes the same files after every top-ten rewrite when
  HATCHWORK_WEB_DIR names DIR. With --watch, zqtool keeps running and rewrites
  DIR/nodes.json and the page's "Who's playing" list whenever a door starts or
  ends (it asks the doors' monitor sockets, as zqtool monitor does), at most
  once a second, until stopped.
)"},
    {"league", "COMMAND [OPTIONS]", "an InterBBS league over binkd: board and hub",
     zqtool::kLeagueHelp},
};

// Closes both the general help and the help of a single command.
constexpr const char* kExitStatus =
    "Exit status: 0 success, 1 compile errors, faults found, questions not imported,\n"
    "a drop file the door could not read, or no door running for monitor, 2 usage\n"
    "or file errors.\n";

// Returns a pointer into the static table, valid for the whole run, or nullptr for an unknown
// name. The match is exact, including case.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// "check [ZQ.DAT]", "packs": the name and the arguments it takes.
std::string Synopsis(const Command& c) {
  return *c.arguments == '\0' ? c.name : std::string(c.name) + " " + c.arguments;
}

std::string CommandUsage(const Command& c) { return std::string("zqtool ") + Synopsis(c); }

// Builds the general help from the table: first one summary per command, then the details of the
// commands that have some.
std::string Help() {
  std::string text = "usage: zqtool COMMAND ARGUMENTS\n\nCommands:\n";
  for (const Command& c : kCommands) {
    std::string line = std::string("  ") + Synopsis(c);
    // Summaries start at column 26. "  check [ZQ.DAT]" is 16 characters and gets 10 blanks; a
    // synopsis of 26 or more characters, indent included, pushes its summary to the next line, so
    // the two do not run together.
    line += line.size() < 26 ? std::string(26 - line.size(), ' ') : "\n" + std::string(26, ' ');
    text += line + c.summary + "\n";
  }
  text += "  --help                  show this text; COMMAND --help shows one command\n";
  text += "  --version               show zqtool's version\n";
  for (const Command& c : kCommands) {
    if (*c.details == '\0') continue;
    text += "\n";
    // A comparison of pointers, not of text: the source format opens with its own heading and
    // needs no synopsis above it.
    if (c.details != kSourceFormat) text += Synopsis(c) + ":\n";
    text += c.details;
  }
  return text + "\n" + kExitStatus;
}

// The same pieces as in Help, for one command and without the column layout.
std::string CommandHelp(const Command& c) {
  std::string text = "usage: " + CommandUsage(c) + "\n  " + c.summary + "\n";
  if (*c.details != '\0') text += std::string("\n") + c.details;
  return text + "\n" + kExitStatus;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Prints to standard error and returns the exit status, so that a caller can write "return
// Usage(...)" and stop there.
int Usage(const std::string& problem) {
  std::cerr << "zqtool: " << problem << "\nTry 'zqtool --help'.\n";
  return kExitUsage;
}

// The counterpart of Usage for a file that could not be read or written: it names the path and
// returns the status to exit with.
int FileProblem(const std::string& path, const hw::RuntimeError& e) {
  std::cerr << "zqtool: " << path << ": " << zqtool::FileProblemText(path, e) << "\n";
  return kExitUsage;
}

// Compares the files themselves and not their names, so two spellings of one path, or a link and
// its target, count as the same. With the error code passed in, a file that does not exist gives
// false and not an exception, which is the usual case for an output not yet made.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(hw::ResolveDosPath(a), hw::ResolveDosPath(b), ec);
}

// Prints warnings, then errors, as "path:line: kind: message".
void ReportProblems(const std::string& sourcePath, const zqtool::CompiledSource& compiled) {
  for (const auto& w : compiled.warnings) {
    std::cerr << sourcePath << ":" << w.line << ": warning: " << w.message << "\n";
  }
  for (const auto& e : compiled.errors) {
    std::cerr << sourcePath << ":" << e.line << ": error: " << e.message << "\n";
  }
  // A source without questions has no entry among the errors, so it is reported here; Compile
  // tests for the same case before it writes.
  if (compiled.errors.empty() && compiled.questions.empty()) {
    std::cerr << sourcePath << ": error: holds no questions\n";
  }
}

// The whole file is written to a temporary file and renamed into place, so a
// game reading it at this moment sees the old questions or the new, never half.
int WriteQuestions(const std::string& outputPath, const std::vector<zq::QuestionRecord>& qs) {
  std::string contents;
  // The records are joined in memory first, in the order given, so the file is written in one
  // call.
  for (const auto& q : qs) contents += zq::EncodeQuestion(q);
  try {
    hw::WriteFileAtomic(outputPath, contents);
  } catch (const hw::RuntimeError& e) {
    // Handled here because RunCommand would blame the first argument, which for compile is the
    // source and not the output.
    return FileProblem(outputPath, e);
  }
  std::cout << "wrote " << zqtool::Counted(qs.size(), "question", "questions") << " to "
            << outputPath << "\n";
  return kExitOk;
}

// Reads and compiles the source, reports its problems, and writes the output only when there are
// no errors and at least one question. A source that cannot be read throws out of here to
// RunCommand.
int Compile(const std::string& sourcePath, const std::string& outputPath) {
  // Has to come before anything is written: the rename in WriteQuestions would replace the source
  // with the compiled records.
  if (SameFile(sourcePath, outputPath)) {
    return Usage("the question file would overwrite its own source " + sourcePath);
  }
  const zqtool::CompiledSource compiled =
      zqtool::CompileQuestionSource(hw::ReadTextLines(sourcePath));
  ReportProblems(sourcePath, compiled);
  // Warnings alone do not hold back the file.
  if (compiled.errors.empty() && !compiled.questions.empty()) {
    return WriteQuestions(outputPath, compiled.questions);
  }
  std::cerr << "zqtool: " << outputPath << " not written\n";
  return kExitFaults;
}

// The whole records of a file of fixed records, and the length of a partial
// last one (which the game never reads). A missing file is error 53.
struct RecordBytes {
  std::vector<std::string> records;
  // Bytes left after the last whole record; 0 when the length is an exact multiple of the record
  // size.
  size_t partialBytes = 0;
};

RecordBytes ReadRecords(const std::string& path, size_t recordSize) {
  // The length serves twice: its absence shows that the file is missing, and its remainder gives
  // the size of a partial record.
  const std::optional<uint64_t> length = hw::FileLength(path);
  if (!length) throw hw::RuntimeError(hw::kErrFileNotFound);
  hw::RecordFile file(path, recordSize, hw::RecordFile::Mode::kRead);
  RecordBytes out;
  const uint32_t count = file.Count();
  // Record numbers start at 1, so record n ends up at records[n - 1].
  for (uint32_t n = 1; n <= count; ++n) out.records.push_back(file.Read(n));
  // With records of 100 bytes, a file of 250 leaves 50.
  out.partialBytes = static_cast<size_t>(*length % recordSize);
  return out;
}

// A question file holds no line ends; a text with a "Q:" line is a source that
// was meant for compile.
bool LooksLikeQuestionSource(const std::string& path) {
  const std::string bytes = hw::ReadWholeFile(path);
  for (size_t start = 0; start < bytes.size();) {
    // Without a further line end, find gives npos and min cuts it to the size, so an unterminated
    // last line is looked at too. start then becomes size + 1 and the loop ends.
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    // Blanks in front and lower case do not matter: "  q: Which" matches as well.
    const std::string line = hw::Upper(hw::TrimLeft(bytes.substr(start, end - start)));
    if (line.starts_with("Q:")) return true;
    start = end + 1;
  }
  return false;
}

// Decodes the whole records, passes them to CheckQuestions with the length of any partial one, and
// prints a line per finding and a total. Exceptions from reading go to the caller, which is
// RunCommand for a named file and CheckPacks for a pack.
int Check(const std::string& path) {
  // Tested first, because the text of a source would otherwise be cut into records and decoded as
  // if it were questions.
  if (LooksLikeQuestionSource(path)) {
    return Usage(path + " is a question source, not a question file; compile it first: " +
                 "zqtool compile " + path + " ZQ.DAT");
  }
  const RecordBytes file = ReadRecords(path, zq::question_layout::kRecordSize);
  std::vector<zq::QuestionRecord> records;
  for (const std::string& bytes : file.records) records.push_back(zq::DecodeQuestion(bytes));
  const std::vector<zqtool::Finding> findings = zqtool::CheckQuestions(records, file.partialBytes);
  size_t warnings = 0;
  for (const auto& f : findings) {
    // A bool adds 0 or 1, so this counts the warnings.
    warnings += f.warning;
    // Record 0 stands for the file as a whole, so the path is printed in place of a record number.
    if (f.record == 0) {
      std::cout << path;
    } else {
      std::cout << "record " << f.record;
      // Guards the lookup below: a finding whose number lies past the last whole record has no
      // decoded question to name.
      if (f.record <= records.size()) {
        // Findings count records from 1, the vector from 0. The number field is converted because
        // a damaged one may hold control bytes.
        std::cout << " (question \"" << zqtool::Cp437ToUtf8(records[f.record - 1].number) << "\")";
      }
    }
    std::cout << ": " << (f.warning ? "warning: " : "") << f.message << "\n";
  }
  const size_t faults = findings.size() - warnings;
  std::cout << path << ": " << zqtool::Counted(records.size(), "record", "records") << ", "
            << (faults == 0 ? "no faults" : zqtool::Counted(faults, "fault", "faults")) << " found"
            << (warnings == 0 ? "" : ", " + zqtool::Counted(warnings, "warning", "warnings"))
            << "\n";
  // Warnings are left out of the status, so a file with warnings alone still gives 0.
  return faults == 0 ? kExitOk : kExitFaults;
}

// The arguments after the command: their count in range, and nothing that
// looks like an option except those the command takes.
bool ArgumentsFit(const std::vector<std::string>& args, size_t fewest, size_t most,
                  const std::vector<std::string>& options = {}) {
  // args[0] is the command itself and is not counted. The subtraction is unsigned and would wrap
  // for an empty list; Run turns that case away before any command starts.
  if (args.size() - 1 < fewest || args.size() - 1 > most) return false;
  for (size_t i = 1; i < args.size(); ++i) {
    // A single "-" is not taken for an option. An empty argument passes too.
    const bool option = args[i].size() > 1 && args[i][0] == '-';
    // The option is accepted at any position, so a caller that cares where it stands has to test
    // that itself, as screendump does.
    if (option && std::find(options.begin(), options.end(), args[i]) == options.end()) {
      return false;
    }
  }
  return true;
}

// Warnings and errors together in the order of the file ("line 7", "entry 3").
void ReportImportProblems(const std::string& input, const zqtool::ImportPlan& plan) {
  struct Line {
    size_t at;
    std::string text;
  };
  std::vector<Line> lines;
  const auto add = [&](const std::vector<zqtool::ImportProblem>& problems, const char* kind) {
    for (const auto& p : problems) {
      const size_t blank = p.place.rfind(' ');
      const size_t at = blank == std::string::npos ? 0 : std::stoul(p.place.substr(blank + 1));
      lines.push_back({at, input + ": " + p.place + ": " + kind + ": " + p.message});
    }
  };
  add(plan.warnings, "warning");
  add(plan.errors, "error");
  // The stable sort keeps the order of adding for equal numbers, so at one place the warnings come
  // before the errors.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.at < b.at; });
  for (const Line& line : lines) std::cerr << line.text << "\n";
}

zqtool::ImportReading ReadImportFile(const std::string& input, uint32_t seed) {
  const std::string data = hw::ReadWholeFile(input);
  // Skips blanks and line ends in front; npos when there is nothing else in the file.
  const size_t first = data.find_first_not_of(" \t\r\n");
  // The name decides when it ends in .JSON or .CSV. With another name, a first character of { or [
  // means JSON; everything else, a blank file included, is read as CSV.
  const bool json = zqtool::HasExtension(input, ".JSON") ||
                    (!zqtool::HasExtension(input, ".CSV") && first != std::string::npos &&
                     (data[first] == '{' || data[first] == '['));
  // The seed matters to JSON alone; the CSV reader does not receive it.
  return json ? zqtool::ReadJsonQuestions(data, seed) : zqtool::ReadCsvQuestions(data);
}

// Adds the questions of input to the end of a question source. The existing source is read and
// compiled first, PlanImport works out the text to append, and the file is then replaced in one
// write. Each return before that write leaves the source untouched. packFile is used only in the
// closing hint about compile.
int Import(const std::string& input, const std::string& sourcePath, uint32_t seed,
           const std::string& packFile) {
  // Catches the mix-up of naming the compiled file where its source belongs, before either file is
  // read.
  if (zqtool::HasExtension(sourcePath, ".DAT")) {
    return Usage(sourcePath + " looks like a question file; import adds to the question source, " +
                 "which 'zqtool compile' then makes into the question file");
  }
  // The result is written over sourcePath, so the same file in both places would lose its imported
  // form.
  if (SameFile(input, sourcePath)) return Usage("the source would overwrite the file imported");
  zqtool::ImportReading reading;
  try {
    // Only a fault of the format is caught here; a file that cannot be read goes on to RunCommand,
    // where the message names the first argument, which is this file.
    reading = ReadImportFile(input, seed);
  } catch (const zqtool::ImportFormatError& e) {
    std::cerr << "zqtool: " << input << ": " << e.what() << "\n";
    return kExitUsage;
  }
  std::string old;
  zqtool::CompiledSource existing;
  // A missing source is no error: old and existing stay empty, and the import starts a new file.
  if (hw::FileLength(sourcePath)) {
    old = hw::ReadWholeFile(sourcePath);
    existing = zqtool::CompileQuestionSource(hw::ReadTextLines(sourcePath));
    // PlanImport builds on the questions already there, so a source that does not compile stops
    // the import. Just the first error is shown.
    if (!existing.errors.empty()) {
      std::cerr << "zqtool: " << sourcePath << ":" << existing.errors.front().line << ": "
                << existing.errors.front().message << "\nzqtool: " << sourcePath
                << " is not a question source that compiles; nothing imported\n";
      return kExitUsage;
    }
  }
  // The added text follows the line ends of the source: a single CR LF anywhere in it selects CR
  // LF, otherwise LF is used, as for a new file.
  const std::string newline = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const zqtool::ImportPlan plan = zqtool::PlanImport(
      reading, existing, newline, std::filesystem::path(input).filename().string());
  ReportImportProblems(input, plan);
  // Reached after the problems are printed, so the user has seen why each question was turned
  // down.
  if (plan.count == 0) {
    std::cerr << "zqtool: nothing imported; " << sourcePath << " left as it was\n";
    return kExitFaults;
  }
  // Covers a new source and an existing empty one. It also makes sure that old has a last
  // character for the test below.
  if (old.empty())
    old = "# ZQ Trivia question source: zqtool compile --help tells its form" + newline;
  // Without this, the first added line would join an unterminated last line of the source.
  if (old.back() != '\n') old += newline;
  try {
    // The old text goes in front unchanged, comments included, and the planned text follows it.
    hw::WriteFileAtomic(sourcePath, old + plan.text);
  } catch (const hw::RuntimeError& e) {
    return FileProblem(sourcePath, e);
  }
  // With firstNumber 13 and a count of 4 the last is 16, printed as "questions 13 to 16". The
  // count is at least 1 here, so the subtraction cannot go below firstNumber.
  const size_t last = plan.firstNumber + plan.count - 1;
  std::cout << "imported " << zqtool::Counted(plan.count, "question", "questions") << " into "
            << sourcePath << " as question" << (plan.count == 1 ? " " : "s ") << plan.firstNumber
            << (plan.count == 1 ? "" : " to " + std::to_string(last))
            << "; make the question file with: zqtool compile " << sourcePath << " " << packFile
            << "\n";
  // The status is 1 when some questions were turned down, even though the others have been
  // written.
  return plan.errors.empty() ? kExitOk : kExitFaults;
}

// The pack NAME (its file name, with or without .DAT) of ZQOPTS.CFG.
const zq::QuestionPack* FindPack(const std::vector<zq::QuestionPack>& packs,
                                 const std::string& name) {
  // Only the wanted name is changed to upper case; the pack's file name is compared as it stands.
  // "history" finds a pack whose file is HISTORY.DAT.
  const std::string wanted = hw::Upper(name);
  for (const zq::QuestionPack& p : packs) {
    // The pointer leads into the caller's vector and is valid as long as that vector is.
    if (p.file == wanted || p.file == wanted + ".DAT") return &p;
  }
  return nullptr;
}

// Sorts out the two forms of the command and hands both to Import. The arguments are taken by
// value because the --pack form is rewritten into the plain one.
int ImportCommand(std::vector<std::string> args, const std::string& usage) {
  std::string packFile = zq::kDefaultPackFile;
  if (args.size() >= 4 && args[2] == "--pack") {
    const std::vector<zq::QuestionPack> packs = zq::AllPacks(zq::ReadGameOptions());
    const zq::QuestionPack* pack = FindPack(packs, args[3]);
    if (!pack) return Usage("no pack " + args[3] + " in " + zq::kOptionsFileName);
    // A pack may be listed without a source, and then there is no file to add the questions to.
    if (pack->source.empty()) {
      return Usage(std::string(zq::kOptionsFileName) + " names no source for the pack " +
                   pack->file);
    }
    packFile = pack->file;
    // Removing "--pack" moves the name to index 2, where the source path replaces it. FILE --pack
    // NAME --seed 7 becomes FILE SOURCE --seed 7, so the checks below see one form.
    args.erase(args.begin() + 2);
    args[2] = pack->source;
  }
  uint32_t seed = 1;
  // Five entries are the command, the file, the source, "--seed" and its number.
  if (args.size() == 5) {
    const std::string& n = args[4];
    // At most nine digits keeps the value at 999999999 or less, which fits in 32 bits, and rules
    // out a sign or an exception from std::stoul.
    const bool digits = !n.empty() && n.size() <= 9 && std::all_of(n.begin(), n.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (args[3] != "--seed" || !digits) return Usage(usage);
    seed = static_cast<uint32_t>(std::stoul(n));
  } else if (args.size() != 3 || !ArgumentsFit(args, 2, 2)) {
    return Usage(usage);
  }
  return Import(args[1], args[2], seed, packFile);
}

// Every pack of ZQOPTS.CFG checked in turn; the worst exit status.
int CheckPacks() {
  int status = kExitOk;
  // The options are read outside the try below, so a fault in them ends the command through
  // RunCommand instead of being charged to a pack.
  for (const zq::QuestionPack& pack : zq::AllPacks(zq::ReadGameOptions())) {
    int result;
    // Caught for each pack, so that one missing or unreadable file does not keep the rest from
    // being checked.
    try {
      result = Check(pack.file);
    } catch (const hw::RuntimeError& e) {
      result = FileProblem(pack.file, e);
    }
    // The exit codes grow with severity, 0, 1, 2, so the maximum is the worst.
    status = std::max(status, result);
  }
  return status;
}

// The listing itself is done by ListPacks; a fault in the options file is thrown on to RunCommand.
int Packs() {
  zqtool::ListPacks(zq::ReadGameOptions(), std::cout);
  return kExitOk;
}

int Players(const std::string& path) {
  // A new installation has no player file until the first round is saved.
  std::error_code ec;
  const std::filesystem::path resolved = hw::ResolveDosPath(path);
  const std::filesystem::path folder = resolved.parent_path();
  // An absent file counts as "no players yet" only when its folder exists; an empty folder part
  // means the current one. With a wrong folder the code goes on to ReadRecords, which throws, and
  // the command ends with status 2.
  if (!std::filesystem::exists(resolved, ec) &&
      (folder.empty() || std::filesystem::is_directory(folder, ec))) {
    std::cout << path << ": no players yet (the game creates the file at the first round)\n";
    return kExitOk;
  }
  const RecordBytes file = ReadRecords(path, zq::player_layout::kRecordSize);
  for (const std::string& bytes : file.records) {
    std::cout << zqtool::FormatPlayer(zq::DecodePlayer(bytes)) << "\n";
  }
  if (file.records.empty()) std::cout << path << ": no players\n";
  // Reported for information; the status stays 0.
  if (file.partialBytes != 0) {
    std::cout << path << ": a partial record of " << file.partialBytes
              << " bytes at the end is ignored by the game\n";
  }
  return kExitOk;
}

// RunCommand has already checked that a third entry can only be "--attrs", so the count is enough
// to tell whether attributes are wanted.
int ScreenDump(const std::vector<std::string>& args) {
  std::cout << zqtool::DumpScreen(hw::ReadWholeFile(args[1]), args.size() == 3);
  return kExitOk;
}

int Monitor(const std::vector<std::string>& args) {
  if (args.size() == 1) return zqtool::ListMonitoredNodes(std::cout, std::cerr);
  const std::string& node = args[1];
  // The order matters: length and digits are tested before the conversion, which therefore sees
  // one to five digits, at most 99999. "0" and "000" are refused because they convert to 0.
  if (args.size() != 2 || node.empty() || node.size() > 5 ||
      node.find_first_not_of("0123456789") != std::string::npos || hw::TextToInt32(node) == 0) {
    return Usage("monitor takes at most a node number");
  }
  return zqtool::AttachToNode(hw::TextToInt32(node), std::cerr);
}

// zqtool web's arguments; nullopt when they do not fit.
std::optional<int> Web(const std::vector<std::string>& args) {
  // Options and the folder may come in any order. If --board is repeated, the last one counts.
  std::optional<std::string> board;
  bool watch = false;
  std::vector<std::string> dirs;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--watch") {
      watch = true;
    } else if (args[i] == "--board" && i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even with a dash in front. A --board at
      // the very end fails the test above, reaches the last branch and is refused.
      board = args[++i];
    } else if (!args[i].empty() && args[i][0] != '-') {
      dirs.push_back(args[i]);
    } else {
      return std::nullopt;
    }
  }
  // Exactly one folder is needed; none or several give the usage message.
  if (dirs.size() != 1) return std::nullopt;
  return zqtool::WebCommand(dirs[0], board, watch, std::cout, std::cerr);
}

// Checks the arguments of the chosen command and runs it. File errors that a command does not
// handle itself end up in the one catch below, so the commands can let them pass.
int RunCommand(const Command& command, const std::vector<std::string>& args) {
  const std::string name = command.name;
  const auto usage = [&] { return Usage("usage: " + CommandUsage(command)); };
  const std::string optionsFile = zq::kOptionsFileName;
  const std::string duelLog = args.size() > 1 ? args[1] : zq::kDuelLogName;
  // The file that the catch below names when an error carries no name of its own: the log for
  // duels, otherwise the first argument, or the options file when there is none. Chosen before the
  // try so that it is still in scope there.
  const std::string* fileInUse = name == "duels"   ? &duelLog
                                 : args.size() > 1 ? &args[1]
                                                   : &optionsFile;
  try {
    if (name == "compile") {
      if (!ArgumentsFit(args, 2, 2)) return usage();
      return Compile(args[1], args[2]);
    }
    if (name == "import") return ImportCommand(args, "usage: " + CommandUsage(command));
    // Has to stand before the next line, where ArgumentsFit would refuse a check without a file.
    if (name == "check" && args.size() == 1) return CheckPacks();
    if (name == "check") return ArgumentsFit(args, 1, 1) ? Check(args[1]) : usage();
    if (name == "packs") return args.size() == 1 ? Packs() : usage();
    if (name == "players") return ArgumentsFit(args, 1, 1) ? Players(args[1]) : usage();
    if (name == "dropdump") {
      if (!ArgumentsFit(args, 1, 1)) return usage();
      return zqtool::DumpDropFile(args[1], std::cout, std::cerr);
    }
    if (name == "screendump") {
      // ArgumentsFit allows --attrs anywhere, so the further tests pin it to the place after the
      // file: "--attrs FILE" and "FILE FILE" both get the usage message.
      if (!ArgumentsFit(args, 1, 2, {"--attrs"}) || args[1] == "--attrs" ||
          (args.size() == 3 && args[2] != "--attrs")) {
        return usage();
      }
      return ScreenDump(args);
    }
    if (name == "monitor") return Monitor(args);
    if (name == "duels") {
      if (!ArgumentsFit(args, 0, 1)) return usage();
      for (const std::string& line : zq::DuelLadder(hw::ReadWholeFile(duelLog))) {
        // The ladder's lines are code page 437 and are converted for the terminal, with control
        // bytes made visible.
        std::cout << zqtool::Cp437ToUtf8(line) << "\n";
      }
      return kExitOk;
    }
    if (name == "web") {
      const std::optional<int> status = Web(args);
      // No value means that the arguments did not fit; a value is the exit status of the finished
      // command.
      return status ? *status : usage();
    }
    if (name == "league") return zqtool::RunLeague(args);
  } catch (const hw::RuntimeError& e) {
    // A fault of the options file names its line.
    if (e.detail.starts_with(optionsFile + " line ")) {
      // The options file need not be the one fileInUse points to: in an import with --pack that is
      // the file imported. The detail already holds the right name and line, so it is printed
      // alone.
      std::cerr << "zqtool: " << e.detail << "\n";
      return kExitUsage;
    }
    return FileProblem(*fileInUse, e);
  }
  // Reached when a command is in kCommands but has no branch above.
  return usage();
}

// Deals with help and version before looking up the command, and returns the exit status of the
// process.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("no command given");
  if (IsHelp(args[0]) || args[0] == "help") {
    // "help" followed by a known command shows that command; an unknown name falls back to the
    // general help, still with status 0.
    const Command* about = args.size() > 1 ? FindCommand(args[1]) : nullptr;
    std::cout << (about ? CommandHelp(*about) : Help());
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "zqtool " << zq::kVersionNumber << "\n";
    return kExitOk;
  }
  const Command* command = FindCommand(args[0]);
  if (!command) return Usage("unknown command '" + args[0] + "'");
  // A help flag anywhere after the command wins over running it, so the other arguments are not
  // checked and no file is touched.
  if (std::any_of(args.begin() + 1, args.end(), IsHelp)) {
    std::cout << CommandHelp(*command);
    return kExitOk;
  }
  return RunCommand(*command, args);
}

}  // namespace

// Skips argv[0], so that args[0] is the command throughout.
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
