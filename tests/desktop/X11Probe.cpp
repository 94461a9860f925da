/*
 * Queries and drives an X server for desktop tests over one XCB connection. The constructor
 * connects to the environment's display and finds the root of its default screen, leaving the
 * connection null on failure, which connected() reports. Each other method sends requests on that
 * connection and blocks on their replies, which are freed on every return path. The root's child
 * list, read bottom to top, supplies the windows and stacking indices. Writes are flushed so the
 * server has them before the caller goes on.
 */
#include "X11Probe.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/shape.h>

namespace jubrix::testing {

namespace {

// Wraps a malloc'd XCB reply so std::free releases it; a null reply gives an empty pointer, so
// callers test the result like a bool.
template <class T> std::unique_ptr<T, decltype(&std::free)> own(T* p) {
    return {p, &std::free};
}

// Sends the intern request with only_if_exists 0, so the server creates a missing atom; XCB_NONE
// comes back only when no reply arrives.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto r =
        own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
}

} // namespace

// xcb_connect stores the display's screen number in `screen`, e.g. 0 for ":0". It returns a
// connection object even when it fails, so a failed one is disconnected and c is set to null.
X11Probe::X11Probe() {
    c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        c = nullptr;
        return;
    }
    // The roots iterator starts at screen 0 and is stepped `screen` times to reach that screen's
    // entry.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    root = it.data->root;
}

X11Probe::~X11Probe() {
    if (c)
        xcb_disconnect(c);
}

std::vector<TopWindow> X11Probe::topWindows() const {
    std::vector<TopWindow> out;
    // Query-tree children come bottom to top, so the loop index is the stack index.
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < n; ++i) {
        TopWindow w;
        w.id = children[i];
        w.stackIndex = i;
        auto attrs =
            own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w.id), nullptr));
        auto geo = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, w.id), nullptr));
        // A window destroyed between the tree query and these two round trips gives null replies
        // and is skipped.
        if (!attrs || !geo)
            continue; // gone meanwhile
        w.overrideRedirect = attrs->override_redirect;
        w.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        w.depth = geo->depth;
        w.geometry = QRect(geo->x, geo->y, geo->width, geo->height);
        // Asks for up to 256 32-bit units of WM_NAME with type STRING; a name of another type
        // returns no value, leaving the name empty.
        auto name = own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w.id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr));
        if (name)
            w.name =
                QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(name.get())),
                                    xcb_get_property_value_length(name.get()));
        out.push_back(w);
    }
    return out;
}

std::vector<TopWindow> X11Probe::overlays() const {
    std::vector<TopWindow> out;
    // Takes a fresh snapshot of the tree on each call.
    for (const TopWindow& w : topWindows())
        if (w.viewable && w.name == QLatin1String("Jubrix overlay"))
            out.push_back(w);
    return out;
}

xcb_window_t X11Probe::topLevelOf(xcb_window_t window) const {
    // Climbs parents until the parent is the root. For client → frame → root this returns the
    // frame. Passing the root, or a window whose query fails, returns XCB_NONE.
    for (;;) {
        auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || tree->parent == XCB_NONE)
            return XCB_NONE;
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
}

int X11Probe::stackIndexOf(xcb_window_t topLevel) const {
    for (const TopWindow& w : topWindows())
        if (w.id == topLevel)
            return w.stackIndex;
    // -1 means the window is not currently a direct child of the root.
    return -1;
}

int X11Probe::inputRectangles(xcb_window_t window) const {
    auto reply = own(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr));
    // -1 when the shape query fails; 0 means an empty input shape.
    return reply ? int(reply->rectangles_len) : -1;
}

bool X11Probe::compositorRunning() const {
    // A compositing manager owns the selection _NET_WM_CM_S<screen>, e.g. _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    auto atom = own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom)
        return false;
    auto owner =
        own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

QImage X11Probe::captureRoot() const {
    auto geo = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!geo)
        return {};
    // xcompmgr paints the composited picture onto the root window itself.
    auto image = own(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, geo->width, geo->height, ~0u),
        nullptr));
    // Requires 4 bytes per pixel before wrapping the buffer, e.g. 1920×1080 needs 8294400 bytes.
    if (!image || xcb_get_image_data_length(image.get()) < geo->width * geo->height * 4)
        return {};
    const QImage view(xcb_get_image_data(image.get()), geo->width, geo->height, geo->width * 4,
                      QImage::Format_RGB32);
    // The copy detaches the pixels from the reply buffer, which is freed on return.
    return view.copy();
}

xcb_window_t X11Probe::createWindow(const QRect& client, const QString& name, int strutBottom) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    // The id is allocated on the client side; the window exists only once the create request
    // reaches the server.
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {it.data->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, int16_t(client.x()), int16_t(client.y()),
                      uint16_t(client.width()), uint16_t(client.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    const QByteArray title = name.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.constData());
    // WM_NORMAL_HINTS with USPosition and USSize: the window manager keeps the geometry.
    uint32_t hints[18] = {1u | 2u, uint32_t(client.x()), uint32_t(client.y()),
                          uint32_t(client.width()), uint32_t(client.height())};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (strutBottom > 0) {
        const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        // Word 3 is the bottom strut and words 10–11 its start and end x. QRect::right() is
        // inclusive, so x 100 with width 200 gives 100..299.
        const uint32_t strut[12] = {0,
                                    0,
                                    0,
                                    uint32_t(strutBottom),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    uint32_t(client.left()),
                                    uint32_t(client.right())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
    }
    // Mapping and flushing do not wait for the map to take effect.
    xcb_map_window(c, w);
    xcb_flush(c);
    return w;
}

void X11Probe::destroyWindow(xcb_window_t window) {
    xcb_destroy_window(c, window);
    xcb_flush(c);
}

void X11Probe::setMalformedProperty(xcb_window_t window, const char* name, xcb_atom_t type,
                                    std::uint8_t format, const QByteArray& data) {
    // The element count comes from the byte size, e.g. 12 bytes give 3 elements at format 32 and 6
    // at format 16.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, name), type, format,
                        uint32_t(data.size() * 8 / format), data.constData());
    xcb_flush(c);
}

QRect X11Probe::outerFrame(xcb_window_t window) const {
    // The window manager's frame is the root's child that holds the client.
    const xcb_window_t top = topLevelOf(window);
    auto geo = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr));
    if (top == XCB_NONE || !geo)
        return {};
    // Geometry x and y are the outer corner, but width and height exclude the border, so 800×600
    // with border 2 becomes 804×604.
    const int border = geo->border_width;
    return QRect(geo->x, geo->y, geo->width + 2 * border, geo->height + 2 * border);
}

} // namespace jubrix::testing
