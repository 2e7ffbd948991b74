/*
 * Implements an SQLite file layer, registered once per Vfs instance, that opens only the main
 * database file read-only and refuses writes, truncation, deletion and any lock above shared.
 * Reads go straight to the file, or, with a key, page by page through decryptPage before SQLite
 * sees them. xOpen fills the File record that SQLite allocates, stamps the file's identity and
 * points the owner's open at it; xClose clears that pointer. Locks use SQLite's POSIX lock bytes,
 * so writers through SQLite and this reader exclude each other. Randomness, sleep and time go to
 * the default file layer.
 */
#include "data/page_vfs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace data::page {

namespace {

// What tells one state of a file from another without reading it.
struct Stamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime, ctime;
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
// Two stamps are equal only when all five fields match, so a rewrite that keeps the size but
// touches the modification or change time still differs.
bool operator==(const Stamp& a, const Stamp& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime == b.mtime && a.ctime == b.ctime;
}

// Fills out from fstat; on failure it returns false and leaves out as it was, which changed()
// counts as a change.
bool stampOf(int fd, Stamp& out) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    out = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

} // namespace

// SQLite allocates szOsFile bytes for each open file and hands them back as sqlite3_file*, so base
// must stay the first member for self() to cast back.
struct Vfs::File {
    sqlite3_file base;
    int fd;
    const Key* key;  // null: plain pages
    Vfs* vfs;
    int lock;        // the SQLite lock level held
    Stamp opened;
};

