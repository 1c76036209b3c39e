/*
 * Stores accounts, friend lists and ranking rows in SQLite, and answers ranking requests by
 * pairing an in-memory index with reads by key. Open must succeed before anything else is called:
 * it prepares the file, applies the schema, compares the tables with the expected columns and
 * fills the index. A ranking read turns its view into the index's form, lets the index choose and
 * rank the entries, then fetches their stored records through Read. PutScore goes the other way,
 * to the database first and to the index once the row is committed, so that the two agree.
 */
#include "KartdStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

// Finalises a prepared statement when it goes, first adding the steps it
// took to `steps` when given.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement, uint64_t* steps = nullptr) : m_statement(statement), m_steps(steps) {}
    // The step count belongs to the statement, so it has to be taken before finalising destroys
    // it. A null statement, left by a failed Prepare, adds nothing, and finalising null does
    // nothing.
    ~Statement()
    {
        if (m_steps != nullptr && m_statement != nullptr)
            *m_steps += static_cast<uint64_t>(sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_VM_STEP, 0));
        sqlite3_finalize(m_statement);
    }
    // Not copyable, since two owners would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* operator*() const { return m_statement; }
    // False when Prepare failed; the methods test this before they bind or step.
    explicit operator bool() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement;
    uint64_t* m_steps;
};

// Run in full at every Open, so each statement must be harmless on a file that already has its
// tables. The foreign_keys setting belongs to the connection, not the file, and has to be made
// again each time. With it on, a friend list or a ranking row can only be written for an existing
// account.
const char* const kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts (
    profile_id INTEGER PRIMARY KEY AUTOINCREMENT,
    public_key BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS friends (
    owner INTEGER NOT NULL REFERENCES accounts(profile_id),
    friend INTEGER NOT NULL,
    PRIMARY KEY (owner, friend));
-- Ranked in memory (KartdRankIndex): the database keeps the rows by their
-- key only, and files of an earlier service lose their order indexes.
CREATE TABLE IF NOT EXISTS rankings (
    tbl INTEGER NOT NULL,
    profile_id INTEGER NOT NULL REFERENCES accounts(profile_id),
    region INTEGER NOT NULL,
    score INTEGER NOT NULL,
    updated INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (tbl, profile_id));
DROP INDEX IF EXISTS rankings_order;
DROP INDEX IF EXISTS rankings_region_order;
)";

// The columns each table of the schema has, in order: name, type, whether
// it may be null, its place in the primary key (0: none). A table of the
// name that an older or a foreign program made stays as it was under
// "CREATE TABLE IF NOT EXISTS": it must be checked for these.
struct Column {
    const char* name;
    const char* type;
    bool notNull;
    int key;
};
struct TableShape {
    const char* table;
    std::vector<Column> columns;
};
// Has to change together with kSchema, or CheckShape refuses the very tables the schema makes. The
// profile_id of accounts is marked as nullable because the check reads the declared constraint,
// and the schema declares no NOT NULL there.
const TableShape kShapes[] = {
    {"accounts", {{"profile_id", "INTEGER", false, 1}, {"public_key", "BLOB", true, 0}}},
    {"friends", {{"owner", "INTEGER", true, 1}, {"friend", "INTEGER", true, 2}}},
    {"rankings",
     {{"tbl", "INTEGER", true, 1},
      {"profile_id", "INTEGER", true, 2},
      {"region", "INTEGER", true, 0},
      {"score", "INTEGER", true, 0},
      {"updated", "INTEGER", true, 0},
      {"data", "BLOB", true, 0}}},
};

// A column as the messages give it: "score INTEGER NOT NULL".
std::string ColumnText(const char* name, const char* type, bool notNull, int key)
{
    return std::string(name) + " " + type + (notNull ? " NOT NULL" : "") + (key != 0 ? " KEY" : "");
}

std::string ListText(const std::vector<std::string>& columns)
{
    std::string text = "(";
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i > 0 ? ", " : "") + columns[i];
    return text + ")";
}

} // namespace

// Closing a null handle does nothing, so a store that was never opened can be destroyed. SQLite
// refuses to close while statements are unfinalised, which is why each method's Statement ends
// with the method.
KartdStore::~KartdStore() { sqlite3_close(m_db); }

