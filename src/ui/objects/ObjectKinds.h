#pragma once

#include <cstdint>

#include "ui/viff/ViffObject.h"

class CObjectEntry;

// The object kinds that exist, by their four-character type: the size each
// takes in a scene's buffer and its in-place constructor.
struct ObjectKind {
    uint32_t type;
    uint32_t size;
    CObjectEntry* (*construct)(void* at, const Viff::Object::TableEntry* entry);
};

// Null for a kind with no class.
const ObjectKind* FindObjectKind(uint32_t type);
