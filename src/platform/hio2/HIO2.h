#pragma once

#include <cstdint>

// The host-I/O link: a host computer exchanges 32-bit mailbox words with the
// console and reads what the console writes into a shared 8 KiB window.
// Here the host is a program on the other end of a TCP connection: the link
// exists only when --host-link PORT asks for it, listens on the --tool-bind
// address (loopback by default) and serves one host at a time; a host silent
// for a second gives the link up when another connects. On the wire a
// mail from the host is a 4-byte big-endian word; a window write goes to the
// host as its length (4 bytes, big-endian) and its bytes, and a mail to the
// host as its word. The callbacks run on the main thread, from the retrace
// poll or from host_hio2::Wait.

enum HIO2DeviceType : int32_t {
    HIO2_DEVICE_INVALID = -1,
    HIO2_DEVICE_EXI2USB_0 = 0,
    HIO2_DEVICE_EXI2USB_1 = 1,
    HIO2_DEVICE_MrEXI = 2,
};

using HIO2Handle = int32_t;
// Returns true to go on enumerating.
using HIO2EnumCallback = bool (*)(HIO2DeviceType type);
using HIO2ReceiveCallback = void (*)(HIO2Handle handle);
using HIO2DisconnectCallback = void (*)(HIO2Handle handle);

// False unless --host-link gave a port and its listener could be opened.
bool HIO2Init();
// Calls `callback` with the device a waiting host stands for; false when the
// link is not initialised.
bool HIO2EnumDevices(HIO2EnumCallback callback);
// The waiting host as the open device, or -1 when none waits.
HIO2Handle HIO2Open(HIO2DeviceType type, HIO2ReceiveCallback receive, HIO2DisconnectCallback disconnect);
bool HIO2Close(HIO2Handle handle);
// The host's mail that the receive callback announced; false when none is
// unread (so a read at open discards only a mail left from before).
bool HIO2ReadMailbox(HIO2Handle handle, uint32_t* mail);
// False when the host is gone or does not take the bytes within two seconds.
bool HIO2WriteMailbox(HIO2Handle handle, uint32_t mail);
// `size` bytes into the window at `windowOffset`; false when they do not fit
// the window, or as HIO2WriteMailbox.
bool HIO2Write(HIO2Handle handle, uint32_t windowOffset, const void* buffer, int32_t size);

namespace host_hio2 {

inline constexpr uint32_t kWindowSize = 8192;

// Opens the listener on `address` (host order) and `port` (0: a free one);
// the port listened on, 0 on failure (errno says why). HIO2Init calls it
// with the options.
uint16_t Listen(uint16_t port, uint32_t address);
// Delivers what the host sent (a mail, its leaving) through the open
// device's callbacks, without waiting.
void Poll();
// As Poll, waiting up to `milliseconds` for the host when nothing has come;
// true when a mail is unread.
bool Wait(uint32_t milliseconds);
// Enumerations since the last Reset.
uint32_t Enumerations();
// Closes every socket and forgets the link (shutdown and tests).
void Reset();

} // namespace host_hio2
