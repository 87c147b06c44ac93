#pragma once

#include "platform/host/GtkHost.h"

namespace qx {

// What the desktop-window module makes for a GtkHost: the window in GTK, behind the calls that
// GtkHost passes on. The module exports qx_gtkhost_initialize (QXGtkHostInitialize) and
// qx_gtkhost_create (QXGtkHostCreate) and qx_gtkhost_open_file (QXGtkHostOpenFile), which GtkHost looks up.
class GtkHost::Backend {
public:
    virtual ~Backend();

    virtual Window& window() const = 0;
    virtual std::shared_ptr<Window> windowShared() const = 0;
    virtual double zoom() const = 0;
    virtual double pixelsPerPoint() const = 0;
    virtual void show() = 0;
    virtual void setTitle(const std::string&) = 0;
    virtual void run() = 0;
    virtual void quit() = 0;
    virtual void quitOnTerminationSignals() = 0;
    virtual bool isOpen() const = 0;
    virtual bool runUntil(const std::function<bool()>&, double timeoutSeconds) = 0;
    virtual bool simulatePointer(const Point&, PointerEvent) = 0;
    virtual Image screenshot() const = 0;
    virtual int framesDrawn() const = 0;
};

using QXGtkHostInitialize = bool (*)();
using QXGtkHostCreate = GtkHost::Backend* (*)(const GtkHost::Options*);
// Hands the file to the desktop's default application for its type (GIO); false when none took it.
using QXGtkHostOpenFile = bool (*)(const char* path);

} // namespace qx
