/*
 * Builds fixed sets of requests and replies that the seed writer encodes into the codec fuzzers'
 * starting corpus. Each function fills its messages field by field and returns them in one vector,
 * whose order sets the number in each seed's file name, so the login becomes message0. The values
 * are constants or follow from loop indexes, so repeated runs yield the same samples. Some lists
 * are filled to their caps and others only in part.
 */
#pragma once

#include <cstring>
#include <vector>

#include "platform/dwc/DWC.h"
#include "platform/dwc/KartdMessages.h"

// One filled message of every type, as both sides write them.
inline std::vector<kartd::Request> SampleRequests()
{
    kartd::LoginRequest login;
    login.profileId = 77;
    login.publicKey.fill(0xA5);
    login.signature.fill(0x3C);
    login.gameProof.fill(0x5A);
    std::strcpy(login.gameName, "kart");
    // UTF-8 text whose last letter takes two bytes, so its byte length and letter count differ.
    std::strcpy(login.screenName, "Zo\xC3\xAB");
    kartd::SetFriendsRequest friends;
    friends.count = kartd::kMaxFriends;
    for (uint32_t i = 0; i < kartd::kMaxFriends; ++i)
        friends.profileIds[i] = 1000 + i;
    kartd::SetStatusRequest status;
    status.status = DWC_STATUS_MATCH_SC_SV;
    std::strcpy(status.text, "cmFjZQ==");
    kartd::RankPutRequest put;
    put.table = 9;
    put.score = -5;
    put.dataSize = kartd::kRankDataBytes;
    put.data.fill(7);
    kartd::RankGetRequest get;
    get.mode = DWC_RNK_GET_MODE_FRIENDS;
    get.limit = 31;
    get.count = 2;
    // Entry 0 keeps its default although count covers it.
    get.profileIds[1] = 3;
    kartd::ProfanityRequest words;
    words.count = 2;
    std::strcpy(words.words[1], "\xC3\xA9t\xC3\xA9");
    kartd::AnyStartRequest any;
    any.maxMembers = 8;
    any.filter = 0x107;
    any.udpPort = 4000;
    kartd::MatchJoinRequest join;
    join.hostProfileId = 5;
    join.udpPort = 4001;
    join.userData = {1, 2, 3, 4};
    return {login, friends, status, put, get, words, any, join, kartd::AttemptAnswerRequest{5, 1},
            kartd::MatchLeaveRequest{}, kartd::KeepAliveRequest{}, kartd::AnyChooseRequest{3},
            kartd::MatchHostRequest{4, 4002}};
}

inline std::vector<kartd::Reply> SampleReplies()
{
    kartd::ChallengeReply challenge;
    challenge.nonce.fill(3);
    kartd::RankRowsReply rows;
    rows.count = kartd::kMaxRankRows;
    for (uint32_t i = 0; i < kartd::kMaxRankRows; ++i) {
        rows.rows[i].order = i + 1;
        rows.rows[i].score = static_cast<int32_t>(i) - 4;
        // Sizes cycle through 0 to kRankDataBytes, both included, so row 0 carries no data and no
        // row exceeds that cap.
        rows.rows[i].dataSize = static_cast<uint16_t>(i % (kartd::kRankDataBytes + 1));
        rows.rows[i].data.fill(static_cast<uint8_t>(i));
    }
    kartd::FriendStatusReply status;
    status.profileId = 12;
    std::strcpy(status.text, "AAEC");
    kartd::ProfanityReply words;
    words.count = 3;
    words.bad[2] = 1;
    kartd::MatchedReply matched;
    matched.matchId = 7;
    matched.ownNode = 2;
    matched.count = 3;
    for (uint8_t i = 0; i < 3; ++i) {
        matched.members[i] = {i, 100u + i, 0x7F000001, static_cast<uint16_t>(4000 + i), {}};
        // Needs ownNode set above: nodes 0 and 1 get keys filled with 9 and 10, while node 2, the
        // receiver itself, has no pair and gets 0.
        matched.members[i].pairKey.fill(static_cast<uint8_t>(i == matched.ownNode ? 0 : 9 + i));
    }
    kartd::AnyCandidatesReply candidates;
    candidates.count = 2;
    candidates.matchIds = {4, 6};
    candidates.filters = {0x107, 0x207};
    kartd::MemberReply member;
    member.member = {3, 44, 0x7F000001, 4100, {}};
    member.member.pairKey.fill(11);
    return {challenge, kartd::LoginReply{2, 9, 1}, rows, status, words, kartd::RefusedReply{13}, matched, candidates,
            member, kartd::MemberGoneReply{1}, kartd::AttemptReply{8, {1, 2, 3, 4}},
            kartd::ClosedReply{kartd::kCloseMadeRoom}};
}
