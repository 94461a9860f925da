#pragma once
// A small writer for Lottie JSON: shape layers made of nested groups, paths, gradient fills,
// strokes and keyframed transforms. Only features rlottie 0.1 draws are offered: no rounded-corner
// modifiers, expressions or text. Output is deterministic (fixed number formatting, ordered keys).

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace clips {

// Minimal JSON value with ordered object keys.
class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    Json() = default;
    Json(double n) : type_(Type::Number), number_(n) {}
    Json(int n) : type_(Type::Number), number_(n) {}
    Json(bool b) : type_(Type::Bool), number_(b ? 1 : 0) {}
    Json(const char* s) : type_(Type::String), string_(s) {}
    Json(std::string s) : type_(Type::String), string_(std::move(s)) {}
    static Json array(std::vector<Json> items = {});
    static Json object();
    Json& set(const std::string& key, Json value); // appends or replaces; returns *this
    Json& push(Json value);
    std::string dump() const;

private:
    void write(std::string& out) const;
    Type type_ = Type::Null;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> fields_;
};

struct Pt {
    double x = 0, y = 0;
};
inline Pt operator+(Pt a, Pt b) {
    return {a.x + b.x, a.y + b.y};
}
inline Pt operator-(Pt a, Pt b) {
    return {a.x - b.x, a.y - b.y};
}
inline Pt operator*(Pt a, double k) {
    return {a.x * k, a.y * k};
}
Pt lerp(Pt a, Pt b, double t);

// A cubic Bezier path as Lottie stores it: vertices with handles relative to them.
struct Bez {
    std::vector<Pt> v, in, out;
    bool closed = true;
};
Bez ellipse(Pt c, double rx, double ry);
// Smooth closed or open curve through the points (Catmull-Rom turned into cubic handles).
Bez smooth(const std::vector<Pt>& pts, bool closed, double tension = 1.0);
Bez polygon(const std::vector<Pt>& pts, bool closed = true);
// Rounded rectangle drawn as a plain path (rlottie 0.1 ignores rectangle roundness).
Bez roundRect(Pt centre, double w, double h, double r);
Bez transformed(const Bez& b, Pt offset, double scale = 1, double angleDeg = 0);
// Blends two paths with the same vertex count.
Bez blend(const Bez& a, const Bez& b, double t);

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};
Colour hex(unsigned rgb, double alpha = 1);
Colour mix(Colour a, Colour b, double t);

// A property: one value, or keyframes (time in frames, value) with an ease into each next key.
struct Key {
    double t;
    std::vector<double> v;
    bool linear = false; // linear into the next key instead of ease in-out
};
struct Prop {
    std::vector<Key> keys;
    Prop() = default;
    Prop(std::vector<double> v) { keys.push_back({0, std::move(v)}); }
    bool animated() const { return keys.size() > 1; }
};
// value = base + amp * sin(2 pi (t / period) + phase), keyed at its extremes and eased, which
// matches the sine closely; period divides the loop so the clip repeats seamlessly.
Prop wave(std::vector<double> base, std::vector<double> amp, double period, double phase,
          double loopFrames);
// A function of the frame sampled every step frames over the loop, linear between samples.
Prop sampled(const std::function<std::vector<double>(double)>& f, double loopFrames, double step);

// Group transform.
struct Xf {
    Prop anchor{{0, 0}};
    Prop position{{0, 0}};
    Prop scale{{100, 100}};
    Prop rotation{{0}};
    Prop opacity{{100}};
};

struct Stop {
    double at;
    Colour c;
};
struct Paint {
    enum class Kind { None, Solid, Linear, Radial } kind = Kind::Solid;
    Colour colour;
    std::vector<Stop> stops;
    Pt from, to; // linear: start and end; radial: centre and a point on the rim
    double opacity = 100;
    Colour line;
    double lineWidth = 0; // > 0 adds an outline
};
Paint solid(Colour c);
Paint linear(Pt from, Pt to, std::vector<Stop> stops);
Paint radial(Pt centre, double radius, std::vector<Stop> stops);
Paint outlined(Paint p, Colour line, double width);

// Animated path: keyframed shapes (all with the same vertex count).
struct PathAnim {
    std::vector<std::pair<double, Bez>> keys; // frame, shape; last key closes the loop
    bool linear = true;
};
PathAnim sampledPath(const std::function<Bez(double)>& f, double loopFrames, double step);

class Group {
public:
    explicit Group(std::string name) : name_(std::move(name)) {}
    // Painter's order: later calls draw on top.
    Group& shape(const Bez& path, const Paint& paint);
    Group& shape(const PathAnim& path, const Paint& paint);
    Group& stroke(const Bez& path, Colour c, double width, double opacity = 100);
    Group& stroke(const PathAnim& path, Colour c, double width, double opacity = 100);
    Group& add(const Group& child);
    Xf& xf() { return xf_; }
    // Pivot: anchor and position both at p (rotate and scale about p).
    Group& pivot(Pt p);
    Json json() const;

private:
    std::string name_;
    std::vector<Json> items_; // painter's order
    Xf xf_;
};

struct Clip {
    std::string name;
    double width = 0, height = 0, frameRate = 30, frames = 60;
    std::vector<Group> layers; // back to front, one shape layer each
    std::string json() const;
};

} // namespace clips
