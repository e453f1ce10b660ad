// Whole-process figures of the real door on a pty, the caller played by this
// program (it answers the ANSI test as a terminal would):
//   exec to first byte     fork + exec until the first byte reaches the caller
//   echo latency           a key typed at a prompt until its echo arrives (median, p99)
//   exit after hang-up     the caller's side closed until the door has exited
//   N idle doors at once   their CPU time and wake-ups over a stretch, then all
//                          hung up together: the time until the last has exited
//   peak RSS at the prompt VmHWM of one door waiting at the first prompt, and
//                          the PSS of N doors at the prompt together
//   exec to the ANSI question  until the first prompt (after the ANSI test and
//                          the character-set probe), with a terminal that
//                          answers and with one that never does
//   syscalls per echoed key  strace -c attached while keys are echoed
//   line between nodes     8 doors of one installation with live nodes on, at
//                          the menu: a line from node 1 to every node until
//                          each other caller's pty shows it (median, p99)
// Exit after hang-up and N doors hung up at once are measured with the
// installations on disk (/tmp) and on tmpfs (/dev/shm).
// Prints figures; asserts nothing.
//
//   door_process PATH/TO/zqtrivia [doors=100] [idle seconds=10]
//   door_process build-bench/bench/minimal_door ...   the same figures of a
//                                                     minimal C door, to compare
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEchoSamples = 200;
constexpr int kStartSamples = 21;
constexpr int kPromptPatienceMs = 15000;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void WriteCrLf(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary);
  for (const auto& l : lines) out << l << "\r\n";
}

// A DOOR.SYS installation with 45 minutes left, in its own folder.
fs::path MakeInstallation(const fs::path& root) {
  fs::create_directories(root);
  WriteCrLf(root / "DOOR.SYS", {"COM1:",
                                "38400",
                                "8",
                                "1",
                                "38400",
                                "Y",
                                "N",
                                "N",
                                "N",
                                "JOHN DOE",
                                "SPRINGFIELD",
                                "555-0100",
                                "555-0101",
                                "SECRET",
                                "100",
                                "12",
                                "03/20/26",
                                "2700",
                                "45",
                                "GR",
                                "23",
                                "N",
                                "1,2,3",
                                "2",
                                "12/31/99",
                                "7",
                                "Z",
                                "4",
                                "9",
                                "120",
                                "2048",
                                "01/02/70",
                                "C:\\BBS\\MAIN\\",
                                "C:\\BBS\\GEN\\",
                                "SAM SYSOP",
                                "JD",
                                "02:00",
                                "Y",
                                "Y",
                                "Y",
                                "7",
                                "0",
                                "03/19/26",
                                "14:00",
                                "20:15",
                                "99",
                                "1",
                                "500",
                                "900",
                                "A regular",
                                "3",
                                "2"});
  WriteCrLf(root / "DOOR.CFG", {"DOOR.SYS", "THE BENCH BBS", "SAM", "SYSOP"});
  WriteCrLf(root / "SYSOP.CFG", {"ANSI.BLT", "PLAIN.BLT", "x", "x", "x", "x"});
  for (const char* s : {"0001.DAT", "0002.DAT", "0005.DAT", "0006.DAT", "0009.DAT"}) {
    std::ofstream(root / s) << "[" << s << "]";
  }
  std::ofstream(root / "HELP.DAT") << "HELP\r\n";
  std::ofstream(root / "ZQ.DAT");
  return root;
}

// One door on a pty of its own, started in a new session with the slave as COM1.
struct RunningDoor {
  pid_t pid = -1;
  int master = -1;
  std::string seen;
  Clock::time_point started;
  double firstByteMs = -1;
  bool answers = true;  // answers cursor-position requests, as a terminal does

