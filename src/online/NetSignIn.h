#pragma once

#include <cstdint>

// Signing in to the online service: the login runs on the online layer's
// worker; a user counts as signed in while the sign-in was asked for and the
// layer is online. The layer's latched error is the sign-in's error.
class NetSignIn {
public:
    enum ErrorType : uint32_t {
        ERROR_INIT = 0,
        ERROR_LIVE_LOST,
        ERROR_GUEST,
        ERROR_PROFILE_SIGN_OUT,
        ERROR_WFC_ERROR,
    };

    NetSignIn() = default;
    // Logs out when online.
    ~NetSignIn();
    NetSignIn(const NetSignIn&) = delete;
    NetSignIn& operator=(const NetSignIn&) = delete;

    // Posts the login.
    void SignIn(uint32_t padIndex);
    // Posts a logout when online; forgets the sign-in.
    void Reset();
    void Update() {}

    bool IsInitialised() const;
    bool IsBusy() const;
    bool IsError() const;
    // The front end reads the layer's error itself.
    ErrorType GetError() const { return ERROR_WFC_ERROR; }

private:
    bool m_bIsInit = false;
};
