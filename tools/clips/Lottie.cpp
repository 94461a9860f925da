/*
 * Turns the clips' drawing calls into Lottie animation JSON. The geometry helpers build Bez paths,
 * whose in and out handles are stored relative to their vertex. wave and sampled build keyframed
 * Props, and the Paint helpers describe fills, gradients and strokes. Group::shape and
 * Group::stroke turn each path and paint into a JSON leaf group at once. Group::add stores the
 * child's JSON as it is at that moment, so a child's transform must be set before it is added.
 * Clip::json wraps each layer group and writes the whole tree through the small ordered Json type.
 */
#include "Lottie.h"

#include <cmath>
#include <cstdio>

namespace clips {

namespace {

constexpr double pi = 3.14159265358979323846;

// Writes three decimals, then trims trailing zeros and a bare dot. 2.5 becomes "2.500" and then
// "2.5", and 120 becomes "120". A tiny negative such as -0.0004 rounds to "-0.000", trims to "-0"
// and is written as "0".
void writeNumber(std::string& out, double n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", n);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0")
        s = "0";
    out += s;
}

Json numbers(const std::vector<double>& v) {
    Json a = Json::array();
    for (double x : v)
        a.push(x);
    return a;
}

Json point(Pt p) {
    return Json::array({p.x, p.y});
}

Json points(const std::vector<Pt>& pts) {
    Json a = Json::array();
    for (Pt p : pts)
        a.push(point(p));
    return a;
}

// Writes one path value: in handles, out handles, vertices and the closed flag, with one handle of
// each kind per vertex.
Json shapeValue(const Bez& b) {
    return Json::object()
        .set("i", points(b.in))
        .set("o", points(b.out))
        .set("v", points(b.v))
        .set("c", b.closed);
}

Json ease(bool linear, bool in) {
    // easeInOutSine, or a straight line.
    const double x = linear ? (in ? 1.0 : 0.0) : (in ? 0.63 : 0.37);
    const double y = linear ? (in ? 1.0 : 0.0) : (in ? 1.0 : 0.0);
    return Json::object().set("x", Json::array({x})).set("y", Json::array({y}));
}

Json prop(const Prop& p) {
    // Requires at least one key, because front() is read. A static value with one component is
    // written as a bare number, and any other as an array.
    if (!p.animated()) {
        const std::vector<double>& v = p.keys.front().v;
        return Json::object().set("a", 0).set("k", v.size() == 1 ? Json(v[0]) : numbers(v));
    }
    Json keys = Json::array();
    for (size_t k = 0; k < p.keys.size(); ++k) {
        const Key& key = p.keys[k];
        Json j = Json::object();
        // Every key but the last carries its ease handles, its own value as s and the next key's
        // value as e. The last key only marks the final time and value. Each segment's easing
        // comes from its starting key's linear flag.
        if (k + 1 < p.keys.size()) {
            j.set("i", ease(key.linear, true)).set("o", ease(key.linear, false));
            j.set("t", key.t).set("s", numbers(key.v)).set("e", numbers(p.keys[k + 1].v));
        } else {
            j.set("t", key.t).set("s", numbers(key.v));
        }
        keys.push(j);
    }
    return Json::object().set("a", 1).set("k", keys);
}

// Same layout as prop, with three differences: the path is always written as animated, one linear
// flag sets the easing of every segment, and each shape is wrapped in a one-element array.
Json pathProp(const PathAnim& p) {
    Json keys = Json::array();
    for (size_t k = 0; k < p.keys.size(); ++k) {
        Json j = Json::object();
        if (k + 1 < p.keys.size()) {
            j.set("i", ease(p.linear, true)).set("o", ease(p.linear, false));
            j.set("t", p.keys[k].first)
                .set("s", Json::array({shapeValue(p.keys[k].second)}))
                .set("e", Json::array({shapeValue(p.keys[k + 1].second)}));
        } else {
            j.set("t", p.keys[k].first).set("s", Json::array({shapeValue(p.keys[k].second)}));
        }
        keys.push(j);
    }
    return Json::object().set("a", 1).set("k", keys);
}

Json colourValue(Colour c) {
    // The colour's alpha is written as 1 here. Callers carry alpha in the separate opacity value
    // instead.
    return Json::object().set("a", 0).set("k", Json::array({c.r, c.g, c.b, 1.0}));
}

Json staticValue(double v) {
    return Json::object().set("a", 0).set("k", v);
}

std::vector<Json> paintItems(const Paint& paint) {
    std::vector<Json> items; // painter's order
    switch (paint.kind) {
    case Paint::Kind::None:
        break;
    case Paint::Kind::Solid:
        // Fill opacity multiplies paint.opacity by the colour's alpha: an opacity of 100 with
        // alpha 0.55 writes 55.
        items.push_back(Json::object()
                            .set("ty", "fl")
                            .set("c", colourValue(paint.colour))
                            .set("o", staticValue(paint.opacity * paint.colour.a))
                            .set("r", 1));
        break;
    case Paint::Kind::Linear:
    case Paint::Kind::Radial: {
        // Each stop flattens to at, r, g, b. Only when some stop is translucent are (at, alpha)
        // pairs appended after all of them. Two opaque stops give 8 numbers, while two stops
        // fading to alpha 0 give 12. The p field holds the stop count, which tells the reader
        // where the colour part ends.
        Json k = Json::array();
        bool alpha = false;
        for (const Stop& s : paint.stops) {
            k.push(s.at).push(s.c.r).push(s.c.g).push(s.c.b);
            alpha = alpha || s.c.a < 1;
        }
        if (alpha)
            for (const Stop& s : paint.stops)
                k.push(s.at).push(s.c.a);
        // from and to are the gradient's start and end points. radial() places to one radius to
        // the right of the centre, so their distance is the radius. t is 1 for a linear gradient
        // and 2 for a radial one.
        Json g = Json::object()
                     .set("ty", "gf")
                     .set("o", staticValue(paint.opacity))
                     .set("r", 1)
                     .set("g", Json::object()
                                   .set("p", int(paint.stops.size()))
                                   .set("k", Json::object().set("a", 0).set("k", k)))
                     .set("s", Json::object().set("a", 0).set("k", point(paint.from)))
                     .set("e", Json::object().set("a", 0).set("k", point(paint.to)))
                     .set("t", paint.kind == Paint::Kind::Linear ? 1 : 2);
        if (paint.kind == Paint::Kind::Radial)
            g.set("h", staticValue(0)).set("a", staticValue(0));
        items.push_back(g);
        break;
    }
    }
    // A stroke follows any fill whenever lineWidth is positive, with opacity set to 100 times the
    // line's alpha. A paint can therefore be fill only, stroke only (kind None), both, or empty.
    if (paint.lineWidth > 0)
        items.push_back(Json::object()
                            .set("ty", "st")
                            .set("c", colourValue(paint.line))
                            .set("o", staticValue(100 * paint.line.a))
                            .set("w", staticValue(paint.lineWidth))
                            .set("lc", 2)
                            .set("lj", 2)
                            .set("ml", 4));
    return items;
}

Json transformJson(const Xf& xf, bool layer) {
    Json t = Json::object();
    // A group's transform sits in its item list and needs the tr type and zero skew. A layer's
    // transform leaves out both.
    if (!layer)
        t.set("ty", "tr");
    t.set("p", prop(xf.position))
        .set("a", prop(xf.anchor))
        .set("s", prop(xf.scale))
        .set("r", prop(xf.rotation))
        .set("o", prop(xf.opacity));
    if (!layer)
        t.set("sk", staticValue(0)).set("sa", staticValue(0));
    return t;
}

// A leaf group: one path and its paints.
Json leaf(const std::string& name, Json pathItem, const std::vector<Json>& paints) {
    Json it = Json::array();
    it.push(std::move(pathItem));
    // Lottie draws the first item on top: outline before fill.
    for (auto p = paints.rbegin(); p != paints.rend(); ++p)
        it.push(*p);
    // The leaf's item list ends with a default-constructed Xf as its transform.
    it.push(transformJson(Xf{}, false));
    return Json::object().set("ty", "gr").set("nm", name).set("it", it);
}

} // namespace

