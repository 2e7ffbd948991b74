/*
 * Talks to the X server through Qt's xcb connection to set and read the window-manager properties
 * of top-level widgets. Each public function first gets the connection, which is null unless Qt
 * runs on the xcb platform, and the widget's native window, which is none until it has been
 * created; without both it does nothing or reports nothing. Atoms are interned once, on first use,
 * and facts about the running window manager are cached in known and dropped when its check window
 * changes. Waiting polls the server in a sleeping loop, and property changes reach one handler
 * through a native event filter and a zero-delay timer. Without xcb support, the same functions
 * are stubs that do nothing.
 */
#include "platform/x11_window.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#if defined(TELVARIN_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
// Defined only when the build has xcb and Qt was built with it; otherwise the stubs at the end of
// the file are compiled.
#define TELVARIN_X11 1
#endif

namespace platform::x11 {

#ifdef TELVARIN_X11

namespace {

xcb_connection_t* connection() {
    // Qt may have an X11 native interface while running another platform, so the platform name is
    // checked first.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}

// xcb replies are malloc'd by the library and must be released with free, which the Reply alias
// does on scope exit.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    // A failed round trip gives XCB_ATOM_NONE rather than throwing.
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Atoms {
    xcb_atom_t motifHints, wmState, skipTaskbar, frameExtents, allowedActions, actionResize, actionMaximizeHorz,
        actionMaximizeVert, supportingWmCheck, wmName, utf8String, supported, requestFrameExtents;
};

const Atoms& atoms(xcb_connection_t* c) {
    // Function-local static: the atoms are interned on the first call, with that call's
    // connection, and reused afterwards.
    static const Atoms a{atom(c, "_MOTIF_WM_HINTS"),           atom(c, "_NET_WM_STATE"),
                         atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_FRAME_EXTENTS"),
                         atom(c, "_NET_WM_ALLOWED_ACTIONS"),    atom(c, "_NET_WM_ACTION_RESIZE"),
                         atom(c, "_NET_WM_ACTION_MAXIMIZE_HORZ"), atom(c, "_NET_WM_ACTION_MAXIMIZE_VERT"),
                         atom(c, "_NET_SUPPORTING_WM_CHECK"),   atom(c, "_NET_WM_NAME"),
                         atom(c, "UTF8_STRING"),                atom(c, "_NET_SUPPORTED"),
                         atom(c, "_NET_REQUEST_FRAME_EXTENTS")};
    return a;
}

// The root of the first screen in the connection setup.
xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The window's property as 32-bit words, or nothing when it is absent.
std::optional<std::vector<std::uint32_t>> words(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                                xcb_atom_t type) {
    // Reads at most 1024 32-bit words from offset 0, without deleting the property.
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr));
    // A property stored in another format or type counts as absent, like a missing one.
    if (!r || r->format != 32 || r->type != type) return std::nullopt;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes, so dividing by 4 gives the number of words.
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(r.get()) / 4);
}

// winId() would create a native window for an uncreated widget, so the attribute test returns none
// instead of forcing one.
xcb_window_t windowOf(const QWidget* w) {
    return w && w->testAttribute(Qt::WA_WState_Created) ? xcb_window_t(w->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

// The single handler set by onWmPropertyChange; the filter does nothing while it is empty.
std::function<void(QWidget*, WmProperty)> handler;

class PropertyFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !handler) return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        // The 0x7f mask clears the high bit that marks events sent with SendEvent, so those count
        // as well.
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        xcb_connection_t* c = connection();
        if (!c) return false;
        WmProperty which;
        if (p->atom == atoms(c).frameExtents) which = WmProperty::FrameExtents;
        else if (p->atom == atoms(c).allowedActions) which = WmProperty::AllowedActions;
        else return false;
        // A QPointer, because the widget may be destroyed before the timer fires; the lambda
        // checks it again.
        QPointer<QWidget> w = QWidget::find(WId(p->window));
        if (w && w->isWindow())
            // Outside the event dispatch, so that the handler may move the window.
            QTimer::singleShot(0, w, [w, which] {
                if (w && handler) handler(w, which);
            });
        return false;
    }
};

} // namespace

bool active() { return connection() != nullptr; }

void setMotifHints(QWidget* w, const MotifWmHints& hints) {
    xcb_connection_t* c = connection();
    const xcb_window_t win = windowOf(w);
    if (!c || !win) return;
    const xcb_atom_t a = atoms(c).motifHints;
    // The type atom is the property atom itself, with format 32 and the five words of the hints.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, a, a, 32, hints.size(), hints.data());
    xcb_flush(c);
}