bool KartdStore::Open(const std::string& path, std::string& error)
{
    // Made owner-only before SQLite opens it: its journals take the
    // database file's permissions.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The mode given to open counts only for a file it creates; fchmod also narrows one that
    // already existed. O_NOFOLLOW makes the open fail when the path's last part is a symbolic
    // link.
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        error = "cannot open database " + path + ": " + std::strerror(errno);
        // Closed only after the message is built, as close may change errno.
        if (fd >= 0)
            close(fd);
        return false;
    }
    // Must come before SQLite opens the file: under POSIX, closing any descriptor of a file drops
    // all the locks the process holds on it, SQLite's included.
    close(fd);
    // Journals left by an earlier run keep their old permissions, so they are narrowed too.
    // Usually some do not exist, hence the ignored result.
    for (const char* journal : {"-wal", "-shm", "-journal"})
        chmod((path + journal).c_str(), 0600);
    // SQLite normally sets the handle even when opening fails, which lets the message quote it and
    // leaves the closing to the destructor; it stays null only when memory runs out. NOMUTEX means
    // that two threads must not use this connection at the same time.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !Exec(kSchema)) {
        error = "cannot open database " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        return false;
    }
    // A statement that meets another connection's lock retries for up to two seconds before it
    // fails.
    sqlite3_busy_timeout(m_db, 2000);
    // Asked before CheckShape, which would refuse such a table as well, but only with a list of
    // differing columns instead of the reason.
    Statement legacy(Prepare("SELECT 1 FROM pragma_table_info('accounts') WHERE name = 'token_hash'"));
    if (!legacy || sqlite3_step(*legacy) == SQLITE_ROW) {
        error = "database " + path + " keeps accounts as token hashes, which can log in when copied: start a new one";
        return false;
    }
    if (!CheckShape(error)) {
        error = "database " + path + " " + error + ": start a new one, or give --db another file";
        return false;
    }
    if (!LoadRankIndex()) {
        error = "cannot read the rankings of database " + path + ": " + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

// Compares each table's columns as text, in their declared order, so an extra, missing, moved or
// differently typed column is a mismatch. The text in `found` starts with a verb because Open puts
// the database's name before it.
bool KartdStore::CheckShape(std::string& found)
{
    for (const TableShape& shape : kShapes) {
        Statement info(Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)"));
        if (!info) {
            found = std::string("cannot be read: ") + sqlite3_errmsg(m_db);
            return false;
        }
        // The name is a literal that outlives the statement, so SQLite need not copy it.
        sqlite3_bind_text(*info, 1, shape.table, -1, SQLITE_STATIC);
        std::vector<std::string> has;
        while (sqlite3_step(*info) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(*info, 0));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(*info, 1));
            has.push_back(ColumnText(name != nullptr ? name : "", type != nullptr ? type : "",
                                     sqlite3_column_int(*info, 2) != 0, sqlite3_column_int(*info, 3)));
        }
        std::vector<std::string> wanted;
        for (const Column& c : shape.columns)
            wanted.push_back(ColumnText(c.name, c.type, c.notNull, c.key));
        if (has != wanted) {
            found = std::string("has a table ") + shape.table + " of the columns " + ListText(has) +
                    " where the service keeps " + ListText(wanted);
            return false;
        }
    }
    return true;
}

// Relies on ORDER BY tbl to bring each table's rows together, and hands a table over when the next
// one begins. For rows of tables 1, 1, 4, reaching 4 loads table 1 with two rows, and the load
// after the loop hands over table 4 with one.
bool KartdStore::LoadRankIndex()
{
    Statement select(Prepare("SELECT tbl, profile_id, region, score, updated FROM rankings ORDER BY tbl"));
    if (!select)
        return false;
    std::vector<KartdRankIndex::Entry> rows;
    // Stands for no table yet; PutScore writes table numbers from unsigned values, so none is
    // negative.
    int64_t table = -1;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(*select)) == SQLITE_ROW) {
        const int64_t rowTable = sqlite3_column_int64(*select, 0);
        if (rowTable != table && table >= 0)
            m_index.Load(static_cast<uint32_t>(table), std::move(rows));
        // A moved-from vector has no guaranteed contents, so it is cleared before it collects the
        // next table.
        if (rowTable != table)
            rows.clear();
        table = rowTable;
        KartdRankIndex::Entry row;
        row.profileId = static_cast<uint32_t>(sqlite3_column_int64(*select, 1));
        row.region = static_cast<uint8_t>(sqlite3_column_int(*select, 2));
        row.score = sqlite3_column_int(*select, 3);
        row.updated = static_cast<uint32_t>(sqlite3_column_int64(*select, 4));
        rows.push_back(row);
    }
    if (table >= 0)
        m_index.Load(static_cast<uint32_t>(table), std::move(rows));
    // The loop also ends on a read error; only SQLITE_DONE proves that every row was seen.
    return step == SQLITE_DONE;
}