Json Json::array(std::vector<Json> items) {
    Json j;
    j.type_ = Type::Array;
    j.items_ = std::move(items);
    return j;
}

Json Json::object() {
    Json j;
    j.type_ = Type::Object;
    return j;
}

// Replaces an existing key in place, keeping its position; otherwise the key is appended. Fields
// are therefore written in the order they were first set. The lookup is a linear scan.
Json& Json::set(const std::string& key, Json value) {
    for (auto& f : fields_)
        if (f.first == key) {
            f.second = std::move(value);
            return *this;
        }
    fields_.emplace_back(key, std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    items_.push_back(std::move(value));
    return *this;
}

std::string Json::dump() const {
    std::string out;
    write(out);
    return out;
}

void Json::write(std::string& out) const {
    switch (type_) {
    case Type::Null:
        out += "null";
        break;
    case Type::Bool:
        // Bools are kept in number_, and any nonzero value prints true.
        out += number_ != 0 ? "true" : "false";
        break;
    case Type::Number:
        writeNumber(out, number_);
        break;
    case Type::String:
        // Only quotes and backslashes are escaped; every other character is copied byte for byte.
        out += '"';
        for (char c : string_) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
        break;
    case Type::Array:
        out += '[';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i)
                out += ',';
            items_[i].write(out);
        }
        out += ']';
        break;
    case Type::Object:
        out += '{';
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (i)
                out += ',';
            // Keys are written between quotes without escaping.
            out += '"';
            out += fields_[i].first;
            out += "\":";
            fields_[i].second.write(out);
        }
        out += '}';
        break;
    }
}

