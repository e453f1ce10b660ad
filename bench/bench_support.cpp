/*
 * Sets up a benchmark's surroundings: a temporary working directory, and a door that can write
 * into a pty's slave end. A background thread reads the master, discards the bytes and keeps their
 * count in an atomic.
 */
#include "bench_support.hpp"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "console/local_terminal.hpp"
#include "serial/serial.hpp"

namespace hwbench {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : oldCwd_(fs::current_path().string()) {
  std::string pattern = (fs::temp_directory_path() / "hwbench.XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern holds the real path only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Leaves the folder before deleting it; the error code keeps a filesystem failure from throwing
  // out of the destructor.
  fs::current_path(oldCwd_, ec);
  fs::remove_all(path_, ec);
}

DrainedPty::DrainedPty() {
  termios raw{};
  // Raw mode stops the pty expanding LF to CR LF, which would inflate the count.
  cfmakeraw(&raw);
  if (openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  thread_ = std::thread([this] { Drain(); });
}

DrainedPty::~DrainedPty() {
  // The thread must end before its descriptor closes; an idle poll delays the join by up to 50 ms.
  stop_ = true;
  thread_.join();
  close(slave_);
  close(master_);
}

void DrainedPty::Drain() {
  constexpr int kPollMs = 50;  // how soon the thread sees stop_
  char buf[65536];
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) drained_ += static_cast<uint64_t>(n);
  }
}

std::unique_ptr<hw::Door> MakeDoor(hw::Clock& clock, DrainedPty* pty) {
  auto door = std::make_unique<hw::Door>(clock, hw::MakeHeadlessTerminal());
  door->session.ansiEnabled = true;
  door->session.ansiGraphics = true;
  door->session.screenDisplay = true;  // mirrored on the sysop's screen, as in a call
  door->session.localMode = pty == nullptr;
  if (pty != nullptr) {
    door->serial.OpenWith(hw::MakeFdBackend(pty->Slave(), pty->Slave(), false, true));
  }
  return door;
}

}  // namespace hwbench
