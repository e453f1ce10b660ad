#pragma once
// The caller's line: the seven operations the door needs from a serial driver,
// over Linux backends. Direct mode opens the device mapped to COMn
// (/dev/ttyS<n-1>, or what HATCHWORK_COM<n> names: a device path, "stdio", or
// "fd:N"); FOSSIL mode uses the door's standard input and output.
//
// Carrier loss (DCD dropped, hang-up, EOF, EIO, EPIPE, SIGHUP) raises a flag that
// the door acts on at its next step boundary. Nothing here blocks except Send,
// which waits for the line to take the bytes: through the door's held-output
// wait when one is set, else in poll() of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/charset.hpp"
#include "platform/errors.hpp"
#include "serial/signals.hpp"
#include "serial/telnet_input.hpp"

namespace hw {

// What a backend offers; one per kind of line.
class LineBackend {
 public:
  virtual ~LineBackend() = default;
  virtual int InFd() const = 0;
  virtual int OutFd() const = 0;
  // True while the carrier is present (modem lines where the device has them;
  // otherwise no hang-up seen yet).
  virtual bool CarrierPresent() = 0;
  // True on a socket line: telnet is spoken there (see Serial::TelnetLine).
  virtual bool Telnet() const = 0;
  // Restores the line's settings; called once on close.
  virtual void Restore() = 0;
  // True when closing and reopening would lose the line (stdio, inherited fd).
  virtual bool KeepOpenOnRefresh() const = 0;
  // True when a hang-up always shows in poll() on the line's descriptors (a
  // pty, a socket, a pipe: POLLHUP, POLLRDHUP) or as an error of a read or a
  // write, so the door's wait sees it and the carrier need not be asked
  // between waits. False where only the modem lines tell (DCD on a port).
  virtual bool HangUpShowsInPoll() const { return false; }
};

class Serial {
 public:
  Serial();
  ~Serial();
  Serial(const Serial&) = delete;
  Serial& operator=(const Serial&) = delete;

  // port: COM number; statusOrIrq: FOSSIL status written (0x1954 when the driver
  // answers) or the interrupt number read in direct mode; dataBits, parity and
  // rate 0 leave the line as the BBS set it; flow 1 XON/XOFF, 2 RTS/CTS, 3 both.
  void Open(int16_t port, uint16_t& statusOrIrq, int16_t dataBits, int16_t parity, int32_t rate,
            int16_t flow, bool fossil);
  void Close();
  void FlushInput();
  int16_t CharWaiting();  // nonzero when a byte is waiting; returns at once
  int16_t ReadChar();     // next byte 0..255, 0 at once when none
  int16_t CarrierLost();  // nonzero when the carrier is absent; 0 when not open
  void Send(std::string_view bytes);

  // Called by Send while the line takes nothing (the caller paused output with
  // XOFF, a full socket): one turn of the door's wait with the descriptor to
  // wait on, or -1 while the caller's Ctrl-S holds a socket line (wake on the
  // caller's bytes). It returns false to have the rest dropped; it may end the
  // call (throw). Kept across Close and Open.
  using HeldOutputWait = std::function<bool(int outFd)>;
  void SetHeldOutputWait(HeldOutputWait wait) { heldOutputWait_ = std::move(wait); }
  // Drops what the line still holds for the caller (TCOFLUSH on a terminal);
  // until the line is closed, Send writes only what the line takes at once and
  // drops the rest, so nothing more waits on a caller who holds the output.
  void DiscardOutput();
  bool Discarding() const { return discarding_; }

