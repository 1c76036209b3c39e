/*
 * Keeps the doubly linked list of live receivers that group delivery walks: construction links an
 * object in at the head, destruction unlinks it, and both restamp the list before and after the
 * change.
 */
#include "framework/MessageReceiver.h"

#include "framework/MessageManager.h"

MessageReceiver* MessageReceiver::s_pMessageReceivers = nullptr;
int32_t MessageReceiver::s_iNextValidationCheck = 1;
MessageReceiver* MessageReceiver::s_pNextToDeliver = nullptr;

MessageReceiver::MessageReceiver()
{
    RenumberReceivers();
    m_pNextMessageReceivers = s_pMessageReceivers;
    if (s_pMessageReceivers != nullptr)
        s_pMessageReceivers->m_pPrevMessageReceivers = this;
    s_pMessageReceivers = this;
    RenumberReceivers();
}

MessageReceiver::~MessageReceiver()
{
    RenumberReceivers();
    // Must happen while this object's links are intact: with A, B, C on the list, if A's handler
    // destroys B, the walk goes on at C.
    if (s_pNextToDeliver == this)
        s_pNextToDeliver = m_pNextMessageReceivers;
    if (m_pPrevMessageReceivers != nullptr)
        m_pPrevMessageReceivers->m_pNextMessageReceivers = m_pNextMessageReceivers;
    else
        s_pMessageReceivers = m_pNextMessageReceivers;
    if (m_pNextMessageReceivers != nullptr)
        m_pNextMessageReceivers->m_pPrevMessageReceivers = m_pPrevMessageReceivers;
    MessageManager::DeleteMessagesFor(this);
    RenumberReceivers();
}

void MessageReceiver::RenumberReceivers()
{
    ++s_iNextValidationCheck;
    for (MessageReceiver* r = s_pMessageReceivers; r != nullptr; r = r->m_pNextMessageReceivers)
        r->m_iValidationCheck = s_iNextValidationCheck;
}