void skipTaskbar(QWidget* w) {
    xcb_connection_t* c = connection();
    const xcb_window_t win = windowOf(w);
    if (!c || !win) return;
    const Atoms& a = atoms(c);
    const auto states = words(c, win, a.wmState, XCB_ATOM_ATOM);
    // Appended only when the state list lacks the atom, so repeated calls do not add duplicates; a
    // missing list is created by the append.
    if (!states || std::find(states->begin(), states->end(), a.skipTaskbar) == states->end())
        xcb_change_property(c, XCB_PROP_MODE_APPEND, win, a.wmState, XCB_ATOM_ATOM, 32, 1, &a.skipTaskbar);
    xcb_flush(c);
    // A window manager may drop the state of a withdrawn window only after we set it again for
    // the next mapping (fluxbox now and then does): once mapped, the window asks for it as well.
    QTimer::singleShot(0, w, [w = QPointer<QWidget>(w)] {
        xcb_connection_t* c = connection();
        const xcb_window_t win = windowOf(w);
        if (!c || !win || !w->isVisible()) return;
        const Atoms& a = atoms(c);
        // A _NET_WM_STATE client message to the root window, as a window manager expects for a
        // mapped window; data32[2] stays zero, so there is no second property.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = win;
        m.type = a.wmState;
        m.data.data32[0] = 1;   // _NET_WM_STATE_ADD
        m.data.data32[1] = a.skipTaskbar;
        m.data.data32[3] = 1;   // from an application
        xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    });
}

std::optional<QMargins> frameExtents(const QWidget* w) {
    xcb_connection_t* c = connection();
    const xcb_window_t win = windowOf(w);
    if (!c || !win) return std::nullopt;
    const auto v = words(c, win, atoms(c).frameExtents, XCB_ATOM_CARDINAL);
    if (!v || v->size() != 4) return std::nullopt;
    // Left, right, top, bottom.
    return QMargins(int((*v)[0]), int((*v)[2]), int((*v)[1]), int((*v)[3]));
}

std::optional<AllowedActions> allowedActions(const QWidget* w) {
    xcb_connection_t* c = connection();
    const xcb_window_t win = windowOf(w);
    if (!c || !win) return std::nullopt;
    const Atoms& a = atoms(c);
    const auto v = words(c, win, a.allowedActions, XCB_ATOM_ATOM);
    if (!v) return std::nullopt;
    auto has = [&](xcb_atom_t x) { return std::find(v->begin(), v->end(), x) != v->end(); };
    // Either maximize direction counts as allowing maximize.
    return AllowedActions{has(a.actionResize), has(a.actionMaximizeHorz) || has(a.actionMaximizeVert)};
}

namespace {
// The window manager's check window (none without one), and what we know of that manager.
struct WmKnowledge {
    xcb_window_t check = XCB_WINDOW_NONE;
    bool maximizeNeedsResize = false;
    bool tellsFrameAhead = false;   // answers _NET_REQUEST_FRAME_EXTENTS
};
// A single cache for the whole process, reset by current() when the check window differs.
WmKnowledge known;

xcb_window_t wmCheckWindow(xcb_connection_t* c) {
    const auto v = words(c, rootOf(c), atoms(c).supportingWmCheck, XCB_ATOM_WINDOW);
    // A missing or empty property means no window manager is running.
    return v && !v->empty() ? xcb_window_t((*v)[0]) : xcb_window_t(XCB_WINDOW_NONE);
}

// What we know of the running window manager; starts afresh when another one runs.
WmKnowledge& current(xcb_connection_t* c) {
    const xcb_window_t check = wmCheckWindow(c);
    // A new check window means another window manager, or the first one, so everything learned
    // before is dropped.
    if (check != known.check) {
        known = WmKnowledge{check, false, false};
        if (check != XCB_WINDOW_NONE) {
            const Atoms& a = atoms(c);
            const auto supported = words(c, rootOf(c), a.supported, XCB_ATOM_ATOM);
            known.tellsFrameAhead = supported && std::find(supported->begin(), supported->end(),
                                                           a.requestFrameExtents) != supported->end();
            Reply<xcb_get_property_reply_t> r(
                xcb_get_property_reply(c, xcb_get_property(c, 0, check, a.wmName, a.utf8String, 0, 64), nullptr));
            if (r && r->format == 8) {
                const std::string name(static_cast<const char*>(xcb_get_property_value(r.get())),
                                       size_t(xcb_get_property_value_length(r.get())));
                // The name must match exactly; other names leave the flag false until
                // noteMaximizeNeedsResize sets it.
                known.maximizeNeedsResize = name == "Openbox";
                // Fluxbox lists the request but answers it only for a root window.
                if (name == "Fluxbox") known.tellsFrameAhead = false;
            }
        }
    }
    return known;
}
} // namespace

