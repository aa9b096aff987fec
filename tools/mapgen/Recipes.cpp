// The four maps' terrain and props. Each recipe only adds; Plan::Place keeps props off the
// spawn blocks, off each other and on the map.
#include "tools/mapgen/Generator.h"

#include <algorithm>
#include <cmath>

namespace af::mapgen {
namespace {

// Builds the four maps from random draws on the plan's generator. Each recipe sets the size first,
// because LayOutAreas and the hills measure from it, then reserves the spawn blocks, shapes the
// ground and only then adds props, since Place reads the ground height at that moment. Earlier
// props take space from later ones, so large or important pieces go first and loose scatter last.
// An added or removed draw changes everything generated after it.
constexpr float Pi = 3.14159265358979f;

// The height of 0 is a placeholder; Place puts the prop on the ground.
MapProp Prop(MapPropKind kind, float x, float z, float yaw, MapVec3 size, bool breakable) {
    MapProp p;
    p.kind = kind;
    p.position = {x, 0, z};
    p.yaw = yaw;
    p.size = size;
    p.breakable = breakable;
    return p;
}

// Two octaves of smoothed value noise, sampled every `spacing` metres over the whole map.
void NoiseGrid(Plan& plan, float spacing, float amplitude, float feature) {
    MapTerrain& t = plan.map.terrain;
    // The two extra points cover the rounding down and the far corner of the last cell. For 400 m
    // and a feature of 60 there are 8 points, and the sample at the edge, u = 6.67, reads points 6
    // and 7.
    const int latticeX = static_cast<int>(t.sizeX / feature) + 2, latticeZ = static_cast<int>(t.sizeZ / feature) + 2;
    std::vector<float> coarse(latticeX * latticeZ), fine(latticeX * 2 * latticeZ * 2);
    for (float& v : coarse) v = plan.rng.Uniform(-1, 1);
    for (float& v : fine) v = plan.rng.Uniform(-1, 1);
    // Blends the four lattice values around (u, v), first along x and then along z. Coordinates
    // must not be negative, as the cast rounds towards zero.
    auto sample = [](const std::vector<float>& lattice, int width, float u, float v) {
        const int i = static_cast<int>(u), j = static_cast<int>(v);
        float fu = u - i, fv = v - j;
        // Eases the fraction so the slope is zero at lattice points, which avoids creases between
        // cells: 0.25 becomes about 0.16, and 0.5 stays 0.5.
        fu = fu * fu * (3 - 2 * fu);
        fv = fv * fv * (3 - 2 * fv);
        auto at = [&](int a, int b) { return lattice[b * width + a]; };
        const float low = at(i, j) + (at(i + 1, j) - at(i, j)) * fu;
        const float high = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fu;
        return low + (high - low) * fv;
    };
    // One more sample than there are steps, so both edges are covered: 400 m at 10 m spacing gives
    // 41 columns. The spacing should divide the size evenly, or the last samples fall short of the
    // edge.
    t.grid.columns = static_cast<int>(t.sizeX / spacing) + 1;
    t.grid.rows = static_cast<int>(t.sizeZ / spacing) + 1;
    t.grid.heights.assign(static_cast<size_t>(t.grid.columns) * t.grid.rows, 0.0f);
    for (int r = 0; r < t.grid.rows; ++r)
        for (int c = 0; c < t.grid.columns; ++c) {
            const float u = c * spacing / feature, v = r * spacing / feature;
            // The second octave has twice the detail and 0.35 of the strength, so heights stay
            // within 1.35 times the amplitude: about 2 m for an amplitude of 1.5.
            const float h = sample(coarse, latticeX, u, v) + 0.35f * sample(fine, latticeX * 2, u * 2, v * 2);
            // Heights are stored row by row, with x running fastest.
            t.grid.heights[static_cast<size_t>(r) * t.grid.columns + c] = R(h * amplitude);
        }
}

// Appends hills with centres anywhere on the map; they may overlap. A dip is a hill of half the
// drawn height turned downwards, so 8 m becomes -4 m, and a dipChance of 0 makes none.
void Hills(Plan& plan, int count, float minRadius, float maxRadius, float minHeight, float maxHeight, float dipChance) {
    const MapTerrain& t = plan.map.terrain;
    for (int i = 0; i < count; ++i) {
        MapHill h;
        h.x = R(plan.rng.Uniform(t.MinX(), t.MaxX()));
        h.z = R(plan.rng.Uniform(t.MinZ(), t.MaxZ()));
        h.radius = R(plan.rng.Uniform(minRadius, maxRadius));
        h.height = R(plan.rng.Uniform(minHeight, maxHeight) * (plan.rng.Chance(dipChance) ? -0.5f : 1.0f));
        plan.map.terrain.hills.push_back(h);
    }
}

// Tries `count` times to scatter props made by `make` at random positions within `radius`
// of (cx, cz) (the whole map when radius is 0).
template <class Make> int Scatter(Plan& plan, int count, float cx, float cz, float radius, Make&& make) {
    const MapTerrain& t = plan.map.terrain;
    int placed = 0;
    // A refused spot is not tried again, so count is the upper limit and crowded ground ends up
    // with fewer props.
    for (int i = 0; i < count; ++i) {
        float x, z;
        if (radius > 0) {
            // The square root spreads the props evenly over the disc: a draw of 0.25 lands at half
            // the radius, which encloses a quarter of the area. Without it they would crowd the
            // centre.
            const float a = plan.rng.Uniform(0, 2 * Pi), d = radius * std::sqrt(plan.rng.Uniform(0, 1));
            x = cx + d * std::cos(a);
            z = cz + d * std::sin(a);
        } else {
            x = plan.rng.Uniform(t.MinX(), t.MaxX());
            z = plan.rng.Uniform(t.MinZ(), t.MaxZ());
        }
        // The prop is made before Place judges the spot, so refused tries use up random numbers as
        // well.
        placed += plan.Place(make(x, z)) ? 1 : 0;
    }
    return placed;
}

// The footprint is the trunk alone, 0.7 to 1.3 m square, so the room between trees comes from the
// wider gap in Place.
MapProp Tree(Plan& plan, float x, float z) {
    const float trunk = plan.rng.Uniform(0.7f, 1.3f);
    return Prop(MapPropKind::Tree, x, z, plan.rng.Uniform(0, 360), {trunk, plan.rng.Uniform(9, 16), trunk}, false);
}
// Thinner than a full tree and breakable, but of the same kind, so it keeps the same gap.
MapProp YoungTree(Plan& plan, float x, float z) {
    return Prop(MapPropKind::Tree, x, z, plan.rng.Uniform(0, 360), {0.4f, plan.rng.Uniform(5, 7), 0.4f}, true);
}
// scale applies to all three sides: at 1.3 the base measures about 2 to 5.9 m each way.
MapProp Rock(Plan& plan, float x, float z, float scale = 1) {
    return Prop(MapPropKind::Rock, x, z, plan.rng.Uniform(0, 360),
                {plan.rng.Uniform(1.5f, 4.5f) * scale, plan.rng.Uniform(1.0f, 2.5f) * scale, plan.rng.Uniform(1.5f, 4.5f) * scale},
                false);
}
// One draw serves both sides, which keeps the base square.
MapProp Haystack(Plan& plan, float x, float z) {
    const float w = plan.rng.Uniform(3, 4);
    return Prop(MapPropKind::Wood, x, z, plan.rng.Uniform(0, 360), {w, 2.5f, w}, true);
}

// A straight fence of `segments` pieces of 5 m from (x, z) along yaw; pieces keep the line's yaw.
void FenceLine(Plan& plan, float x, float z, float yaw, int segments) {
    // Yaw 0 runs towards +z and yaw 90 towards +x.
    const float dx = std::sin(yaw * Pi / 180), dz = std::cos(yaw * Pi / 180);
    for (int i = 0; i < segments; ++i) {
        // Centres lie at 2.5, 7.5, 12.5 m and so on, so the pieces meet end to end. The overlap
        // test is off so that neighbours do not refuse each other; the map's edge and reserved
        // ground still do, which leaves gaps in the line.
        const float cx = x + dx * (i * 5 + 2.5f), cz = z + dz * (i * 5 + 2.5f);
        // A fence piece lies along its local z, so its yaw is the line's.
        plan.Place(Prop(MapPropKind::Fence, cx, cz, yaw, {0.3f, 1.3f, 5.0f}, true), false);
    }
}

} // namespace

void Steppe(Plan& plan) {
    MapTerrain& t = plan.map.terrain;
    plan.map.description = "Open steppe: broad gentle rises, lone trees, rocks, haystacks and a farm";
    // Must be set before LayOutAreas, which works out every rectangle from it.
    t.sizeX = t.sizeZ = 480;
    LayOutAreas(plan);
    // Comes before any prop, or props would keep the height of the ground without the hills.
    Hills(plan, 18, 60, 130, 2, 8, 0.25f);
    // A farm: two houses with a fenced yard and haystacks.
    const float fx = plan.rng.Uniform(-60, 60), fz = plan.rng.Uniform(-100, -70);
    plan.Place(Prop(MapPropKind::House, fx, fz, 0, {10, 6, 8}, false));
    plan.Place(Prop(MapPropKind::House, fx + 18, fz + 4, 90, {8, 5, 7}, false));
    // Seven pieces make 35 m, from 10 m west of the first house to 25 m east of it. The haystacks
    // scatter around a point 13 m beyond this line.
    FenceLine(plan, fx - 10, fz + 12, 90, 7);
    Scatter(plan, 6, fx, fz + 25, 12, [&](float x, float z) { return Haystack(plan, x, z); });
    // A group's centre may fall near the edge or on a spawn block; Place then refuses some or all
    // of its trees and the group comes out thinner.
    for (int group = 0; group < 10; ++group) {
        const float gx = plan.rng.Uniform(t.MinX(), t.MaxX()), gz = plan.rng.Uniform(t.MinZ(), t.MaxZ());
        Scatter(plan, plan.rng.Int(2, 6), gx, gz, 14, [&](float x, float z) { return Tree(plan, x, z); });
    }
    Scatter(plan, 40, 0, 0, 0, [&](float x, float z) { return Rock(plan, x, z); });
    Scatter(plan, 14, 0, 0, 0, [&](float x, float z) { return Haystack(plan, x, z); });
    for (int i = 0; i < 5; ++i)
        FenceLine(plan, plan.rng.Uniform(t.MinX(), t.MaxX()), plan.rng.Uniform(t.MinZ(), t.MaxZ()),
                  plan.rng.Chance(0.5f) ? 0 : 90, plan.rng.Int(4, 9));
}

void Village(Plan& plan) {
    MapTerrain& t = plan.map.terrain;
    plan.map.description = "A village on a crossroads: rows of houses with fenced gardens, sheds and orchards";
    t.sizeX = t.sizeZ = 400;
    LayOutAreas(plan);
    NoiseGrid(plan, 10, 1.5f, 60);
    Hills(plan, 5, 50, 80, 3, 6, 0.0f);
    // The streets stay open: along x at z = 0 and along z at x = 0.
    plan.keepClear.push_back({-190, -7, 190, 7});
    // The streets are 14 m wide and must be reserved before the houses. A house of 10 by 8 m needs
    // its centre 7 + 6.4 + 1 = 14.4 m from the middle of the street, which is why setbacks start
    // at 15.
    plan.keepClear.push_back({-7, -190, 7, 190});
    for (int side : {-1, 1}) {
        // Ten plots on each side of each street, from -110 to 106. The plot at 10 falls in the
        // strip of the crossing street and is refused: jitter takes it to 13 at most, and the
        // smallest house needs about 13.3.
        for (float along = -110; along <= 110; along += 24) {
            for (int street = 0; street < 2; ++street) {
                const float jitter = plan.rng.Uniform(-3, 3);
                const float setback = plan.rng.Uniform(15, 19);
                // Street 0 runs along x (houses north and south of it), street 1 along z.
                const float x = street == 0 ? along + jitter : side * setback;
                const float z = street == 0 ? side * setback : along + jitter;
                const float yaw = (street == 0 ? 0.0f : 90.0f) + plan.rng.Uniform(-4, 4);
                // A refused house skips its garden too, so no fence or shed stands without one.
                if (!plan.Place(Prop(MapPropKind::House, x, z, yaw,
                                     {plan.rng.Uniform(8, 12), plan.rng.Uniform(5, 7), plan.rng.Uniform(7, 9)}, false)))
                    continue;
                // The garden behind the house: a fence across its back, a shed, an apple tree.
                const float back = side * (setback + 16);
                // Three pieces give 15 m, from 7 m before the house's centre to 8 m past it. The
                // line follows the street, not the small random turn of the house.
                if (street == 0)
                    FenceLine(plan, x - 7, back, 90, 3);
                else
                    FenceLine(plan, back, z - 7, 0, 3);
                const float gx = street == 0 ? x + plan.rng.Uniform(-5, 5) : side * (setback + 9);
                const float gz = street == 0 ? side * (setback + 9) : z + plan.rng.Uniform(-5, 5);
                if (plan.rng.Chance(0.5f))
                    plan.Place(Prop(MapPropKind::Wood, gx, gz, yaw, {3, 2.5f, 3}, true));
                else
                    plan.Place(Tree(plan, gx, gz));
            }
        }
    }
    // A church by the crossroads, orchards and fields outside.
    plan.Place(Prop(MapPropKind::House, 24, 24, 45, {10, 14, 18}, false));
    // Nine trees in a square grid. Steps of 9 m leave more than the 5.4 m or so that the thickest
    // trunk asks for, so the trees of one orchard do not crowd each other out.
    for (int orchard = 0; orchard < 6; ++orchard) {
        const float ox = plan.rng.Uniform(t.MinX(), t.MaxX()), oz = plan.rng.Uniform(t.MinZ(), t.MaxZ());
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) plan.Place(Tree(plan, ox + i * 9, oz + j * 9));
    }
    // Scattered after houses and gardens, so loose props fill what is left and do not take their
    // plots.
    Scatter(plan, 25, 0, 0, 0, [&](float x, float z) { return Haystack(plan, x, z); });
    Scatter(plan, 12, 0, 0, 0, [&](float x, float z) { return Rock(plan, x, z); });
    for (int i = 0; i < 8; ++i)
        FenceLine(plan, plan.rng.Uniform(t.MinX(), t.MaxX()), plan.rng.Uniform(t.MinZ(), t.MaxZ()),
                  plan.rng.Chance(0.5f) ? 0 : 90, plan.rng.Int(4, 10));
}

