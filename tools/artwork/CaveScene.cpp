/*
 * Paints a seeded, opaque picture of a blue crystal cave at the layout's design size, then derives
 * a grey version of it. paintCaveScene layers the scene from back to front: wall and glows, hazed
 * far crystals, nearer clusters, ceiling, framing clusters, shore and sparkles. It then copies
 * that result and paints the water's reflection from the copy, followed by a vignette. One
 * juce::Random, seeded once, is passed through every helper in a fixed order. The same seed
 * therefore always gives the same image, but adding, removing or reordering any random draw
 * changes everything painted after it.
 */
#include "CaveScene.h"

#include "gui/EditorColours.h"
#include "gui/EditorLayout.h"

namespace artwork
{
namespace
{
namespace L = auralith::gui::layout;
using juce::Colour;
using juce::Point;

// The scene's colours: the blue family of the knobs, from near black to the glowing crystal tips.
const Colour abyss { 0xff010309 };
const Colour deepBlue { 0xff030b22 };
const Colour caveWall { 0xff08204f };
const Colour glowBlue { 0xff1f6bff };
const Colour crystalBase { 0xff031440 };
const Colour crystalBright { 0xff3d8bff };
const Colour crystalTip { 0xffc4e2ff };
const Colour rock { 0xff01040c };
const Colour rockEdge { 0xff12388a };

// Crystal clusters stand 14–22 px below this line. The shore edge drawn from it wanders between
// about 593 and 619 (596 + 10 ± 8 ± 5), so it covers the crystals' feet.
constexpr float shoreTop = 596.0f; // highest point of the rocky shore
constexpr float waterLine = 640.0f; // where the water begins
// Caps every stalactite tip and sets where the ceiling's shading gradient ends.
constexpr float ceilingDepth = 112.0f; // lowest point the ceiling's rock reaches

// Uniform in [low, high). Each call consumes exactly one number from the shared generator.
float randomBetween (juce::Random& random, float low, float high)
{
    return low + random.nextFloat() * (high - low);
}

// Radial gradient from full colour at the centre, to 45% of its alpha at 0.4 of the radius, to
// transparent at the radius. The ellipse has diameter 2 × radius, so the fade reaches zero exactly
// at its edge.
void fillRadialGlow (juce::Graphics& g, Point<float> centre, float radius, Colour colour)
{
    juce::ColourGradient gradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
    gradient.addColour (0.4, colour.withMultipliedAlpha (0.45f));
    g.setGradientFill (gradient);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

//==============================================================================
/** One crystal: a hexagonal prism with a pointed tip, standing on `base` and leaning by `lean`
    radians. Three faces are visible, each lit differently. */
struct Crystal
{
    // Coordinates are in scene pixels. A positive lean moves the apex towards +x, because rotating
    // (0, -h) by θ gives x = h·sin θ. Brightness scales the halo, the face lighting, the edges and
    // the tip glow.
    Point<float> base;
    float height, width, lean, brightness;
};

void paintCrystal (juce::Graphics& g, const Crystal& crystal)
{
    const auto h = crystal.height, halfWidth = crystal.width * 0.5f, b = crystal.brightness;

    // Soft halo of light around the crystal, drawn before it.
    {
        // The halo is an ellipse 4.4 × width wide, centred on the axis 0.6 × h up. Its gradient
        // reaches zero 2.2 × width from the axis.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (crystal.lean).translated (crystal.base));
        juce::ColourGradient halo (glowBlue.withAlpha (0.22f * b), { 0.0f, -0.6f * h },
                                   glowBlue.withAlpha (0.0f), { crystal.width * 2.2f, -0.6f * h }, true);
        g.setGradientFill (halo);
        g.fillEllipse (-crystal.width * 2.2f, -1.25f * h, crystal.width * 4.4f, 1.3f * h);
    }

    juce::Graphics::ScopedSaveState state (g);
    // Rotation is applied before translation, so the crystal turns about its own base, which
    // becomes the local origin.
    g.addTransform (juce::AffineTransform::rotation (crystal.lean).translated (crystal.base));

    // Local coordinates: the axis runs from (0, 0) up to the apex at (0, -h).
    const Point<float> apex { crystal.width * 0.04f, -h };
    // Four edge positions bound the three visible faces. Face widths are 0.65, 0.65 and 0.7 of the
    // half width.
    const float edgeX[] = { -halfWidth, -halfWidth * 0.35f, halfWidth * 0.3f, halfWidth };
    // Heights where each vertical edge turns towards the apex. The inner edges reach higher, so
    // the tip shows facets.
    const float shoulderY[] = { -0.78f * h, -0.87f * h, -0.85f * h, -0.75f * h };
    // Per-face light: the middle face is fully lit, and the left face gets half as much.
    const float faceLight[] = { 0.5f, 1.0f, 0.72f };

    // Brightness pulls the tip towards the pale tip colour. At b = 1 it goes 75% of the way; at b
    // = 0.45 only about 34%.
    const auto tipColour = crystalBright.interpolatedWith (crystalTip, 0.75f * b);
    const auto midColour = auralith::gui::knobBlue().interpolatedWith (crystalBright, 0.5f * b);

    for (int face = 0; face < 3; ++face)
    {
        juce::Path facet;
        facet.startNewSubPath (edgeX[face], 0.0f);
        facet.lineTo (edgeX[face], shoulderY[face]);
        facet.lineTo (apex);
        facet.lineTo (edgeX[face + 1], shoulderY[face + 1]);
        facet.lineTo (edgeX[face + 1], 0.0f);
        facet.closeSubPath();

        // Dim crystals never go fully dark. For example, face 0 at b = 0.45 gives 0.5 × (0.45 +
        // 0.2475) ≈ 0.35, while face 1 at b = 1 gives 1.0.
        const auto light = faceLight[face] * (0.45f + 0.55f * b);
        // The gradient runs in local coordinates from the base to the apex, so it follows the
        // crystal's lean.
        juce::ColourGradient gradient (crystalBase.withMultipliedBrightness (light), { 0.0f, 0.0f },
                                       tipColour.withMultipliedBrightness (light), apex, false);
        gradient.addColour (0.55, midColour.withMultipliedBrightness (light));
        g.setGradientFill (gradient);
        g.fillPath (facet);
    }

    // Bright edges between the faces and along the outline.
    g.setColour (crystalTip.withAlpha (0.32f * b));
    // Only the two inner ridges are stroked here; the outer edges are part of the silhouette
    // below.
    for (int edge = 1; edge < 3; ++edge)
    {
        juce::Path ridge;
        ridge.startNewSubPath (edgeX[edge], 0.0f);
        ridge.lineTo (edgeX[edge], shoulderY[edge]);
        ridge.lineTo (apex);
        g.strokePath (ridge, juce::PathStrokeType (1.2f));
    }

    // The silhouette is left open, so no line is stroked along the base.
    juce::Path silhouette;
    silhouette.startNewSubPath (edgeX[0], 0.0f);
    silhouette.lineTo (edgeX[0], shoulderY[0]);
    silhouette.lineTo (apex);
    silhouette.lineTo (edgeX[3], shoulderY[3]);
    silhouette.lineTo (edgeX[3], 0.0f);
    g.setColour (crystalBright.withAlpha (0.45f * b));
    g.strokePath (silhouette, juce::PathStrokeType (1.4f));

    fillRadialGlow (g, apex, crystal.width * 1.3f, crystalTip.withAlpha (0.45f * b));
}

/** A group of crystals growing from around (baseX, baseY): tallest in the middle, leaning outwards. */
void paintCluster (juce::Graphics& g, juce::Random& random, float baseX, float baseY, float spread, float maxHeight,
                   int count, float brightness)
{
    std::vector<Crystal> crystals;

    for (int i = 0; i < count; ++i)
    {
        // Summing two uniforms gives a triangular distribution on (-spread, spread) that peaks at
        // 0, so crystals bunch near the cluster's centre.
        const auto offset = (random.nextFloat() + random.nextFloat() - 1.0f) * spread;
        // Nearness is 1 at the centre and 0 at ±spread. For example, offset = spread / 2 gives
        // nearness 0.5, a height factor of 0.65, and then a random 0.65–1 on top.
        const auto nearness = 1.0f - std::abs (offset) / spread;
        const auto height = maxHeight * (0.3f + 0.7f * nearness) * randomBetween (random, 0.65f, 1.0f);
        // Clamped to 6–64 px. A 288 px crystal at a factor of 0.2 gives 57.6 px.
        const auto width = juce::jlimit (6.0f, 64.0f, height * randomBetween (random, 0.15f, 0.23f));
        // Crystals lean away from the centre, up to 0.5 rad at the edge of the spread, plus a
        // jitter of ±0.12 rad.
        const auto lean = offset / spread * 0.5f + randomBetween (random, -0.12f, 0.12f);

        crystals.push_back ({ { baseX + offset, baseY + randomBetween (random, -4.0f, 6.0f) }, height, width, lean, brightness * randomBetween (random, 0.7f, 1.0f) });
    }

    // Tall crystals stand behind the short ones.
    std::sort (crystals.begin(), crystals.end(), [] (const Crystal& a, const Crystal& b) { return a.height > b.height; });

    // The list is painted tallest first, so each shorter crystal overlaps the taller ones behind
    // it.
    for (const auto& crystal : crystals)
        paintCrystal (g, crystal);
}

//==============================================================================
void paintBackWall (juce::Graphics& g)
{
    // A vertical gradient ending at waterLine: abyss at the top, a mix at y = 192, caveWall near y
    // = 525 and deepBlue at the water. Below waterLine the colour stays deepBlue, and the water
    // covers it later.
    juce::ColourGradient wall (abyss, { 0.0f, 0.0f }, deepBlue, { 0.0f, waterLine }, false);
    wall.addColour (0.3, abyss.interpolatedWith (deepBlue, 0.5f));
    wall.addColour (0.82, caveWall);
    g.setGradientFill (wall);
    g.fillAll();

    // Light from deep inside the cave behind the centre, and from the two great clusters.
    fillRadialGlow (g, { L::decayKnob.centreX(), 470.0f }, 560.0f, glowBlue.withAlpha (0.42f));
    // These glows sit behind the two framing clusters at x = 62 and 1538.
    fillRadialGlow (g, { 60.0f, 420.0f }, 330.0f, glowBlue.withAlpha (0.38f));
    fillRadialGlow (g, { 1540.0f, 420.0f }, 330.0f, glowBlue.withAlpha (0.38f));
}

void paintCeiling (juce::Graphics& g, juce::Random& random)
{
    juce::Path ceiling;
    ceiling.startNewSubPath (0.0f, 0.0f);

    // The edge is sampled every 20 px. The path starts and ends on the top edge, so the filled
    // region is the rock above this line.
    for (float x = 0.0f; x <= L::designWidth; x += 20.0f)
    {
        // The edge hangs about 14–54 px down: 34 ± 14 from the sine plus ± 6 of noise.
        const auto edge = 34.0f + 14.0f * std::sin (x * 0.011f) + randomBetween (random, -6.0f, 6.0f);
        ceiling.lineTo (x, edge);

        // Now and then a stalactite hangs from the edge.
        if (random.nextInt (5) == 0 && x + 20.0f < L::designWidth)
        {
            // For example, an edge at 50 with a length of 75 would reach 125, so it is clamped to
            // 112.
            const auto tip = juce::jmin (ceilingDepth, edge + randomBetween (random, 25.0f, 75.0f));
            ceiling.lineTo (x + 10.0f + randomBetween (random, -3.0f, 3.0f), tip);
        }
    }

    ceiling.lineTo (L::designWidth, 0.0f);
    ceiling.closeSubPath();

    juce::ColourGradient rockShade (rock, { 0.0f, 0.0f }, rock.interpolatedWith (caveWall, 0.35f),
                                    { 0.0f, ceilingDepth }, false);
    g.setGradientFill (rockShade);
    g.fillPath (ceiling);
    g.setColour (rockEdge.withAlpha (0.3f));
    g.strokePath (ceiling, juce::PathStrokeType (1.0f));
}

void paintShore (juce::Graphics& g, juce::Random& random)
{
    juce::Path shore;
    // Both ends sit 4 px below waterLine, so the rock's lower edge lies under the water fill
    // painted afterwards.
    shore.startNewSubPath (0.0f, waterLine + 4.0f);

    for (float x = 0.0f; x <= L::designWidth; x += 16.0f)
        shore.lineTo (x, shoreTop + 10.0f + 8.0f * std::sin (x * 0.017f) + randomBetween (random, -5.0f, 5.0f));

    shore.lineTo (L::designWidth, waterLine + 4.0f);
    shore.closeSubPath();

    g.setColour (rock);
    g.fillPath (shore);
    g.setColour (rockEdge.withAlpha (0.5f));
    g.strokePath (shore, juce::PathStrokeType (1.2f));
}

void paintSparkles (juce::Graphics& g, juce::Random& random)
{
    // Kept away from the texts and controls so that nothing competes with them.
    const auto isFree = [] (Point<float> p) {
        for (const auto* group : { &L::frontLabels, &L::advancedLabels })
            for (const auto& r : *group)
                if (juce::Rectangle<float> (r.x, r.y, r.w, r.h).expanded (12.0f).contains (p))
                    return false;

        return ! juce::Rectangle<float> (L::presetBox.x, L::presetBox.y, L::presetBox.w, L::presetBox.h)
                     .expanded (16.0f)
                     .contains (p);
    };

    // Only accepted points count towards the 150. Rejected points still consume random numbers.
    for (int placed = 0; placed < 150;)
    {
        // Spots fall in the band between the ceiling and the shore.
        const Point<float> p { randomBetween (random, 0.0f, L::designWidth), randomBetween (random, 125.0f, 585.0f) };

        if (! isFree (p))
            continue;

        ++placed;
        // Cubing the uniform value skews sizes small, within 0.6–3.0. A draw of 0.5 gives 0.9.
        // Only draws above about 0.874 exceed 2.2 and get the cross of rays, roughly one sparkle
        // in eight.
        const auto size = std::pow (random.nextFloat(), 3.0f) * 2.4f + 0.6f;
        fillRadialGlow (g, p, size * 6.0f, glowBlue.withAlpha (0.35f));
        g.setColour (crystalTip.withAlpha (randomBetween (random, 0.55f, 0.95f)));
        g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (p));

        if (size > 2.2f)
        {
            g.setColour (crystalTip.withAlpha (0.35f));
            g.drawLine (p.x - size * 4.0f, p.y, p.x + size * 4.0f, p.y, 0.8f);
            g.drawLine (p.x, p.y - size * 4.0f, p.x, p.y + size * 4.0f, 0.8f);
        }
    }
}

/** Still water below the shore: a rippled, fading mirror image of the cave above it. */
void paintWater (juce::Graphics& g, const juce::Image& above, juce::Random& random)
{
    // 160 px for the 800-pixel-high scene.
    const auto waterDepth = L::designHeight - waterLine;

    juce::ColourGradient water (deepBlue, { 0.0f, waterLine }, abyss, { 0.0f, L::designHeight }, false);
    g.setGradientFill (water);
    g.fillRect (0.0f, waterLine, L::designWidth, waterDepth);

    for (int y = (int) waterLine; y < (int) L::designHeight; ++y)
    {
        const auto depth = ((float) y - waterLine) / waterDepth;
        // Mirrors about waterLine, stretched so each water row reaches 1.25 rows up. For example,
        // y = 680 reads row 640 − 50 − 1 = 589. The result is clamped to row 0.
        const auto sourceY = juce::jmax (0, (int) (waterLine - ((float) y - waterLine) / 0.8f) - 1);
        // A horizontal shift of at most 4 px that varies from row to row, which breaks the mirror
        // into ripples.
        const auto ripple = 2.5f * std::sin ((float) y * 0.45f) + 1.5f * std::sin ((float) y * 0.13f + 1.0f);

        // Opacity is 0.55 at the surface and fades to 0 at the bottom. Halfway down it is 0.55 ×
        // 0.5^1.4 ≈ 0.21.
        g.setOpacity (0.55f * std::pow (1.0f - depth, 1.4f));
        g.drawImage (above, juce::roundToInt (ripple), y, (int) L::designWidth, 1, 0, sourceY, (int) L::designWidth, 1);
    }

    // Resets opacity, which otherwise stays in force for the glints and the surface line.
    g.setOpacity (1.0f);

    // Glints on the surface under the brightest light.
    for (int i = 0; i < 60; ++i)
    {
        // These are the same three light sources as the back wall's glows.
        const float sources[] = { 60.0f, L::decayKnob.centreX(), 1540.0f };
        // The glint's x falls within ±260 px of the chosen source, most often near it. Its y is
        // biased towards the surface.
        const auto x = sources[random.nextInt (3)] + (random.nextFloat() + random.nextFloat() - 1.0f) * 260.0f;
        const auto y = waterLine + 4.0f + std::pow (random.nextFloat(), 1.5f) * (waterDepth - 10.0f);
        // Deeper glints are shorter: at the bottom, 40% shorter than at the surface.
        const auto length = randomBetween (random, 12.0f, 70.0f) * (1.0f - (y - waterLine) / waterDepth * 0.6f);
        g.setColour (crystalBright.withAlpha (randomBetween (random, 0.08f, 0.22f)));
        g.fillRect (x - length * 0.5f, y, length, 1.0f);
    }

    // The surface line is transparent at both sides and 35% glow at the centre.
    juce::ColourGradient line (glowBlue.withAlpha (0.0f), { 0.0f, waterLine }, glowBlue.withAlpha (0.0f),
                               { L::designWidth, waterLine }, false);
    line.addColour (0.5, glowBlue.withAlpha (0.35f));
    g.setGradientFill (line);
    g.fillRect (0.0f, waterLine, L::designWidth, 1.5f);
}

void paintVignette (juce::Graphics& g)
{
    // The vignette is centred slightly above the middle. It stays clear out to 490 px, then
    // darkens to 60% black at 980 px and beyond.
    const Point<float> centre { L::designWidth * 0.5f, L::designHeight * 0.45f };
    juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), centre, juce::Colours::black.withAlpha (0.6f),
                                   centre.translated (980.0f, 0.0f), true);
    vignette.addColour (0.5, juce::Colours::black.withAlpha (0.0f));
    g.setGradientFill (vignette);
    g.fillAll();
}
} // namespace

