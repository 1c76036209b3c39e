#pragma once

#include <cstdint>

class EmSAPObject;

enum eSAPAxis : uint32_t {
    eSAP_XAxis = 0,
    eSAP_YAxis = 1,
    eSAP_ZAxis = 2,
    eSAP_NUM_AXES = 3,
};

// Where an end point stands among all end points of its axis: by value, and
// among equal values by its last move, as the neighbour swaps leave them (a
// move up ends above the equal values, a move down below them). Keys are
// unique, so boxes kept in different arrays compare as if in one.
struct SAPKey {
    bool operator<(const SAPKey& other) const
    {
        return m_fValue < other.m_fValue || (m_fValue == other.m_fValue && m_iStamp < other.m_iStamp);
    }

    float m_fValue;
    int64_t m_iStamp;
};

// One end of a box on one axis. The word is the box index above a lowest
// bit that is 1 for a maximum: index << 1 | isMax.
struct SAPEndPoint {
    static SAPEndPoint Make(uint32_t index, bool isMax, float value)
    {
        return SAPEndPoint{index << 1 | (isMax ? 1u : 0u), value};
    }
    uint32_t GetIndex() const { return m_uIndexAndMax >> 1; }
    bool IsMax() const { return (m_uIndexAndMax & 1u) != 0; }

    uint32_t m_uIndexAndMax;
    float m_fValue;
};

// An end point that carries its whole key, for arrays sorted only when read.
struct SAPKeyedEndPoint {
    SAPKey Key() const { return SAPKey{m_point.m_fValue, m_iStamp}; }

    SAPEndPoint m_point;
    int64_t m_iStamp;
};

// A box of the broad phase: where its end points stand in each axis array
// (the shared arrays, or its group's own). The positions are indexed by the
// end point's kind rather than picked by it, as the neighbour swaps write
// one for maxima and minima alike and cannot predict which.
struct SAPBox {
    uint32_t& Position(bool isMax, uint32_t axis) { return m_position[isMax][axis]; }
    uint32_t Position(bool isMax, uint32_t axis) const { return m_position[isMax][axis]; }
    uint32_t Min(uint32_t axis) const { return m_position[0][axis]; }
    uint32_t Max(uint32_t axis) const { return m_position[1][axis]; }

    uint32_t m_position[2][eSAP_NUM_AXES]; // [isMax][axis]
    EmSAPObject* m_pUserData;
    bool m_bInUse; // false once removed, until the index is handed out again
    // In its group's own arrays rather than the shared ones: its key never
    // pairs with itself.
    bool m_bApart;
    uint32_t m_uPairGroup; // the boxes of its object's key
};

// The keys of a box's end points, kept beside the boxes so that the swaps,
// which touch only positions, stay in fewer cache lines.
struct SAPBoxKeys {
    SAPKey Key(bool isMax, uint32_t axis) const { return SAPKey{m_fValue[isMax][axis], m_iStamp[isMax][axis]}; }
    void SetKey(bool isMax, uint32_t axis, const SAPKey& key)
    {
        m_fValue[isMax][axis] = key.m_fValue;
        m_iStamp[isMax][axis] = key.m_iStamp;
    }

    float m_fValue[2][eSAP_NUM_AXES]; // [isMax][axis]
    int64_t m_iStamp[2][eSAP_NUM_AXES];
};
