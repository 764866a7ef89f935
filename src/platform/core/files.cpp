// Reading files that data or a user names: regular files only, never blocking, and
// never more than the caller's cap.
#include "platform/core/core.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string* text,
                   std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = path + ": " + why;
    return false;
  };
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;  // the caller may ask errno: the file is there, but unusable
    return fail(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    errno = EFBIG;
    return fail("is larger than the " + std::to_string(maxBytes) + " bytes a file may have");
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return fail(std::strerror(e));
    }
    if (n == 0) break;
    // The file may grow while it is read: the cap holds for what is read.
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      errno = EFBIG;
      return fail("is larger than the " + std::to_string(maxBytes) + " bytes a file may have");
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  *text = std::move(out);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& data, std::string* error) {
  auto fail = [&](int e) {
    *error = "cannot write " + path + ": " + std::strerror(e);
    return false;
  };
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return fail(errno);
  for (size_t done = 0; done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return fail(e);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return fail(errno);
  return true;
}

int JsonNesting(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    else if (c == ']' || c == '}') --depth;
  }
  return deepest;
}

}  // namespace engine
