#pragma once

// The remote script debugger, opened only when --script-debug asks for it:
// one debug manager with its socket transport on the --tool-bind address
// (loopback by default). The front-end scripts started after it register with
// it. Without the option nothing is made and nothing listens. The port the
// host picks for --script-debug 0 stays the debugger's for the whole
// program, across dropped links and restarts.
void StartScriptDebugger();
// Once per logic step: accepts a debugger and serves its commands.
void UpdateScriptDebugger();
// After the scripts' VMs are gone.
void StopScriptDebugger();
