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
#include "game/player_record.hpp"
#include "game/question_record.hpp"
#include "platform/dos_path.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "player_list.hpp"
#include "question_check.hpp"
#include "question_source.hpp"
#include "screen_dump.hpp"
#include "text_encoding.hpp"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFaults = 1;  // compile errors, or faults found by check
constexpr int kExitUsage = 2;   // bad command line or an unreadable file

// One subcommand: its arguments, one line for the command list, and what
// "zqtool COMMAND --help" adds.
struct Command {
  const char* name;
  const char* arguments;
  const char* summary;
  const char* details;
};

constexpr const char* kSourceFormat = R"(Question source (UTF-8 text, stored in code page 437):
  One question per block; blocks are separated by blank lines. Lines whose first
  non-blank character is # are comments. Each block has six lines, keys in any case:

    Q: Which planet is known as the red planet?
    A: Venus
    B: Mars
    C: Jupiter
    D: Saturn
    Answer: B

  A question with two answers (true or false) leaves out C: and D: and has the
  answer A or B. Questions are numbered 1, 2, 3 ... in source order (at most 999).
  A question is at most 80 characters, each answer at most 25, the right answer
  one of A to D. Any error is reported with its line number, and then nothing is
  written; the question file is replaced only when the whole source is correct.
)";

constexpr Command kCommands[] = {
    {"compile", "SOURCE ZQ.DAT", "compile the question source into the question file",
     kSourceFormat},
    {"check", "ZQ.DAT", "report what the game would do wrong with a question file",
     R"(  Names every question the game would never ask (duplicate or zero-padded
  numbers, numbers after a gap, no question 1), right answers that are not A to D,
  texts that fill their whole field and may have been cut, and a partial record
  at the end. A question source text is not a question file: compile it first.
)"},
    {"players", "PLAYERS.DAT", "list the players: question number, score, last date", ""},
    {"dropdump", "FILE", "read a drop file as the door does and print the session",
     R"(  FILE is a drop file (DOOR.SYS, PCBOARD.SYS, DORINFO1.DEF, ...) or a door
  configuration file whose name ends in .CFG. For a configuration, its line 1 is
  printed as written and then as the door reads it: trimmed, upper-cased, and
  %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID% filled in from the environment
  variables of those names; a relative path is taken from the current folder, as
  the door takes it from its own. Every session field the reader set is printed
  as "name = value", texts in quotes; fields that keep a fresh session's value
  (mostly empty, 0 or false) are not listed. The password is shown only as (set)
  or (empty). When the door could not read the file, its message, error number
  and line tag are printed instead.
)"},
    {"screendump", "FILE [--attrs]", "show a screen file as the local console shows it",
     R"(  The file's bytes go through the door's ANSI console on a blank 80 x 25 screen;
  the 25 rows are printed as text, trailing blanks cut. With --attrs, an empty line
  and the same 25 rows follow as one hex pair per cell: the attribute, background
  (plus 8 for blink) in the first digit, foreground in the second.
)"},
};

constexpr const char* kExitStatus =
    "Exit status: 0 success, 1 compile errors, faults found, or a drop file the door\n"
    "could not read, 2 usage or file errors.\n";

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::string CommandUsage(const Command& c) {
  return std::string("zqtool ") + c.name + " " + c.arguments;
}

std::string Help() {
  std::string text = "usage: zqtool COMMAND ARGUMENTS\n\nCommands:\n";
  for (const Command& c : kCommands) {
    std::string line = std::string("  ") + c.name + " " + c.arguments;
    line += line.size() < 26 ? std::string(26 - line.size(), ' ') : "\n" + std::string(26, ' ');
    text += line + c.summary + "\n";
  }
  text += "  --help                  show this text; COMMAND --help shows one command\n";
  for (const Command& c : kCommands) {
    if (*c.details == '\0') continue;
    text += "\n";
    if (c.details != kSourceFormat) text += std::string(c.name) + " " + c.arguments + ":\n";
    text += c.details;
  }
  return text + "\n" + kExitStatus;
}

