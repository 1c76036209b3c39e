#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KartdRankIndex.h"
#include "platform/dwc/KartdMessages.h"

struct sqlite3;
struct sqlite3_stmt;

// The service's lasting data in one SQLite file: accounts (a profile id and
// the console's Ed25519 public key, which cannot sign), friend lists and
// ranking rows. Every change is one transaction and every value a bound
// parameter. The file and its journals are made readable by their owner only.
// The rows' places in the rankings are also kept in memory (KartdRankIndex),
// loaded when the file is opened and kept in step with every score put.
class KartdStore {
public:
    KartdStore() = default;
    ~KartdStore();
    KartdStore(const KartdStore&) = delete;
    KartdStore& operator=(const KartdStore&) = delete;

    bool Open(const std::string& path, std::string& error);

    // The new account's profile id, 0 on failure.
    uint32_t CreateAccount(const kartd::PublicKey& key);
    bool FindAccount(uint32_t profileId, kartd::PublicKey& key);

    bool SetFriends(uint32_t owner, const std::vector<uint32_t>& friends);
    std::vector<uint32_t> Friends(uint32_t owner);
    bool HasFriend(uint32_t owner, uint32_t friendId);

    bool PutScore(uint32_t table, uint32_t profileId, uint8_t region, int32_t score, const uint8_t* data,
                  uint16_t dataSize, uint32_t now);
    // The rows a ranking request sees: those of one table in one region (255:
    // every region), leaving out rows older than `since` seconds before `now`
    // when `since` is not 0.
    struct RankView {
        uint32_t table = 0;
        uint8_t region = 255;
        bool ascending = false;
        uint32_t since = 0;
        uint32_t now = 0;
    };
    // Each finds its rows and their ranks in the ranking index and reads
    // from the database only the rows it answers with, whatever the table's
    // size or the view's time window. Rows come best first with their rank
    // in `order`.
    // The first `limit` rows.
    std::vector<kartd::RankRow> Top(const RankView& view, size_t limit);
    // A window of `limit` rows round the profile's own; empty without one.
    std::vector<kartd::RankRow> Near(const RankView& view, uint32_t profileId, size_t limit);
    // The rows of these profiles.
    std::vector<kartd::RankRow> Rows(const RankView& view, const std::vector<uint32_t>& profileIds);
    // Ranking rows read so far.
    uint64_t RowsRead() const { return m_rowsRead; }
    // The database's steps over every ranking read so far: a dozen or so
    // for each row it reads.
    uint64_t StepsTaken() const { return m_steps; }

private:
    bool Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    // Every table's rows into the ranking index.
    // Whether every table has the columns the service keeps; else what the
    // database has instead, in `found`.
    bool CheckShape(std::string& found);
    bool LoadRankIndex();
    // The rows' stored records, read by their keys.
    std::vector<kartd::RankRow> Read(uint32_t table, const std::vector<KartdRankIndex::Ranked>& ranked);

    sqlite3* m_db = nullptr;
    KartdRankIndex m_index;
    uint64_t m_rowsRead = 0;
    uint64_t m_steps = 0;
};
