#pragma once

#include <cstdint>

class MessageManager;
struct Message;

// Base of every object that takes messages from the bus. Every live receiver
// is on one global list, newest first, so that a message can reach all the
// members of a group. Destroying a receiver drops the messages addressed to
// it, so none is ever delivered to a destroyed object.
class MessageReceiver {
public:
    MessageReceiver();
    virtual ~MessageReceiver();
    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    virtual void OnMsg(Message*) {}

    // Restamps every receiver with a new generation of the list.
    static void RenumberReceivers();

    MessageReceiver* m_pPrevMessageReceivers = nullptr;
    MessageReceiver* m_pNextMessageReceivers = nullptr;
    // Groups this receiver is in; owners add bits (racer controllers add 2,
    // the group of the countdown messages).
    uint32_t m_uiMsgGroups = 1;
    int32_t m_iValidationCheck = 0; // the list generation it was last stamped with

    static MessageReceiver* s_pMessageReceivers; // newest receiver
    static int32_t s_iNextValidationCheck;

private:
    friend class MessageManager;

    // The receiver a group delivery in progress calls next; a receiver
    // leaving the list moves it on, so the delivery never reaches a
    // destroyed receiver, whichever one a handler destroys.
    static MessageReceiver* s_pNextToDeliver;
};
