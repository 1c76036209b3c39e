#pragma once

#include <cstdint>

#include "platform/ArenaPtr.h"

struct VrnScriptVM_ScriptBinaryHeader;
struct VrnScriptPackageScript;

// A script package (".sbn"): several compiled scripts in one file, loaded
// whole and registered by KoScriptManager. Stored big-endian; every offset
// is signed and counts from the field that holds it.
//
//   header   0 ident[8]  8 pScripts  12 numScripts  16 key[16]
//            32 pPackageName  36 totalHeaderSize
//   record   0 tree hook[16] (any content; cleared at registration)
//            16 hash (name hash of the script)  20 pName
//            24 pPackageHeader (the package's own header)
//            28 pScript (a compiled-script image)
//
// Layout the registry accepts: the header, the records, then the names,
// then the compiled scripts, each 4-byte aligned. Registration swaps the
// fields to host order and turns each offset into the arena address of its
// target, once; the unread totalHeaderSize then holds the header's own
// arena address, which marks the package as fixed up.

struct VrnScriptPackageHeader {
    char ident[8];                            // not checked
    ArenaPtr<VrnScriptPackageScript> pScripts;
    int32_t numScripts;
    uint8_t key[16];                          // not read
    ArenaPtr<const char> pPackageName;
    uint32_t totalHeaderSize;                 // not read; the fix-up mark once registered
};
static_assert(sizeof(VrnScriptPackageHeader) == 40);

struct VrnScriptPackageScript {
    uint32_t hook[4]; // the registry links side nodes: native links do not fit 16 bytes
    uint32_t hash;
    ArenaPtr<const char> pName;
    ArenaPtr<VrnScriptPackageHeader> pPackageHeader;
    ArenaPtr<VrnScriptVM_ScriptBinaryHeader> pScript;
};
static_assert(sizeof(VrnScriptPackageScript) == 32);
