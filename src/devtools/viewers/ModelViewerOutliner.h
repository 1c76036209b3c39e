#pragma once

#include <cstdint>

class BKTDynamicObject;
class KoDebugTreeItem;
class KoRenderInstance;
struct KoRenderTree;

// The model viewer's outliner page and text dump.
namespace ModelViewer {

// The page rebuilt from the preview entries (it keeps its visibility) and
// the statistics recounted.
void RepopulateOutliner();
void Outliner_PopulateInstance(KoDebugTreeItem* parent, KoRenderInstance* instance, BKTDynamicObject* object);
// Select functions that fill their line's children once.
void Outliner_FillBranches(void* instance, void* line);
void Outliner_FillOverrides(void* instance, void* line);
void Outliner_FillAnimations(void* tree, void* line);
void OutlineBranchRecursion(KoDebugTreeItem* parent, KoRenderInstance* instance, uint16_t first, const char* prefix);
// Steps an override line's float by 0.05 up to 2.0, then from 0.
void OveridableCallback(void* line, void* instance);
void TTYDumpSelected(const char*);
void TTYDumpBranch(const KoRenderTree* tree, uint16_t first, unsigned long indent, const char* prefix);

} // namespace ModelViewer
