#pragma once

// The Leaderboards native group: the ranking boards, score uploads, race
// records and the ranking tables' freshness, over the leaderboards object.
void InstallBoardsNatives();
