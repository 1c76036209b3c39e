/*
 * Builds one named hash constant per audio class from a single list, so that a class is registered
 * by adding one line. The list macro applies whatever macro it is given to each class name, and
 * the expansion at the end uses it to define the constants. The list stays defined after this
 * header, so other code can expand it with a macro of its own. The order of the entries has no
 * effect on the values.
 */
#pragma once

#include <cstdint>

#include "foundation/VornHash.h"

// The type hash of every audio class: the name hash of its class name. Items
// carry theirs (XoAL1_Item::GetItemTypeHash), and code that must know what
// kind of item it holds compares them.
#define XO_ITEM_TYPES(X)                                                                                               \
    X(XoAL1_Item)                                                                                                      \
    X(XoAL1_PlaybackItem)                                                                                              \
    X(XoAL1_Group)                                                                                                     \
    X(XoAL1_ChannelData)                                                                                               \
    X(XoAL1_Channel)                                                                                                   \
    X(XoAL1_ChannelGroup)                                                                                              \
    X(XoAL1_Streamer)                                                                                                  \
    X(XoAL1_AudioManager)                                                                                              \
    X(XoAL1_Mix)                                                                                                       \
    X(XoAL1_MixPreset)                                                                                                 \
    X(XoAL2_Noise)                                                                                                     \
    X(XoAL2_Sounder)                                                                                                   \
    X(XoAL2_SounderGroup)                                                                                              \
    X(XoAL2_SoundInfo)                                                                                                 \
    X(XoAL2_SoundInfoGroup)                                                                                            \
    X(XoAL2_AudioGroup)                                                                                                \
    X(XoAL2_AudioCue)                                                                                                  \
    X(XoAL2_Comment)                                                                                                   \
    X(XoAL2_CommentManager)                                                                                            \
    X(XoAL2_Spot)

// Turns an entry such as XoAL1_Mix into Hash_XoAL1_Mix = Hash("XoAL1_Mix"). The text hashed is the
// entry's exact spelling, so renaming an entry changes both the constant's name and its value.
// Being inline, the constants can be defined in every source file that includes this header.
#define XO_ITEM_TYPE_HASH(name) inline constexpr uint32_t Hash_##name = Hash(#name);
// Needs no semicolon, since each expansion brings its own. Listing a class twice would define its
// constant twice and fail to compile.
XO_ITEM_TYPES(XO_ITEM_TYPE_HASH)
#undef XO_ITEM_TYPE_HASH
