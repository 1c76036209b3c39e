#include "online/match/NetNotifications.h"

#include <cstring>

#include "engine/debug/KoDebugPrint.h"

void NetNotifications::Reset()
{
    m_iCurrentID = -1;
    for (sNotification& notification : m_Notifications)
        notification = sNotification{};
}

void NetNotifications::Update()
{
    for (sNotification& notification : m_Notifications)
        if (notification.timer != 0)
            --notification.timer;
}

void NetNotifications::AddNotification(eNetNotifications type, const char* name)
{
    for (uint32_t i = 0; i + 1 < kMaxNotifications; ++i)
        m_Notifications[i] = m_Notifications[i + 1];
    sNotification& newest = m_Notifications[kMaxNotifications - 1];
    newest = sNotification{};
    newest.iNotificationID = ++m_iCurrentID;
    newest.kType = type;
    newest.timer = kShowFrames;
    std::memcpy(newest.mName, name, strnlen(name, sizeof(newest.mName) - 1));
}

const sNotification* NetNotifications::GetNotificationFromID(uint32_t id) const
{
    for (uint32_t i = kMaxNotifications; i-- > 0;)
        if (static_cast<uint32_t>(m_Notifications[i].iNotificationID) == id)
            return &m_Notifications[i];
    return nullptr;
}

void NetNotifications::Render() const
{
    static constexpr const char* kTexts[] = {
        "%s has joined the match\n", "%s has left the game\n",         "%s has left the lobby\n",
        "%s has ended the match\n",  "%s has returned to the lobby\n", "Host has changed to %s\n",
    };
    int row = 50;
    for (uint32_t i = kMaxNotifications; i-- > 0;) {
        const sNotification& notification = m_Notifications[i];
        if (notification.timer == 0)
            continue;
        if (notification.kType < sizeof(kTexts) / sizeof(kTexts[0]))
            KoDebugPrint(40, row, kTexts[notification.kType], notification.mName);
        --row;
    }
}