juce::Image paintCaveScene (juce::int64 seed)
{
    juce::Random random (seed);
    // The image starts transparent. The back wall's fillAll makes every pixel opaque.
    juce::Image scene (juce::Image::ARGB, (int) L::designWidth, (int) L::designHeight, true);

    {
        juce::Graphics g (scene);
        paintBackWall (g);

        // Far crystals along the shore, veiled by the cave's haze.
        for (float x = 300.0f; x <= 1300.0f; x += randomBetween (random, 70.0f, 120.0f))
            paintCluster (g, random, x, shoreTop + 14.0f, 45.0f, randomBetween (random, 70.0f, 190.0f), 5, 0.45f);

        // This veil dims everything above the water painted so far, the far crystals included.
        // Clusters painted after it keep their full brightness.
        g.setColour (deepBlue.withAlpha (0.35f));
        g.fillRect (0.0f, 0.0f, L::designWidth, waterLine);

        // The glowing heart of the cave behind the large knob, and the groups between the panels.
        paintCluster (g, random, L::decayKnob.centreX(), shoreTop + 18.0f, 150.0f, 320.0f, 11, 0.75f);
        paintCluster (g, random, 440.0f, shoreTop + 16.0f, 55.0f, 210.0f, 6, 0.6f);
        paintCluster (g, random, 1160.0f, shoreTop + 16.0f, 55.0f, 230.0f, 6, 0.6f);

        paintCeiling (g, random);

        // The two great clusters that frame the scene.
        paintCluster (g, random, 62.0f, shoreTop + 22.0f, 62.0f, 470.0f, 9, 1.0f);
        paintCluster (g, random, 1538.0f, shoreTop + 22.0f, 62.0f, 470.0f, 9, 1.0f);

        // The shore goes over every cluster, hiding their bases.
        paintShore (g, random);
        paintSparkles (g, random);
    }

    // The first Graphics is closed before this copy. The reflection then reads the finished cave
    // above the water instead of the image being painted into.
    const auto above = scene.createCopy();

    {
        juce::Graphics g (scene);
        paintWater (g, above, random);
        paintVignette (g);
    }

    return scene;
}

juce::Image toGreysOnBlack (const juce::Image& scene)
{
    auto grey = scene.createCopy();
    const juce::Image::BitmapData pixels (grey, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            const auto r = c.getFloatRed(), gr = c.getFloatGreen(), b = c.getFloatBlue();
            // Rec. 709 luminance weights.
            const auto luminance = 0.2126f * r + 0.7152f * gr + 0.0722f * b;
            // Blue carries little luminance, so the brightest channel counts most; the power sinks the
            // dark tones towards black.
            const auto value = 0.35f * luminance + 0.65f * juce::jmax (r, gr, b);
            // Example for the glow blue (r 0.122, g 0.42, b 1): luminance 0.398, value 0.789,
            // level 1.08 × 0.789^1.3 ≈ 0.79. The power sinks dark tones, and the clamp stops
            // bright pixels from overshooting 1.
            const auto level = juce::jlimit (0.0f, 1.0f, 1.08f * std::pow (value, 1.3f));
            // Alpha is forced to 1, so the grey copy is opaque everywhere.
            pixels.setPixelColour (x, y, Colour::fromFloatRGBA (level, level, level, 1.0f));
        }
    }

    return grey;
}
} // namespace artwork
