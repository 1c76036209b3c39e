#include "platform/gl/GLContext.h"

#include <dlfcn.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

#include "platform/os/HostMemoryScope.h"

namespace host_gl {

namespace {

struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

Context s_context;

bool Fail(char* error, size_t size, const char* why)
{
    std::snprintf(error, size, "%s", why);
    DestroyContext();
    return false;
}

} // namespace

bool CreateContext(char* error, size_t errorSize)
{
    const host_memory::HostScope driver;
    // Mesa's software rasteriser draws on the calling thread: its worker
    // threads cost more than they give here, as every copy out of the frame
    // waits for them and a race frame copies about ten times (a race ran in
    // two thirds of the wall time and half the processor time without them).
    // A choice already in the environment stands; the driver reads it as it
    // loads.
    setenv("LP_NUM_THREADS", "0", 0);
    // The loader stops the program when it finds no EGL library; look first.
    void* library = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return Fail(error, errorSize, "no EGL library (libEGL.so.1) is installed");
    dlclose(library);
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return Fail(error, errorSize, "EGL has no surfaceless platform (Mesa's EGL is needed)");

    Context& c = s_context;
    if (c.display == EGL_NO_DISPLAY)
        c.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (c.display == EGL_NO_DISPLAY || eglInitialize(c.display, &major, &minor) != EGL_TRUE)
        return Fail(error, errorSize, "no EGL device could be opened");
    if (!epoxy_has_egl_extension(c.display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(c.display, "EGL_KHR_no_config_context"))
        return Fail(error, errorSize, "the EGL device cannot draw without a surface");
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        return Fail(error, errorSize, "the EGL device has no desktop OpenGL");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    c.context = eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (c.context == EGL_NO_CONTEXT)
        return Fail(error, errorSize, "the EGL device gives no OpenGL 4.5 core context");
    if (eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context) != EGL_TRUE)
        return Fail(error, errorSize, "the OpenGL context cannot be made current");
    return true;
}

void DestroyContext()
{
    const host_memory::HostScope driver;
    Context& c = s_context;
    if (c.display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c.context != EGL_NO_CONTEXT)
        eglDestroyContext(c.display, c.context);
    // The display stays initialised: terminating it unloads the driver, which
    // leaves a little of its memory behind for the leak checker to find, and
    // the program ends soon after anyway.
    c.context = EGL_NO_CONTEXT;
}

const char* RendererName()
{
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name != nullptr ? name : "unknown";
}

} // namespace host_gl
