// zqtool: the sysop's tool for the trivia door's files. Compiles the readable
// question source into ZQ.DAT, checks a ZQ.DAT for what the game would get wrong,
// lists PLAYERS.DAT, and dumps a drop file or a screen file the way the door sees
// them, for bug reports.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "door/error_report.hpp"
#include "drop_dump.hpp"
#include "monitor_client.hpp"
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

constexpr const char* kHelp = R"(usage: zqtool COMMAND ARGUMENTS

Commands:
  compile SOURCE ZQ.DAT   compile the question source into the question file
  check ZQ.DAT            report what the game would do wrong with a question file
  players PLAYERS.DAT     list the players: question number, score, last date
  dropdump FILE           read a drop file as the door does and print the session
  screendump FILE [--attrs]
                          show a screen file as the local console shows it
  monitor [NODE]          list the running nodes, or watch one node's console
  --help                  show this text

Question source (UTF-8 text, stored in code page 437):
  One question per block; blocks are separated by blank lines. Lines whose first
  non-blank character is # are comments. Each block has six lines, keys in any case:

    Q: Which planet is known as the red planet?
    A: Venus
    B: Mars
    C: Jupiter
    D: Saturn
    Answer: B

  Questions are numbered 1, 2, 3 ... in source order (at most 999). A question is
  at most 80 characters, each answer at most 25, the right answer one of A to D.
  Any error is reported with its line number, and then nothing is written; the
  question file is replaced only when the whole source is correct.

dropdump FILE:
  FILE is a drop file (DOOR.SYS, PCBOARD.SYS, DORINFO1.DEF, ...) or a door
  configuration file whose name ends in .CFG; its line 1 names the drop file, taken
  as it stands (no %PCBDRIVE% or other variable is replaced; a relative path is
  taken from the current folder, as the door takes it from its own). Every session
  field the reader set is printed as "name = value", texts in quotes; fields that
  keep a fresh session's value (mostly empty, 0 or false) are not listed. The
  password is shown only as (set) or (empty). When the door could not read the
  file, its message, error number and line tag are printed instead.

screendump FILE [--attrs]:
  The file's bytes go through the door's ANSI console on a blank 80 x 25 screen;
  the 25 rows are printed as text, trailing blanks cut. With --attrs, an empty line
  and the same 25 rows follow as one hex pair per cell: the attribute, background
  (plus 8 for blink) in the first digit, foreground in the second.

monitor [NODE]:
  Without NODE, one line per node whose door is running: node, caller, minutes
  left, line, minutes in the door. With NODE, that node's local screen and its two
  status rows, live, in this terminal (80 x 25 or larger), and the sysop keys of
  the live session as on the door's own console: Up/Down, Right/Left, Home, F3,
  F4, F7, F8, F9, F10 (chat: type here, ESC ends it), Alt-N, Alt-X. F5 is not
  offered. Ctrl-] detaches and leaves the call as it was. The doors' sockets are
  in the folder "monitor" of the installation (run zqtool there), or in the folder
  HATCHWORK_MONITOR_DIR names; only the doors' own user and root are let in.

Exit status: 0 success, 1 compile errors, faults found, or a drop file the door
could not read, 2 usage or file errors.
)";

int Usage(const std::string& problem) {
  std::cerr << "zqtool: " << problem << "\nTry 'zqtool --help'.\n";
  return kExitUsage;
}

int FileProblem(const std::string& path, const hw::RuntimeError& e) {
  std::cerr << "zqtool: " << path << ": " << hw::ErrorMessage(e.number) << "\n";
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
  std::cout << "wrote " << qs.size() << " questions to " << outputPath << "\n";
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

int Check(const std::string& path) {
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
  std::cout << path << ": " << records.size() << " records, "
            << (findings.empty() ? "no faults found"
                                 : std::to_string(findings.size()) + " faults found")
            << "\n";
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

int Monitor(const std::vector<std::string>& args) {
  if (args.size() == 1) return zqtool::ListMonitoredNodes(std::cout, std::cerr);
  const std::string& node = args[1];
  if (args.size() != 2 || node.empty() || node.size() > 5 ||
      node.find_first_not_of("0123456789") != std::string::npos || hw::TextToInt32(node) == 0) {
    return Usage("monitor takes at most a node number");
  }
  return zqtool::AttachToNode(hw::TextToInt32(node), std::cerr);
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("no command given");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kHelp;
    return kExitOk;
  }
  const std::string* fileInUse = nullptr;
  try {
    if (command == "compile") {
      if (args.size() != 3) return Usage("compile needs SOURCE and ZQ.DAT");
      fileInUse = &args[1];
      return Compile(args[1], args[2]);
    }
    if (command == "check") {
      if (args.size() != 2) return Usage("check needs ZQ.DAT");
      fileInUse = &args[1];
      return Check(args[1]);
    }
    if (command == "players") {
      if (args.size() != 2) return Usage("players needs PLAYERS.DAT");
      fileInUse = &args[1];
      return Players(args[1]);
    }
    if (command == "dropdump") {
      if (args.size() != 2) return Usage("dropdump needs a drop file or a door configuration file");
      return zqtool::DumpDropFile(args[1], std::cout, std::cerr);
    }
    if (command == "screendump") {
      if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "--attrs")) {
        return Usage("screendump needs FILE and takes only --attrs after it");
      }
      fileInUse = &args[1];
      return ScreenDump(args);
    }
    if (command == "monitor") return Monitor(args);
  } catch (const hw::RuntimeError& e) {
    return FileProblem(*fileInUse, e);
  }
  return Usage("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
