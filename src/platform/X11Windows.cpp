/*
 * Reads the window manager's stacking list and each listed window's geometry and properties from
 * the X server, then turns those raw readings into a listing of shown windows and docks in
 * device-independent units. Reader holds one connection's root and atoms, and its read() sends
 * every request for every window before awaiting any reply. windowListing() is the pure step: it
 * drops the program's own windows, sorts windows into levels and widens client areas into outer
 * frames. X11WindowList reads through Qt's connection, or in background mode lets a Worker with a
 * second connection scan on its own thread while windows() takes the last finished scan and asks
 * for the next.
 */
#include "platform/X11Windows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace jubrix {

namespace {

// Atom 0 means the server has no such atom, so it never counts as present even if a window lists a
// 0.
bool has(const std::vector<std::uint32_t>& atoms, std::uint32_t atom) {
    return atom != 0 && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

std::optional<WindowLevel> levelOf(const X11WindowReading& w, const X11Atoms& a) {
    // Clients list their types in order of preference: the first known one decides.
    for (std::uint32_t type : w.types) {
        // Unknown atoms in X11Atoms are 0 too, so a 0 entry would otherwise match them and decide
        // the level.
        if (type == 0)
            continue;
        if (type == a.typeDock)
            return WindowLevel::dock;
        if (type == a.typeNormal || type == a.typeDialog || type == a.typeUtility ||
            type == a.typeToolbar)
            return has(w.states, a.stateAbove) ? WindowLevel::floating : WindowLevel::normal;
        if (type == a.typeDesktop || type == a.typeMenu || type == a.typeSplash)
            return WindowLevel::other;
    }
    // No type, or none known: a managed window is an ordinary one.
    return has(w.states, a.stateAbove) ? WindowLevel::floating : WindowLevel::normal;
}

// Expects w.client to be set. Example: client (100,50,800,600) with frame extents 2,2,30,2 becomes
// (98,20,804,632), and at scale 2 the result is (49,10,402,316).
QRectF outerFrame(const X11WindowReading& w, double scale) {
    QRectF r = *w.client;
    if (w.frameExtents) {
        const auto& e = *w.frameExtents; // left, right, top, bottom
        r.adjust(-double(e[0]), -double(e[2]), double(e[1]), double(e[3]));
    }
    if (w.gtkFrameExtents) {
        // Client-side decorations draw their shadow inside the window: the frame is smaller.
        const auto& e = *w.gtkFrameExtents;
        r.adjust(double(e[0]), double(e[2]), -double(e[1]), -double(e[3]));
    }
    return QRectF(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale);
}

} // namespace

// A property that exists but holds no values, with minimum 0, gives an empty vector, not none. A
// count above minimum with exact unset is copied in full.
std::optional<std::vector<std::uint32_t>> cardinals(std::uint8_t format, std::uint32_t type,
                                                    std::uint32_t expectedType, const void* data,
                                                    int count, int minimum,
                                                    std::optional<int> exact) {
    if (format != 32 || type != expectedType || data == nullptr || count < minimum ||
        (exact && count != *exact))
        return std::nullopt;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(count));
    if (!out.empty())
        std::memcpy(out.data(), data, out.size() * sizeof(std::uint32_t));
    return out;
}

