/*
 * Keeps one flag, that a login was asked for; the online, busy and error states are read from the
 * wfc layer at each call.
 */
#include "online/NetSignIn.h"

#include "online/wfc/Wfc.h"

NetSignIn::~NetSignIn()
{
    if (wfcIsOnline())
        wfcLogout();
}

void NetSignIn::SignIn(uint32_t)
{
    wfcLogin();
    m_bIsInit = true;
}

void NetSignIn::Reset()
{
    if (wfcIsOnline())
        wfcLogout();
    m_bIsInit = false;
}

bool NetSignIn::IsInitialised() const { return m_bIsInit && wfcIsOnline(); }

bool NetSignIn::IsBusy() const { return wfcIsBusy(nullptr); }

bool NetSignIn::IsError() const { return wfcGetError() != 0; }
