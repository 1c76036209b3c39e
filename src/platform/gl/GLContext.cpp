#include "platform/gl/GLContext.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sched.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/host/HostOptions.h"
#include "platform/os/HostMemoryScope.h"

namespace host_gl {

namespace {

struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

Context s_context;

// The rasteriser allocates and frees megabyte buffers (a scene's bins, a
// frame's copies) on every flush. Left to the C library, they are mapped and
// unmapped, or trimmed off the heap, each time, and every page of them is
// faulted in again: a fifth of a race frame's processor time went to it. Held
// on the heap, they are reused as they are.
void KeepDriverBuffers()
{
    constexpr int kMappedFrom = 32 << 20; // the C library's largest threshold
    constexpr int kTrimmedFrom = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kTrimmedFrom);
}

// The processors this process may run on, as the driver's thread count.
std::array<char, 16> ProcessorsToRunOn()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%d", count);
    return text;
}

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
    // A run without a window counts throughput: the software rasteriser then
    // draws on the calling thread, as its worker threads cost more than they
    // give there (every copy out of the frame waits for them and a race frame
    // copies about ten times: a race ran in two thirds of the wall time and
    // half the processor time without them). A window paces its frames to
    // the retrace: there a frame's drawing takes every processor the program
    // may use, so that a frame whose thread shares its core with other work
    // still makes its retrace. A choice already in the environment stands;
    // the driver reads it as it loads.
    setenv("LP_NUM_THREADS", host_options::Get().window ? ProcessorsToRunOn().data() : "0", 0);
    KeepDriverBuffers();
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
