// The demo's character: a girl in a sailor-collared dress, drawn waist up
// from simple shapes with a thin dark outline, in two expressions.
#include <algorithm>
#include <vector>

#include "demo_art.h"

namespace vantrel {

namespace {
// Canvas size of the figure. mirror reflects x about kWidth / 2 = 150, the centre line on which
// every symmetric part is placed.
constexpr int kWidth = 300;
constexpr int kHeight = 520;
// Width in pixels of the dark ring that part draws around each shape.
constexpr float kOutline = 2.0f;

const CColor kLine = CColor::rgb(0x2a1624);
const CColor kSkin = CColor::rgb(0xffe6d4);
const CColor kSkinShade = CColor::rgb(0xf4c8b4);
const CColor kHairLight = CColor::rgb(0x6a3c54);
const CColor kHairDark = CColor::rgb(0x3c2032);
const CColor kDress = CColor::rgb(0x34488a);
const CColor kDressDark = CColor::rgb(0x223266);
const CColor kWhite = CColor::rgb(0xfbf8ff);
const CColor kRibbon = CColor::rgb(0xe04a5c);

using Distance = CCanvas::Distance;
using Paint = CCanvas::Paint;

// A part of the figure: its outline first (the shape grown by the line
// width), then its fill, so that parts drawn later cover the lines under them.
void part(CCanvas& canvas, float left, float top, float right, float bottom, const Distance& shape,
          const Paint& paint) {
    // Subtracting kOutline from the distance grows the shape by 2 px. The box grows by the same 2
    // px so that the ring is not cut off at its edges.
    canvas.draw(
        left - kOutline, top - kOutline, right + kOutline, bottom + kOutline,
        [&](float x, float y) { return shape(x, y) - kOutline; },
        [](float, float) { return kLine; });
    // The fill on top leaves only the outer 2 px of the grown shape in kLine.
    canvas.draw(left, top, right, bottom, shape, paint);
}

Paint vertical(const CColor& top, const CColor& bottom, float y0, float y1) {
    // t runs from 0 at y0 to 1 at y1. With y0 = 40 and y1 = 415, a row at y = 227.5 gets an even
    // mix.
    return [=](float, float y) { return mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// The smaller of two distances gives the union of the two shapes.
float unite(float a, float b) {
    return std::min(a, b);
}

// Both sides of the figure from the left one, mirrored about the centre line.
CVec2 mirror(CVec2 p) {
    return {kWidth - p.x, p.y};
}

std::vector<CVec2> mirrored(const std::vector<CVec2>& points) {
    std::vector<CVec2> out;
    for (const CVec2& p : points) out.push_back(mirror(p));
    return out;
}
}  // namespace

// Parts are painted back to front, so each later part covers the outlines beneath it. smiling
// changes only the eyes, the strength of the cheeks and the mouth.
CCanvas drawCharacter(bool smiling) {
    CCanvas canvas(kWidth, kHeight);

    // Long hair behind the figure.
    const std::vector<CVec2> backHair = {{62, 150},  {238, 150}, {252, 380},
                                         {214, 412}, {86, 412},  {48, 380}};
    part(
        canvas, 40, 40, 260, 415,
        [&](float x, float y) {
            // A head-sized ellipse joined with the polygon of hair hanging behind the body,
            // outlined as one shape.
            return unite(ellipseDistance(x, y, 150, 142, 94, 100), polygonDistance(x, y, backHair));
        },
        vertical(kHairLight, kHairDark, 40, 415));

    // Sleeves, then the dress over them.
    const float sleeveWidth = 48;
    // Each sleeve is a 48-wide band around a segment that runs from the shoulder to below the
    // canvas. The 26 px margin of its box is half that width (24) plus the 2 px outline.
    for (const auto& sleeve : {std::pair<CVec2, CVec2>{{84, 292}, {60, 530}},
                               std::pair<CVec2, CVec2>{mirror({84, 292}), mirror({60, 530})}}) {
        // Plain copies: clang before 16 cannot capture structured bindings in a lambda.
        const CVec2 a = sleeve.first, b = sleeve.second;
        part(
            canvas, std::min(a.x, b.x) - 26, a.y - 26, std::max(a.x, b.x) + 26, kHeight,
            [=](float x, float y) { return segmentDistance(x, y, a, b) - sleeveWidth / 2; },
            vertical(kDress, kDressDark, 280, 520));
    }
    // The skirt's bottom corners at y 530 lie below the 520-high canvas, so the dress runs off the
    // bottom edge.
    const std::vector<CVec2> skirt = {{76, 300}, {224, 300}, {258, 530}, {42, 530}};
    part(
        canvas, 40, 244, 260, kHeight,
        [&](float x, float y) {
            // A rounded bodice joined with the flaring skirt, so that the two share one outline.
            return unite(roundedRectDistance(x, y, 70, 246, 230, 340, 42),
                         polygonDistance(x, y, skirt));
        },
        vertical(kDress, kDressDark, 246, 520));

    // Neck, collar and bow.
    part(
        canvas, 130, 196, 170, 262,
        [](float x, float y) { return roundedRectDistance(x, y, 132, 198, 168, 262, 8); },
        vertical(kSkinShade, kSkin, 198, 262));
    const std::vector<CVec2> collar = {{92, 252}, {208, 252}, {150, 330}};
    part(
        canvas, 92, 252, 208, 330, [&](float x, float y) { return polygonDistance(x, y, collar); },
        [](float, float) { return kWhite; });
    const std::vector<CVec2> neckline = {{126, 252}, {174, 252}, {150, 296}};
    // Drawn straight onto the canvas rather than through part, so the skin opening in the collar
    // has no outline.
    canvas.polygon(neckline, kSkin);
    canvas.line({100, 262}, {150, 328}, 2.5f, CColor::rgb(0x34488a));
    canvas.line({200, 262}, {150, 328}, 2.5f, CColor::rgb(0x34488a));
    const std::vector<CVec2> bowLeft = {{150, 318}, {118, 300}, {122, 340}};
    part(
        canvas, 116, 298, 150, 342,
        [&](float x, float y) { return polygonDistance(x, y, bowLeft); },
        [](float, float) { return kRibbon; });
    const std::vector<CVec2> bowRight = mirrored(bowLeft);
    part(
        canvas, 150, 298, 184, 342,
        [&](float x, float y) { return polygonDistance(x, y, bowRight); },
        [](float, float) { return kRibbon; });
    // The knot is drawn after both bow loops, so it covers their outlines where they meet at (150,
    // 318).
    part(
        canvas, 142, 310, 158, 326,
        [](float x, float y) { return circleDistance(x, y, 150, 318, 8); },
        [](float, float) { return kRibbon; });

    // Face.
    part(
        canvas, 80, 72, 220, 228,
        [](float x, float y) { return ellipseDistance(x, y, 150, 150, 68, 76); },
        vertical(kSkin, kSkinShade, 110, 228));

    // Fringe: a cap over the forehead with locks hanging from it, and two
    // side locks along the cheeks.
    const std::vector<CVec2> fringe = {{76, 118},  {224, 118}, {222, 152}, {204, 128},
                                       {188, 156}, {168, 126}, {148, 160}, {128, 128},
                                       {106, 154}, {92, 130},  {78, 150}};
    const std::vector<CVec2> lockLeft = {{76, 126}, {100, 126}, {96, 252}, {72, 232}};
    const std::vector<CVec2> lockRight = mirrored(lockLeft);
    part(
        canvas, 68, 58, 232, 255,
        [&](float x, float y) {
            // Taking the larger distance keeps only the part of the ellipse above y = 130. The
            // ellipse spans y 60 to 192, so the cap is its top 70 rows.
            const float cap = std::max(ellipseDistance(x, y, 150, 126, 78, 66), y - 130);
            // Cap, fringe and both side locks are united, so one outline runs around the whole
            // fringe.
            return unite(unite(cap, polygonDistance(x, y, fringe)),
                         unite(polygonDistance(x, y, lockLeft), polygonDistance(x, y, lockRight)));
        },
        vertical(kHairLight, kHairDark, 58, 255));
    // A shine across the hair.
    canvas.line({112, 88}, {134, 78}, 5, CColor::rgb(0xffd8ec, 0.45f));
    // The shine strokes are drawn at 0.45 alpha over the hair.
    canvas.line({142, 75}, {160, 74}, 5, CColor::rgb(0xffd8ec, 0.45f));

    // Hair ribbon.
    const std::vector<CVec2> ribbonLeft = {{206, 86}, {182, 66}, {180, 104}};
    const std::vector<CVec2> ribbonRight = {{206, 86}, {232, 66}, {234, 104}};
    // Both loops share the tip at (206, 86). Each lambda keeps its own pointer, so each part draws
    // its own triangle.
    for (const auto* shape : {&ribbonLeft, &ribbonRight}) {
        part(
            canvas, 178, 64, 236, 106,
            [shape](float x, float y) { return polygonDistance(x, y, *shape); },
            [](float, float) { return kRibbon; });
    }
    // Centred on the shared tip and drawn last, to cover the loops' outlines there.
    part(
        canvas, 199, 79, 213, 93, [](float x, float y) { return circleDistance(x, y, 206, 86, 7); },
        [](float, float) { return CColor::rgb(0xc03448); });

    // Eyebrows.
    canvas.line({110, 152}, {132, 149}, 2.5f, kHairDark);
    canvas.line(mirror({110, 152}), mirror({132, 149}), 2.5f, kHairDark);

    // Eyes.
    for (const float cx : {122.0f, 178.0f}) {
        // The eyes sit at x 122 and 178, 28 px on either side of the centre line.
        if (smiling) {
            // Closed in a smile: two arcs of a few strokes.
            canvas.line({cx - 13, 172}, {cx - 6, 164}, 3.5f, kLine);
            canvas.line({cx - 6, 164}, {cx + 6, 164}, 3.5f, kLine);
            canvas.line({cx + 6, 164}, {cx + 13, 172}, 3.5f, kLine);
        } else {
            // Open eyes are built in layers: a dark outline ellipse, the iris and pupil lower down
            // inside it, two white highlights, then the upper lash line.
            canvas.ellipse(cx, 172, 11, 15, kLine);
            canvas.ellipse(cx, 176, 8, 10, CColor::rgb(0x8a56b0));
            canvas.ellipse(cx, 180, 5, 5, CColor::rgb(0x5a2e7a));
            canvas.circle(cx - 4, 166, 3.5f, kWhite);
            canvas.circle(cx + 4, 182, 1.6f, kWhite.withAlpha(0.8f));
            canvas.line({cx - 14, 158}, {cx + 13, 156}, 3, kLine);
        }
    }

    // Cheeks, nose and mouth.
    canvas.ellipse(102, 196, 14, 7, CColor::rgb(0xff8aa6, smiling ? 0.5f : 0.32f));
    // Cheek blush is drawn at alpha 0.5 when smiling and 0.32 otherwise.
    canvas.ellipse(198, 196, 14, 7, CColor::rgb(0xff8aa6, smiling ? 0.5f : 0.32f));
    canvas.circle(150, 191, 1.6f, CColor::rgb(0xe0a898));
    if (smiling) {
        const std::vector<CVec2> mouth = {
            {138, 204}, {162, 204}, {158, 213}, {150, 218}, {142, 213}};
        // Adding 0.6 shrinks the mouth by 0.6 px, so its 2 px outline reaches only 1.4 px beyond
        // the polygon.
        part(
            canvas, 138, 204, 162, 218,
            [&](float x, float y) { return polygonDistance(x, y, mouth) + 0.6f; },
            [](float, float) { return CColor::rgb(0xd05a72); });
    } else {
        // In the plain expression the mouth is a single stroke.
        canvas.line({143, 209}, {157, 209}, 2.5f, CColor::rgb(0xb04e68));
    }
    return canvas;
}

}  // namespace vantrel