Pt lerp(Pt a, Pt b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Bez ellipse(Pt c, double rx, double ry) {
    const double k = 0.5522847498;
    Bez b;
    // Four vertices run clockwise on screen, starting at the top. Each handle lies along the
    // tangent: k*rx long and horizontal at the top and bottom, k*ry long and vertical at the
    // sides.
    b.v = {{c.x, c.y - ry}, {c.x + rx, c.y}, {c.x, c.y + ry}, {c.x - rx, c.y}};
    b.in = {{-k * rx, 0}, {0, -k * ry}, {k * rx, 0}, {0, k * ry}};
    b.out = {{k * rx, 0}, {0, k * ry}, {-k * rx, 0}, {0, -k * ry}};
    return b;
}

Bez smooth(const std::vector<Pt>& p, bool closed, double tension) {
    Bez b;
    b.closed = closed;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        Pt prev, next;
        if (closed) {
            prev = p[(i + n - 1) % n];
            next = p[(i + 1) % n];
        } else {
            // On an open path, an end point stands in for its own missing neighbour, which halves
            // the tangents at the ends. An empty list gives an empty path.
            prev = p[i == 0 ? 0 : i - 1];
            next = p[i + 1 == n ? i : i + 1];
        }
        // Each tangent is parallel to the chord from the previous point to the next, at tension/6
        // of its length. With tension 1, prev (0,0) and next (60,0), out is (10,0) and in is
        // (-10,0).
        const Pt d = (next - prev) * (tension / 6.0);
        b.v.push_back(p[i]);
        b.in.push_back(d * -1);
        b.out.push_back(d);
    }
    return b;
}

Bez polygon(const std::vector<Pt>& pts, bool closed) {
    Bez b;
    b.closed = closed;
    b.v = pts;
    // Zero handles make every segment straight.
    b.in.assign(pts.size(), Pt{});
    b.out.assign(pts.size(), Pt{});
    return b;
}

Bez roundRect(Pt c, double w, double h, double r) {
    const double k = 0.5522847498 * r;
    const double x0 = c.x - w / 2, x1 = c.x + w / 2, y0 = c.y - h / 2, y1 = c.y + h / 2;
    Bez b;
    // The eight vertices sit where the corner arcs meet the straight sides, running clockwise from
    // the top side. Only the handle facing each corner is k*r long, so the sides stay straight. r
    // must not exceed half of w or of h, or neighbouring vertices cross.
    b.v = {{x0 + r, y0}, {x1 - r, y0}, {x1, y0 + r}, {x1, y1 - r},
           {x1 - r, y1}, {x0 + r, y1}, {x0, y1 - r}, {x0, y0 + r}};
    b.in = {{-k, 0}, {0, 0}, {0, -k}, {0, 0}, {k, 0}, {0, 0}, {0, k}, {0, 0}};
    b.out = {{0, 0}, {k, 0}, {0, 0}, {0, k}, {0, 0}, {-k, 0}, {0, 0}, {0, -k}};
    return b;
}