namespace {

using File = Vfs::File;

// Valid only because base is File's first member.
File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// Reads up to n bytes at offset; the count read, or -1 on an error.
ssize_t readAt(int fd, void* buf, size_t n, sqlite3_int64 offset) {
    // Loops because pread may return fewer bytes than asked; EINTR is retried and 0 means end of
    // file, so a file of 100 bytes asked for 4096 at offset 0 gives 100.
    size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, static_cast<char*>(buf) + done, n - done, off_t(offset + sqlite3_int64(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return ssize_t(done);
}

int xClose(sqlite3_file* file) {
    File* f = self(file);
    // Clears the owner's pointer only when it names this file, so a file opened later stays
    // recorded.
    if (f->vfs->open == f) f->vfs->open = nullptr;
    close(f->fd);  // drops the locks
    return SQLITE_OK;
}

// Bytes past the end are zeroed and reported as a short read, which SQLite accepts as reading past
// the end of the file.
int readPlain(File* f, unsigned char* out, int amount, sqlite3_int64 offset) {
    const ssize_t got = readAt(f->fd, out, size_t(amount), offset);
    if (got < 0) return SQLITE_IOERR_READ;
    if (got < amount) {
        std::memset(out + got, 0, size_t(amount - got));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

// Each pass handles one page: for a page size of 4096, offset 4100 and amount 100 give index 1,
// within 4, n 100, so the page at 4096 is read whole, decrypted as page 2, and bytes 4 to 103 are
// copied.
int readEncrypted(File* f, unsigned char* out, int amount, sqlite3_int64 offset) {
    unsigned char cipher[pageSize], plain[pageSize];
    while (amount > 0) {
        const sqlite3_int64 index = offset / pageSize;
        const int within = int(offset % pageSize);
        const int n = std::min(amount, pageSize - within);
        // The whole cipher page is read even for a partial request, since it is decrypted and
        // checked as a unit.
        const ssize_t got = readAt(f->fd, cipher, pageSize, index * pageSize);
        if (got < 0) return SQLITE_IOERR_READ;
        if (got == 0) {  // past the end: SQLite expects zeros
            std::memset(out, 0, size_t(amount));
            return SQLITE_IOERR_SHORT_READ;
        }
        // Page numbers are 1-based. A truncated last page, an index beyond 32 bits or a failed
        // check makes page 1 report SQLITE_NOTADB and any other page SQLITE_CORRUPT.
        const auto pgno = std::uint32_t(index + 1);
        if (got < pageSize || index + 1 > sqlite3_int64(UINT32_MAX) || !decryptPage(*f->key, pgno, cipher, plain))
            return pgno == 1 ? SQLITE_NOTADB : SQLITE_CORRUPT;
        // Only the requested slice of the decrypted page is copied out.
        std::memcpy(out, plain + within, size_t(n));
        out += n;
        offset += n;
        amount -= n;
    }
    return SQLITE_OK;
}

int xRead(sqlite3_file* file, void* buf, int amount, sqlite3_int64 offset) {
    File* f = self(file);
    // Negative sizes and offsets are refused before they are cast to size_t.
    if (amount < 0 || offset < 0) return SQLITE_IOERR_READ;
    auto* out = static_cast<unsigned char*>(buf);
    int rc;
    // An exception from the codec is turned into an error code so that none unwinds through
    // SQLite's C code.
    try {
        rc = f->key ? readEncrypted(f, out, amount, offset) : readPlain(f, out, amount, offset);
    } catch (const std::exception&) {
        return SQLITE_IOERR_READ;
    }
    // The header's write and read versions (bytes 18 and 19) say 1 where they say 2 (a write-ahead
    // log): SQLite reads the file itself, as before, and looks for no log and no shared memory.
    for (sqlite3_int64 at : {18, 19})
        if (rc == SQLITE_OK && offset <= at && at < offset + amount && out[at - offset] == 2) out[at - offset] = 1;
    return rc;
}

// Writes and truncation always fail; syncing succeeds since nothing is ever written.
int xWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int xTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int xSync(sqlite3_file*, int) { return SQLITE_OK; }

// The size comes from a fresh fstat each call, so growth or shrinking since opening shows.
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    struct stat st;
    if (fstat(self(f)->fd, &st) != 0) return SQLITE_IOERR_FSTAT;
    *size = st.st_size;
    return SQLITE_OK;
}

// SQLite's own lock bytes on POSIX systems, so that its writers and this reader exclude each other.
constexpr off_t pendingByte = 0x40000000;
constexpr off_t reservedByte = pendingByte + 1;
constexpr off_t sharedFirst = pendingByte + 2;
constexpr off_t sharedSize = 510;

// Sets (F_RDLCK, F_UNLCK) or tests (F_WRLCK with F_GETLK) a lock on [start, start + len).
int lockRange(int fd, int cmd, short type, off_t start, off_t len, struct flock* out = nullptr) {
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = len;
    int rc;
    // Retried on EINTR. For F_GETLK, out receives the flock as the kernel filled it: a conflicting
    // lock, or l_type F_UNLCK when none.
    do rc = fcntl(fd, cmd, &l);
    while (rc != 0 && errno == EINTR);
    if (out) *out = l;
    return rc;
}

// F_SETLK reports a lock held elsewhere with EAGAIN or EACCES, depending on the system.
bool busy(int error) { return error == EAGAIN || error == EACCES; }

// Only the shared lock is ever taken: the connection reads. A pending or exclusive lock of a
// writer makes it wait (SQLITE_BUSY) as SQLite's own file layer does.
int xLock(sqlite3_file* file, int level) {
    File* f = self(file);
    // A request at or below the level held succeeds without a system call; anything other than
    // going from none to shared is refused.
    if (level <= f->lock) return SQLITE_OK;
    if (level != SQLITE_LOCK_SHARED || f->lock != SQLITE_LOCK_NONE) return SQLITE_READONLY;
    // A read lock on the pending byte comes first: it fails while a writer holds pending, so new
    // readers cannot keep a waiting writer from its exclusive lock.
    if (lockRange(f->fd, F_SETLK, F_RDLCK, pendingByte, 1) != 0) return busy(errno) ? SQLITE_BUSY : SQLITE_IOERR_LOCK;
    const int rc = lockRange(f->fd, F_SETLK, F_RDLCK, sharedFirst, sharedSize);
    // errno is saved before the unlock on the next line can overwrite it.
    const int error = errno;
    // The pending byte is released at once; only the shared range stays held.
    lockRange(f->fd, F_SETLK, F_UNLCK, pendingByte, 1);
    if (rc != 0) return busy(error) ? SQLITE_BUSY : SQLITE_IOERR_LOCK;
    f->lock = SQLITE_LOCK_SHARED;
    return SQLITE_OK;
}

int xUnlock(sqlite3_file* file, int level) {
    File* f = self(file);
    // Since the level never exceeds shared, any lower request drops the shared range and returns
    // to none.
    if (level >= f->lock) return SQLITE_OK;
    if (lockRange(f->fd, F_SETLK, F_UNLCK, sharedFirst, sharedSize) != 0) return SQLITE_IOERR_UNLOCK;
    f->lock = SQLITE_LOCK_NONE;
    return SQLITE_OK;
}

// Asks whether a write lock could be placed on the reserved byte; any other holder's lock there
// comes back as a type other than F_UNLCK.
int xCheckReservedLock(sqlite3_file* file, int* out) {
    struct flock l;
    if (lockRange(self(file)->fd, F_GETLK, F_WRLCK, reservedByte, 1, &l) != 0) return SQLITE_IOERR_CHECKRESERVEDLOCK;
    *out = l.l_type != F_UNLCK;
    return SQLITE_OK;
}

int xFileControl(sqlite3_file* file, int op, void* arg) {
    // Only the lock-state query is answered; SQLITE_NOTFOUND lets SQLite treat every other control
    // as unsupported.
    if (op != SQLITE_FCNTL_LOCKSTATE) return SQLITE_NOTFOUND;
    *static_cast<int*>(arg) = self(file)->lock;
    return SQLITE_OK;
}
// The sector size is the page size; characteristics 0 promise nothing about atomic writes.
int xSectorSize(sqlite3_file*) { return pageSize; }
int xDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods fileMethods = [] {
    sqlite3_io_methods m{};
    // Version 1 has no shared-memory methods, so SQLite has no way to use a write-ahead log here.
    m.iVersion = 1;
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    return m;
}();

// The default file layer, used for the services this one does not implement itself.
sqlite3_vfs* system() { return sqlite3_vfs_find(nullptr); }

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = self(file);
    f->base.pMethods = nullptr;  // SQLite calls no method of a file whose opening failed
    // Journals, write-ahead logs and temporary files are never opened: only the main database is.
    if (!name || !(flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer; the type check below then refuses
    // it.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SQLITE_CANTOPEN;
    struct stat st;
    // A folder opens and then fails at the first read, as it always has; pipes and devices are refused.
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        close(fd);
        return SQLITE_CANTOPEN;
    }
    // pAppData is the owning Vfs, set in its constructor.
    auto* owner = static_cast<Vfs*>(vfs->pAppData);
    const auto& key = owner->key();
    f->fd = fd;
    // Points into the optional held by the Vfs, so it stays valid while the Vfs lives.
    f->key = key ? &*key : nullptr;
    f->vfs = owner;
    f->lock = SQLITE_LOCK_NONE;
    f->opened = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    owner->open = f;
    f->base.pMethods = &fileMethods;
    // Tells SQLite the file was opened read-only, whatever flags were asked for.
    if (outFlags) *outFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB;
    return SQLITE_OK;
}

// Nothing is ever deleted.
int xDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

int xAccess(sqlite3_vfs*, const char*, int, int* out) {
    *out = 0;  // no journal or WAL file is ever there
    return SQLITE_OK;
}

// The name is copied as given, not resolved against the current directory; it must fit in size
// bytes with its terminator.
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (int(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
    std::strcpy(out, name);
    return SQLITE_OK;
}

void* xDlOpen(sqlite3_vfs*, const char*) { return nullptr; }
void xDlError(sqlite3_vfs*, int n, char* out) {
    // The message is cut to n bytes, terminator included.
    if (n > 0) std::snprintf(out, size_t(n), "extensions are not loaded");
}
void (*xDlSym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void xDlClose(sqlite3_vfs*, void*) {}
int xRandomness(sqlite3_vfs*, int n, char* out) { return system()->xRandomness(system(), n, out); }
int xSleep(sqlite3_vfs*, int us) { return system()->xSleep(system(), us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return system()->xCurrentTime(system(), out); }
// No further error detail is offered.
int xGetLastError(sqlite3_vfs*, int, char*) { return 0; }

// Numbers instances so that each registers a distinct name; atomic for constructors on different
// threads.
std::atomic<unsigned> instances{0};

} // namespace

Vfs::Vfs(std::optional<Key> key)
    : name_("telvarin-page-" + std::to_string(++instances)), key_(std::move(key)) {
    vfs_.iVersion = 1;
    vfs_.szOsFile = sizeof(File);
    // The longest path SQLite will pass to xFullPathname.
    vfs_.mxPathname = 4096;
    vfs_.zName = name_.c_str();
    // Ties every callback to this instance, which is why a Vfs cannot be copied or moved.
    vfs_.pAppData = this;
    vfs_.xOpen = xOpen;
    vfs_.xDelete = xDelete;
    vfs_.xAccess = xAccess;
    vfs_.xFullPathname = xFullPathname;
    vfs_.xDlOpen = xDlOpen;
    vfs_.xDlError = xDlError;
    vfs_.xDlSym = xDlSym;
    vfs_.xDlClose = xDlClose;
    vfs_.xRandomness = xRandomness;
    vfs_.xSleep = xSleep;
    vfs_.xCurrentTime = xCurrentTime;
    vfs_.xGetLastError = xGetLastError;
    // Registered without becoming the default (0), so only connections that name it use it.
    if (sqlite3_vfs_register(&vfs_, 0) != SQLITE_OK) throw std::runtime_error("SQLite refused the page file layer");
}

Vfs::~Vfs() { sqlite3_vfs_unregister(&vfs_); }

bool Vfs::changed() const {
    Stamp now;
    // False with no file open; true when fstat fails or any stamp field differs from the one taken
    // at open.
    return open && !(stampOf(open->fd, now) && now == open->opened);
}

} // namespace data::page
