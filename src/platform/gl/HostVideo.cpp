/*
 * Brings the OpenGL back end up and down as one unit, guarded by a running flag. Control goes from
 * the context to the renderer, its registration with the graphics module and the optional frame
 * writer; stopping undoes these in reverse.
 */
#include "platform/gl/HostVideo.h"

#include <cstdio>

#include "platform/DebugChannels.h"
#include "platform/gl/FrameWriter.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLRenderer.h"
#include "platform/gx/GXUnseenFrames.h"

namespace host_video {

namespace {

constinit bool s_running = false;

// Built on first use, which comes in StartGl after the context has been created.
host_gl::GLRenderer& Renderer()
{
    static host_gl::GLRenderer renderer;
    return renderer;
}

} // namespace

bool StartGl(const char* frameOutDirectory, uint32_t frameOutEvery, uint32_t frameOutFirst, char* error,
             size_t errorSize)
{
    // A repeated start succeeds but ignores its frame-out arguments.
    if (s_running)
        return true;
    if (!host_gl::CreateContext(error, errorSize))
        return false;
    if (!Renderer().Start(error, errorSize)) {
        Renderer().Stop();
        host_gl::DestroyContext();
        return false;
    }
    host_gx::SetRenderer(&Renderer());
    if (frameOutDirectory != nullptr)
        host_gl::StartFrameWriter(frameOutDirectory, frameOutEvery, frameOutFirst);
    if ((g_activeTTYOutputTypes & tty::kSystem) != 0)
        std::fprintf(stderr, "Video: drawing through OpenGL on %s\n", host_gl::RendererName());
    s_running = true;
    return true;
}

void Stop()
{
    if (!s_running)
        return;
    host_gl::StopFrameWriter();
    host_gx::SetFrameWanted(nullptr);
    // Unregistered before it stops, so the graphics module no longer holds a stopped renderer.
    host_gx::SetRenderer(nullptr);
    Renderer().Stop();
    host_gl::DestroyContext();
    s_running = false;
}

bool Running() { return s_running; }

} // namespace host_video
