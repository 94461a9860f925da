/*
 * Watches an X server for the overlays over Qt's own xcb connection. create() finds the root
 * window of the DISPLAY screen and interns the compositor-selection and stacking atoms. It adds
 * property changes to the root's event mask and, when XFixes is present, selection-owner events.
 * The resulting State is shared with the native event filter, which turns matching events into
 * calls on three Listeners lists. Escape is grabbed on the root when the first handler is added
 * and released when the last of its subscriptions goes.
 */
#include "platform/X11OverlaySystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace jubrix {

namespace {

constexpr xcb_keysym_t escapeKeysym = 0xff1b;

// xcb replies are allocated with malloc and must be released with free. own() ties each reply to a
// unique_ptr, so every return path frees it; a null reply stays null.
template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPtr<Reply> own(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// Blocks for the server's reply and returns XCB_ATOM_NONE when the request fails.
xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name) {
    auto reply = own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The screen number of DISPLAY (":1.2" is screen 2); Qt draws on that screen's root window.
int screenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // The dot is searched for only after the last colon, so a dotted host name is skipped. For
    // example, "host.lan:0" gives 0 and ":1.2" gives 2. With no colon at all, the search starts at
    // the beginning.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto reply = own(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!reply || reply->keysyms_per_keycode == 0)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int per = reply->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    // The mapping holds `per` entries for each keycode from min_keycode on, so entry i belongs to
    // keycode min_keycode + i / per. With 4 per keycode, entry 37 is min_keycode + 9. The function
    // returns zero when the keysym is absent or the request fails.
    for (int i = 0; i < total; ++i)
        if (syms[i] == sym)
            return static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
    return 0;
}

// Callbacks that may add or remove listeners, or end the whole system, while being called.
class Listeners {
public:
    SubscriptionHandle add(std::function<void()> f, std::function<void()> onEmpty = {}) {
        auto entry = std::make_shared<Entry>(Entry{std::move(f)});
        entries->push_back(entry);
        return std::make_unique<Handle>(entries, entry, std::move(onEmpty));
    }
    void notify() const {
        // Callbacks run on a copy of the list, so a callback that adds or removes a listener does
        // not disturb the loop. An entry removed meanwhile is skipped through its alive flag.
        const std::vector<std::shared_ptr<Entry>> now = *entries;
        for (const auto& e : now)
            if (e->alive)
                e->f();
    }
    bool empty() const { return entries->empty(); }

private:
    struct Entry {
        std::function<void()> f;
        bool alive = true;
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    class Handle final : public Subscription {
    public:
        Handle(const std::shared_ptr<List>& list, std::shared_ptr<Entry> entry,
               std::function<void()> onEmpty)
            : list(list), entry(std::move(entry)), onEmpty(std::move(onEmpty)) {}
        // The handle holds the list weakly, so the handle may outlive the Listeners. onEmpty runs
        // only when this removal empties the list; that is how the Escape grab goes away with its
        // last subscriber.
        ~Handle() override {
            entry->alive = false;
            const auto l = list.lock();
            if (!l)
                return;
            std::erase(*l, entry);
            if (l->empty() && onEmpty)
                onEmpty();
        }

    private:
        std::weak_ptr<List> list;
        std::shared_ptr<Entry> entry;
        std::function<void()> onEmpty;
    };
    std::shared_ptr<List> entries = std::make_shared<List>();
};

} // namespace

// Shared by the object, its event filter and the onEmpty callbacks of Escape handles. Those
// callbacks hold it weakly, so a handle that outlives the system does nothing.
struct X11OverlaySystem::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t compositorSelection = XCB_ATOM_NONE;
    xcb_atom_t stacking = XCB_ATOM_NONE;
    uint8_t xfixesEventBase = 0;
    bool haveXfixes = false;
    xcb_keycode_t escape = 0;
    bool escapeGrabbed = false;
    Listeners compositor, stackingChanged, escapePressed;

    void ungrabEscape() {
        if (!escapeGrabbed)
            return;
        xcb_ungrab_key(c, escape, root, XCB_MOD_MASK_ANY);
        xcb_flush(c);
        escapeGrabbed = false;
    }
};