// Walks from the top of the stack down, so both output lists come out topmost first.
WindowListing windowListing(std::span<const X11WindowReading> bottomToTop, const X11Atoms& atoms,
                            std::uint32_t ownPid, std::span<const std::uint32_t> ownWindows,
                            double scale) {
    // The negated test also catches NaN, which would make every coordinate NaN.
    if (!(scale > 0))
        scale = 1;
    WindowListing out;
    for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it) {
        const X11WindowReading& w = *it;
        // ownPid 0 turns off the process test, and a window with no readable pid never matches it.
        if (!w.client || (ownPid != 0 && w.pid == ownPid) ||
            std::find(ownWindows.begin(), ownWindows.end(), w.id) != ownWindows.end())
            continue;
        const std::optional<WindowLevel> level = levelOf(w, atoms);
        const QRectF frame = outerFrame(w, scale);
        const bool shown = w.viewable && !has(w.states, atoms.stateHidden);
        // Docks are recorded before the visibility test, so hidden docks still appear with shown
        // false.
        if (level == WindowLevel::dock)
            out.docks.push_back({frame, shown, w.reservesStrut});
        if (!shown)
            continue;
        ListedWindow listed{w.id, level, frame, std::nullopt};
        // Alpha stays unset without the property. 0xffffffff gives 1.0 and 0x7fffffff about 0.5.
        if (w.opacity)
            listed.alpha = double(*w.opacity) / 0xffffffffu;
        out.windows.push_back(listed);
    }
    return out;
}

// --- the server side ---------------------------------------------------------------------------

namespace {

// One X connection's view of the window list: its root, the EWMH atoms and the two others read.
struct Reader {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // Only initialised when ewmhReady is true, which is why the destructor wipes it only then.
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    // 0 when the server has never interned the name.
    xcb_atom_t gtkFrameExtents = 0;
    xcb_atom_t opacity = 0;
    // Left at its zero defaults when EWMH setup failed.
    X11Atoms atoms;

    explicit Reader(xcb_connection_t* c);
    ~Reader() {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Every listed window's properties, bottom to top; none without an EWMH window manager.
    std::optional<std::vector<X11WindowReading>> read();
};

} // namespace

// The scan's own thread and connection: the GUI thread only hands out the newest finished
// reading and asks for the next, so a slow server or a long list never holds it up.
struct X11WindowList::Worker {
    xcb_connection_t* connection = nullptr;
    std::unique_ptr<Reader> reader;
    std::mutex mutex;
    std::condition_variable wake;
    // wanted is set by take() and cleared when a scan starts. finished is never cleared, so after
    // the first scan take() always has something to hand out.
    bool wanted = false, stopping = false, finished = false;
    // May be none even when finished, when the scan itself found no window manager.
    std::optional<std::vector<X11WindowReading>> latest;
    std::thread thread;

    Worker() {
        // xcb_connect returns a connection object even on failure, which is why the destructor
        // disconnects it unconditionally. On failure no thread starts and running() reports false.
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return;
        reader = std::make_unique<Reader>(connection);
        thread = std::thread([this] { run(); });
    }
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            // Set under the lock so the waiting predicate cannot miss it. A scan in progress
            // finishes first, so join() can wait for a full read.
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        // The reader is destroyed only after the join, because the thread uses it.
        reader.reset();
        xcb_disconnect(connection);
    }
    bool running() const { return thread.joinable(); }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return wanted || stopping; });
            if (stopping)
                return;
            wanted = false;
            // The lock is dropped during the read, so take() on the GUI thread never waits for the
            // server.
            lock.unlock();
            auto reading = reader->read();
            lock.lock();
            latest = std::move(reading);
            finished = true;
        }
    }

    // The newest finished reading (none before the first scan ends), and the next scan started.
    std::optional<std::optional<std::vector<X11WindowReading>>> take() {
        std::optional<std::optional<std::vector<X11WindowReading>>> out;
        {
            std::lock_guard lock(mutex);
            if (finished)
                out = latest;
            wanted = true;
        }
        wake.notify_one();
        return out;
    }
};

struct X11WindowList::State {
    std::unique_ptr<Reader> reader;
    std::unique_ptr<Worker> worker;
};

namespace {

// The length is counted in 32-bit units, and each window id takes one.
constexpr std::uint32_t mostWindows = 1024; // a longer list is read only this far

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
}

std::optional<std::vector<std::uint32_t>> readReply(xcb_connection_t* c,
                                                    xcb_get_property_cookie_t cookie,
                                                    std::uint32_t type, int minimum,
                                                    std::optional<int> exact = std::nullopt) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
    if (!r)
        return std::nullopt;
    auto out =
        cardinals(r->format, r->type, type, xcb_get_property_value(r),
                  r->format == 32 ? xcb_get_property_value_length(r) / 4 : 0, minimum, exact);
    std::free(r);
    return out;
}

xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                              xcb_atom_t type, std::uint32_t longs) {
    // The property is not deleted. Values beyond `longs` 32-bit units are cut off.
    return xcb_get_property(c, 0, w, property, type, 0, longs);
}

} // namespace

Reader::Reader(xcb_connection_t* c) : connection(c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Uses the first screen's root.
    root = screen ? screen->root : 0;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &ewmh);
    // Any failure leaves ewmhReady false, and read() and access() then report no window manager.
    ewmhReady = root != 0 && cookies && xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr);
    gtkFrameExtents = intern(c, "_GTK_FRAME_EXTENTS");
    opacity = intern(c, "_NET_WM_WINDOW_OPACITY");
    if (ewmhReady) {
        const auto& e = ewmh;
        atoms = {e._NET_WM_WINDOW_TYPE_DOCK,    e._NET_WM_WINDOW_TYPE_DESKTOP,
                 e._NET_WM_WINDOW_TYPE_NORMAL,  e._NET_WM_WINDOW_TYPE_DIALOG,
                 e._NET_WM_WINDOW_TYPE_UTILITY, e._NET_WM_WINDOW_TYPE_TOOLBAR,
                 e._NET_WM_WINDOW_TYPE_MENU,    e._NET_WM_WINDOW_TYPE_SPLASH,
                 e._NET_WM_STATE_HIDDEN,        e._NET_WM_STATE_ABOVE};
    }
}

std::optional<std::vector<X11WindowReading>> Reader::read() {
    if (!ewmhReady || xcb_connection_has_error(connection))
        return std::nullopt;
    xcb_connection_t* c = connection;
    const xcb_ewmh_connection_t& e = ewmh;
    const auto stacking =
        readReply(c, ask(c, root, e._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, mostWindows),
                  XCB_ATOM_WINDOW, 0);
    if (!stacking)
        return std::nullopt; // no EWMH window manager

    // Every request goes out before any reply is awaited: one round trip for the whole list.
    struct Pending {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t types, states, frame, gtkFrame, opacity, pid, strutPartial, strut;
    };
    std::vector<Pending> pending;
    pending.reserve(stacking->size());
    for (xcb_window_t w : *stacking) {
        // Geometry is relative to the parent, which is often the manager's frame. Translating
        // (0,0) to the root gives the client's origin in root coordinates.
        pending.push_back({xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0),
                           xcb_get_window_attributes(c, w),
                           ask(c, w, e._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32),
                           ask(c, w, e._NET_WM_STATE, XCB_ATOM_ATOM, 32),
                           ask(c, w, e._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4),
                           ask(c, w, gtkFrameExtents, XCB_ATOM_CARDINAL, 4),
                           ask(c, w, opacity, XCB_ATOM_CARDINAL, 1),
                           ask(c, w, e._NET_WM_PID, XCB_ATOM_CARDINAL, 1),
                           ask(c, w, e._NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 12),
                           ask(c, w, e._NET_WM_STRUT, XCB_ATOM_CARDINAL, 4)});
    }

    std::vector<X11WindowReading> readings(stacking->size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = pending[i];
        X11WindowReading& r = readings[i];
        r.id = (*stacking)[i];
        // A window that vanished since the list was read answers with errors: it stays unread.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, p.geometry, nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, p.position, nullptr);
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, p.attributes, nullptr);
        // The rectangle needs both answers. Without it windowListing skips the window.
        if (g && t)
            r.client = QRectF(t->dst_x, t->dst_y, g->width, g->height);
        r.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(g);
        std::free(t);
        std::free(a);
        r.types = readReply(c, p.types, XCB_ATOM_ATOM, 0).value_or(std::vector<std::uint32_t>{});
        r.states = readReply(c, p.states, XCB_ATOM_ATOM, 0).value_or(std::vector<std::uint32_t>{});
        // Anything other than exactly four values leaves the extents unset and the frame
        // unadjusted.
        r.frameExtents = readReply(c, p.frame, XCB_ATOM_CARDINAL, 4, 4);
        r.gtkFrameExtents = readReply(c, p.gtkFrame, XCB_ATOM_CARDINAL, 4, 4);
        if (const auto o = readReply(c, p.opacity, XCB_ATOM_CARDINAL, 1, 1))
            r.opacity = (*o)[0];
        if (const auto pid = readReply(c, p.pid, XCB_ATOM_CARDINAL, 1, 1))
            r.pid = (*pid)[0];
        const auto partial = readReply(c, p.strutPartial, XCB_ATOM_CARDINAL, 12, 12);
        const auto plain = readReply(c, p.strut, XCB_ATOM_CARDINAL, 4, 4);
        // Only the first four values (left, right, top, bottom) are checked. Any non-zero one
        // means the window keeps screen space for itself.
        const auto reserves = [](const auto& s) {
            return s && std::any_of(s->begin(), s->begin() + 4, [](auto v) { return v != 0; });
        };
        r.reservesStrut = reserves(partial) || reserves(plain);
    }
    return readings;
}

