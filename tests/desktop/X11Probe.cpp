#include "X11Probe.h"

#include <cstdlib>
#include <memory>
#include <xcb/shape.h>

namespace jubrix::testing {

namespace {

template <class T> std::unique_ptr<T, decltype(&std::free)> own(T* p) {
    return {p, &std::free};
}

} // namespace

X11Probe::X11Probe() {
    c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        c = nullptr;
        return;
    }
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
        if (!attrs || !geo)
            continue; // gone meanwhile
        w.overrideRedirect = attrs->override_redirect;
        w.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        w.depth = geo->depth;
        w.geometry = QRect(geo->x, geo->y, geo->width, geo->height);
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
    for (const TopWindow& w : topWindows())
        if (w.viewable && w.name == QLatin1String("Jubrix overlay"))
            out.push_back(w);
    return out;
}

xcb_window_t X11Probe::topLevelOf(xcb_window_t window) const {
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
    return -1;
}

int X11Probe::inputRectangles(xcb_window_t window) const {
    auto reply = own(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr));
    return reply ? int(reply->rectangles_len) : -1;
}

bool X11Probe::compositorRunning() const {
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
    if (!image || xcb_get_image_data_length(image.get()) < geo->width * geo->height * 4)
        return {};
    const QImage view(xcb_get_image_data(image.get()), geo->width, geo->height, geo->width * 4,
                      QImage::Format_RGB32);
    return view.copy();
}

} // namespace jubrix::testing
