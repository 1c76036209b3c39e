#include "KartdStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
    ~Statement()
    {
        if (m_steps != nullptr && m_statement != nullptr)
            *m_steps += static_cast<uint64_t>(sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_VM_STEP, 0));
        sqlite3_finalize(m_statement);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* operator*() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement;
    uint64_t* m_steps;
};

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
CREATE TABLE IF NOT EXISTS rankings (
    tbl INTEGER NOT NULL,
    profile_id INTEGER NOT NULL REFERENCES accounts(profile_id),
    region INTEGER NOT NULL,
    score INTEGER NOT NULL,
    updated INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (tbl, profile_id));
CREATE INDEX IF NOT EXISTS rankings_order ON rankings (tbl, score, updated, profile_id);
CREATE INDEX IF NOT EXISTS rankings_region_order ON rankings (tbl, region, score, updated, profile_id);
)";

} // namespace

KartdStore::~KartdStore() { sqlite3_close(m_db); }

bool KartdStore::Open(const std::string& path, std::string& error)
{
    // Made owner-only before SQLite opens it: its journals take the
    // database file's permissions.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        error = "cannot open database " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    close(fd);
    for (const char* journal : {"-wal", "-shm", "-journal"})
        chmod((path + journal).c_str(), 0600);
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !Exec(kSchema)) {
        error = "cannot open database " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    Statement legacy(Prepare("SELECT 1 FROM pragma_table_info('accounts') WHERE name = 'token_hash'"));
    if (!legacy || sqlite3_step(*legacy) == SQLITE_ROW) {
        error = "database " + path + " keeps accounts as token hashes, which can log in when copied: start a new one";
        return false;
    }
    return true;
}

bool KartdStore::Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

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
    if (sqlite3_step(*select) != SQLITE_ROW || sqlite3_column_bytes(*select, 0) != static_cast<int>(key.size()))
        return false;
    std::memcpy(key.data(), sqlite3_column_blob(*select, 0), key.size());
    return true;
}

bool KartdStore::SetFriends(uint32_t owner, const std::vector<uint32_t>& friends)
{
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
                sqlite3_reset(*insert);
                sqlite3_bind_int64(*insert, 1, owner);
                sqlite3_bind_int64(*insert, 2, friendId);
                ok = sqlite3_step(*insert) == SQLITE_DONE;
            }
        }
    }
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

bool KartdStore::HasFriend(uint32_t owner, uint32_t friendId)
{
    Statement select(Prepare("SELECT 1 FROM friends WHERE owner = ?1 AND friend = ?2"));
    if (!select)
        return false;
    sqlite3_bind_int64(*select, 1, owner);
    sqlite3_bind_int64(*select, 2, friendId);
    return sqlite3_step(*select) == SQLITE_ROW;
}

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
    return Exec(ok ? "COMMIT" : "ROLLBACK") && ok;
}

namespace {

// The rows a ranking request may see, and their order: best first, ties to
// the earlier score, then the lower profile id, so that every reader sees
// one order. ?1 table, ?2 region, ?3 oldest update. Every region (255) and
// one region each have an index in that order, so a read walks only the
// rows it answers with.
constexpr const char* kColumns = "SELECT profile_id, score, region, updated, data FROM rankings ";
constexpr const char* kFilters[2] = {"WHERE tbl = ?1 AND region = ?2 AND updated >= ?3 ",
                                     "WHERE tbl = ?1 AND ?2 = 255 AND updated >= ?3 "};
constexpr const char* kBest[2] = {"ORDER BY score DESC, updated ASC, profile_id ASC ",
                                  "ORDER BY score ASC, updated ASC, profile_id ASC "};
constexpr const char* kWorst[2] = {"ORDER BY score ASC, updated DESC, profile_id DESC ",
                                   "ORDER BY score DESC, updated DESC, profile_id DESC "};
// Rows ranked before the row (?4 score, ?5 updated, ?6 profile id).
constexpr const char* kBefore[2] = {
    "AND (score > ?4 OR (score = ?4 AND (updated < ?5 OR (updated = ?5 AND profile_id < ?6)))) ",
    "AND (score < ?4 OR (score = ?4 AND (updated < ?5 OR (updated = ?5 AND profile_id < ?6)))) "};
constexpr const char* kAfter[2] = {
    "AND (score < ?4 OR (score = ?4 AND (updated > ?5 OR (updated = ?5 AND profile_id >= ?6)))) ",
    "AND (score > ?4 OR (score = ?4 AND (updated > ?5 OR (updated = ?5 AND profile_id >= ?6)))) "};

const char* Filter(const KartdStore::RankView& view) { return kFilters[view.region == 255 ? 1 : 0]; }

} // namespace

sqlite3_stmt* KartdStore::PrepareView(const RankView& view, const std::string& sql)
{
    sqlite3_stmt* statement = Prepare(sql.c_str());
    if (!statement)
        return nullptr;
    sqlite3_bind_int64(statement, 1, view.table);
    sqlite3_bind_int(statement, 2, view.region);
    sqlite3_bind_int64(statement, 3, view.since != 0 && view.since < view.now ? view.now - view.since : 0);
    return statement;
}

