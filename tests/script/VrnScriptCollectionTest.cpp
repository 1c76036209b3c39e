/*
 * Drives the script VM's array and map handlers and its counted global variables, mostly by
 * calling the handler objects directly instead of running bytecode. Small helpers build values,
 * the tests act on a value's data word, and sizes, capacities and reference counts are then read
 * straight from the structures behind it. Several tests note the script heap in use, work inside
 * an inner scope and compare again after it, so whatever they create has to be released by the end
 * of that scope. Constant collections come from an assembled image and are used in place, which
 * means the image must outlive the values that point into it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ScriptTestVM.h"
#include "VrnScriptAssembler.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVMMapTypeHandler.h"

using VMValue = VrnScriptVM::VMValue;
using Array = VrnScriptVMArrayTypeHandler;

namespace {

VMValue IntValue(int v)
{
    VMValue x;
    x = v;
    return x;
}

// The returned value ends up as the string's one holder. The globals test relies on this: after
// storing such a value and reading it back once, it expects a count of 2.
VMValue Text(const char* t)
{
    VMValue x;
    x = VrnScriptVM::CreateRefString(t);
    return x;
}

// Casts without looking at m_type, so v must hold an array. The pointer is borrowed and keeps no
// reference, so v has to stay alive while it is used.
const VrnScriptVMArrayData* ArrayOf(const VMValue& v)
{
    return static_cast<const VrnScriptVMArrayData*>(v.m_data.GetPointer());
}

TEST(ScriptArray, StoresPastTheEndGrowToExactlyTheNewLength)
{
    const uint32_t before = ScriptHeapUsed();
    {
        VMValue a;
        ASSERT_TRUE(Array::CreateArray(&a, 0));
        // Index 5 on an empty array makes length 6: the new element lands in the last slot and
        // slots 0 to 4 are filled with null.
        EXPECT_TRUE(g_arrayTypeHandler.SetCollectionElement(a.m_data, IntValue(5), Text("x")));
        EXPECT_EQ(ArrayOf(a)->size, 6);
        EXPECT_EQ(ArrayOf(a)->capacity, 6);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Array::Get(a, i)->m_type, SCVT_NULL);
        // A negative index is refused outright and must not change the length.
        EXPECT_FALSE(g_arrayTypeHandler.SetCollectionElement(a.m_data, IntValue(-1), IntValue(1)));
        EXPECT_EQ(ArrayOf(a)->size, 6);

        // String and float keys address by their integer value.
        VMValue three;
        // 3.7 addresses slot 3, the same slot the text "3" stores to below, so reading through the
        // float key gives the 33 stored through the string key.
        three = 3.7f;
        EXPECT_TRUE(g_arrayTypeHandler.SetCollectionElement(a.m_data, Text("3"), IntValue(33)));
        VMValue out;
        ASSERT_TRUE(g_arrayTypeHandler.GetCollectionElement(a.m_data, three, &out));
        EXPECT_EQ(out.m_data.vali, 33);
        // With length 6 the last index is 5, so 6 is the first one a read refuses.
        EXPECT_FALSE(g_arrayTypeHandler.GetCollectionElement(a.m_data, IntValue(6), &out));
        EXPECT_EQ(out.m_data.vali, 33); // untouched

        VMValue asFloat;
        // An array converts to a number as its length, here 6.
        EXPECT_TRUE(g_arrayTypeHandler.Convert(a.m_data, SCVT_FLOAT, &asFloat));
        EXPECT_EQ(asFloat.m_data.valf, 6.0f);
    }
    EXPECT_EQ(ScriptHeapUsed(), before); // the last release freed elements and block
}

// Appending element by element reallocates a bounded number of times, and
// the room held beyond the length stays below half of it and below 256
// elements; when that room does not fit the heap, the exact length does.
TEST(ScriptArray, AppendsGrowWithBoundedRoomAndFallBackToTheExactLength)
{
    const uint32_t before = ScriptHeapUsed();
    {
        VMValue a;
        ASSERT_TRUE(Array::CreateArray(&a, 0));
        int reallocations = 0;
        for (int i = 0; i < 2000; ++i) {
            const int32_t capacity = ArrayOf(a)->capacity;
            ASSERT_TRUE(g_arrayTypeHandler.SetCollectionElement(a.m_data, IntValue(i), IntValue(i)));
            // A changed capacity stands for one reallocation; the comparison adds 1 or 0.
            reallocations += ArrayOf(a)->capacity != capacity;
            const int32_t room = ArrayOf(a)->capacity - ArrayOf(a)->size;
            ASSERT_EQ(ArrayOf(a)->size, i + 1);
            ASSERT_GE(room, 0);
            // The 4 added to half the length leaves short arrays some slack. At length 10 the room
            // may be min(256, 9) = 9 elements, at length 1000 it is min(256, 504) = 256.
            ASSERT_LE(room, std::min(256, (i + 1) / 2 + 4)) << "at length " << i + 1;
        }
        EXPECT_LT(reallocations, 40); // not one per append
        VMValue out;
        ASSERT_TRUE(g_arrayTypeHandler.GetCollectionElement(a.m_data, IntValue(1999), &out));
        EXPECT_EQ(out.m_data.vali, 1999);

        // 200 elements (1600 bytes) whose next store would take room for 300
        // (2400 bytes): with no free block that large, it takes 201.
        VMValue b;
        ASSERT_TRUE(Array::CreateArray(&b, 200));
        std::vector<void*> held;
        // Each pass takes all but about 1900 bytes of the largest free block, until no block of
        // 2000 is left. What remains can hold 201 elements (1608 bytes) but not 300 (2400 bytes),
        // so the roomy request must fail while the exact one succeeds.
        for (uint32_t largest; (largest = g_pScriptHeap->LargestFreeBlock()) >= 2000;)
            held.push_back(VrnScriptAlloc(largest - 1900, nullptr));
        EXPECT_TRUE(g_arrayTypeHandler.SetCollectionElement(b.m_data, IntValue(200), IntValue(7)));
        EXPECT_EQ(ArrayOf(b)->size, 201);
        EXPECT_EQ(ArrayOf(b)->capacity, 201);
        // The held blocks are plain allocations that no value owns, so they must be given back
        // here or the heap comparison below fails.
        for (void* p : held)
            VrnScriptFree(p);
    }
    EXPECT_EQ(ScriptHeapUsed(), before);
}

TEST(ScriptArray, RemovalShiftsDownAndKeepsTheCapacity)
{
    VMValue a;
    ASSERT_TRUE(Array::CreateArray(&a, 3));
    for (int i = 0; i < 3; ++i)
        Array::Set(a, i, IntValue(10 + i));
    // The length is 3. Index 4 fails, while index 3, equal to the length, is accepted and removes
    // nothing; the size check after the two calls pins this down.
    EXPECT_FALSE(g_arrayTypeHandler.RemoveCollectionElement(a.m_data, IntValue(4)));
    EXPECT_TRUE(g_arrayTypeHandler.RemoveCollectionElement(a.m_data, IntValue(3)));
    EXPECT_EQ(Array::GetSize(a), 3);
    // Taking out slot 0 of 10, 11, 12 moves 11 and 12 down one place. The block is not shrunk, so
    // the capacity stays 3.
    EXPECT_TRUE(g_arrayTypeHandler.RemoveCollectionElement(a.m_data, IntValue(0)));
    EXPECT_EQ(Array::GetSize(a), 2);
    EXPECT_EQ(ArrayOf(a)->capacity, 3);
    EXPECT_EQ(Array::Get(a, 0)->m_data.vali, 11);
    EXPECT_EQ(Array::Get(a, 1)->m_data.vali, 12);
    // Reading past the end gives the address of the shared null value, not a null pointer, so
    // callers can look at m_type without a check first.
    EXPECT_EQ(Array::Get(a, 2), &VrnScriptVM::null);

    VMValue keys;
    // The keys of an array are its indices as a new array, here 0 and 1.
    ASSERT_TRUE(g_arrayTypeHandler.GetCollectionKeys(a.m_data, keys));
    ASSERT_EQ(Array::GetSize(keys), 2);
    EXPECT_EQ(Array::Get(keys, 1)->m_data.vali, 1);

    TestVM vm;
    g_arrayTypeHandler.DebugPrint(&vm, a.m_data);
    // Two elements give one separator between the opening and closing pieces.
    EXPECT_EQ(vm.m_printed, (std::vector<std::string>{"sarray(", ",", ")"}));
}

TEST(ScriptArray, ComparesOnlyWithNull)
{
    TestVM vm;
    VMValue a;
    ASSERT_TRUE(Array::CreateArray(&a, 1));
    vm.Push(a);
    vm.PushNull();
    vm.EvaluateOperator(OPID_EQ);
    EXPECT_EQ(vm.Pop<int>(), 0);
    // The operands are swapped against the first case, so null is tried on the left as well as on
    // the right.
    vm.PushNull();
    vm.Push(a);
    vm.EvaluateOperator(OPID_NEQ);
    EXPECT_EQ(vm.Pop<int>(), 1);
    // Against anything but null the comparison has no answer: the result is null, not 0, and a
    // diagnostic names both types.
    vm.Push(a);
    vm.PushInt(1);
    vm.EvaluateOperator(OPID_EQ);
    EXPECT_EQ(vm.Pop<VMValue>().m_type, SCVT_NULL);
    EXPECT_TRUE(vm.Printed("cannot evaluate sarray==int"));
}

// Creating an object without arguments gives an empty map. EXPECT is used because the ASSERT
// macros return without a value and so cannot stand in a function that returns one.
VMValue Map()
{
    VrnScriptVM_IndexFunctionArgs args;
    EXPECT_TRUE(g_mapTypeHandler.CreateObject(&args));
    return args.result;
}

TEST(ScriptMap, KeysOfOneTypeBehaveAsADictionary)
{
    const uint32_t before = ScriptHeapUsed();
    {
        // Built from argument pairs, as the object-creation opcode does.
        TestVM vm;
        // Arguments are key then value: "b" 2, "a" 1, "b" 3. The repeated key replaces its earlier
        // value, so the map has two entries and "b" reads 3.
        vm.Push(Text("b"));
        vm.PushInt(2);
        vm.Push(Text("a"));
        vm.PushInt(1);
        vm.Push(Text("b"));
        vm.PushInt(3);
        VrnScriptVM_IndexFunctionArgs args;
        // Types and values are parallel arrays read in place from the VM's stack, so the VM must
        // still hold the six values when CreateObject runs.
        args.pArgTypes = vm.m_pTypeStack;
        args.pArgValues = vm.m_pStack;
        args.noArgs = 6;
        ASSERT_TRUE(g_mapTypeHandler.CreateObject(&args));
        vm.Pop<VMValue>();
        VMValue m = args.result;
        // Drops the second reference to the map, leaving m as its holder.
        args.result = VrnScriptVM::null;
        int size = 0;
        g_mapTypeHandler.GetCollectionSize(m.m_data, &size);
        EXPECT_EQ(size, 2);

        VMValue keys;
        ASSERT_TRUE(g_mapTypeHandler.GetCollectionKeys(m.m_data, keys));
        ASSERT_EQ(Array::GetSize(keys), 2);
        // Keys are listed in text order, not in the order they were stored: "b" went in first but
        // comes second.
        EXPECT_STREQ(ScriptText(*Array::Get(keys, 0)), "a");
        EXPECT_STREQ(ScriptText(*Array::Get(keys, 1)), "b");

        // A run-time string finds a constant one with the same text.
        ValueMaker make;
        VMValue out;
        ASSERT_TRUE(g_mapTypeHandler.GetCollectionElement(m.m_data, make.Make(Val::C("b")), &out));
        EXPECT_EQ(out.m_data.vali, 3);
        // A key of another type finds nothing, whatever the tree's shape.
        out = VrnScriptVM::null;
        EXPECT_FALSE(g_mapTypeHandler.GetCollectionElement(m.m_data, IntValue(0), &out));
        EXPECT_FALSE(g_mapTypeHandler.GetCollectionElement(m.m_data, IntValue(1), &out));
        EXPECT_EQ(out.m_type, SCVT_NULL);

        EXPECT_TRUE(g_mapTypeHandler.RemoveCollectionElement(m.m_data, Text("a")));
        // Removing a key that is already gone reports false, which lets the random test below
        // compare the result with its reference.
        EXPECT_FALSE(g_mapTypeHandler.RemoveCollectionElement(m.m_data, Text("a")));
        EXPECT_TRUE(g_mapTypeHandler.RemoveCollectionElement(m.m_data, Text("b")));
        // An emptied map has no first item, so its iterator is null, and its key list is an empty
        // array, not a failure.
        EXPECT_EQ(g_mapTypeHandler.GetCollectionIterator(m.m_data), nullptr);
        ASSERT_TRUE(g_mapTypeHandler.GetCollectionKeys(m.m_data, keys));
        EXPECT_EQ(Array::GetSize(keys), 0);
        VrnScriptVM_IndexFunctionArgs odd;
        // Three arguments cannot be split into pairs. The argument pointers are not set here, so
        // the count alone has to cause the refusal, and the result must stay null.
        odd.noArgs = 3;
        EXPECT_FALSE(g_mapTypeHandler.CreateObject(&odd));
        EXPECT_EQ(odd.result.m_type, SCVT_NULL);
    }
    EXPECT_EQ(ScriptHeapUsed(), before);
}

TEST(ScriptMap, MixedKeysOrderByTypeThenValue)
{
    VMValue m = Map();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ValueMaker make;
    // Int 1 and uint 1 have the same bits and must stay separate entries. Uint 0x80000000 would
    // sort before uint 1 if it were compared as signed. Each key's value is its index in this
    // table.
    const Val keys[] = {Val::S("z"), Val::I(1),          Val::I(-1),   Val::U(0x80000000u), Val::U(1),
                        Val::F(2.5f), Val::F(nan),       Val::P(7),    Val::N()};
    for (size_t i = 0; i < std::size(keys); ++i)
        ASSERT_TRUE(g_mapTypeHandler.SetCollectionElement(m.m_data, make.Make(keys[i]), IntValue(static_cast<int>(i))));
    int size = 0;
    g_mapTypeHandler.GetCollectionSize(m.m_data, &size);
    EXPECT_EQ(size, static_cast<int>(std::size(keys))); // NaN matched nothing
    for (size_t i = 0; i < std::size(keys); ++i) {
        if (keys[i].type == SCVT_FLOAT && i == 6)
            continue; // a NaN key is stored but, like NaN, equals nothing else
        VMValue out;
        ASSERT_TRUE(g_mapTypeHandler.GetCollectionElement(m.m_data, make.Make(keys[i]), &out)) << i;
        EXPECT_EQ(out.m_data.vali, static_cast<int>(i));
    }
    // Iteration is in key order: null, floats, ints (signed), uints (unsigned), ...
    std::vector<std::string> order;
    VMValue key;
    VMValue data;
    // GetCollectionItem returning false ends the loop, and NextCollectionItem moves the iterator
    // through its address. NaN is recognised by being unequal to itself and given a fixed name for
    // the comparison.
    for (void* it = g_mapTypeHandler.GetCollectionIterator(m.m_data);
         g_mapTypeHandler.GetCollectionItem(m.m_data, it, &key, &data); g_mapTypeHandler.NextCollectionItem(m.m_data, &it))
        order.push_back(key.m_type == SCVT_FLOAT && key.m_data.valf != key.m_data.valf ? "float nan" : Describe(key));
    EXPECT_EQ(order, (std::vector<std::string>{"null", "float 2.500000", "float nan", "int -1", "int 1", "uint 1",
                                               "uint 2147483648", "funcptr 7", "string z"}));
}

// Stores, look-ups and removals in random order over int, string (counted
// and constant for the same texts) and float keys agree with an ordered
// reference at every step, iteration keeps the key order, and the map gives
// back all its memory.
TEST(ScriptMap, RandomStoresAndRemovalsAgreeWithAnOrderedReference)
{
    const uint32_t before = ScriptHeapUsed();
    {
        // The fixed seed makes a failing step come back on each run.
        std::mt19937 rng(17);
        ValueMaker make;
        static const char* const kTexts[] = {"a", "b", "vx", "mass", "x", "", "zz", "item 7", "7"};
        // The key order: floats, then ints, then strings (by type number).
        using RefKey = std::tuple<int, float, int, std::string>;
        std::map<RefKey, int> reference;
        // The first half stores no float keys, which the tree alone holds.
        auto pick = [&](Val* key, int step) {
            // Kind 0 is a float, 1 an int, 2 a counted string and 3 a constant one. Steps below
            // 2000 draw from 1 to 3, later steps from 0 to 3.
            const int kind = static_cast<int>(step < 2000 ? 1 + rng() % 3 : rng() % 4);
            if (kind == 0) {
                // Gives 0 to 3.5 in steps of one half, all exact in binary. Such a small range
                // makes stores, look-ups and removals meet the same key often.
                const float f = static_cast<float>(rng() % 8) / 2.0f;
                *key = Val::F(f);
                return RefKey{SCVT_FLOAT, f, 0, ""};
            }
            if (kind == 1) {
                const int i = static_cast<int>(rng() % 200) - 100;
                *key = Val::I(i);
                return RefKey{SCVT_INT, 0.0f, i, ""};
            }
            // Both string kinds map to one reference key, so an entry stored under a counted "a"
            // must be found and removed by a constant "a".
            const char* text = kTexts[rng() % std::size(kTexts)];
            *key = kind == 2 ? Val::S(text) : Val::C(text);
            return RefKey{SCVT_STRING, 0.0f, 0, text};
        };
        VMValue m = Map();
        for (int step = 0; step < 4000; ++step) {
            Val key;
            const RefKey ref = pick(&key, step);
            const VMValue k = make.Make(key);
            const uint32_t op = rng() % 3;
            if (op == 0) {
                ASSERT_TRUE(g_mapTypeHandler.SetCollectionElement(m.m_data, k, IntValue(step)));
                reference[ref] = step;
            } else if (op == 1) {
                // Removal must return true exactly when the reference held the key as well.
                EXPECT_EQ(g_mapTypeHandler.RemoveCollectionElement(m.m_data, k), reference.erase(ref) == 1) << step;
            } else {
                VMValue out;
                const auto it = reference.find(ref);
                ASSERT_EQ(g_mapTypeHandler.GetCollectionElement(m.m_data, k, &out), it != reference.end()) << step;
                if (it != reference.end()) {
                    EXPECT_EQ(out.m_data.vali, it->second) << step;
                }
            }
            // Walking the whole map is costly, so it is done each 97th step, starting with step 0.
            if (step % 97 != 0)
                continue;
            // Stored data are step numbers, and no two entries share one, so comparing the data in
            // sequence also proves which keys are present and in what order.
            std::vector<int> listed;
            VMValue itemKey;
            VMValue data;
            for (void* it = g_mapTypeHandler.GetCollectionIterator(m.m_data);
                 g_mapTypeHandler.GetCollectionItem(m.m_data, it, &itemKey, &data);
                 g_mapTypeHandler.NextCollectionItem(m.m_data, &it))
                listed.push_back(data.m_data.vali);
            std::vector<int> expected;
            for (const auto& [refKey, value] : reference)
                expected.push_back(value);
            ASSERT_EQ(listed, expected) << step;
        }
    }
    EXPECT_EQ(ScriptHeapUsed(), before);
}

TEST(ScriptMap, ConstantMapsAreFoundAndReadOnly)
{
    const VrnScriptAssembly a = VrnScriptAssemble(R"(
.data sorted map { int 3: string "c", int 1: string "a", int 2: string "b" }
.data list array [int 7, string "seven"]
    END
)");
    ASSERT_TRUE(a.ok) << a.error;
    ScriptImage image(a.image);
    ASSERT_TRUE(image.Relocate());
    // The values start one 32-bit word after the global data offset and follow the order of the
    // .data lines: the map first, then the list.
    const auto* values = reinterpret_cast<const VrnScriptDataValue*>(
        reinterpret_cast<const uint8_t*>(image.Header()) + image.Header()->globalDataOffset + 4);
    VMValue m;
    // The type is set with an empty element and the payload word is written afterwards, so the
    // value points at the table inside the relocated image.
    m.Adopt(VrnScriptVM::VMStackElement(), SCVT_MAP);
    m.m_data.valu = values[0].payload;
    VMValue list;
    list.Adopt(VrnScriptVM::VMStackElement(), SCVT_SARRAY);
    list.m_data.valu = values[1].payload;

    // Keys 0 and 4 lie just below and just above the stored range 1 to 3, so the search is tried
    // off both ends.
    for (int k = 0; k <= 4; ++k) {
        VMValue out;
        const bool found = g_mapTypeHandler.GetCollectionElement(m.m_data, IntValue(k), &out);
        EXPECT_EQ(found, k >= 1 && k <= 3) << k;
        if (found) {
            // Key 1 gives "a", 2 gives "b" and 3 gives "c".
            EXPECT_EQ(ScriptText(out)[0], 'a' + k - 1);
        }
    }
    EXPECT_FALSE(g_mapTypeHandler.SetCollectionElement(m.m_data, IntValue(1), IntValue(0)));
    EXPECT_FALSE(g_mapTypeHandler.RemoveCollectionElement(m.m_data, IntValue(1)));
    EXPECT_FALSE(g_arrayTypeHandler.SetCollectionElement(list.m_data, IntValue(0), IntValue(0)));
    EXPECT_FALSE(Array::Set(list, 0, IntValue(0)));
    EXPECT_EQ(Array::Get(list, 0)->m_data.vali, 7);
    EXPECT_EQ(Array::Get(list, 1)->m_type, SCVT_CONSTSTRING);
    { VMValue copy(list); } // constants are never counted or freed
    EXPECT_EQ(Array::Get(list, 0)->m_data.vali, 7);

    // A table out of key order is still searched correctly, linearly.
    ScriptImage shuffled(a.image);
    uint8_t* bytes = shuffled.Bytes().data();
    // Follows the image by hand: the global data offset plus one word gives the map's payload,
    // whose self-relative offset leads to the map block. The word at 8 in that block is again
    // self-relative and leads to the entries, once its low bit is masked off.
    const uint32_t payload = LoadBE32(bytes + 24) + 4;
    const uint32_t block = payload + LoadBE32(bytes + payload);
    uint8_t* entries = bytes + block + 8 + (LoadBE32(bytes + block + 8) & ~1u);
    uint8_t first[16];
    // Entries are 16 bytes long, so this swaps the first and the third and leaves the second
    // alone.
    std::memcpy(first, entries, 16);
    std::memcpy(entries, entries + 32, 16);
    std::memcpy(entries + 32, first, 16);
    // Text offsets are self-relative: move them with their entries.
    StoreBE32(entries + 8, LoadBE32(entries + 8) + 32);
    StoreBE32(entries + 32 + 8, LoadBE32(entries + 32 + 8) - 32);
    ASSERT_TRUE(shuffled.Relocate());
    const auto* moved = reinterpret_cast<const VrnScriptDataValue*>(
        reinterpret_cast<const uint8_t*>(shuffled.Header()) + shuffled.Header()->globalDataOffset + 4);
    VMValue unsorted;
    unsorted.Adopt(VrnScriptVM::VMStackElement(), SCVT_MAP);
    unsorted.m_data.valu = moved[0].payload;
    // The test never writes this flag itself; it must be set by now so that look-ups do not depend
    // on key order.
    EXPECT_TRUE(static_cast<const VrnScriptVMMapData*>(unsorted.m_data.GetPointer())->flags & VrnScriptVMMapData::kUnsorted);
    for (int k = 1; k <= 3; ++k) {
        VMValue out;
        ASSERT_TRUE(g_mapTypeHandler.GetCollectionElement(unsorted.m_data, IntValue(k), &out)) << k;
        EXPECT_EQ(ScriptText(out)[0], 'a' + k - 1);
    }
}

TEST(ScriptGlobals, CountedVariablesAndTheirValues)
{
    const uint32_t before = ScriptHeapUsed();
    const uint32_t hash = 0x80000001u; // orders after every hash without the top bit
    VMValue* v = VrnScriptVM::CreateGlobalVariable(hash);
    EXPECT_EQ(v->m_type, SCVT_INT);
    // Creating the same hash again returns the same variable and adds a holder, so it takes two
    // removals to make it disappear.
    EXPECT_EQ(VrnScriptVM::CreateGlobalVariable(hash), v);
    *v = Text("kept");
    VMValue out;
    ASSERT_TRUE(VrnScriptVM::GetGlobalVariable(hash, &out));
    // One reference belongs to the variable and one to out.
    EXPECT_EQ(VrnScriptVM::VMRefString::FromText(out.m_data.vals.get())->m_refCount, 2);
    out = VrnScriptVM::null;
    VrnScriptVM::RemoveGlobalVariable(hash);
    // After the first of two removals the variable is still there, and this read makes out a
    // holder of the string again.
    EXPECT_TRUE(VrnScriptVM::GetGlobalVariable(hash, &out));
    VrnScriptVM::RemoveGlobalVariable(hash);
    // Releases the string, which out still held after the variable went. The 5 then shows that a
    // failed read leaves its output alone.
    out = 5;
    EXPECT_FALSE(VrnScriptVM::GetGlobalVariable(hash, &out));
    EXPECT_EQ(out.m_data.vali, 5);
    EXPECT_EQ(ScriptHeapUsed(), before); // the variable and its string are gone
}

} // namespace
