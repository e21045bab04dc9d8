/*
 * Sits between SQLite and the layer that was the default, and tallies sync requests by calling
 * thread. The constructor finds that layer and registers a wrapper over it, so a later open lands
 * in x_open, which builds our file object in the buffer SQLite supplies and lets the real layer
 * open its own file in the bytes behind it. SQLite then calls through kMethods, whose functions
 * pass the work to the real file, with x_sync counting first. Open files point back to the
 * SyncCountingVfs object, so connections must be closed before it is destroyed.
 */
#include "tests/platform/registry/sync_counting_vfs.h"

#include <cstddef>
#include <new>

namespace registry_test {
namespace {

// Our file: the methods below, the real file's storage right after it.
struct CountingFile {
  // Must stay the first member: SQLite hands us a sqlite3_file*, and the casts below rely on it
  // having the same address as the CountingFile.
  sqlite3_file base;
  SyncCountingVfs* owner;
  // Points into the same buffer as this struct, so it is never freed on its own.
  sqlite3_file* real;
};

// Valid only after x_open has filled in the fields.
sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int x_close(sqlite3_file* f) {
  sqlite3_file* r = real_of(f);
  return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int x_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xRead(r, buf, n, at);
}
int x_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xWrite(r, buf, n, at);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xTruncate(r, size);
}
int x_sync(sqlite3_file* f, int flags) {
  // Counted before the call is passed on, so a sync that fails is counted too. SQLite calls this
  // on the thread doing the work, which is the thread count_sync records.
  reinterpret_cast<CountingFile*>(f)->owner->count_sync();
  sqlite3_file* r = real_of(f);
  return r->pMethods->xSync(r, flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xFileSize(r, size);
}
int x_lock(sqlite3_file* f, int level) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xLock(r, level);
}
int x_unlock(sqlite3_file* f, int level) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xUnlock(r, level);
}
int x_check_reserved(sqlite3_file* f, int* out) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xCheckReservedLock(r, out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xFileControl(r, op, arg);
}
int x_sector_size(sqlite3_file* f) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xSectorSize(r);
}
int x_device(sqlite3_file* f) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xDeviceCharacteristics(r);
}
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xShmMap(r, region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xShmLock(r, offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
  sqlite3_file* r = real_of(f);
  r->pMethods->xShmBarrier(r);
}
int x_shm_unmap(sqlite3_file* f, int del) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xShmUnmap(r, del);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xFetch(r, at, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
  sqlite3_file* r = real_of(f);
  return r->pMethods->xUnfetch(r, at, p);
}

// Version 3, as the layer it wraps.
const sqlite3_io_methods kMethods = {
    3,           x_close,      x_read,         x_write,      x_truncate,       x_sync,
    x_file_size, x_lock,       x_unlock,       x_check_reserved, x_file_control, x_sector_size,
    x_device,    x_shm_map,    x_shm_lock,     x_shm_barrier, x_shm_unmap,     x_fetch,
    x_unfetch,
};

// The constructor stores `this` in pAppData, which is how these plain C callbacks get back to the
// object.
SyncCountingVfs* owner_of(sqlite3_vfs* vfs) { return static_cast<SyncCountingVfs*>(vfs->pAppData); }

int x_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  SyncCountingVfs* owner = owner_of(vfs);
  auto* file = reinterpret_cast<CountingFile*>(f);
  // SQLite calls xClose after an open only if pMethods is set, so it starts out null and stays so
  // until the real layer has a file to close.
  file->base.pMethods = nullptr;
  file->owner = owner;
  // The real file starts right after our struct; the constructor made szOsFile large enough for
  // both.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = owner->real()->xOpen(owner->real(), name, file->real, flags, out_flags);
  // Tests the real file's methods and not rc, because a failed open may still leave a file that
  // needs closing. Our xClose then reaches the real one.
  if (file->real->pMethods) file->base.pMethods = &kMethods;
  return rc;
}
int x_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  // A delete with sync_dir set asks for the directory to be synced as well, so it counts as one
  // sync although x_sync is not called.
  if (sync_dir) owner_of(vfs)->count_sync();
  // The real layer gets its own sqlite3_vfs as the first argument, not ours, since its functions
  // may read their own pAppData.
  return owner_of(vfs)->real()->xDelete(owner_of(vfs)->real(), name, sync_dir);
}
int x_access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return owner_of(vfs)->real()->xAccess(owner_of(vfs)->real(), name, flags, out);
}
int x_full_pathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return owner_of(vfs)->real()->xFullPathname(owner_of(vfs)->real(), name, n, out);
}
int x_randomness(sqlite3_vfs* vfs, int n, char* out) {
  return owner_of(vfs)->real()->xRandomness(owner_of(vfs)->real(), n, out);
}
int x_sleep(sqlite3_vfs* vfs, int us) { return owner_of(vfs)->real()->xSleep(owner_of(vfs)->real(), us); }
int x_current_time(sqlite3_vfs* vfs, double* out) {
  return owner_of(vfs)->real()->xCurrentTime(owner_of(vfs)->real(), out);
}
int x_last_error(sqlite3_vfs* vfs, int n, char* out) {
  return owner_of(vfs)->real()->xGetLastError(owner_of(vfs)->real(), n, out);
}
// This entry exists from version 2 of the sqlite3_vfs structure on, which is why the constructor
// refuses an older layer.
int x_current_time64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return owner_of(vfs)->real()->xCurrentTimeInt64(owner_of(vfs)->real(), out);
}

}  // namespace

