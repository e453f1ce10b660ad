#pragma once
// What the benchmarks share: a scratch folder the benchmark works in, and a
// caller's line on a pseudo-terminal whose far end a thread keeps draining, so
// that the door's writes measure the line and never wait for a reader.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "screen/door.hpp"

namespace hwbench {

// A temporary folder, entered for the benchmark's life and removed after.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string oldCwd_;
};

// A pty: the door's line on the slave end, the master read by a thread.
class DrainedPty {
 public:
  DrainedPty();
  ~DrainedPty();
  DrainedPty(const DrainedPty&) = delete;
  DrainedPty& operator=(const DrainedPty&) = delete;
  int Slave() const { return slave_; }
  // Bytes the thread has read so far.
  uint64_t Drained() const { return drained_.load(); }

 private:
  void Drain();
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> drained_{0};
  std::thread thread_;
};

// A door with the fake clock, its caller on ANSI, its text mirrored on the
// local cell screen (the sysop's terminal headless).
// With pty the line is open on it; without, the door is local-only.
std::unique_ptr<hw::Door> MakeDoor(hw::Clock& clock, DrainedPty* pty);

}  // namespace hwbench
