#pragma once

#include <cstdint>
#include <new>

#include "foundation/BigEndian.h"
#include "ui/objects/CObjectEntry.h"

// A drawable object for the tests, made on a "HELP" definition (key-frame
// hash at 0, its pointer at 8, layer at 16), counting its draws.
class UiTestObject : public CObjectEntry {
public:
    explicit UiTestObject(const Viff::Object::TableEntry* entry)
        : CObjectEntry(entry), m_record(entry->index.get())
    {
        m_key = entry->hash;
        BindKeyFrames(*reinterpret_cast<BEU32*>(m_record), *reinterpret_cast<BEU32*>(m_record + 8),
                      sizeof(Viff::KeyFrame::KeyFrameData));
    }

    bool Render() override
    {
        ++m_renders;
        return true;
    }
    const void* GetData() const override { return m_record; }
    int GetLayer() const override { return reinterpret_cast<const BEI32*>(m_record + 16)->Get(); }
    void StoreLayer(int layer) override { reinterpret_cast<BEI32*>(m_record + 16)->Set(layer); }
    uint32_t GetObjectSize() override { return (sizeof(UiTestObject) + 15) & ~15u; }

    int m_renders = 0;

private:
    char* m_record;
};