  // handed: the line is handed over as descriptor 3 instead of named as a device.
  void Start(const std::string& program, const fs::path& folder, const char* config = "DOOR.CFG",
             bool handed = false) {
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, &raw, &size) != 0) throw std::runtime_error("openpty");
    fcntl(master, F_SETFD, FD_CLOEXEC);  // the door must not hold its own caller's side
    const std::string line = ttyname(slave);
    started = Clock::now();
    pid = fork();
    if (pid == 0) {
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(folder.c_str()) != 0) _exit(127);
      if (handed && dup2(slave, 3) != 3) _exit(127);
      setenv("HATCHWORK_COM1", handed ? "fd:3" : line.c_str(), 1);
      execl(program.c_str(), program.c_str(), config, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }

  // Reads what is there; answers cursor-position requests as a terminal would.
  bool Pump(int waitMs) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    if (firstByteMs < 0) firstByteMs = MsSince(started);
    const std::string got(buf, static_cast<size_t>(n));
    for (size_t at = got.find("\x1b[6n"); answers && at != std::string::npos;
         at = got.find("\x1b[6n", at + 1)) {
      Type("\x1b[1;1R");
    }
    seen += got;
    return true;
  }

  bool WaitFor(const std::string& text, int patienceMs = kPromptPatienceMs) {
    const auto t = Clock::now();
    while (seen.find(text) == std::string::npos) {
      if (MsSince(t) > patienceMs) return false;
      Pump(50);
    }
    return true;
  }

  void Type(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t n = write(master, bytes.data(), bytes.size());
  }

  // The caller hangs up; returns when the door has exited, in ms.
  double HangUpAndWait() {
    const auto t = Clock::now();
    close(master);
    master = -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return MsSince(t);
  }
};

std::string ProcField(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) {
      std::istringstream fields(line.substr(key.size() + 1));
      std::string value;
      fields >> value;
      return value;
    }
  }
  return "";
}

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime + stime;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

const char* kPrompt = "Your choice please";

// Sum of the "Pss:" lines of a process's smaps_rollup, in kB.
long PssKb(pid_t pid) {
  const std::string v = ProcField(pid, "smaps_rollup", "Pss");
  return v.empty() ? 0 : std::stol(v);
}

