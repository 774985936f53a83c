// A symbol's vector shapes as the commands of one path, in zint's own
// coordinates (the caller's CTM maps them into the element's box).
#include "ofd/model/path_object.h"
#include "ofd/render/barcode.h"

namespace {

// Control point distance of a quarter circle as one cubic Bezier, per unit radius.
constexpr float KAPPA = 0.55228475f;

// The points where a circle meets its axes, in the order of increasing angle
// on a page whose y axis points down (right, bottom, left, top): the order
// of a clockwise turn as the reader sees it.
constexpr PathPoint AXES[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// A closed circle of four Bezier quarters, clockwise or the other way round.
// A ring is two of them turning opposite ways, so that its hole stays open
// under either fill rule.
void appendCircle(Path& path, PathPoint centre, float radius, bool clockwise) {
    const auto at = [&](int index, float scale) {
        const PathPoint axis = AXES[index & 3];
        return PathPoint{centre.x + axis.x * radius * scale, centre.y + axis.y * radius * scale};
    };
    const int step = clockwise ? 1 : 3;  // +1 or -1 quarter (mod 4)
    path.moveTo(at(0, 1));
    for (int quarter = 0, from = 0; quarter < 4; ++quarter) {
        const int to = (from + step) & 3;
        const PathPoint start = at(from, 1);
        const PathPoint end = at(to, 1);
        // Each control point leaves its end point along the tangent, which
        // points towards the other end point's axis.
        const PathPoint towardsEnd = AXES[to];
        const PathPoint towardsStart = AXES[from];
        const float c = KAPPA * radius;
        path.bezierTo(start, {start.x + towardsEnd.x * c, start.y + towardsEnd.y * c},
                      {end.x + towardsStart.x * c, end.y + towardsStart.y * c}, end);
        from = to;
    }
    path.close();
}

void appendRectangle(Path& path, const zint_vector_rect& rect) {
    path.moveTo({rect.x, rect.y});
    path.lineTo({rect.x + rect.width, rect.y});
    path.lineTo({rect.x + rect.width, rect.y + rect.height});
    path.lineTo({rect.x, rect.y + rect.height});
    path.close();
}

// A regular hexagon whose corners lie on a circle of the given diameter:
// corners at top and bottom, or (turned by 90 or 270 degrees) at left and right.
void appendHexagon(Path& path, const zint_vector_hexagon& hexagon) {
    const float radius = hexagon.diameter / 2;
    const float half = radius / 2;
    const float apothem = 0.8660254f * radius;  // sqrt(3) / 2 of the radius
    const float x = hexagon.x;
    const float y = hexagon.y;
    if (hexagon.rotation == 0 || hexagon.rotation == 180) {
        path.moveTo({x, y + radius});
        path.lineTo({x + apothem, y + half});
        path.lineTo({x + apothem, y - half});
        path.lineTo({x, y - radius});
        path.lineTo({x - apothem, y - half});
        path.lineTo({x - apothem, y + half});
    } else {
        path.moveTo({x - radius, y});
        path.lineTo({x - half, y + apothem});
        path.lineTo({x + half, y + apothem});
        path.lineTo({x + radius, y});
        path.lineTo({x + half, y - apothem});
        path.lineTo({x - half, y - apothem});
    }
    path.close();
}

}  // namespace

bool barcodeToPath(const zint_symbol* symbol, Path* path) {
    if (symbol == nullptr || symbol->vector == nullptr || path == nullptr) return false;
    const zint_vector& vector = *symbol->vector;
    bool rings = false;
    for (const zint_vector_rect* rect = vector.rectangles; rect != nullptr; rect = rect->next) {
        // A rectangle with a colour of its own is not foreground (zint marks
        // foreground ones with -1).
        if (rect->colour == -1) appendRectangle(*path, *rect);
    }
    for (const zint_vector_hexagon* hexagon = vector.hexagons; hexagon != nullptr;
         hexagon = hexagon->next) {
        appendHexagon(*path, *hexagon);
    }
    for (const zint_vector_circle* circle = vector.circles; circle != nullptr;
         circle = circle->next) {
        if (circle->colour != 0) continue;  // drawn in the background colour
        const PathPoint centre{circle->x, circle->y};
        if (circle->width > 0) {
            // A ring: the diameter is that of the line's middle.
            appendCircle(*path, centre, (circle->diameter + circle->width) / 2, true);
            const float inner = (circle->diameter - circle->width) / 2;
            if (inner > 0) {
                appendCircle(*path, centre, inner, false);
                rings = true;
            }
        } else {
            appendCircle(*path, centre, circle->diameter / 2, true);
        }
    }
    return rings;
}