std::unique_ptr<X11OverlaySystem> X11OverlaySystem::create() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    auto s = std::make_shared<State>();
    s->c = c;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the DISPLAY screen but stops at the last one, so a screen number beyond the
    // server's screens falls back to the last root.
    for (int n = screenNumber(); n > 0 && roots.rem > 1; --n)
        xcb_screen_next(&roots);
    s->root = roots.data->root;
    s->compositorSelection = internAtom(c, "_NET_WM_CM_S" + QByteArray::number(screenNumber()));
    s->stacking = internAtom(c, "_NET_CLIENT_LIST_STACKING");
    s->escape = keycodeOf(c, escapeKeysym);

    // Restacking shows as a property change on the root; keep whatever Qt selected there.
    if (auto attrs = own(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, s->root), nullptr))) {
        // Setting the mask replaces it as a whole, so the bits this connection already selected
        // are read first and kept.
        const uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, &mask);
    }
    // A compositor coming or going changes the owner of its selection.
    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        ext && ext->present) {
        auto version = own(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        // Selection input needs XFixes 1 or later. The extension's event numbers start at
        // first_event, which is why the filter computes the notify type from that base.
        if (version && version->major_version >= 1) {
            s->haveXfixes = true;
            s->xfixesEventBase = ext->first_event;
            xcb_xfixes_select_selection_input(
                c, s->root, s->compositorSelection,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    xcb_flush(c);
    return std::unique_ptr<X11OverlaySystem>(new X11OverlaySystem(std::move(s)));
}

X11OverlaySystem::X11OverlaySystem(std::shared_ptr<State> s) : state(std::move(s)) {
    // The filter sees events for as long as the object exists. The destructor removes the filter
    // before it releases the grab.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11OverlaySystem::~X11OverlaySystem() {
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    state->ungrabEscape();
}

// Makes a round trip on every call. A compositor counts as running while its selection has an
// owner; a failed query counts as none.
bool X11OverlaySystem::compositorActive() const {
    auto reply = own(xcb_get_selection_owner_reply(
        state->c, xcb_get_selection_owner(state->c, state->compositorSelection), nullptr));
    return reply && reply->owner != XCB_NONE;
}

SubscriptionHandle X11OverlaySystem::watchCompositor(std::function<void()> changed) {
    return state->compositor.add(std::move(changed));
}

SubscriptionHandle X11OverlaySystem::watchStacking(std::function<void()> changed) {
    return state->stackingChanged.add(std::move(changed));
}

SubscriptionHandle X11OverlaySystem::grabEscape(std::function<void()> pressed) {
    State& s = *state;
    if (s.escape == 0)
        return nullptr;
    if (!s.escapeGrabbed) {
        // Every modifier set, one grab each: Escape with Num Lock or Caps Lock on still
        // dismisses. A single AnyModifier grab would fail as a whole when the window manager
        // binds one combination (openbox has Alt+Escape); such combinations are left to it.
        std::vector<xcb_void_cookie_t> cookies;
        // Makes 256 grabs, one for each combination of the eight modifier bits, and checks each
        // one separately.
        for (uint16_t mods = 0; mods <= 0xff; ++mods)
            cookies.push_back(xcb_grab_key_checked(s.c, 1, s.root, mods, s.escape,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool plain = true;
        for (std::size_t i = 0; i < cookies.size(); ++i)
            if (xcb_generic_error_t* error = xcb_request_check(s.c, cookies[i])) {
                // Only a failed grab of the unmodified key (i == 0) counts. In that case every
                // grab is dropped again and no handle is returned.
                plain = plain && i != 0;
                std::free(error);
            }
        s.escapeGrabbed = true;
        if (!plain) {
            s.ungrabEscape();
            return nullptr;
        }
    }
    std::weak_ptr<State> weak = state;
    return s.escapePressed.add(std::move(pressed), [weak] {
        if (auto st = weak.lock())
            st->ungrabEscape();
    });
}

bool X11OverlaySystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    // Notified callbacks may destroy this object: keep the state alive until we return.
    const std::shared_ptr<State> s = state;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is cleared before the type is
    // compared.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // Only Escape on the root while grabbed is taken here. Both press and release are consumed
        // so neither reaches Qt, but only the press notifies.
        if (!s->escapeGrabbed || key->detail != s->escape || key->event != s->root)
            return false;
        if (type == XCB_KEY_PRESS)
            s->escapePressed.notify();
        return true;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (p->window == s->root && p->atom == s->stacking)
            s->stackingChanged.notify();
        // Property changes are passed on, so Qt still handles them.
        return false;
    }
    if (s->haveXfixes && type == s->xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        // Changes to the compositor selection are consumed after notifying; events for other
        // selections go on to Qt.
        if (n->selection != s->compositorSelection)
            return false;
        s->compositor.notify();
        return true;
    }
    return false;
}

} // namespace jubrix
