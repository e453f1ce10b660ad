// The seven operations of the caller's line, over whichever backend is open.
#include "serial/serial.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/env_settings.hpp"

namespace hw {
namespace {

constexpr size_t kReadChunk = 4096;      // bytes per read()
constexpr int kReadsPerFill = 16;        // at most 64 KiB taken in one call
constexpr size_t kFlowPeekBytes = 4096;  // looked at for a Ctrl-S when nothing more is kept
constexpr int kSendPollMs = 1000;        // carrier re-check while output is held up
constexpr unsigned char kIac = 255;
constexpr char kXoff = 0x13;  // Ctrl-S: the caller pauses the output
constexpr char kXon = 0x11;   // Ctrl-Q: and lets it go on
// Unread typing kept; while the caller holds the output more is dropped, as a
// terminal's own type-ahead overflows, otherwise it waits in the kernel.
constexpr size_t kMaxTypeAhead = size_t{64} * 1024;

bool IsHangupErrno(int err) { return err != EAGAIN && err != EWOULDBLOCK && err != EINTR; }

}  // namespace

Serial::Serial() = default;
Serial::~Serial() { Close(); }

void Serial::Reset() {
  inbuf_.clear();
  inpos_ = 0;
  dropped_ = false;
  drained_ = false;
  waitReports_ = false;
  discarding_ = false;
  utf8In_.Reset();
  telnetLine_ = false;
  telnet_ = TelnetInput();
  outputPaused_ = false;
}

// A socket is telnet's until told otherwise, but a host may hand over its own
// plain stream (it did the telnet itself): by default the door only takes
// commands out and doubles 255, which is harmless on either; it offers and
// answers only with HATCHWORK_TELNET_NEGOTIATE=1 (a telnet client is its
// direct peer). HATCHWORK_TELNET=1 declares any line telnet, =0 none.
void Serial::StartTelnet() {
  telnetLine_ = !SettingIs("HATCHWORK_TELNET", "0") &&
                (backend_->Telnet() || SettingIs("HATCHWORK_TELNET", "1"));
  if (!telnetLine_) return;
  telnet_ = TelnetInput(SettingIs("HATCHWORK_TELNET_NEGOTIATE", "1"));
  SendCommands(telnet_.Offers());
}

void Serial::SendCommands(std::string_view commands) {
  if (commands.empty()) return;
  sendingCommands_ = true;
  Send(commands);
  sendingCommands_ = false;
}

void Serial::OpenWith(std::unique_ptr<LineBackend> backend) {
  Close();
  InstallLineSignals();
  backend_ = std::move(backend);
  description_ = "test line";
  StartTelnet();
}

void Serial::Close() {
  if (backend_) {
    // A serial port's close waits for held output to drain: drop it first. A
    // pty's close waits for nothing, and a flush there would take back what
    // the caller's side has not read yet (the goodbye lines just sent).
    if (discarding_ && !backend_->HangUpShowsInPoll() && isatty(backend_->OutFd())) {
      tcflush(backend_->OutFd(), TCOFLUSH);
    }
    backend_->Restore();
    backend_.reset();
  }
  description_.clear();
  Reset();
}

bool Serial::CarrierDropped() const { return backend_ && (dropped_ || HangupSignalled()); }

int Serial::PollFd() const { return backend_ ? backend_->InFd() : -1; }

void Serial::LineReported(short revents) {
  if (!backend_) return;
  waitReports_ = true;
  if (revents & POLLIN) drained_ = false;
  // Data still unread behind a hang-up counts for nothing: the caller is gone.
  if (revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) LineGone();
}

// The carrier as the backend tells it, asked only where a hang-up would not
// show otherwise; false when it is gone (and the flag is raised).
bool Serial::CarrierAsked() {
  if (backend_->HangUpShowsInPoll() || backend_->CarrierPresent()) return true;
  LineGone();
  return false;
}

bool Serial::KeepOpenOnRefresh() const { return backend_ && backend_->KeepOpenOnRefresh(); }

void Serial::FillNow() {
  drained_ = false;
  Fill();
}

size_t Serial::Unread() const { return inbuf_.size() - inpos_; }

// What is read is bounded by what is kept: with kMaxTypeAhead unread the line is
// left alone and the kernel (TCP's window, a pty's buffer) holds the caller
// back. Only while the caller holds the output is everything read (the Ctrl-Q
// must be found), the type-ahead past the bound dropped.
void Serial::Fill() {
  if (!backend_ || dropped_ || (drained_ && waitReports_)) return;
  if (inpos_ >= inbuf_.size()) {
    inbuf_.clear();
    inpos_ = 0;
  } else if (inpos_ >= kMaxTypeAhead) {
    inbuf_.erase(0, inpos_);
    inpos_ = 0;
  }
  char buf[kReadChunk];
  for (int i = 0; i < kReadsPerFill; ++i) {
    // Whole chunks only: a byte at a time would cost a read per byte taken.
    if (!outputPaused_ && Unread() + sizeof buf > kMaxTypeAhead) return;
    ssize_t n = read(backend_->InFd(), buf, sizeof buf);
    if (n > 0) {
      TakeIn({buf, static_cast<size_t>(n)});
      if (static_cast<size_t>(n) < sizeof buf) {
        drained_ = true;  // a short read took everything there was
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || IsHangupErrno(errno)) {
      LineGone();  // EOF, EIO, ECONNRESET
    } else {
      drained_ = true;
    }
    return;
  }
}

// With the type-ahead full nothing more is read, but a Ctrl-S the caller typed
// behind it must still hold the output: the first bytes the socket holds are
// looked at without taking them (they are read, in order, once there is room).
void Serial::PeekFlowControl() {
  char buf[kFlowPeekBytes];
  const ssize_t n = recv(backend_->InFd(), buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
  for (ssize_t i = 0; i < n; ++i) {
    if (buf[i] == kXoff) outputPaused_ = true;
    if (buf[i] == kXon) outputPaused_ = false;
  }
}

void Serial::TakeIn(std::string_view bytes) {
  // Telnet commands come out first, then a UTF-8 caller's characters become CP437.
  std::string data;
  std::string& into = charset_ == Charset::kUtf8 || backend_->Telnet() ? data : inbuf_;
  if (telnetLine_) {
    telnet_.Feed(bytes, into);
    SendCommands(telnet_.TakeReplies());
  } else {
    into.append(bytes);
  }
  if (backend_->Telnet()) TakeFlowControl(data);
  if (charset_ == Charset::kUtf8) {
    utf8In_.Append(data, inbuf_);
  } else if (&into == &data) {
    inbuf_ += data;
  }
}

// A terminal line's driver obeys Ctrl-S and Ctrl-Q itself; on a socket nothing
// does, so the door takes them out of the input and holds its output.
void Serial::TakeFlowControl(std::string& bytes) {
  std::string kept;
  for (const char c : bytes) {
    if (c == kXoff) {
      outputPaused_ = true;
    } else if (c == kXon) {
      outputPaused_ = false;
    } else if (Unread() + kept.size() < kMaxTypeAhead) {
      kept += c;
    }
  }
  bytes = std::move(kept);
}

// Until the caller's Ctrl-Q: false when the line went or the output is dropped.
bool Serial::WaitForXon() {
  while (outputPaused_) {
    if (heldOutputWait_) {
      if (!heldOutputWait_(-1)) return false;
    } else {
      pollfd p{backend_->InFd(), POLLIN, 0};
      if (poll(&p, 1, kSendPollMs) < 0 && errno != EINTR) LineGone();
    }
    if (!backend_ || discarding_ || CarrierDropped()) return false;
    FillNow();
    if (dropped_) return false;
  }
  return true;
}

int16_t Serial::CharWaiting() {
  if (!backend_ || CarrierDropped()) return 0;
  if (inpos_ < inbuf_.size()) return 1;
  Fill();
  if (!dropped_) CarrierAsked();
  if (dropped_) return 0;
  return inpos_ < inbuf_.size() ? 1 : 0;
}

int16_t Serial::ReadChar() {
  if (inpos_ >= inbuf_.size()) Fill();
  if (inpos_ >= inbuf_.size()) return 0;
  return static_cast<unsigned char>(inbuf_[inpos_++]);
}

void Serial::FlushInput() {
  if (!backend_) return;
  if (isatty(backend_->InFd())) tcflush(backend_->InFd(), TCIFLUSH);
  FillNow();  // what the kernel still holds (a socket, a pipe, bytes that raced the flush)
  inbuf_.clear();
  inpos_ = 0;
}

int16_t Serial::CarrierLost() {
  if (!backend_) return 0;
  if (CarrierDropped()) return 1;
  return CarrierAsked() ? 0 : 1;
}

void Serial::DiscardOutput() {
  if (!backend_) return;
  discarding_ = true;
  if (isatty(backend_->OutFd())) tcflush(backend_->OutFd(), TCOFLUSH);
}

bool Serial::WaitWritable() {
  if (heldOutputWait_) {
    const bool keep = heldOutputWait_(backend_->OutFd());
    return keep && backend_ && !discarding_ && !CarrierDropped();
  }
  for (;;) {
    if (HangupSignalled()) return false;
    pollfd p{backend_->OutFd(), POLLOUT, 0};
    int r = poll(&p, 1, kSendPollMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      LineGone();
      return false;
    }
    if (r == 0) {
      // Held up by flow control or a slow reader: still there?
      if (!backend_->CarrierPresent()) {
        LineGone();
        return false;
      }
      continue;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      LineGone();
      return false;
    }
    if (p.revents & POLLOUT) return true;
  }
}

void Serial::Send(std::string_view bytes) {
  if (!backend_ || CarrierDropped()) return;
  std::string converted;
  if (charset_ == Charset::kUtf8 && !sendingCommands_) {
    AppendCp437AsUtf8(converted, bytes);
    bytes = converted;
  }
  const bool onSocket = backend_->Telnet();
  std::string doubled;
  if (telnetLine_ && !sendingCommands_ &&
      bytes.find(static_cast<char>(kIac)) != std::string_view::npos) {
    doubled.reserve(bytes.size() + 8);
    for (char c : bytes) {
      doubled.push_back(c);
      if (static_cast<unsigned char>(c) == kIac) doubled.push_back(c);
    }
    bytes = doubled;
  }
  if (onSocket && !sendingCommands_) {
    FillNow();  // a Ctrl-S typed while a screen is going out
    if (Unread() + kReadChunk > kMaxTypeAhead) PeekFlowControl();
    if (outputPaused_ && !WaitForXon()) return;
  }
  const int fd = backend_->OutFd();
  size_t off = 0;
  while (off < bytes.size()) {
    const char* p = bytes.data() + off;
    const size_t len = bytes.size() - off;
    // MSG_NOSIGNAL: a closed socket gives EPIPE here even where SIGPIPE is not ignored.
    ssize_t n = onSocket ? send(fd, p, len, MSG_NOSIGNAL) : write(fd, p, len);
    if (n > 0) {
      off += static_cast<size_t>(n);
      if (!CarrierAsked()) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && IsHangupErrno(errno)) {  // EPIPE, EIO, ECONNRESET, ...
      LineGone();
      return;
    }
    if (discarding_ || !WaitWritable()) return;
  }
}

}  // namespace hw
