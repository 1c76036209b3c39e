#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dwc/KartdMessages.h"

struct sqlite3;
struct sqlite3_stmt;

// The service's lasting data in one SQLite file: accounts (a profile id and
// the console's Ed25519 public key, which cannot sign), friend lists and
// ranking rows. Every change is one transaction and every value a bound
// parameter. The file and its journals are made readable by their owner only.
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
    // Every row of a table in ranking order (best first), region 255 meaning
    // every region; rows older than `since` seconds before `now` are left out
    // when `since` is not 0.
    std::vector<kartd::RankRow> Table(uint32_t table, uint8_t region, bool ascending, uint32_t since, uint32_t now);

private:
    bool Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);

    sqlite3* m_db = nullptr;
};
