// Grades: a score against rule 0's thresholds, and back.
#include "progress/missions/Mission.h"

#include <cmath>

#include "progress/missions/MissionRule.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"

// Besides returning the grade, each call stores it in Rank, even though the method is const.
// Thresholds are indexed from the best grade to E. For times of 60, 70 and 80 at the last three
// steps of such a scale, 75 is below 80 but not below 70, so it stops at 70's grade.
eRank Mission::RankOfScore(float score) const
{
    if (iNumRules == 0) {
        Rank = RANK_E;
        return Rank;
    }
    const int32_t* t = Rules[0]->m_pRankScoreArray;
    uint32_t r = 0;
    // The negated comparison also sends a NaN score down to E.
    if (bHigherScoreIsBetter()) {
        // Higher is better: the first grade whose threshold the score reaches.
        while (r <= RANK_E && !(score >= static_cast<float>(t[r])))
            ++r;
    } else {
        // Lower is better (times): the best grade whose threshold is not
        // above the score; anything below AA's earns AAA.
        r = RANK_E;
        while (score < static_cast<float>(t[r]) && r > 0)
            --r;
    }
    // A score that reaches no threshold leaves the first loop one past E; this brings it back to
    // E.
    Rank = static_cast<eRank>(r < RANK_E ? r : RANK_E);
    return Rank;
}

// The direction is read from rule 0's two end thresholds. Equal ends, or no rules, count as higher
// is better.
bool Mission::bHigherScoreIsBetter() const
{
    return iNumRules == 0 || Rules[0]->m_pRankScoreArray[RANK_AAA] >= Rules[0]->m_pRankScoreArray[RANK_E];
}

float Mission::ScoreOfRank(eRank rank) const
{
    if (iNumRules == 0 || rank > RANK_E)
        return 0.0f;
    // Thresholds are signed: a negative one stays negative.
    return static_cast<float>(Rules[0]->m_pRankScoreArray[rank]);
}

// A racer without info is graded as if the score were 0.
eRank Mission::eGetCurrentRank(uint32_t racer) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(racer);
    return RankOfScore(info != nullptr ? info->m_fMissionScore : 0.0f);
}

uint32_t Mission::uiGetRankScore(eRank rank) const
{
    if (iNumRules == 0 || rank > RANK_E)
        return 0;
    return static_cast<uint32_t>(Rules[0]->m_pRankScoreArray[rank]);
}

void Mission::ResetMissionScores(eRank rank)
{
    for (uint32_t k = 0; k < RaceHandler::GetNumRacers(); ++k) {
        RacerInfo* info = RaceHandler::GetRacerInfo(k);
        if (info == nullptr)
            continue;
        // RANK_MAX means "keep what was earned": the score drops back to its grade's threshold, so
        // 870 with thresholds of 1000 and 800 becomes 800. The rules' own scores are left alone on
        // this path.
        if (rank == RANK_MAX) {
            const eRank earned = RankOfScore(info->m_fMissionScore);
            info->m_uMissionRank = earned;
            info->m_fMissionScore = ScoreOfRank(earned);
            continue;
        }
        const float score = ScoreOfRank(rank);
        info->m_fMissionScore = score;
        info->m_uMissionRank = rank;
        // Racer numbers past the rules' score arrays still get their RacerInfo reset, but no write
        // into fScore.
        for (uint32_t r = 0; r < iNumRules && k < MissionRule::kNumRacers; ++r)
            Rules[r]->fScore[k] = score;
    }
}

// Tells how far the score has come from its grade's threshold towards the next better one. With
// 600 and 800, a score of 650 gives 50 / 200 = 0.25.
float Mission::fGetScoreRankDivide(const Racer* racer) const
{
    const RacerInfo* info = racer != nullptr ? RaceHandler::GetRacerInfo(racer) : nullptr;
    if (info == nullptr || iNumRules == 0)
        return 0.0f;
    const float score = info->m_fMissionScore;
    const eRank rank = RankOfScore(score);
    if (rank == RANK_AAA)
        return 1.0f;
    const float hi = static_cast<float>(Rules[0]->m_pRankScoreArray[rank]);
    const float lo = static_cast<float>(Rules[0]->m_pRankScoreArray[rank - 1]);
    // Only a score short of E's threshold gets here, where higher is better; it is measured from
    // zero instead.
    if (score < hi)
        return score / hi;
    // Equal thresholds leave no band to divide by, so the racer counts as all the way through.
    const float band = std::fabs(lo - hi);
    return band == 0.0f ? 1.0f : (score - hi) / band;
}
