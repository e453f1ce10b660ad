/* A minimal C door, the yardstick of bench/door_process: the least a door on
 * Linux does for the same call. It reads DOOR.SYS, opens the line that
 * HATCHWORK_COM1 names raw, asks for the cursor position and waits up to two
 * seconds for the answer, shows the prompt the real door shows first, echoes
 * what the caller types (backspace erases), and when the caller hangs up
 * writes DOOR.SYS back through a temporary file (fsync, rename, fsync of the
 * folder) and exits. No screen of the sysop's, no time limits, no game.
 *
 *   minimal_door [ignored arguments]   (run in the folder holding DOOR.SYS) */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { kMaxDropFile = 65536, kReplyMs = 2000 };

static char drop[kMaxDropFile];
static size_t dropLength;

static void ReadDropFile(void) {
  FILE* in = fopen("DOOR.SYS", "rb");
  if (in == NULL) exit(1);
  dropLength = fread(drop, 1, sizeof drop, in);
  fclose(in);
}

static void WriteDropFileBack(void) {
  int fd = open("DOOR.SYS.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, drop, dropLength) != (ssize_t)dropLength || fsync(fd) != 0) {
    close(fd);
    return;
  }
  close(fd);
  rename("DOOR.SYS.tmp", "DOOR.SYS");
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

static void Send(int line, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(line, text, length);
    if (n <= 0) return;
    text += n;
    length -= (size_t)n;
  }
}

int main(void) {
  ReadDropFile();
  const char* device = getenv("HATCHWORK_COM1");
  int line = open(device ? device : "/dev/ttyS0", O_RDWR | O_NOCTTY);
  if (line < 0) return 1;
  struct termios raw;
  if (tcgetattr(line, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(line, TCSANOW, &raw);
  }
  Send(line, "\x1b[6n", 4);
  struct pollfd p = {line, POLLIN, 0};
  char buf[256];
  if (poll(&p, 1, kReplyMs) > 0 && (p.revents & POLLIN)) {
    if (read(line, buf, sizeof buf) <= 0) goto hung_up;
  }
  static const char prompt[] =
      "\x1b[2J\x1b[H\x1b[10;2fThis Door game requires Ansi Graphics Does your System support "
      "them?\r\n Your choice please <YES,NO, OR EXIT> ";
  Send(line, prompt, sizeof prompt - 1);
  for (;;) {
    if (poll(&p, 1, -1) < 0) continue;
    ssize_t n = read(line, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\b' || buf[i] == 127) {
        Send(line, "\b \b", 3);
      } else {
        Send(line, &buf[i], 1);
      }
    }
  }
hung_up:
  WriteDropFileBack();
  return 0;
}
