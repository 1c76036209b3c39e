/*
 * Turns the current state of each keyboard, scripted or live, into attach, detach and key
 * callbacks and queued events. Control comes from a registered poll: KbdPoll runs each channel
 * through KbdPollChannel, which compares the keys now held with those it remembers and passes the
 * differences to QueueKey. The public calls share the same s_library record and reach a channel
 * through KbdAttached, so they find a keyboard only after KBDInit has run and a poll has seen it
 * present.
 */
#include "platform/controllers/KBD.h"

#include <cstring>

#include "platform/controllers/InputScript.h"
#include "platform/controllers/KeyboardUsage.h"
#include "platform/host/HostPoll.h"

namespace {

constexpr int kKbdChannels = kInputScriptKeyboards;
constexpr uint32_t kKbdQueueLength = 64; // a power of two

struct KbdHeldKey {
    uint8_t usage;
    uint32_t polls; // polls since it went down
};

struct KbdChannel {
    bool attached = false;
    uint32_t line = 0; // the script line last acted on
    KbdHeldKey held[kInputScriptKeys] = {};
    uint32_t heldCount = 0;
    KBDModState modState = 0;
    uint8_t leds = 0;
    _KBDKeyEvent queue[kKbdQueueLength] = {};
    uint32_t head = 0; // next to take
    uint32_t count = 0;
};

struct KbdLibrary {
    bool initialised = false;
    KBDDevCallback attach = nullptr;
    KBDDevCallback detach = nullptr;
    KBDKeyCallback key = nullptr;
    KbdChannel channels[kKbdChannels];
};

KbdLibrary s_library;

// Left and right modifiers share a bit, since their usages run in the same order four apart. Right
// shift is 5 past left control, and 5 % 4 = 1 gives 0x2, KBD_MS_SHIFT.
KBDModState KbdModifierBits(const KbdChannel& channel)
{
    KBDModState bits = 0;
    for (uint32_t i = 0; i < channel.heldCount; ++i) {
        const uint8_t usage = channel.held[i].usage;
        if (usage >= kUsageLeftControl && usage <= kUsageRightGui)
            bits |= 1u << ((usage - kUsageLeftControl) % 4);
    }
    return bits;
}

// Queues one event (the oldest goes when the queue is full, as a keyboard
// that is not read loses its first keys).
void QueueKey(uint8_t index, uint8_t usage, uint8_t mode)
{
    KbdChannel& channel = s_library.channels[index];
    // The low byte is rebuilt from the held keys while the lock bits above it stay. Callers must
    // therefore update `held` first: a shift press then carries the shift bit and its release does
    // not.
    channel.modState = (channel.modState & ~static_cast<KBDModState>(0xFF)) | KbdModifierBits(channel);
    uint16_t unicode = KeyboardUsageCharacter(usage, (channel.modState & KBD_MS_SHIFT) != 0,
                                              (channel.modState & KBD_MS_CAPS_LOCK) != 0);
    if (unicode == 0)
        unicode = usage == kUsageScrollLock ? 0xF021 : static_cast<uint16_t>(0xF000 | usage);
    const _KBDKeyEvent event{index, usage, mode, channel.modState, unicode};
    if (channel.count == kKbdQueueLength) {
        channel.head = (channel.head + 1) % kKbdQueueLength;
        --channel.count;
    }
    // The free slot lies `count` past the head, wrapped: head 60 with 10 queued writes slot 70 %
    // 64 = 6.
    channel.queue[(channel.head + channel.count++) % kKbdQueueLength] = event;
    // The event is a local, so the pointer is good only during the callback.
    if (s_library.key != nullptr)
        s_library.key(&event);
}

bool KbdHolds(const InputScriptState& state, uint8_t usage)
{
    for (uint32_t i = 0; i < state.keyCount; ++i) {
        if (state.keys[i] == usage)
            return true;
    }
    return false;
}

void KbdToggleLock(KbdChannel& channel, uint8_t usage)
{
    if (usage == kUsageCapsLock)
        channel.modState ^= KBD_MS_CAPS_LOCK;
    else if (usage == kUsageNumLock)
        channel.modState ^= KBD_MS_NUM_LOCK;
    else if (usage == kUsageScrollLock)
        channel.modState ^= KBD_MS_SCROLL_LOCK;
}

void KbdPollChannel(uint8_t index)
{
    KbdChannel& channel = s_library.channels[index];
    const InputScriptState* state = host_input::CurrentState(InputScriptKeyboard(index));
    const bool present = state != nullptr && state->present;
    if (!present) {
        if (channel.attached) {
            // Unplugging drops the held keys, locks, LEDs and unread events without queuing
            // releases. The reset comes before the callback, which already finds the channel
            // unattached.
            channel = KbdChannel{};
            if (s_library.detach != nullptr)
                s_library.detach(KBDDevEvent{index});
        }
        return;
    }
    if (!channel.attached) {
        channel = KbdChannel{};
        channel.attached = true;
        if (s_library.attach != nullptr)
            s_library.attach(KBDDevEvent{index});
    }
    // Locks are applied once per line. Setting them on every poll would undo a lock key's toggle
    // while the line still holds.
    const bool newLine = state->line != channel.line;
    channel.line = state->line;
    if (newLine && state->locksGiven)
        channel.modState = (channel.modState & ~KBD_MS_LOCKS) | state->locks;

    // Releases first, so a key swapped for another in one line reads up, down.
    for (uint32_t i = 0; i < channel.heldCount;) {
        if (KbdHolds(*state, channel.held[i].usage)) {
            ++i;
            continue;
        }
        const uint8_t usage = channel.held[i].usage;
        // The last entry fills the gap, so `i` stays put to check the key moved there. The key
        // leaves `held` before QueueKey works out the modifiers.
        channel.held[i] = channel.held[--channel.heldCount];
        QueueKey(index, usage, 0);
    }
    for (uint32_t i = 0; i < channel.heldCount; ++i) {
        KbdHeldKey& key = channel.held[i];
        ++key.polls;
        // Counting starts on the poll after the press, because new keys are added further down.
        // With a delay of 30 and an interval of 6, repeats come at polls 30, 36, 42 and so on.
        if (key.polls >= kKBDRepeatDelay && (key.polls - kKBDRepeatDelay) % kKBDRepeatInterval == 0)
            QueueKey(index, key.usage, KBD_KM_DOWN | KBD_KM_REPEAT);
    }
    for (uint32_t i = 0; i < state->keyCount; ++i) {
        const uint8_t usage = state->keys[i];
        bool held = false;
        for (uint32_t j = 0; j < channel.heldCount; ++j)
            held = held || channel.held[j].usage == usage;
        // A key listed twice in one line goes down once, and the size test keeps `held` within its
        // array.
        if (held || channel.heldCount == kInputScriptKeys)
            continue;
        channel.held[channel.heldCount++] = KbdHeldKey{usage, 0};
        // Toggling before queuing lets the lock key's own event carry the new state. Repeats do
        // not come through here, so holding the key toggles once.
        KbdToggleLock(channel, usage);
        QueueKey(index, usage, KBD_KM_DOWN);
    }
}

void KbdPoll()
{
    // The poll stays registered after KBDExit, and this test makes it do nothing then.
    if (!s_library.initialised)
        return;
    for (uint8_t index = 0; index < kKbdChannels; ++index)
        KbdPollChannel(index);
}

KbdChannel* KbdAttached(uint8_t index)
{
    if (!s_library.initialised || index >= kKbdChannels || !s_library.channels[index].attached)
        return nullptr;
    return &s_library.channels[index];
}

// Meant for use after KbdAttached has returned null: with the first two causes ruled out, only a
// missing keyboard remains.
KBDEc KbdChannelError(uint8_t index)
{
    if (!s_library.initialised)
        return KBD_ERR_NOT_INITIALIZED;
    return index >= kKbdChannels ? KBD_ERR_BAD_CHANNEL : KBD_ERR_NOT_ATTACHED;
}

} // namespace

