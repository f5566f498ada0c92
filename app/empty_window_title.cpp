/*
 * Empties a window's title properties under X11 when the build has xcb support; on other builds,
 * or when the running platform is not X11, it does nothing and Qt's own empty title stands.
 */
#include "app/empty_window_title.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(KESTRIN_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace kestrin {

#if defined(KESTRIN_WITH_XCB)
namespace {

// Interns the atom called @p name, giving XCB_ATOM_NONE when the server sends no reply.
xcb_atom_t _atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    // xcb allocates replies with malloc, so the caller frees them with free.
    std::free(reply);
    return atom;
}

} // namespace
#endif

void keep_window_title_empty(QWidget* window)
{
#if defined(KESTRIN_WITH_XCB)
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return; // another platform: an empty title stays empty there
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window when there is none yet, so there is an id to set
    // properties on.
    const auto id = xcb_window_t(window->winId());
    // Both the old title property and the one window managers read first.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    const xcb_atom_t net_wm_name = _atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8_string = _atom(connection, "UTF8_STRING");
    // When either atom cannot be interned, only WM_NAME is emptied.
    if (net_wm_name != XCB_ATOM_NONE && utf8_string != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, net_wm_name, utf8_string, 8, 0, "");
    // Sends the queued requests now rather than whenever the connection next flushes.
    xcb_flush(connection);
#else
    static_cast<void>(window);
#endif
}

} // namespace kestrin
