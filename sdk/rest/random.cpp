/*
 * Fills a buffer from getrandom, looping over short reads and retrying calls a signal interrupted;
 * any other failure returns an error carrying errno's text.
 */
#include "sdk/rest/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace sdk::rest {

Error FillRandom(unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(data + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errorf("getrandom: %s", std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace sdk::rest
