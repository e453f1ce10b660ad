/*
 * Edits a termios record in memory and touches no descriptor, so a change reaches the line only
 * when the caller passes the record to tcsetattr, as FdLine::Apply does after MakeRaw.
 */
#include "serial/line_settings.hpp"

namespace hw {

void MakeRaw(termios& t, int16_t flow, bool modemLines) {
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD;
  // flow works as two bits, so 3 passes both tests below; clearing first lets 2 also switch off an
  // XON/XOFF found on.
  if (flow >= 1 && flow <= 3) {
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cflag &= ~tcflag_t(CRTSCTS);
    if (flow & 1) t.c_iflag |= IXON | IXOFF;
    if (flow & 2) t.c_cflag |= CRTSCTS;
  }
  if (modemLines) t.c_cflag &= ~tcflag_t(CLOCAL);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

namespace {

struct RateSpeed {
  int32_t rate;
  speed_t speed;
};

constexpr RateSpeed kRates[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

}  // namespace

void SetLineFormat(termios& t, int16_t dataBits, int16_t parity, int32_t rate) {
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  if (dataBits >= 5 && dataBits <= 8) {
    // CSIZE is a multi-bit field, cleared before the new size goes in: 7 picks kSizes[2], CS7.
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | kSizes[dataBits - 5];
  }
  if (parity == 1) t.c_cflag &= ~tcflag_t(PARENB | PARODD);
  if (parity == 2) t.c_cflag |= PARENB | PARODD;
  // Even parity is PARENB without PARODD, so a leftover odd bit must go.
  if (parity == 3) t.c_cflag = (t.c_cflag | PARENB) & ~tcflag_t(PARODD);
  for (const RateSpeed& r : kRates) {
    if (r.rate == rate) {
      cfsetispeed(&t, r.speed);
      cfsetospeed(&t, r.speed);
    }
  }
}

}  // namespace hw