bool maximizeNeedsResize() {
    xcb_connection_t* c = connection();
    return c && current(c).maximizeNeedsResize;
}

void noteMaximizeNeedsResize() {
    // The note lasts until the check window changes.
    if (xcb_connection_t* c = connection()) current(c).maximizeNeedsResize = true;
}

bool windowManagerRunning() {
    xcb_connection_t* c = connection();
    return c && current(c).check != XCB_WINDOW_NONE;
}

namespace {
// Polls the X server (Qt's event thread has the events) until done or the time is up.
template <class Done>
bool pollUntil(int timeoutMs, Done done) {
    // done() is tested before the deadline, so even a zero timeout makes one try; between tries
    // the thread sleeps 1 ms without handling events.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
} // namespace

std::optional<QMargins> waitForFrameExtents(const QWidget* w, int timeoutMs) {
    std::optional<QMargins> extents;
    // The assignment inside the lambda keeps the last reading, so a timeout returns nothing.
    pollUntil(timeoutMs, [&] { return (extents = frameExtents(w)).has_value(); });
    return extents;
}

bool waitForClientAt(const QWidget* w, QPoint topLeft, int timeoutMs) {
    xcb_connection_t* c = connection();
    const xcb_window_t win = windowOf(w);
    if (!c || !win) return false;
    // Sends any pending requests, such as a move, before the polling starts.
    xcb_flush(c);
    return pollUntil(timeoutMs, [&] {
        Reply<xcb_translate_coordinates_reply_t> r(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, rootOf(c), 0, 0), nullptr));
        return r && QPoint(r->dst_x, r->dst_y) == topLeft;
    });
}

std::optional<QMargins> frameExtentsAhead(const QWidget* w, int timeoutMs) {
    // A frame that is already published is returned without asking.
    if (const auto told = frameExtents(w)) return told;
    xcb_connection_t* c = connection();
    const xcb_window_t win = windowOf(w);
    if (!c || !win || !current(c).tellsFrameAhead) return std::nullopt;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = win;
    // The request carries no data words; the answer comes as a change of _NET_FRAME_EXTENTS on the
    // window.
    m.type = atoms(c).requestFrameExtents;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
    // The window manager answers by setting the property.
    if (const auto extents = waitForFrameExtents(w, timeoutMs)) return extents;
    // After a manager fails to answer once, later calls return nothing at once instead of waiting
    // again.
    current(c).tellsFrameAhead = false;   // not asked again while this manager runs
    return std::nullopt;
}

void onWmPropertyChange(std::function<void(QWidget*, WmProperty)> h) {
    // The filter is installed at most once, and only when a connection exists; each call replaces
    // the handler, and a call made before there is a connection installs nothing.
    static PropertyFilter* filter = nullptr;
    handler = std::move(h);
    if (!filter && connection()) {
        filter = new PropertyFilter;
        qApp->installNativeEventFilter(filter);
    }
}

#else

// Stubs without xcb: setters do nothing, readers report nothing, and waits fail at once.
bool active() { return false; }
void setMotifHints(QWidget*, const MotifWmHints&) {}
void skipTaskbar(QWidget*) {}
std::optional<QMargins> frameExtents(const QWidget*) { return std::nullopt; }
std::optional<AllowedActions> allowedActions(const QWidget*) { return std::nullopt; }
bool maximizeNeedsResize() { return false; }
void noteMaximizeNeedsResize() {}
std::optional<QMargins> frameExtentsAhead(const QWidget*, int) { return std::nullopt; }
bool windowManagerRunning() { return false; }
std::optional<QMargins> waitForFrameExtents(const QWidget*, int) { return std::nullopt; }
bool waitForClientAt(const QWidget*, QPoint, int) { return false; }
void onWmPropertyChange(std::function<void(QWidget*, WmProperty)>) {}

#endif

} // namespace platform::x11