KBDEc KBDInit(void* memory, KBDDevCallback attach, KBDDevCallback detach, KBDKeyCallback key)
{
    if (memory == nullptr)
        return KBD_ERR_NOT_INITIALIZED;
    // The callbacks must be stored before the first poll below, which can call attach and key
    // before KBDInit returns.
    s_library = KbdLibrary{};
    s_library.initialised = true;
    s_library.attach = attach;
    s_library.detach = detach;
    s_library.key = key;
    host_poll::Register(KbdPoll);
    // Keyboards plugged in before the start are announced at once.
    KbdPoll();
    return KBD_SUCCESS;
}

KBDEc KBDInitRegionUS() { return s_library.initialised ? KBD_SUCCESS : KBD_ERR_NOT_INITIALIZED; }
KBDEc KBDInitRegionJP() { return KBDInitRegionUS(); }
KBDEc KBDInitRegionEU() { return KBDInitRegionUS(); }

// Clears everything without calling detach, and succeeds even when the library was not started.
KBDEc KBDExit()
{
    s_library = KbdLibrary{};
    return KBD_SUCCESS;
}

KBDEc KBDSetModState(uint8_t index, KBDModState state)
{
    KbdChannel* channel = KbdAttached(index);
    if (channel == nullptr)
        return KbdChannelError(index);
    // Lock bits set here last until a lock key or a line with locks changes them; the modifier
    // byte lasts only until the next queued event.
    channel->modState = state;
    return KBD_SUCCESS;
}

KBDEc KBDGetModState(uint8_t index, KBDModState* state)
{
    KbdChannel* channel = KbdAttached(index);
    if (channel == nullptr)
        return KbdChannelError(index);
    *state = channel->modState;
    return KBD_SUCCESS;
}

KBDEc KBDSetLeds(uint8_t index, uint8_t leds)
{
    KbdChannel* channel = KbdAttached(index);
    if (channel == nullptr)
        return KbdChannelError(index);
    // Only the three lock LED bits are kept. They are stored apart from modState, so a lock toggle
    // does not change them.
    channel->leds = leds & 7;
    return KBD_SUCCESS;
}

KBDEc KBDSetLedsRetry(uint8_t index, uint8_t leds) { return KBDSetLeds(index, leds); }

KBDEc KBDGetKey(uint8_t index, _KBDKeyEvent* event)
{
    KbdChannel* channel = KbdAttached(index);
    if (channel == nullptr)
        return KbdChannelError(index);
    *event = _KBDKeyEvent{index, 0, 0, channel->modState, 0};
    // A queued event keeps the modifier state from when it was queued; the empty one filled in
    // above reports the current state.
    if (channel->count > 0) {
        *event = channel->queue[channel->head];
        channel->head = (channel->head + 1) % kKbdQueueLength;
        --channel->count;
    }
    return KBD_SUCCESS;
}

uint8_t host_kbd::Leds(uint8_t index)
{
    const KbdChannel* channel = KbdAttached(index);
    return channel != nullptr ? channel->leds : 0;
}
