#pragma once
// A pseudo-terminal pair for tests: the master is the caller's side, the slave
// the door's line. Both ends start raw (no echo, no CR/LF translation, 8 bits)
// and are close-on-exec (dup2 the slave where a child process needs it). Both are
// closed on destruction.
#include <string>
#include <string_view>

namespace hwtest {

class PtyPair {
 public:
  PtyPair();  // throws std::runtime_error when no pty can be had
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int Master() const { return master_; }
  int Slave() const { return slave_; }
  const std::string& SlavePath() const { return slavePath_; }
  // Hang-ups: closing the master is the caller going away.
  void CloseMaster();
  void CloseSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// Writes every byte to fd, waiting while it cannot take more; throws on error.
void WriteAll(int fd, std::string_view bytes);
// Reads from fd until `count` bytes have come, EOF, or nothing more arrived for
// idleMs milliseconds (a safety bound, not something to assert on).
std::string ReadUpTo(int fd, size_t count, int idleMs = 3000);

}  // namespace hwtest