void Forest(Plan& plan) {
    MapTerrain& t = plan.map.terrain;
    plan.map.description = "Dense forest cut by tracks, with clearings; rocks and fallen logs";
    t.sizeX = t.sizeZ = 440;
    // Puts the spawn blocks into keepClear first; the tracks and clearings below are added to the
    // same list.
    LayOutAreas(plan);
    NoiseGrid(plan, 10, 3.5f, 70);
    Hills(plan, 6, 50, 90, 3, 7, 0.3f);
    // Tracks: along x at z = 0 and z = +-110, along z at x = +-110 and 0.
    for (float z : {-110.0f, 0.0f, 110.0f}) plan.keepClear.push_back({-215, z - 7, 215, z + 7});
    // Tracks are 14 m wide and stop at 215, just inside the map's half-width of 220.
    for (float x : {-110.0f, 0.0f, 110.0f}) plan.keepClear.push_back({x - 7, -215, x + 7, 215});
    // Square clearings 30 to 56 m wide, which may overlap each other or the tracks. They bind only
    // props placed afterwards, so they must come before the scattering.
    for (int i = 0; i < 8; ++i) {
        const float cx = plan.rng.Uniform(-180, 180), cz = plan.rng.Uniform(-180, 180), r = plan.rng.Uniform(15, 28);
        plan.keepClear.push_back({cx - r, cz - r, cx + r, cz + r});
    }
    // Rocks and logs go before the trees, which would otherwise leave them little room.
    Scatter(plan, 30, 0, 0, 0, [&](float x, float z) { return Rock(plan, x, z, 1.3f); });
    Scatter(plan, 30, 0, 0, 0, [&](float x, float z) {
        // Half a turn covers every direction of a log, as its two ends are alike.
        return Prop(MapPropKind::Wood, x, z, plan.rng.Uniform(0, 180), {0.8f, 0.8f, plan.rng.Uniform(5, 9)}, true);
    });
    // The trees last, as densely as the spacing allows; one in six is young and breaks.
    Scatter(plan, 30000, 0, 0, 0, [&](float x, float z) {
        // The 30000 are tries, not trees: as the ground fills, more of them are refused. A young
        // tree has a smaller radius and asks for about 4.8 m, so it can fit where a thick trunk
        // cannot.
        return plan.rng.Chance(1.0f / 6) ? YoungTree(plan, x, z) : Tree(plan, x, z);
    });
}

