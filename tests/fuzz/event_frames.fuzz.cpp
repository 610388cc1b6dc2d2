// The event socket's frame scanner on bytes from either side: the verdict
// must not depend on how the bytes were cut into reads.
#include "fuzz_support.h"
#include "relay/events_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vendaro::relay::FrameScanner;
  if (size < 2) return 0;
  // First byte: the role (HTTP head first or not); second: the read size.
  const bool http_head = data[0] & 1;
  const std::size_t step = data[1] == 0 ? 1 : data[1];
  data += 2;
  size -= 2;

  FrameScanner whole(http_head);
  const bool whole_ok = whole.feed(data, size);

  FrameScanner pieces(http_head);
  bool pieces_ok = true;
  for (std::size_t at = 0; at < size && pieces_ok; at += step)
    pieces_ok = pieces.feed(data + at, std::min(step, size - at));
  FUZZ_CHECK(whole_ok == pieces_ok);
  return 0;
}
