// Faults injected into a program's file writes, loaded with LD_PRELOAD by the
// tests. Only files under HW_FAULT_DIR are touched:
//   HW_FAULT_NO_CREATE=1  no new file can be made there (a folder the program
//                         may write files in but not create them)
//   HW_FAULT_AT=n         the n-th change to a file there (write, pwrite,
//                         ftruncate, fsync, fdatasync, rename, new temporary
//                         file, a file made with O_EXCL), counted from 1,
//                         meets the fault:
//   HW_FAULT_KIND=kill    the program is killed (SIGKILL) just before it
//   HW_FAULT_KIND=full    the disk is full from then on: a write may fill the
//                         file's present length, nothing beyond it
//   HW_FAULT_COUNT=path   the number of changes seen is written there at exit
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_FDS 4096

static char g_dir[PATH_MAX];
static size_t g_dirLen;
static int g_noCreate;
static long g_faultAt;
static int g_kill;
static int g_full;
static long g_changes;
static unsigned char g_tracked[MAX_FDS];

static void *Real(const char *name) { return dlsym(RTLD_NEXT, name); }

__attribute__((constructor)) static void Setup(void) {
  const char *dir = getenv("HW_FAULT_DIR");
  if (dir && realpath(dir, g_dir)) g_dirLen = strlen(g_dir);
  g_noCreate = getenv("HW_FAULT_NO_CREATE") != NULL;
  const char *at = getenv("HW_FAULT_AT");
  g_faultAt = at ? atol(at) : 0;
  const char *kind = getenv("HW_FAULT_KIND");
  g_kill = kind && strcmp(kind, "kill") == 0;
  g_full = kind && strcmp(kind, "full") == 0;
}

__attribute__((destructor)) static void Report(void) {
  const char *path = getenv("HW_FAULT_COUNT");
  if (!path) return;
  FILE *f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%ld\n", g_changes);
  fclose(f);
}

static int InDir(const char *abs) {
  return g_dirLen > 0 && strncmp(abs, g_dir, g_dirLen) == 0 &&
         (abs[g_dirLen] == '/' || abs[g_dirLen] == '\0');
}

static int PathInDir(const char *path) {
  char abs[PATH_MAX * 2];
  if (path[0] == '/') {
    snprintf(abs, sizeof abs, "%s", path);
  } else {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    snprintf(abs, sizeof abs, "%s/%s", cwd, path);
  }
  return InDir(abs);
}

static void Track(int fd) {
  if (fd < 0 || fd >= MAX_FDS || g_dirLen == 0) return;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return;
  target[n] = '\0';
  g_tracked[fd] = (unsigned char)InDir(target);
}

static int Tracked(int fd) { return fd >= 0 && fd < MAX_FDS && g_tracked[fd]; }

// Counts one change; kills at the chosen one. True when the disk is full.
static int Change(void) {
  ++g_changes;
  if (g_faultAt > 0 && g_changes == g_faultAt && g_kill) raise(SIGKILL);
  return g_full && g_faultAt > 0 && g_changes >= g_faultAt;
}

static int Refused(const char *path, int flags) {
  if (!g_noCreate || !(flags & O_CREAT) || !PathInDir(path)) return 0;
  struct stat st;
  return stat(path, &st) != 0;
}