void Ruins(Plan& plan) {
    MapTerrain& t = plan.map.terrain;
    plan.map.description = "A shelled town: broken walls of burnt-out houses, rubble, rocks and craters";
    t.sizeX = t.sizeZ = 360;
    LayOutAreas(plan);
    Hills(plan, 8, 40, 90, 2, 5, 0.2f);
    // Craters, away from the spawn blocks so those stay level.
    for (int i = 0, made = 0; i < 200 && made < 28; ++i) {
        // A crater is a hill of negative height, 6 to 12 m in radius and 1.5 to 3 m deep. The loop
        // stops at 28 craters or after 200 tries, so a crowded map cannot hold it up.
        MapHill c{R(plan.rng.Uniform(-170, 170)), R(plan.rng.Uniform(-170, 170)), R(plan.rng.Uniform(6, 12)),
                  R(-plan.rng.Uniform(1.5f, 3.0f))};
        bool clear = true;
        // At this point keepClear holds only the spawn blocks. Contains uses the margin passed in
        // and not the rectangle's own, so a crater of radius 10 keeps its centre 14 m outside.
        for (const Rect& r : plan.keepClear) clear = clear && !r.Contains(c.x, c.z, c.radius + 4);
        if (!clear) continue;
        t.hills.push_back(c);
        ++made;
    }
    // Burnt-out houses on a street grid: each side of the outline in pieces, some missing.
    for (float bx = -120; bx <= 120; bx += 40)
        for (float bz = -120; bz <= 120; bz += 40) {
            // Leaves about a third of the 49 plots empty.
            if (plan.rng.Chance(0.35f)) continue;
            const float cx = bx + plan.rng.Uniform(-6, 6), cz = bz + plan.rng.Uniform(-6, 6);
            const float w = plan.rng.Uniform(10, 18), d = plan.rng.Uniform(8, 14);
            const float yaw = (plan.rng.Chance(0.5f) ? 0.0f : 90.0f) + plan.rng.Uniform(-8, 8);
            const float c = std::cos(yaw * Pi / 180), s = std::sin(yaw * Pi / 180);
            // Turns a point from the house's frame into map coordinates. Local +z points along
            // (sin yaw, cos yaw), the same sense of yaw that FenceLine uses.
            auto world = [&](float lx, float lz, float& x, float& z) {
                x = cx + lx * c + lz * s;
                z = cz - lx * s + lz * c;
            };
            // Sides as (start, end) in the house's frame.
            const float sides[4][4] = {{-w / 2, -d / 2, w / 2, -d / 2}, {w / 2, -d / 2, w / 2, d / 2},
                                       {w / 2, d / 2, -w / 2, d / 2}, {-w / 2, d / 2, -w / 2, -d / 2}};
            for (const auto& side : sides) {
                const int pieces = plan.rng.Int(2, 3);
                for (int k = 0; k < pieces; ++k) {
                    // Skips about two pieces in five, which opens gaps in the walls.
                    if (plan.rng.Chance(0.4f)) continue;
                    const float t0 = static_cast<float>(k) / pieces, t1 = static_cast<float>(k + 1) / pieces;
                    // The middle of the piece: on a side from -6 to 6 in three pieces, the first
                    // is centred at -4 and is 4 m long.
                    const float lx = side[0] + (side[2] - side[0]) * (t0 + t1) / 2;
                    const float lz = side[1] + (side[3] - side[1]) * (t0 + t1) / 2;
                    const float length = std::hypot(side[2] - side[0], side[3] - side[1]) / pieces;
                    // A wall's length lies along its local z, so a side that runs along the
                    // house's x needs another 90 degrees.
                    const bool alongX = std::fabs(side[2] - side[0]) > 0.01f;
                    float x, z;
                    world(lx, lz, x, z);
                    // The overlap test is off because wall pieces meet at their ends and corners.
                    // Spawn blocks still refuse them, so a house near one may lack a side.
                    plan.Place(Prop(MapPropKind::Wall, x, z, yaw + (alongX ? 90.0f : 0.0f),
                                    {0.8f, plan.rng.Uniform(1.5f, 6), length}, false),
                               false);
                }
            }
            for (int k = 0; k < plan.rng.Int(1, 3); ++k) {
                float x, z;
                // Keeps the centre of the rubble in the middle two thirds of the house. It is
                // placed without the overlap test, so it may lie against the walls.
                world(plan.rng.Uniform(-w / 3, w / 3), plan.rng.Uniform(-d / 3, d / 3), x, z);
                plan.Place(Prop(MapPropKind::Rubble, x, z, plan.rng.Uniform(0, 360),
                                {plan.rng.Uniform(3, 6), plan.rng.Uniform(1, 2), plan.rng.Uniform(3, 6)}, false),
                           false);
            }
        }
    // Loose rubble does take the overlap test, so it lands between the ruins and not in them.
    Scatter(plan, 40, 0, 0, 0, [&](float x, float z) {
        return Prop(MapPropKind::Rubble, x, z, plan.rng.Uniform(0, 360),
                    {plan.rng.Uniform(2, 5), plan.rng.Uniform(0.8f, 1.8f), plan.rng.Uniform(2, 5)}, false);
    });
    Scatter(plan, 25, 0, 0, 0, [&](float x, float z) { return Rock(plan, x, z); });
    Scatter(plan, 18, 0, 0, 0, [&](float x, float z) {
        return Prop(MapPropKind::Tree, x, z, 0, {0.6f, plan.rng.Uniform(4, 8), 0.6f}, false);  // dead trees
    });
    Scatter(plan, 25, 0, 0, 0, [&](float x, float z) {
        // Half are cubes of 1.5 m, the rest thin pieces 5 m long; both break.
        return plan.rng.Chance(0.5f) ? Prop(MapPropKind::Wood, x, z, plan.rng.Uniform(0, 360), {1.5f, 1.5f, 1.5f}, true)
                                     : Prop(MapPropKind::Wood, x, z, plan.rng.Uniform(0, 180), {0.5f, 0.5f, 5}, true);
    });
    // Starts stay within 160 m of the centre, but six pieces reach 30 m further; Place refuses
    // those too close to the edge.
    for (int i = 0; i < 4; ++i)
        FenceLine(plan, plan.rng.Uniform(-160, 160), plan.rng.Uniform(-160, 160), plan.rng.Chance(0.5f) ? 0 : 90,
                  plan.rng.Int(3, 6));
}

} // namespace af::mapgen