  bool IsOpen() const { return backend_ != nullptr; }
  // The flag raised when the layer saw the carrier go (in CharWaiting, ReadChar,
  // Send, or by SIGHUP/EPIPE).
  bool CarrierDropped() const;
  // Descriptor to poll for input, -1 when not open.
  int PollFd() const;
  // What the door's wait saw on PollFd: input to read again, or the line gone.
  // Once a wait reports, the layer trusts it: between reports it does not read
  // a line it found empty (a user polling on its own is never told so and
  // finds every read made).
  void LineReported(short revents);
  // The descriptors the open line reads and writes (none when not open).
  std::vector<int> LineFds() const {
    if (!backend_) return {};
    return {backend_->InFd(), backend_->OutFd()};
  }
  // True when closing and reopening would lose the line.
  bool KeepOpenOnRefresh() const;
  // The caller's character set: in UTF-8, Send turns CP437 bytes into their
  // characters and input comes back as CP437. Kept across a line refresh.
  void SetCharset(Charset charset) { charset_ = charset; }
  Charset charset() const { return charset_; }
  // True when telnet commands are taken out of the line's input and 255 is
  // doubled: a socket, or any line when HATCHWORK_TELNET=1 (a host that pipes
  // a raw telnet stream through a pty); never with HATCHWORK_TELNET=0.
  // Elsewhere every byte is a character, 255 included.
  bool TelnetLine() const { return telnetLine_; }
  // Device or description of the open line, for messages.
  const std::string& Description() const { return description_; }

  // The line direct mode takes when HATCHWORK_COMn is unset, in its forms
  // ("fd:N", "stdio", a device); empty for /dev/ttyS<n-1>. A drop file that
  // names the caller's line (DOOR32.SYS) sets it.
  void SetLineChoice(std::string mapping) { lineChoice_ = std::move(mapping); }

  // For tests: use this backend instead of opening a port.
  void OpenWith(std::unique_ptr<LineBackend> backend);

 private:
  // Reads what is available into the input buffer (telnet removed), bounded;
  // nothing while the door's wait has not reported input since a read found
  // the line empty.
  void Fill();
  void FillNow();       // the same, even when the line was found empty since the last wait
  bool CarrierAsked();  // false when the backend says the carrier is gone
  size_t Unread() const;
  void PeekFlowControl();                    // a Ctrl-S or Ctrl-Q waiting behind a full type-ahead
  void TakeIn(std::string_view bytes);       // one read's bytes into the input buffer
  void TakeFlowControl(std::string& bytes);  // Ctrl-S and Ctrl-Q on a socket line
  bool WaitForXon();                         // false when the line went or the output is dropped
  void Reset();
  void StartTelnet();  // on a telnet line, the filter and the door's opening offers
  void SendCommands(std::string_view commands);  // telnet commands, IAC not doubled
  void OpenFossil(uint16_t& status, int16_t flow);
  void OpenDirect(int16_t port, int16_t flow);
  bool WaitWritable();  // false when the line went while waiting
  void LineGone() { dropped_ = true; }
  std::unique_ptr<LineBackend> backend_;
  std::string description_;
  std::string lineChoice_;
  std::string inbuf_;
  size_t inpos_ = 0;
  bool dropped_ = false;
  // The last read found the kernel's buffer empty: nothing is read again until
  // a wait reports input (or a flush or a socket's send looks on purpose).
  bool drained_ = false;
  bool waitReports_ = false;  // LineReported has been called on this line
  bool discarding_ = false;
  HeldOutputWait heldOutputWait_;
  Charset charset_ = Charset::kCp437;
  Utf8Decoder utf8In_;
  bool telnetLine_ = false;
  bool sendingCommands_ = false;
  bool outputPaused_ = false;  // the caller's Ctrl-S on a socket line
  TelnetInput telnet_;
};

// Backend over descriptors the door was given (stdio, fd:N) or a test opened
// (a pty master/slave, a socketpair end). If the in descriptor is a terminal it
// is put in raw mode and restored on close. ownFds closes them on Restore.
// flow: as for Serial::Open, applied when the line is a terminal.
std::unique_ptr<LineBackend> MakeFdBackend(int inFd, int outFd, bool ownFds, bool keepOnRefresh,
                                           int16_t flow = 0);
// Backend over a tty device path (serial port or pty slave), opened raw.
std::unique_ptr<LineBackend> MakeTtyBackend(const std::string& devicePath, int16_t flow);

}  // namespace hw