void KartdStore::BindRow(sqlite3_stmt* statement, const kartd::RankRow& row)
{
    sqlite3_bind_int(statement, 4, row.score);
    sqlite3_bind_int64(statement, 5, row.updated);
    sqlite3_bind_int64(statement, 6, row.profileId);
}

void KartdStore::ReadRows(sqlite3_stmt* statement, size_t limit, std::vector<kartd::RankRow>& rows)
{
    while (rows.size() < limit && sqlite3_step(statement) == SQLITE_ROW) {
        ++m_rowsRead;
        kartd::RankRow row;
        row.profileId = static_cast<uint32_t>(sqlite3_column_int64(statement, 0));
        row.score = sqlite3_column_int(statement, 1);
        row.region = static_cast<uint8_t>(sqlite3_column_int(statement, 2));
        row.updated = static_cast<uint32_t>(sqlite3_column_int64(statement, 3));
        const int size = sqlite3_column_bytes(statement, 4);
        row.dataSize = static_cast<uint16_t>(size > 0 && size <= static_cast<int>(kartd::kRankDataBytes) ? size : 0);
        if (row.dataSize)
            std::memcpy(row.data.data(), sqlite3_column_blob(statement, 4), row.dataSize);
        rows.push_back(row);
    }
}

uint32_t KartdStore::Count(const RankView& view, const char* condition, const kartd::RankRow* row)
{
    Statement count(PrepareView(view, std::string("SELECT COUNT(*) FROM rankings ") + Filter(view) + condition),
                    &m_steps);
    if (!count)
        return 0;
    if (row)
        BindRow(*count, *row);
    return sqlite3_step(*count) == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(*count, 0)) : 0;
}

std::vector<kartd::RankRow> KartdStore::Top(const RankView& view, size_t limit)
{
    std::vector<kartd::RankRow> rows;
    Statement select(PrepareView(view, std::string(kColumns) + Filter(view) + kBest[view.ascending] + "LIMIT ?4"),
                     &m_steps);
    if (!select)
        return rows;
    sqlite3_bind_int64(*select, 4, static_cast<sqlite3_int64>(limit));
    ReadRows(*select, limit, rows);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].order = static_cast<uint32_t>(i + 1);
    return rows;
}

bool KartdStore::OwnRow(const RankView& view, uint32_t profileId, kartd::RankRow& row)
{
    std::vector<kartd::RankRow> own;
    Statement select(PrepareView(view, std::string(kColumns) + Filter(view) + "AND profile_id = ?4"), &m_steps);
    if (!select)
        return false;
    sqlite3_bind_int64(*select, 4, profileId);
    ReadRows(*select, 1, own);
    if (own.empty())
        return false;
    row = own[0];
    row.order = Count(view, kBefore[view.ascending], &row) + 1;
    return true;
}

std::vector<kartd::RankRow> KartdStore::Near(const RankView& view, uint32_t profileId, size_t limit)
{
    std::vector<kartd::RankRow> rows;
    kartd::RankRow own;
    if (limit == 0 || !OwnRow(view, profileId, own))
        return rows;
    // A window of `limit` rows with the own row in its middle, moved back
    // from the end of the table so that it stays full.
    const size_t at = own.order - 1;
    const size_t total = Count(view, "", nullptr);
    size_t first = at > limit / 2 ? at - limit / 2 : 0;
    first = std::min(first, total > limit ? total - limit : 0);
    Statement before(PrepareView(view, std::string(kColumns) + Filter(view) + kBefore[view.ascending] +
                                           kWorst[view.ascending] + "LIMIT ?7"),
                     &m_steps);
    Statement after(PrepareView(view, std::string(kColumns) + Filter(view) + kAfter[view.ascending] +
                                          kBest[view.ascending] + "LIMIT ?7"),
                    &m_steps);
    if (!before || !after)
        return rows;
    BindRow(*before, own);
    sqlite3_bind_int64(*before, 7, static_cast<sqlite3_int64>(at - first));
    ReadRows(*before, at - first, rows);
    std::reverse(rows.begin(), rows.end());
    BindRow(*after, own);
    sqlite3_bind_int64(*after, 7, static_cast<sqlite3_int64>(limit - rows.size()));
    ReadRows(*after, limit, rows);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].order = static_cast<uint32_t>(first + i + 1);
    return rows;
}

std::vector<kartd::RankRow> KartdStore::Rows(const RankView& view, const std::vector<uint32_t>& profileIds)
{
    std::vector<kartd::RankRow> rows;
    for (uint32_t id : profileIds) {
        kartd::RankRow row;
        if (OwnRow(view, id, row))
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const kartd::RankRow& a, const kartd::RankRow& b) { return a.order < b.order; });
    return rows;
}
