/*
 * Create calls through one file-level pointer that is never null: it starts at the plain creator,
 * and SetCreator turns null back into it.
 */
#include "racer/RevengeManagerBase.h"

#include <new>

namespace {

RevengeManagerBase* CreatePlainRevengeManager(Racer*) { return new (std::nothrow) RevengeManagerBase(); }

RevengeManagerBase::Creator g_revengeCreator = CreatePlainRevengeManager;

} // namespace

void RevengeManagerBase::SetCreator(Creator creator)
{
    g_revengeCreator = creator != nullptr ? creator : CreatePlainRevengeManager;
}

RevengeManagerBase* RevengeManagerBase::Create(Racer* owner) { return g_revengeCreator(owner); }