// The path a name relative to an open folder stands for (the name itself when
// it is absolute or relative to the current folder).
static const char *AtPath(int dirfd, const char *path, char *out, size_t size) {
  if (dirfd == AT_FDCWD || dirfd == -2 || path[0] == '/') return path;
  char link[64], dir[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
  const ssize_t n = readlink(link, dir, sizeof dir - 1);
  if (n <= 0) return path;
  dir[n] = '\0';
  snprintf(out, size, "%s/%s", dir, path);
  return out;
}

static int OpenWith(const char *name, int dirfd, const char *path, int flags, mode_t mode) {
  char buf[PATH_MAX * 2];
  const char *full = AtPath(dirfd, path, buf, sizeof buf);
  if (Refused(full, flags)) {
    errno = EACCES;
    return -1;
  }
  // A new file made by name (a temporary file) is a change of the folder.
  if ((flags & O_CREAT) && (flags & O_EXCL) && PathInDir(full)) Change();
  int fd;
  if (dirfd == -2) {
    int (*real)(const char *, int, ...) = (int (*)(const char *, int, ...))Real(name);
    fd = real(path, flags, mode);
  } else {
    int (*real)(int, const char *, int, ...) = (int (*)(int, const char *, int, ...))Real(name);
    fd = real(dirfd, path, flags, mode);
  }
  Track(fd);
  return fd;
}

#define MODE_ARG(flags)                    \
  mode_t mode = 0;                         \
  if ((flags) & (O_CREAT | __O_TMPFILE)) { \
    va_list ap;                            \
    va_start(ap, flags);                   \
    mode = va_arg(ap, mode_t);             \
    va_end(ap);                            \
  }

int open(const char *path, int flags, ...) {
  MODE_ARG(flags);
  return OpenWith("open", -2, path, flags, mode);
}
int open64(const char *path, int flags, ...) {
  MODE_ARG(flags);
  return OpenWith("open64", -2, path, flags, mode);
}
int openat(int dirfd, const char *path, int flags, ...) {
  MODE_ARG(flags);
  return OpenWith("openat", dirfd, path, flags, mode);
}
int openat64(int dirfd, const char *path, int flags, ...) {
  MODE_ARG(flags);
  return OpenWith("openat64", dirfd, path, flags, mode);
}

static int MakeTemp(const char *name, char *tmpl, int flags) {
  if (PathInDir(tmpl)) {
    if (g_noCreate) {
      errno = EACCES;
      return -1;
    }
    Change();
  }
  int (*real)(char *, int) = (int (*)(char *, int))Real(name);
  const int fd = real(tmpl, flags);
  Track(fd);
  return fd;
}
int mkostemp(char *tmpl, int flags) { return MakeTemp("mkostemp", tmpl, flags); }
int mkostemp64(char *tmpl, int flags) { return MakeTemp("mkostemp64", tmpl, flags); }

int close(int fd) {
  if (fd >= 0 && fd < MAX_FDS) g_tracked[fd] = 0;
  int (*real)(int) = (int (*)(int))Real("close");
  return real(fd);
}

// What a write of count bytes at offset may put on a full disk: up to the
// file's present length.
static size_t Room(int fd, off_t offset, size_t count) {
  struct stat st;
  if (fstat(fd, &st) != 0 || offset >= st.st_size) return 0;
  const size_t room = (size_t)(st.st_size - offset);
  return room < count ? room : count;
}

ssize_t write(int fd, const void *buf, size_t count) {
  ssize_t (*real)(int, const void *, size_t) = (ssize_t(*)(int, const void *, size_t))Real("write");
  if (Tracked(fd) && Change()) {
    const size_t room = Room(fd, lseek(fd, 0, SEEK_CUR), count);
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    count = room;
  }
  return real(fd, buf, count);
}

static ssize_t PwriteWith(const char *name, int fd, const void *buf, size_t count, off_t offset) {
  ssize_t (*real)(int, const void *, size_t, off_t) =
      (ssize_t(*)(int, const void *, size_t, off_t))Real(name);
  if (Tracked(fd) && Change()) {
    const size_t room = Room(fd, offset, count);
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    count = room;
  }
  return real(fd, buf, count, offset);
}
ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset) {
  return PwriteWith("pwrite", fd, buf, count, offset);
}
ssize_t pwrite64(int fd, const void *buf, size_t count, off_t offset) {
  return PwriteWith("pwrite64", fd, buf, count, offset);
}

static int FdCall(const char *name, int fd) {
  int (*real)(int) = (int (*)(int))Real(name);
  if (Tracked(fd)) Change();
  return real(fd);
}
int fsync(int fd) { return FdCall("fsync", fd); }
int fdatasync(int fd) { return FdCall("fdatasync", fd); }

int ftruncate(int fd, off_t length) {
  int (*real)(int, off_t) = (int (*)(int, off_t))Real("ftruncate");
  if (Tracked(fd)) Change();
  return real(fd, length);
}
int ftruncate64(int fd, off_t length) {
  int (*real)(int, off_t) = (int (*)(int, off_t))Real("ftruncate64");
  if (Tracked(fd)) Change();
  return real(fd, length);
}

int renameat(int fromDir, const char *from, int toDir, const char *to) {
  int (*real)(int, const char *, int, const char *) =
      (int (*)(int, const char *, int, const char *))Real("renameat");
  char buf[PATH_MAX * 2];
  if (PathInDir(AtPath(toDir, to, buf, sizeof buf))) Change();
  return real(fromDir, from, toDir, to);
}

int rename(const char *from, const char *to) {
  int (*real)(const char *, const char *) = (int (*)(const char *, const char *))Real("rename");
  if (PathInDir(to)) Change();
  return real(from, to);
}
