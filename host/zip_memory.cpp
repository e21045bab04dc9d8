/*
 * Lets minizip read and write an archive held in a string instead of a disk file. zip_memory_io
 * fills minizip's callback table and puts the ZipMemory in it as the opaque pointer; opening hands
 * that pointer back as the stream, so the other callbacks share its bytes and its one position.
 */
#include "host/zip_memory.h"

#include <algorithm>
#include <cstring>

namespace zorvia_host {

namespace {

ZipMemory& of(voidpf stream) { return *static_cast<ZipMemory*>(stream); }

voidpf ZCALLBACK open_memory(voidpf opaque, const void*, int) {
  of(opaque).pos = 0;
  return opaque;
}
uLong ZCALLBACK read_memory(voidpf, voidpf stream, void* buf, uLong size) {
  auto& m = of(stream);
  // Limiting pos to the size keeps the subtraction from wrapping; at the end nothing is left and
  // the read returns 0.
  const std::uint64_t left = m.bytes.size() - std::min<std::uint64_t>(m.pos, m.bytes.size());
  const auto n = static_cast<uLong>(std::min<std::uint64_t>(size, left));
  if (n > 0) std::memcpy(buf, m.bytes.data() + m.pos, n);
  m.pos += n;
  return n;
}
uLong ZCALLBACK write_memory(voidpf, voidpf stream, const void* buf, uLong size) {
  auto& m = of(stream);
  // The string grows only when the write passes its end, so a writer can go back and overwrite a
  // header in place.
  if (m.bytes.size() < m.pos + size) m.bytes.resize(m.pos + size);
  if (size > 0) std::memcpy(m.bytes.data() + m.pos, buf, size);
  m.pos += size;
  return size;
}
ZPOS64_T ZCALLBACK tell_memory(voidpf, voidpf stream) { return of(stream).pos; }
long ZCALLBACK seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& m = of(stream);
  const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? m.pos
                             : origin == ZLIB_FILEFUNC_SEEK_END ? m.bytes.size()
                                                                : 0;
  // The end itself is a valid position, since appending starts there.
  if (base + offset > m.bytes.size()) return -1;
  m.pos = base + offset;
  return 0;
}
int ZCALLBACK close_memory(voidpf, voidpf) { return 0; }
int ZCALLBACK error_memory(voidpf, voidpf) { return 0; }

}  // namespace

zlib_filefunc64_def zip_memory_io(ZipMemory& memory) {
  zlib_filefunc64_def io{};
  io.zopen64_file = open_memory;
  io.zread_file = read_memory;
  io.zwrite_file = write_memory;
  io.ztell64_file = tell_memory;
  io.zseek64_file = seek_memory;
  io.zclose_file = close_memory;
  io.zerror_file = error_memory;
  io.opaque = &memory;
  return io;
}

}  // namespace zorvia_host
