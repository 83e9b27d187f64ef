// SPDX-License-Identifier: Apache-2.0
// Owner-only file: mode 0600, created with O_EXCL, so no link is followed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/secret_file.h"

namespace dedi::service {

void WriteSecretFile(const std::filesystem::path& path, std::string_view text) {
  // O_EXCL makes creation fail on any existing path, a symbolic link included, and mode 0600 takes
  // effect because the file is always new.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  int error = 0;
  // Loops because write may store fewer bytes than asked; EINTR retries, and any other error ends
  // the loop.
  for (std::size_t done = 0; done < text.size() && error == 0;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n >= 0) done += static_cast<std::size_t>(n);
    else if (errno != EINTR) error = errno;
  }
  // A close failure counts only when no write error came first, so the earliest cause is reported;
  // either one removes the partial file.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error));
  }
}

}  // namespace dedi::service