// Runs all the statements in the text, stopping at the first that fails, so kSchema can go through
// in one call.
bool KartdStore::Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Returns null on failure. The caller owns the result and wraps it in a Statement at once.
sqlite3_stmt* KartdStore::Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    return statement;
}

uint32_t KartdStore::CreateAccount(const kartd::PublicKey& key)
{
    Statement insert(Prepare("INSERT INTO accounts (public_key) VALUES (?1)"));
    if (!insert)
        return 0;
    sqlite3_bind_blob(*insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(*insert) != SQLITE_DONE)
        return 0;
    // The profile_id column is an INTEGER PRIMARY KEY and so is the rowid itself. AUTOINCREMENT
    // starts at 1 and does not reuse the ids of deleted rows, which leaves 0 free to mean failure.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(m_db);
    // Profile ids are 32 bits on the wire and in friend codes.
    return id > 0 && id <= 0x7FFFFFFF ? static_cast<uint32_t>(id) : 0;
}

bool KartdStore::FindAccount(uint32_t profileId, kartd::PublicKey& key)
{
    Statement select(Prepare("SELECT public_key FROM accounts WHERE profile_id = ?1"));
    if (!select)
        return false;
    sqlite3_bind_int64(*select, 1, profileId);
    // A stored key of any other length counts as not found; this keeps the copy below within both
    // buffers and leaves `key` untouched on failure.
    if (sqlite3_step(*select) != SQLITE_ROW || sqlite3_column_bytes(*select, 0) != static_cast<int>(key.size()))
        return false;
    std::memcpy(key.data(), sqlite3_column_blob(*select, 0), key.size());
    return true;
}

// Replaces the whole list in one transaction, so a failure keeps the old one and an empty
// `friends` clears it. Repeats are ignored: 5, 5, 9 stores two rows. A friend needs no account
// here, but the owner does.
bool KartdStore::SetFriends(uint32_t owner, const std::vector<uint32_t>& friends)
{
    // IMMEDIATE takes the write lock now, so a busy database is found out before any row is
    // touched.
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = false;
    {
        Statement erase(Prepare("DELETE FROM friends WHERE owner = ?1"));
        Statement insert(Prepare("INSERT OR IGNORE INTO friends (owner, friend) VALUES (?1, ?2)"));
        if (erase && insert) {
            sqlite3_bind_int64(*erase, 1, owner);
            ok = sqlite3_step(*erase) == SQLITE_DONE;
            for (uint32_t friendId : friends) {
                if (!ok)
                    break;
                // A statement that has been stepped must be reset before it takes new values; on
                // the first pass this does nothing.
                sqlite3_reset(*insert);
                sqlite3_bind_int64(*insert, 1, owner);
                sqlite3_bind_int64(*insert, 2, friendId);
                ok = sqlite3_step(*insert) == SQLITE_DONE;
            }
        }
    }
    // The statements are finalised by the end of the block above, before the transaction closes. A
    // successful ROLLBACK still returns false through `ok`.
    return Exec(ok ? "COMMIT" : "ROLLBACK") && ok;
}

std::vector<uint32_t> KartdStore::Friends(uint32_t owner)
{
    std::vector<uint32_t> friends;
    Statement select(Prepare("SELECT friend FROM friends WHERE owner = ?1 ORDER BY friend"));
    if (!select)
        return friends;
    sqlite3_bind_int64(*select, 1, owner);
    while (sqlite3_step(*select) == SQLITE_ROW)
        friends.push_back(static_cast<uint32_t>(sqlite3_column_int64(*select, 0)));
    return friends;
}

// Looks one way only: owner 3 listing 8 does not tell whether 8 lists 3.
bool KartdStore::HasFriend(uint32_t owner, uint32_t friendId)
{
    Statement select(Prepare("SELECT 1 FROM friends WHERE owner = ?1 AND friend = ?2"));
    if (!select)
        return false;
    sqlite3_bind_int64(*select, 1, owner);
    sqlite3_bind_int64(*select, 2, friendId);
    return sqlite3_step(*select) == SQLITE_ROW;
}

