#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The host's side of the screenshot link: the mails it writes, the answers
// it reads back (each checked before it is used) and a client over TCP.
namespace screenshot_link {

// A mail as the link carries it: four bytes, big-endian.
void EncodeMail(uint32_t mail, uint8_t out[4]);

enum class Parse : uint8_t {
    Incomplete, // more bytes are needed
    Bad,        // not the answer asked for: the link is out of step
    Complete,
};

// An answer to `mail` at the front of `bytes`: with `length` > 0 the data
// (its length word, which must equal `length`, then the bytes), then the
// mail echoed. On Complete, `*data` points at the data inside `bytes` and
// `*consumed` is the answer's size.
Parse ParseAnswer(const uint8_t* bytes, size_t size, uint32_t mail, uint32_t length, const uint8_t** data,
                  size_t* consumed);

// The console's description block.
struct Description {
    uint16_t efbWidth = 0;
    uint16_t efbHeight = 0;
    uint16_t xfbWidth = 0;
    uint16_t xfbHeight = 0;
};
// False when a size is 0 or beyond what a frame buffer can be.
bool ParseDescription(const uint8_t* block, size_t size, Description* out);

class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects to 127.0.0.1:`port`, trying again until `timeoutSeconds`
    // have passed (the game may still be starting).
    bool Connect(uint16_t port, double timeoutSeconds);
    // Mails `mail` and reads its answer with `length` data bytes into
    // `data`; false on a time-out, a closed link or a wrong answer.
    bool Request(uint32_t mail, uint32_t length, std::vector<uint8_t>* data);
    const char* Error() const { return m_error; }

private:
    bool Fail(const char* error);
    int m_fd = -1;
    double m_timeout = 10.0;
    const char* m_error = "";
    std::vector<uint8_t> m_pending;
};

// The whole colour (or depth) stream: description, then every chunk, as
// three bytes per pixel. False with the client's error.
bool PullPicture(Client& client, bool depth, Description* description, std::vector<uint8_t>* pixels);

} // namespace screenshot_link
