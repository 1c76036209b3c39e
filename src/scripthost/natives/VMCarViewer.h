#pragma once

// The CarViewer natives (group 10): the car and approval viewers' menus,
// the lists they offer and the choices they pass to the viewer, which the
// natives reach through CarViewerLink.h.
void InstallCarViewerNatives();