std::string CommandHelp(const Command& c) {
  std::string text = "usage: " + CommandUsage(c) + "\n  " + c.summary + "\n";
  if (*c.details != '\0') text += std::string("\n") + c.details;
  return text + "\n" + kExitStatus;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int Usage(const std::string& problem) {
  std::cerr << "zqtool: " << problem << "\nTry 'zqtool --help'.\n";
  return kExitUsage;
}

int FileProblem(const std::string& path, const hw::RuntimeError& e) {
  std::cerr << "zqtool: " << path << ": " << zqtool::FileProblemText(path, e) << "\n";
  return kExitUsage;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(hw::ResolveDosPath(a), hw::ResolveDosPath(b), ec);
}

void ReportProblems(const std::string& sourcePath, const zqtool::CompiledSource& compiled) {
  for (const auto& w : compiled.warnings) {
    std::cerr << sourcePath << ":" << w.line << ": warning: " << w.message << "\n";
  }
  for (const auto& e : compiled.errors) {
    std::cerr << sourcePath << ":" << e.line << ": error: " << e.message << "\n";
  }
  if (compiled.errors.empty() && compiled.questions.empty()) {
    std::cerr << sourcePath << ": error: holds no questions\n";
  }
}

// The whole file is written to a temporary file and renamed into place, so a
// game reading it at this moment sees the old questions or the new, never half.
int WriteQuestions(const std::string& outputPath, const std::vector<zq::QuestionRecord>& qs) {
  std::string contents;
  for (const auto& q : qs) contents += zq::EncodeQuestion(q);
  try {
    hw::WriteFileAtomic(outputPath, contents);
  } catch (const hw::RuntimeError& e) {
    return FileProblem(outputPath, e);
  }
  std::cout << "wrote " << zqtool::Counted(qs.size(), "question", "questions") << " to "
            << outputPath << "\n";
  return kExitOk;
}

int Compile(const std::string& sourcePath, const std::string& outputPath) {
  if (SameFile(sourcePath, outputPath)) {
    return Usage("the question file would overwrite its own source " + sourcePath);
  }
  const zqtool::CompiledSource compiled =
      zqtool::CompileQuestionSource(hw::ReadTextLines(sourcePath));
  ReportProblems(sourcePath, compiled);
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
  size_t partialBytes = 0;
};

RecordBytes ReadRecords(const std::string& path, size_t recordSize) {
  const std::optional<uint64_t> length = hw::FileLength(path);
  if (!length) throw hw::RuntimeError(hw::kErrFileNotFound);
  hw::RecordFile file(path, recordSize, hw::RecordFile::Mode::kRead);
  RecordBytes out;
  const uint32_t count = file.Count();
  for (uint32_t n = 1; n <= count; ++n) out.records.push_back(file.Read(n));
  out.partialBytes = static_cast<size_t>(*length % recordSize);
  return out;
}

// A question file holds no line ends; a text with a "Q:" line is a source that
// was meant for compile.
bool LooksLikeQuestionSource(const std::string& path) {
  for (const std::string& line : hw::ReadTextLines(path)) {
    const std::string start = hw::Upper(hw::TrimLeft(line)).substr(0, 2);
    if (start == "Q:") return true;
  }
  return false;
}

int Check(const std::string& path) {
  if (LooksLikeQuestionSource(path)) {
    return Usage(path + " is a question source, not a question file; compile it first: " +
                 "zqtool compile " + path + " ZQ.DAT");
  }
  const RecordBytes file = ReadRecords(path, zq::question_layout::kRecordSize);
  std::vector<zq::QuestionRecord> records;
  for (const std::string& bytes : file.records) records.push_back(zq::DecodeQuestion(bytes));
  const std::vector<zqtool::Finding> findings = zqtool::CheckQuestions(records, file.partialBytes);
  for (const auto& f : findings) {
    if (f.record == 0) {
      std::cout << path;
    } else {
      std::cout << "record " << f.record;
      if (f.record <= records.size()) {
        std::cout << " (question \"" << zqtool::Cp437ToUtf8(records[f.record - 1].number) << "\")";
      }
    }
    std::cout << ": " << f.message << "\n";
  }
  std::cout << path << ": " << zqtool::Counted(records.size(), "record", "records") << ", "
            << (findings.empty() ? "no faults"
                                 : zqtool::Counted(findings.size(), "fault", "faults"))
            << " found\n";
  return findings.empty() ? kExitOk : kExitFaults;
}

int Players(const std::string& path) {
  const RecordBytes file = ReadRecords(path, zq::player_layout::kRecordSize);
  for (const std::string& bytes : file.records) {
    std::cout << zqtool::FormatPlayer(zq::DecodePlayer(bytes)) << "\n";
  }
  if (file.records.empty()) std::cout << path << ": no players\n";
  if (file.partialBytes != 0) {
    std::cout << path << ": a partial record of " << file.partialBytes
              << " bytes at the end is ignored by the game\n";
  }
  return kExitOk;
}

int ScreenDump(const std::vector<std::string>& args) {
  std::cout << zqtool::DumpScreen(hw::ReadWholeFile(args[1]), args.size() == 3);
  return kExitOk;
}

// The arguments after the command: their count in range, and nothing that
// looks like an option except those the command takes.
bool ArgumentsFit(const std::vector<std::string>& args, size_t fewest, size_t most,
                  const std::vector<std::string>& options = {}) {
  if (args.size() - 1 < fewest || args.size() - 1 > most) return false;
  for (size_t i = 1; i < args.size(); ++i) {
    const bool option = args[i].size() > 1 && args[i][0] == '-';
    if (option && std::find(options.begin(), options.end(), args[i]) == options.end()) {
      return false;
    }
  }
  return true;
}

int RunCommand(const Command& command, const std::vector<std::string>& args) {
  const std::string name = command.name;
  const auto usage = [&] { return Usage("usage: " + CommandUsage(command)); };
  const std::string* fileInUse = args.size() > 1 ? &args[1] : nullptr;
  try {
    if (name == "compile") {
      if (!ArgumentsFit(args, 2, 2)) return usage();
      return Compile(args[1], args[2]);
    }
    if (name == "check") return ArgumentsFit(args, 1, 1) ? Check(args[1]) : usage();
    if (name == "players") return ArgumentsFit(args, 1, 1) ? Players(args[1]) : usage();
    if (name == "dropdump") {
      if (!ArgumentsFit(args, 1, 1)) return usage();
      return zqtool::DumpDropFile(args[1], std::cout, std::cerr);
    }
    if (name == "screendump") {
      if (!ArgumentsFit(args, 1, 2, {"--attrs"}) || args[1] == "--attrs" ||
          (args.size() == 3 && args[2] != "--attrs")) {
        return usage();
      }
      return ScreenDump(args);
    }
  } catch (const hw::RuntimeError& e) {
    return FileProblem(*fileInUse, e);
  }
  return usage();
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("no command given");
  if (IsHelp(args[0]) || args[0] == "help") {
    const Command* about = args.size() > 1 ? FindCommand(args[1]) : nullptr;
    std::cout << (about ? CommandHelp(*about) : Help());
    return kExitOk;
  }
  const Command* command = FindCommand(args[0]);
  if (!command) return Usage("unknown command '" + args[0] + "'");
  if (std::any_of(args.begin() + 1, args.end(), IsHelp)) {
    std::cout << CommandHelp(*command);
    return kExitOk;
  }
  return RunCommand(*command, args);
}

}  // namespace

int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
