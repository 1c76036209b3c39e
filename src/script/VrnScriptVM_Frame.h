#pragma once

#include <cstdint>

#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptVM.h"

// A frame with n arguments starts at slot m_fp:
//
//   m_fp              n, the argument count
//   m_fp+1 .. m_fp+n  the arguments, first lowest
//   m_fp+n+1          return position (code offset after the call; 0 marks an
//                     entry frame, started by the host)
//   m_fp+n+2          caller's m_fp, or in an entry frame the yield state at entry
//   m_fp+n+3, +4      entry frame over a suspended script only: its code
//                     offset and m_fp
//   above             locals, then temporaries
//
// The header words are stored with a tag of their own, kFrameWordType, which
// no value has: a script that overwrites or pops them is caught at the return
// instead of sending the program counter astray. Everything else that control
// flow reads was checked when the image was relocated.

namespace script_frame {

// The tag of the frame's header words: a type byte that no value has (types
// are below 128), so that a native's opaque SCVT_UNKNOWN result stays a value
// that scripts can store and read back.
inline constexpr auto kFrameWordType = static_cast<VrnScriptVarType>(0xFF);

// The first instruction of a script image.
inline const uint8_t* CodeStart(const VrnScriptVM_ScriptBinaryHeader* h)
{
    return reinterpret_cast<const uint8_t*>(h) + h->scriptBinOffset;
}

} // namespace script_frame