// Keeps one row for each table and profile, and the newest put wins even when its score is worse
// than the stored one.
bool KartdStore::PutScore(uint32_t table, uint32_t profileId, uint8_t region, int32_t score, const uint8_t* data,
                          uint16_t dataSize, uint32_t now)
{
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = false;
    {
        Statement upsert(Prepare("INSERT INTO rankings (tbl, profile_id, region, score, updated, data) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (tbl, profile_id) DO UPDATE SET "
                                 "region = excluded.region, score = excluded.score, updated = excluded.updated, "
                                 "data = excluded.data"));
        if (upsert) {
            sqlite3_bind_int64(*upsert, 1, table);
            sqlite3_bind_int64(*upsert, 2, profileId);
            sqlite3_bind_int(*upsert, 3, region);
            sqlite3_bind_int(*upsert, 4, score);
            sqlite3_bind_int64(*upsert, 5, now);
            // An empty blob still needs a pointer, or it binds as NULL.
            static const uint8_t kEmpty = 0;
            sqlite3_bind_blob(*upsert, 6, dataSize ? data : &kEmpty, dataSize, SQLITE_TRANSIENT);
            ok = sqlite3_step(*upsert) == SQLITE_DONE;
        }
    }
    if (!Exec(ok ? "COMMIT" : "ROLLBACK") || !ok)
        return false;
    // Reached only after the commit, so a failed write never gives the index a score the database
    // lacks.
    m_index.Put(table, {score, now, profileId, region});
    return true;
}

namespace {

KartdRankIndex::View IndexView(const KartdStore::RankView& view)
{
    // Turns the window's length into the earliest time: since 3600 at now 10000 gives 6400. A
    // window of 0, or one reaching back to time 0 or beyond, gives 0, which also keeps the
    // unsigned subtraction from wrapping.
    return {view.table, view.region, view.ascending, view.since != 0 && view.since < view.now ? view.now - view.since : 0};
}

} // namespace

// Takes rank, score, region and time from the index entry and only the record from the database.
// Rows come back in the order of `ranked`; an entry whose row is not found is skipped, so the
// result can be shorter.
std::vector<kartd::RankRow> KartdStore::Read(uint32_t table, const std::vector<KartdRankIndex::Ranked>& ranked)
{
    std::vector<kartd::RankRow> rows;
    Statement select(Prepare("SELECT data FROM rankings WHERE tbl = ?1 AND profile_id = ?2"), &m_steps);
    if (!select)
        return rows;
    for (const KartdRankIndex::Ranked& r : ranked) {
        sqlite3_reset(*select);
        sqlite3_bind_int64(*select, 1, table);
        sqlite3_bind_int64(*select, 2, r.entry.profileId);
        if (sqlite3_step(*select) != SQLITE_ROW)
            continue;
        ++m_rowsRead;
        kartd::RankRow row;
        row.order = r.order;
        row.profileId = r.entry.profileId;
        row.score = r.entry.score;
        row.region = r.entry.region;
        row.updated = r.entry.updated;
        const int size = sqlite3_column_bytes(*select, 0);
        // A record that is empty or larger than the row's buffer is given as size 0, and the row
        // itself still counts.
        row.dataSize = static_cast<uint16_t>(size > 0 && size <= static_cast<int>(kartd::kRankDataBytes) ? size : 0);
        if (row.dataSize)
            std::memcpy(row.data.data(), sqlite3_column_blob(*select, 0), row.dataSize);
        rows.push_back(row);
    }
    return rows;
}

std::vector<kartd::RankRow> KartdStore::Top(const RankView& view, size_t limit)
{
    return Read(view.table, m_index.Top(IndexView(view), limit));
}

std::vector<kartd::RankRow> KartdStore::Near(const RankView& view, uint32_t profileId, size_t limit)
{
    return Read(view.table, m_index.Near(IndexView(view), profileId, limit));
}

// Profiles without a place in the view are left out. The ids come in the caller's order and Read
// keeps the order it is given, so the sort is what puts the best first.
std::vector<kartd::RankRow> KartdStore::Rows(const RankView& view, const std::vector<uint32_t>& profileIds)
{
    std::vector<KartdRankIndex::Ranked> ranked;
    for (uint32_t id : profileIds)
        if (const std::optional<KartdRankIndex::Ranked> own = m_index.Own(IndexView(view), id))
            ranked.push_back(*own);
    std::sort(ranked.begin(), ranked.end(),
              [](const KartdRankIndex::Ranked& a, const KartdRankIndex::Ranked& b) { return a.order < b.order; });
    return Read(view.table, ranked);
}
