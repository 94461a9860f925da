// A toy model for the turntable renderer: a signed distance field with material ids, and the
// surface description for each id. Models live in object space with y up; the cell spans
// [-1, 1] horizontally at the turntable axis, so a toy sized to the cell stays within radius ~1.
#pragma once

#include "Vec.h"

namespace turntables {

enum class Optics {
    Opaque, // diffuse + specular layers
    Jelly,  // translucent body that glows where thin
    Ice     // clear body with refraction, internal cloudiness and partial alpha
};

struct Material {
    V3 albedo = v3(0.5f); // linear
    float rough = 0.4f;   // 0 mirror, 1 matte
    float metal = 0;      // 0 dielectric, 1 conductor (albedo tints reflections)
    float coat = 0;       // strength of a sharp clear-coat layer over the base
    float sheen = 0;      // velvet rim of soft fabric
    float ior = 1.45f;    // translucent bodies
    V3 absorb = v3(0);    // translucent bodies: absorption per unit length (linear colour)
    float density = 0;    // translucent bodies: how quickly they turn opaque with thickness
    float occlusion = 1;  // multiplies ambient light (painted cavities)
    float frost = 0;      // ice: share of white, scattering frost on the surface
    V3 glow = v3(0);      // light added on top: crumpled foil mirrors the bright room everywhere
    Optics optics = Optics::Opaque;
};

struct Toy {
    const char* name; // sheet base name
    int columns;      // 8 (32 frames) or 4 (8 frames)
    float bound;      // radius of a sphere around the origin that holds the whole model
    float elevation;  // camera height angle, radians
    float centreY;    // world height the camera aims at
    // Distance to the model; when mat is not null it receives the id of the nearest part.
    float (*map)(V3 p, int* mat);
    // Surface at a hit point: p and n in object space; may bend n for fine relief.
    Material (*surface)(int mat, V3 p, V3& n);
    float shadowSoftness = 10; // key-light penumbra (larger is sharper)
    float aoScale = 1;         // reach of ambient occlusion
    // Turn of frame 0, radians: piles mostly show frames near 0, so toys that read best in a
    // three-quarter view start turned.
    float yaw = 0;
};

// Every sheet the renderer knows, in a fixed order.
const Toy* const* allToys(int& count);

} // namespace turntables