Bez transformed(const Bez& b, Pt offset, double scale, double angleDeg) {
    const double a = angleDeg * pi / 180, c = std::cos(a), s = std::sin(a);
    // Vertices are rotated, scaled about the origin and then moved by offset. Handles are relative
    // to their vertex, so they are only rotated and scaled.
    auto rot = [&](Pt p) { return Pt{(p.x * c - p.y * s) * scale, (p.x * s + p.y * c) * scale}; };
    Bez r = b;
    for (size_t i = 0; i < b.v.size(); ++i) {
        r.v[i] = rot(b.v[i]) + offset;
        r.in[i] = rot(b.in[i]);
        r.out[i] = rot(b.out[i]);
    }
    return r;
}

Bez blend(const Bez& a, const Bez& b, double t) {
    Bez r = a;
    // Only the vertices both paths share are mixed. Any extra vertices, and the closed flag, come
    // from a unchanged.
    for (size_t i = 0; i < a.v.size() && i < b.v.size(); ++i) {
        r.v[i] = lerp(a.v[i], b.v[i], t);
        r.in[i] = lerp(a.in[i], b.in[i], t);
        r.out[i] = lerp(a.out[i], b.out[i], t);
    }
    return r;
}

Colour hex(unsigned rgb, double alpha) {
    // Splits 0xRRGGBB into three channels, each in 0..1.
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Prop wave(std::vector<double> base, std::vector<double> amp, double period, double phase,
          double loopFrames) {
    Prop p;
    // amp must have at least as many entries as base.
    auto at = [&](double t) {
        std::vector<double> v = base;
        const double s = std::sin(2 * pi * t / period + phase);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] += amp[i] * s;
        return v;
    };
    // Extremes of the sine fall every half period; start at the last one at or before 0.
    double t0 = period * (pi / 2 - phase) / (2 * pi);
    // The first maximum falls where 2*pi*t/period + phase = pi/2, and whole half periods are then
    // subtracted. For period 40 and phase 0, the maximum is at 10, so the start is -10. Keys
    // follow at -10, 10, 30 and so on up to 130, the first at or past loopFrames. Each key holds
    // base plus or minus amp.
    t0 -= std::ceil(t0 / (period / 2)) * (period / 2);
    for (double t = t0;; t += period / 2) {
        p.keys.push_back({t, at(t)});
        if (t >= loopFrames)
            break;
    }
    return p;
}

Prop sampled(const std::function<std::vector<double>(double)>& f, double loopFrames, double step) {
    Prop p;
    // There are n intervals of about step frames each, and at least one. Keys sit at exact
    // multiples of loopFrames/n and are marked linear. The last key evaluates f(0), so the final
    // value equals the first. For example, 120 frames at step 4 gives 31 keys, 4 frames apart.
    const int n = std::max(1, int(std::lround(loopFrames / step)));
    for (int i = 0; i <= n; ++i) {
        const double t = loopFrames * i / n;
        p.keys.push_back({t, f(i == n ? 0 : t), true});
    }
    return p;
}

PathAnim sampledPath(const std::function<Bez(double)>& f, double loopFrames, double step) {
    PathAnim p;
    const int n = std::max(1, int(std::lround(loopFrames / step)));
    for (int i = 0; i <= n; ++i) {
        const double t = loopFrames * i / n;
        // Samples the same way as sampled, but the linear flag keeps PathAnim's default.
        p.keys.emplace_back(t, f(i == n ? 0 : t));
    }
    return p;
}

Paint solid(Colour c) {
    Paint p;
    p.kind = Paint::Kind::Solid;
    p.colour = c;
    return p;
}

