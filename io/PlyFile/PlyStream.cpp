/*
 * Measures what remains of a seekable stream by seeking to its end and back.
 */
#include "io/PlyFile/PlyStream.h"

long long ply_stream_bytes_left(std::FILE* stream) {
  const long position = std::ftell(stream);
  if (position < 0) return -1;
  if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(stream);
  // Seeks back before testing `end`, so a failed ftell still restores the position.
  if (std::fseek(stream, position, SEEK_SET) != 0 || end < 0) return -1;
  return end > position ? end - position : 0;
}