// System calls the door makes per echoed key: strace -c attached to it at the
// prompt while `keys` keys are typed, each after the last one's echo.
void SyscallsPerKey(RunningDoor& door, int keys) {
  char out[] = "/tmp/door_process_strace.XXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) return;
  close(fd);
  const std::string pid = std::to_string(door.pid);
  const pid_t tracer = fork();
  if (tracer == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execlp("strace", "strace", "-qq", "-c", "-o", out, "-p", pid.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // attached by then
  for (int i = 0; i < keys; ++i) {
    const size_t before = door.seen.size();
    door.Type("x");
    while (door.seen.size() == before) door.Pump(1000);
    while (door.Pump(2)) {
    }
  }
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  std::ifstream in(out);
  std::string line, total;
  while (std::getline(in, line)) {
    if (line.find("total") != std::string::npos) total = line;
  }
  unlink(out);
  std::istringstream fields(total);
  std::vector<std::string> f;
  for (std::string w; fields >> w;) f.push_back(w);
  // "100.00 seconds usecs/call calls [errors] total"
  if (f.size() < 4) {
    std::printf("syscalls per echoed key  (strace not available)\n");
    return;
  }
  const double calls = std::stod(f[3]);
  std::printf("syscalls per echoed key  %.2f (%d keys, strace -c)\n", calls / keys, keys);
}

// Exec to the first prompt with a terminal that never answers the ANSI test.
void SilentTerminal(const std::string& program, const fs::path& work) {
  std::vector<double> ms;
  for (int call = 0; call < 3; ++call) {
    RunningDoor door;
    door.answers = false;
    door.Start(program, MakeInstallation(work / ("silent" + std::to_string(call))));
    if (!door.WaitFor(kPrompt)) throw std::runtime_error("the door never reached its prompt");
    ms.push_back(MsSince(door.started));
    door.HangUpAndWait();
  }
  std::printf("exec to the ANSI question, silent terminal  median %.1f ms (3 calls)\n",
              Percentile(ms, 0.5));
}

// Exec to first byte and exit after hang-up, each the median of kStartSamples
// calls; peak RSS and echo latency from the first of them.
void OneDoor(const std::string& program, const fs::path& work, bool firstFigures) {
  std::vector<double> firstByte, toQuestion, exitAfterHangUp, echo;
  for (int call = 0; call < kStartSamples; ++call) {
    RunningDoor door;
    door.Start(program, MakeInstallation(work / ("one" + std::to_string(call))));
    if (!door.WaitFor(kPrompt)) throw std::runtime_error("the door never reached its prompt");
    toQuestion.push_back(MsSince(door.started));
    firstByte.push_back(door.firstByteMs);
    if (call == 0 && firstFigures) {
      std::printf("peak RSS at the prompt   %s kB (VmHWM)\n",
                  ProcField(door.pid, "status", "VmHWM").c_str());
      for (int i = 0; i < kEchoSamples; ++i) {
        const size_t before = door.seen.size();
        const auto t = Clock::now();
        door.Type(i % 2 == 0 ? "x" : "\b");
        while (door.seen.size() == before) door.Pump(1000);
        echo.push_back(MsSince(t) * 1000.0);
        // Whatever else belongs to this echo has arrived too before the next key.
        while (door.Pump(2)) {
        }
      }
      SyscallsPerKey(door, kEchoSamples);
    }
    exitAfterHangUp.push_back(door.HangUpAndWait());
  }
  if (firstFigures) {
    std::printf("exec to first byte       median %.2f ms (%d calls)\n", Percentile(firstByte, 0.5),
                kStartSamples);
    std::printf("exec to the ANSI question, answering terminal  median %.2f ms (%d calls)\n",
                Percentile(toQuestion, 0.5), kStartSamples);
    std::printf("echo latency             median %.0f us, p99 %.0f us (%d keys)\n",
                Percentile(echo, 0.5), Percentile(echo, 0.99), kEchoSamples);
  }
  std::printf("exit after hang-up (%s)  median %.2f ms (%d calls)\n", work.c_str(),
              Percentile(exitAfterHangUp, 0.5), kStartSamples);
}

void HangUpAll(std::vector<RunningDoor>& doors, int count, const fs::path& work) {
  const auto t = Clock::now();
  for (auto& d : doors) {
    close(d.master);
    d.master = -1;
  }
  for (auto& d : doors) waitpid(d.pid, nullptr, 0);
  std::printf("%d doors hung up at once (%s)  all gone after %.2f ms\n", count, work.c_str(),
              MsSince(t));
}

void ManyDoors(const std::string& program, const fs::path& work, int count, int idleSeconds) {
  std::vector<RunningDoor> doors(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    doors[static_cast<size_t>(i)].Start(program,
                                        MakeInstallation(work / ("node" + std::to_string(i))));
  }
  for (auto& d : doors) {
    if (!d.WaitFor(kPrompt, 60000)) throw std::runtime_error("a door never reached its prompt");
  }
  long pss = 0;
  for (const auto& d : doors) pss += PssKb(d.pid);
  std::printf("%d doors at the prompt    PSS %.1f MB in all\n", count, pss / 1024.0);
  if (idleSeconds <= 0) {
    HangUpAll(doors, count, work);
    return;
  }
  long ticks0 = 0, wakes0 = 0;
  for (const auto& d : doors) {
    ticks0 += CpuTicks(d.pid);
    wakes0 += std::stol(ProcField(d.pid, "status", "voluntary_ctxt_switches"));
  }
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  long ticks1 = 0, wakes1 = 0;
  for (const auto& d : doors) {
    ticks1 += CpuTicks(d.pid);
    wakes1 += std::stol(ProcField(d.pid, "status", "voluntary_ctxt_switches"));
  }
  const double cpu =
      static_cast<double>(ticks1 - ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf("%d idle doors, %d s       cpu %.3f s in all, %.2f wake-ups per door per second\n",
              count, idleSeconds, cpu, static_cast<double>(wakes1 - wakes0) / count / idleSeconds);
  HangUpAll(doors, count, work);
}

// Eight doors of one installation, one per node, with live nodes on and at the
// menu; node 1's caller sends a line to every node, and each other caller's
// pty is read until the line shows. The menu is reached as a caller would.
// The lines are handed over as a BBS hands them: a line named as a device is
// closed and opened again after 50 s of silence, 2 s in which nothing shows.
void LineBetweenNodes(const std::string& program, const fs::path& work, int samples) {
  constexpr int kNodes = 8;
  const fs::path root = MakeInstallation(work / "nodes");
  std::vector<std::string> doorSys;
  {
    std::ifstream in(root / "DOOR.SYS");
    for (std::string l; std::getline(in, l);) doorSys.push_back(l.substr(0, l.find('\r')));
  }
  setenv("HATCHWORK_LIVE_NODES", "1", 1);
  std::vector<RunningDoor> doors(kNodes);
  std::vector<std::string> configs;
  for (int n = 1; n <= kNodes; ++n) {
    const std::string folder = "node" + std::to_string(n);
    fs::create_directories(root / folder);
    std::vector<std::string> lines = doorSys;
    lines[3] = std::to_string(n);
    WriteCrLf(root / folder / "DOOR.SYS", lines);
    configs.push_back(folder + ".CFG");
    WriteCrLf(root / configs.back(), {folder + "/DOOR.SYS", "THE BENCH BBS", "SAM", "SYSOP"});
    doors[static_cast<size_t>(n - 1)].Start(program, root, configs.back().c_str(), true);
  }
  unsetenv("HATCHWORK_LIVE_NODES");
  const char* kMenu = "Welcome To Gloam-Strider Trivia";
  for (auto& d : doors) {
    if (!d.WaitFor(kPrompt)) throw std::runtime_error("a node never reached its prompt");
    d.Type("Y\r");
    if (!d.WaitFor("[0001.DAT]")) throw std::runtime_error("a node never showed its opening");
    d.Type("\r");
    if (!d.WaitFor(kMenu)) throw std::runtime_error("a node never reached the menu");
  }
  RunningDoor& sender = doors[0];
  std::vector<double> ms;
  for (int i = 0; i < samples; ++i) {
    const std::string text = "line " + std::to_string(i) + " from one";
    sender.seen.clear();
    sender.Type("M\r");
    if (!sender.WaitFor("Node (0 = every node): ")) throw std::runtime_error("no node prompt");
    sender.Type("0\r");
    if (!sender.WaitFor("Your line: ")) throw std::runtime_error("no line prompt");
    sender.Type(text);
    if (!sender.WaitFor(text)) throw std::runtime_error("the line was not echoed");
    for (size_t r = 1; r < doors.size(); ++r) doors[r].seen.clear();
    const auto t = Clock::now();
    sender.Type("\r");
    // Every receiver read in one sweep after another, so none waits on the others.
    std::vector<bool> shown(doors.size(), false);
    for (size_t left = doors.size() - 1; left > 0;) {
      if (MsSince(t) > 2000) throw std::runtime_error("a node never showed the line");
      for (size_t r = 1; r < doors.size(); ++r) {
        if (shown[r]) continue;
        doors[r].Pump(0);
        if (doors[r].seen.find(text) == std::string::npos) continue;
        shown[r] = true;
        ms.push_back(MsSince(t));
        --left;
      }
    }
    if (!sender.WaitFor("Sent to")) throw std::runtime_error("no receipt");
    sender.seen.clear();
    sender.Type("\r");
    if (!sender.WaitFor(kMenu)) throw std::runtime_error("the sender never came back to the menu");
    // A line stays on its row for 4 s before the next may take it: wait it out,
    // so that each sample times the delivery, not the row's turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(4100));
  }
  std::printf("line between nodes (%d doors, %zu receipts)  median %.2f ms  p99 %.2f ms\n", kNodes,
              ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.99));
  for (auto& d : doors) d.HangUpAndWait();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: door_process PATH/TO/zqtrivia [doors] [idle seconds]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string program = fs::absolute(argv[1]).string();
  const int doors = argc > 2 ? std::atoi(argv[2]) : 100;
  const int idle = argc > 3 ? std::atoi(argv[3]) : 10;
  char onDisk[] = "/tmp/door_process.XXXXXX";
  char onTmpfs[] = "/dev/shm/door_process.XXXXXX";
  if (mkdtemp(onDisk) == nullptr) return 1;
  const bool tmpfs = mkdtemp(onTmpfs) != nullptr;
  int status = 0;
  try {
    OneDoor(program, onDisk, true);
    SilentTerminal(program, onDisk);
    if (tmpfs) OneDoor(program, onTmpfs, false);
    ManyDoors(program, onDisk, doors, idle);
    if (tmpfs) ManyDoors(program, onTmpfs, doors, 0);
    if (fs::path(program).filename() == "zqtrivia") LineBetweenNodes(program, onDisk, 25);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "door_process: %s\n", e.what());
    status = 1;
  }
  fs::remove_all(onDisk);
  if (tmpfs) fs::remove_all(onTmpfs);
  return status;
}
