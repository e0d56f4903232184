// Byte-wise access to a stdio stream without taking the stream's lock on
// every call. The library uses one stream from one thread at a time, and
// items travel one at a time through the stream's buffer, so these calls
// are the cost of every item read or written.
#ifndef VELMORA_IO_PLYFILE_PLYSTREAM_H
#define VELMORA_IO_PLYFILE_PLYSTREAM_H

#include <cstdio>

// The next byte of the stream, or EOF.
inline int ply_stream_get(std::FILE* stream) { return getc_unlocked(stream); }

// Writes one byte; false when the stream reports an error.
inline bool ply_stream_put(std::FILE* stream, unsigned char byte) {
  return putc_unlocked(byte, stream) != EOF;
}

// Writes exactly `count` bytes; false when the stream reports an error.
inline bool ply_stream_write(std::FILE* stream, const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i)
    if (putc_unlocked(bytes[i], stream) == EOF) return false;
  return true;
}

// The bytes from the stream's position to its end, or -1 when the stream
// cannot tell (it is not seekable). The position is kept.
long long ply_stream_bytes_left(std::FILE* stream);

#endif