Paint linear(Pt from, Pt to, std::vector<Stop> stops) {
    Paint p;
    p.kind = Paint::Kind::Linear;
    p.from = from;
    p.to = to;
    p.stops = std::move(stops);
    return p;
}

Paint radial(Pt centre, double radius, std::vector<Stop> stops) {
    Paint p;
    p.kind = Paint::Kind::Radial;
    p.from = centre;
    p.to = {centre.x + radius, centre.y};
    p.stops = std::move(stops);
    return p;
}

Paint outlined(Paint p, Colour line, double width) {
    p.line = line;
    p.lineWidth = width;
    return p;
}

Group& Group::shape(const Bez& path, const Paint& paint) {
    // Writes a static path: a = 0 with the shape value directly. Every leaf takes the group's
    // name.
    items_.push_back(leaf(name_,
                          Json::object()
                              .set("ty", "sh")
                              .set("ks", Json::object().set("a", 0).set("k", shapeValue(path))),
                          paintItems(paint)));
    return *this;
}

Group& Group::shape(const PathAnim& path, const Paint& paint) {
    items_.push_back(
        leaf(name_, Json::object().set("ty", "sh").set("ks", pathProp(path)), paintItems(paint)));
    return *this;
}

Group& Group::stroke(const Bez& path, Colour c, double width, double opacity) {
    Paint p;
    p.kind = Paint::Kind::None;
    p.line = c;
    // opacity is a percentage that scales the line's alpha, so 50 halves it. Kind None leaves only
    // the stroke in the leaf.
    p.line.a *= opacity / 100;
    p.lineWidth = width;
    return shape(path, p);
}

Group& Group::stroke(const PathAnim& path, Colour c, double width, double opacity) {
    Paint p;
    p.kind = Paint::Kind::None;
    p.line = c;
    p.line.a *= opacity / 100;
    p.lineWidth = width;
    return shape(path, p);
}

Group& Group::add(const Group& child) {
    // The child is serialised now, so later changes to it do not reach this group.
    items_.push_back(child.json());
    return *this;
}

Group& Group::pivot(Pt p) {
    // Anchor and position are equal, so the group does not move, but rotation and scale act about
    // p.
    xf_.anchor = Prop({p.x, p.y});
    xf_.position = Prop({p.x, p.y});
    return *this;
}

Json Group::json() const {
    Json it = Json::array();
    // Items are written in reverse, so the last one added comes first and is drawn on top. The
    // group's transform closes the list.
    for (auto i = items_.rbegin(); i != items_.rend(); ++i)
        it.push(*i);
    it.push(transformJson(xf_, false));
    return Json::object().set("ty", "gr").set("nm", name_).set("it", it);
}

std::string Clip::json() const {
    Json layers = Json::array();
    // Layers are written last first and numbered ind = n - i, so the last layer pushed gets index
    // 1. Each layer gets an identity transform with three values per property. It spans frame 0 to
    // frames and holds its group as its only shape.
    const int n = int(this->layers.size());
    for (int i = n - 1; i >= 0; --i) {
        const Group& g = this->layers[size_t(i)];
        Xf identity;
        identity.anchor = Prop({0, 0, 0});
        identity.position = Prop({0, 0, 0});
        identity.scale = Prop({100, 100, 100});
        layers.push(Json::object()
                        .set("ddd", 0)
                        .set("ind", n - i)
                        .set("ty", 4)
                        .set("nm", "layer " + std::to_string(i))
                        .set("sr", 1)
                        .set("ks", transformJson(identity, true))
                        .set("ao", 0)
                        .set("shapes", Json::array({g.json()}))
                        .set("ip", 0)
                        .set("op", frames)
                        .set("st", 0)
                        .set("bm", 0));
    }
    return Json::object()
               .set("v", "5.5.2")
               .set("fr", frameRate)
               .set("ip", 0)
               .set("op", frames)
               .set("w", width)
               .set("h", height)
               .set("nm", name)
               .set("ddd", 0)
               .set("assets", Json::array())
               .set("layers", layers)
               .dump() +
           "\n";
}

} // namespace clips
