#include "bell.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdlib>

#include "jobs/beep.h"

#ifdef NLT_HAVE_XCB
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#endif

namespace nlt {

namespace {

std::atomic<uint64_t> g_rung{0};

#ifdef NLT_HAVE_XCB
// The X server's bell takes a pitch and a duration only as server-wide
// keyboard settings: set them for this one bell and restore the user's.
bool RingX11Bell() {
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) return false;
    xcb_get_keyboard_control_reply_t* old =
        xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
    if (old == nullptr) return false;
    const uint32_t mask = XCB_KB_BELL_PITCH | XCB_KB_BELL_DURATION;
    const uint32_t ours[] = {1000, 10};
    const uint32_t theirs[] = {old->bell_pitch, old->bell_duration};
    std::free(old);
    xcb_change_keyboard_control(c, mask, ours);
    xcb_bell(c, 0);
    xcb_change_keyboard_control(c, mask, theirs);
    xcb_flush(c);
    return true;
}
#endif

}  // namespace

void RingBell() {
#ifdef NLT_HAVE_XCB
    if (RingX11Bell()) return;
#endif
    QApplication::beep();
}

void InstallDesktopBell() {
    SetBeepHook([] {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return;
        // Widgets and the display connection belong to the UI thread.
        QMetaObject::invokeMethod(
            app,
            [] {
                ++g_rung;
                RingBell();
            },
            Qt::QueuedConnection);
    });
}

void RemoveDesktopBell() { SetBeepHook({}); }

uint64_t BellsRung() { return g_rung.load(); }

}  // namespace nlt