X11WindowList::X11WindowList(Scan scan) {
    // Only a GUI application has an X connection; a plain core application (tools, tests) has none.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // Leaves state null, which makes windows() and access() answer without touching X.
    if (!c || xcb_connection_has_error(c) || !xcb_setup_roots_iterator(xcb_get_setup(c)).data)
        return;
    state = new State;
    state->reader = std::make_unique<Reader>(c);
    // The worker is only tried when a window manager answered on Qt's connection.
    if (scan == Scan::background && state->reader->ewmhReady) {
        state->worker = std::make_unique<Worker>();
        if (!state->worker->running())
            state->worker.reset(); // no second connection: scan here instead
    }
}

X11WindowList::~X11WindowList() {
    // Deleting state destroys the worker first, which joins its thread and closes its own
    // connection. Qt's connection is not closed here.
    delete state;
}

WindowListAccess X11WindowList::access() {
    if (!state)
        return WindowListAccess::noX11;
    const Reader& r = *state->reader;
    if (!r.ewmhReady)
        return WindowListAccess::noWindowManager;
    xcb_connection_t* c = r.connection;
    // Asks for one id only, since this just tests whether the property exists with the right type.
    // It always runs on the calling thread.
    return readReply(c, ask(c, r.root, r.ewmh._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, 1),
                     XCB_ATOM_WINDOW, 0)
                   .has_value()
               ? WindowListAccess::readable
               : WindowListAccess::noWindowManager;
}

std::optional<WindowListing> X11WindowList::windows() {
    if (!state)
        return std::nullopt;
    std::optional<std::vector<X11WindowReading>> readings;
    if (state->worker) {
        // In background mode the first call returns none and starts the first scan. Every later
        // call is one scan behind.
        auto taken = state->worker->take();
        if (!taken)
            return std::nullopt; // the first scan is still under way
        readings = std::move(*taken);
    } else {
        readings = state->reader->read();
    }
    if (!readings)
        return std::nullopt;

    std::vector<std::uint32_t> own;
    for (const QWindow* w : QGuiApplication::allWindows())
        if (w->handle()) // winId() would create a native window for one that has none
            own.push_back(static_cast<std::uint32_t>(w->winId()));
    // Atoms are server-wide, so the GUI-side reader's atoms also fit readings made on the worker's
    // connection.
    const double scale = qGuiApp->devicePixelRatio();
    return windowListing(*readings, state->reader->atoms, static_cast<std::uint32_t>(getpid()), own,
                         scale);
}

std::optional<QPointF> X11WindowList::pointer() {
    // Never none here: Qt's cursor position is always available.
    return QPointF(QCursor::pos());
}

} // namespace jubrix