// Leaves installed_ false when there is no usable default layer or registration fails; nothing
// throws, so callers must check installed().
SyncCountingVfs::SyncCountingVfs() {
  real_ = sqlite3_vfs_find(nullptr);
  if (!real_ || real_->iVersion < 2) return;
  vfs_.iVersion = 2;
  // SQLite allocates this many bytes per file. If CountingFile takes 24 bytes and the real file
  // 120, it is 144, and the real file begins at offset 24.
  vfs_.szOsFile = static_cast<int>(sizeof(CountingFile)) + real_->szOsFile;
  vfs_.mxPathname = real_->mxPathname;
  vfs_.zName = "sync-counting";
  vfs_.pAppData = this;
  vfs_.xOpen = x_open;
  vfs_.xDelete = x_delete;
  vfs_.xAccess = x_access;
  vfs_.xFullPathname = x_full_pathname;
  vfs_.xRandomness = x_randomness;
  vfs_.xSleep = x_sleep;
  vfs_.xCurrentTime = x_current_time;
  vfs_.xGetLastError = x_last_error;
  vfs_.xCurrentTimeInt64 = x_current_time64;
  // The 1 makes this the default layer. SQLite keeps the pointer to vfs_, so the object must not
  // move while registered.
  installed_ = sqlite3_vfs_register(&vfs_, 1) == SQLITE_OK;
}

// Registering real_ again with 1 makes it the default once more; without that, the default would
// be left to whichever layer SQLite picks.
SyncCountingVfs::~SyncCountingVfs() {
  if (!installed_) return;
  sqlite3_vfs_unregister(&vfs_);
  sqlite3_vfs_register(real_, 1);
}

void SyncCountingVfs::count_sync() {
  std::lock_guard lock(mutex_);
  // A thread's first sync creates its entry at 0 and then raises it to 1.
  ++syncs_[std::this_thread::get_id()];
}

int SyncCountingVfs::syncs_on(std::thread::id thread) const {
  std::lock_guard lock(mutex_);
  const auto found = syncs_.find(thread);
  return found == syncs_.end() ? 0 : found->second;
}

// Sums the counts of the other threads. With A at 3, B at 2 and C at 1, asking for A gives 3; a
// thread that never synced excludes nothing.
int SyncCountingVfs::syncs_elsewhere(std::thread::id thread) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& [id, count] : syncs_) {
    if (id != thread) n += count;
  }
  return n;
}

}  // namespace registry_test
