/*
 * Draws a fixed-size RGB picture of a room measurement: a header with the title, the settings
 * lines and the headline figures, then a two-by-two grid of panels. Every panel follows the same
 * steps. drawPanel paints the panel and its title and returns the area below the title, plotArea
 * trims that area for ticks and axis titles, and a Plot pairs the rectangle with two Axis ranges
 * to turn data into pixels. drawAxes paints the background, grid and labels before the data goes
 * on top. The impulse-response and decay-curve panels share one time range from shownSeconds. The
 * fonts are built once from the given typeface and fall back to the default font when it is null.
 */
#include "RoomReport.h"

#include "BinaryData.h"
#include "gui/LabelFont.h"

#include <cmath>

namespace auralith::render
{
namespace
{
// The panel sizes are all derived from this size in drawRoomReport.
constexpr int imageWidth = 1600, imageHeight = 1200;
// headerHeight is taken from the top of the image after the margin; the four panels share what is
// left, with panelGap between them.
constexpr float margin = 28.0f, headerHeight = 128.0f, panelGap = 22.0f;
constexpr float panelTitleHeight = 34.0f;
// Room around a plot for the tick labels and axis titles.
constexpr float plotLeft = 78.0f, plotRight = 24.0f, plotTop = 10.0f, plotBottom = 56.0f;
// colourBarSpace is trimmed from the spectrogram plot's right side to make room for the bar, its
// dB labels and its title.
constexpr float colourBarWidth = 16.0f, colourBarSpace = 70.0f;

// Level range shown by the decay curve and the spectrogram.
constexpr double edcTopDb = 5.0, edcBottomDb = -80.0;
// Spectrogram levels map to colour linearly from this floor (darkest) up to 0 dB (brightest);
// anything outside is clamped.
constexpr float spectrogramFloorDb = -90.0f;
// The top of the frequency axis is further limited to half the sample rate in drawSpectrogram.
constexpr double lowestShownHz = 50.0, highestShownHz = 20000.0;
// The time axes of the response and the decay curve end where the curve has fallen this far.
constexpr double shownDecayDb = -70.0;
// Time axes are at least 0.2 s long and run 5 % past the point where the curve reaches -70 dB.
constexpr double shortestShownSeconds = 0.2, timeAxisHeadroom = 1.05;

namespace Colours
{
// Colours are given as ARGB, all fully opaque.
const juce::Colour background { 0xffffffff }, panel { 0xfff6f7f9 }, grid { 0xffdde1e6 }, frame { 0xff9aa3ad },
    text { 0xff262b33 }, mutedText { 0xff5c6570 }, left { 0xff1f5fbf }, right { 0xffd9730d },
    curve { 0xff1f2a44 }, reverberationFit { 0xffd62828 }, earlyFit { 0xff2a9d8f }, bar { 0xff3d6fb6 };
}

/** The fonts of the report, all from the embedded typeface. */
struct Fonts
{
    explicit Fonts (juce::Typeface::Ptr typeface)
        : title (make (typeface, 34.0f)),
          subtitle (make (typeface, 17.0f)),
          panelTitle (make (typeface, 20.0f)),
          axis (make (typeface, 16.0f)),
          tick (make (typeface, 14.0f))
    {
    }

    static juce::Font make (juce::Typeface::Ptr typeface, float height)
    {
        // Without an embedded typeface, the text is drawn in JUCE's default font at the same
        // height.
        return typeface != nullptr ? juce::Font (typeface).withHeight (height) : juce::Font (height);
    }

    juce::Font title, subtitle, panelTitle, axis, tick;
};

/** One axis of a plot: its range and whether it is logarithmic. */
struct Axis
{
    // For a logarithmic axis, both lo and hi must be positive.
    double lo = 0.0, hi = 1.0;
    bool logarithmic = false;

    /** Position of `v` along the axis, 0 at `lo` and 1 at `hi`. */
    double fraction (double v) const
    {
        // Example: on the logarithmic 50 Hz .. 20 kHz axis, 1 kHz lies at ln(20) / ln(400), which
        // is about 0.5.
        return logarithmic ? std::log (v / lo) / std::log (hi / lo) : (v - lo) / (hi - lo);
    }

    /** The value at a position along the axis. */
    double valueAt (double f) const { return logarithmic ? lo * std::pow (hi / lo, f) : lo + f * (hi - lo); }
};

/** Maps data to pixels inside a plot's area. */
struct Plot
{
    juce::Rectangle<float> area;
    Axis x, y;

    float px (double v) const { return area.getX() + (float) x.fraction (v) * area.getWidth(); }
    // Flipped, because pixel y grows downwards while values grow upwards.
    float py (double v) const { return area.getBottom() - (float) y.fraction (v) * area.getHeight(); }
};

/** About `count` round values (steps of 1, 2 or 5 times a power of ten) from the first at or
    above `lo` to the last at or below `hi`; with `cover`, from the last at or below `lo` to the
    first at or above `hi` instead, so the ticks span the whole range. */
std::vector<double> niceTicks (double lo, double hi, int count, bool cover = false)
{
    // Example: 0 .. 1.3 with count 8 gives a rough step of 0.1625, which rounds up to the step
    // 0.2, and so ticks 0 .. 1.2. With cover, the last tick becomes 1.4 so that 1.3 is enclosed.
    const double rough = (hi - lo) / juce::jmax (1, count);
    const double power = std::pow (10.0, std::floor (std::log10 (rough)));
    double step = power;
    for (const double m : { 1.0, 2.0, 5.0, 10.0 })
        if (rough <= m * power)
        {
            step = m * power;
            break;
        }

    // Lets a quotient such as 0.6 / 0.2 = 2.9999999 count as 3, so a tick that should land exactly
    // on an end is not lost.
    const double tolerance = 1e-9;
    const double first = cover ? std::floor (lo / step + tolerance) : std::ceil (lo / step - tolerance);
    const double last = cover ? std::ceil (hi / step - tolerance) : std::floor (hi / step + tolerance);
    std::vector<double> ticks;
    for (double k = first; k <= last; k += 1.0)
        ticks.push_back (k * step == 0.0 ? 0.0 : k * step);
    return ticks;
}

/** A tick value with as many decimals as the tick spacing needs. */
juce::String tickText (double value, double spacing)
{
    // A spacing of 0.2 gives 1 decimal, 0.05 gives 2, and 10 gives 0 (clamped up from -1). The
    // small offset keeps a spacing of exactly 0.1 at 1 decimal.
    const int decimals = juce::jlimit (0, 3, (int) std::ceil (-std::log10 (spacing) - 1e-9));
    return juce::String (value, decimals);
}

/** A frequency as "125", "1k", "2.5k". */
juce::String frequencyText (double hz)
{
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz));
    const double k = hz / 1000.0;
    // 1000 Hz gives "1k", and 2500 Hz gives "2.5k", with one decimal.
    return (k == std::floor (k) ? juce::String ((int) k) : juce::String (k, 1)) + "k";
}

/** Seconds or "n/a" when not measurable. */
juce::String secondsText (double seconds)
{
    return std::isfinite (seconds) ? juce::String (seconds, 2) + " s" : juce::String ("n/a");
}

// The width and height are swapped so the text runs along the area's long side; the saved state
// undoes the rotation on return.
void drawVerticalText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    // Rotated a quarter turn anticlockwise about the area's centre, reading upwards.
    juce::Graphics::ScopedSaveState saved (g);
    const auto centre = area.getCentre();
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    const auto turned = juce::Rectangle<float> (area.getHeight(), area.getWidth()).withCentre (centre);
    g.drawText (text, turned, juce::Justification::centred, false);
}

/** Background, grid, frame, tick labels and axis titles of a plot. */
void drawAxes (juce::Graphics& g, const Fonts& fonts, const Plot& plot, const std::vector<double>& xTicks,
               const std::vector<double>& yTicks, const std::function<juce::String (double)>& xText,
               const std::function<juce::String (double)>& yText, const juce::String& xTitle,
               const juce::String& yTitle)
{
    // Each x label is centred on its tick in an 80 px box below the plot; each y label is
    // right-aligned in a 58 px box to its left. An empty label function is passed only together
    // with an empty tick list, because calling an empty std::function would throw.
    const auto& a = plot.area;
    g.setColour (Colours::background);
    g.fillRect (a);

    g.setFont (fonts.tick);
    for (const double t : xTicks)
    {
        const float x = plot.px (t);
        g.setColour (Colours::grid);
        g.drawVerticalLine (juce::roundToInt (x), a.getY(), a.getBottom());
        g.setColour (Colours::mutedText);
        g.drawText (xText (t), juce::Rectangle<float> (x - 40.0f, a.getBottom() + 4.0f, 80.0f, 18.0f),
                    juce::Justification::centredTop, false);
    }
    for (const double t : yTicks)
    {
        const float y = plot.py (t);
        g.setColour (Colours::grid);
        g.drawHorizontalLine (juce::roundToInt (y), a.getX(), a.getRight());
        g.setColour (Colours::mutedText);
        g.drawText (yText (t), juce::Rectangle<float> (a.getX() - 64.0f, y - 9.0f, 58.0f, 18.0f),
                    juce::Justification::centredRight, false);
    }

    g.setColour (Colours::frame);
    g.drawRect (a, 1.0f);

    g.setColour (Colours::text);
    g.setFont (fonts.axis);
    g.drawText (xTitle, juce::Rectangle<float> (a.getX(), a.getBottom() + 26.0f, a.getWidth(), 22.0f),
                juce::Justification::centred, false);
    // The impulse-response panel passes no y title and draws its own, which spans both of its
    // plots.
    if (yTitle.isNotEmpty())
        drawVerticalText (g, yTitle, juce::Rectangle<float> (a.getX() - plotLeft, a.getY(), 22.0f, a.getHeight()));
}

/** Draws a panel's background and title; returns the area left for its plot, axes included. */
juce::Rectangle<float> drawPanel (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> bounds,
                                  const juce::String& title)
{
    g.setColour (Colours::panel);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (Colours::text);
    g.setFont (fonts.panelTitle);
    // removeFromTop takes the title row off the local copy of bounds, so the returned area starts
    // below the title.
    g.drawText (title, bounds.removeFromTop (panelTitleHeight).withTrimmedLeft (16.0f).withTrimmedTop (8.0f),
                juce::Justification::centredLeft, false);
    return bounds;
}

/** The plotting area inside a panel's content area, leaving room for ticks and titles. */
juce::Rectangle<float> plotArea (juce::Rectangle<float> content, float extraRight = 0.0f)
{
    return content.withTrimmedLeft (plotLeft).withTrimmedRight (plotRight + extraRight).withTrimmedTop (plotTop).withTrimmedBottom (plotBottom);
}

/** The length of response worth showing: until the decay curve has fallen by `shownDecayDb`. */
double shownSeconds (const RoomMeasurement& m)
{
    // Scans from the onset, but the index is turned into seconds from sample 0, so the time before
    // the onset is included. Example: -70 dB reached at sample 96000 at 48 kHz gives 2 s, times
    // 1.05, which is 2.1 s. A curve that never gets that low is shown in full.
    size_t end = m.onset;
    while (end < m.edcDb.size() && m.edcDb[end] > shownDecayDb)
        ++end;
    return juce::jmax (shortestShownSeconds, timeAxisHeadroom * (double) end / m.sampleRate);
}

/** One channel of the response as a min/max envelope per pixel column. */
void drawWaveform (juce::Graphics& g, const Plot& plot, const float* samples, int numSamples, double sampleRate,
                   juce::Colour colour)
{
    // The clip keeps the envelope inside the frame.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plot.area.toNearestInt());
    g.setColour (colour);
    const int columns = (int) plot.area.getWidth();
    for (int c = 0; c < columns; ++c)
    {
        // Each pixel column covers the samples from its start time to its end time plus one, so
        // neighbouring columns overlap and steep edges stay joined. Columns past the end of the
        // data are skipped.
        const auto from = (int) (plot.x.valueAt ((double) c / columns) * sampleRate);
        const auto to = juce::jmin (numSamples, (int) (plot.x.valueAt ((double) (c + 1) / columns) * sampleRate) + 1);
        if (from >= to)
            continue;
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples + from, to - from);
        const float top = plot.py (range.getEnd()), bottom = plot.py (range.getStart());
        // At least one pixel tall, so a flat stretch still shows as a line.
        g.fillRect (plot.area.getX() + (float) c, top, 1.0f, juce::jmax (1.0f, bottom - top));
    }
}

void drawImpulseResponse (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> bounds,
                          const juce::AudioBuffer<float>& response, const RoomMeasurement& m)
{
    auto content = drawPanel (g, fonts, bounds, "Impulse response");
    const double seconds = shownSeconds (m);
    // The tiny floor gives a silent response a non-zero range for the ticks.
    const float peak = juce::jmax (1.0e-9f, response.getMagnitude (0, response.getNumSamples()));
    const auto xTicks = niceTicks (0.0, seconds, 8);
    // Example: a peak of 0.7 gives a rough step of 0.35, rounded up to 0.5, and covering ticks -1
    // .. 1; the last tick, 1, sets the symmetric limit.
    const auto yTicks = niceTicks (-peak, peak, 4, true);
    const double limit = yTicks.back();

    const auto whole = plotArea (content);
    const float gap = 14.0f;
    const auto height = (whole.getHeight() - gap) / 2.0f;
    const juce::Colour colours[] = { Colours::left, Colours::right };
    const char* names[] = { "Left", "Right" };

    // At most two channels are drawn, one above the other. Only the second plot gets time tick
    // labels and the time title.
    for (int ch = 0; ch < juce::jmin (2, response.getNumChannels()); ++ch)
    {
        Plot plot { whole.withHeight (height).withY (whole.getY() + (float) ch * (height + gap)),
                    { 0.0, seconds },
                    { -limit, limit } };
        const auto xText = [&] (double v) { return ch == 1 ? tickText (v, xTicks[1] - xTicks[0]) : juce::String(); };
        drawAxes (
            g, fonts, plot, xTicks, yTicks, xText, [&] (double v) { return tickText (v, yTicks[1] - yTicks[0]); },
            ch == 1 ? "Time (s)" : "", "");
        drawWaveform (g, plot, response.getReadPointer (ch), response.getNumSamples(), m.sampleRate, colours[ch]);

        g.setFont (fonts.axis);
        g.setColour (colours[ch]);
        g.drawText (names[ch], plot.area.reduced (10.0f, 6.0f), juce::Justification::topRight, false);
    }

    g.setColour (Colours::text);
    g.setFont (fonts.axis);
    // One amplitude title is drawn for the whole stacked area instead of one per plot.
    drawVerticalText (g, "Amplitude (full scale = 1)",
                      juce::Rectangle<float> (whole.getX() - plotLeft, whole.getY(), 22.0f, whole.getHeight()));
}

void drawFitLine (juce::Graphics& g, const Plot& plot, const DecayFit& fit, juce::Colour colour)
{
    if (! fit.valid)
        return;
    const auto level = [&] (double t) { return fit.interceptDb + fit.slopeDbPerSecond * t; };
    // The fitted range solid, its extrapolation to -60 dB below the range's start dashed.
    const double extrapolatedEnd = fit.startSeconds + 60.0 / -fit.slopeDbPerSecond;
    g.setColour (colour);
    g.drawLine ({ plot.px (fit.startSeconds), plot.py (level (fit.startSeconds)), plot.px (fit.endSeconds),
                  plot.py (level (fit.endSeconds)) },
                3.0f);
    const float dashes[] = { 8.0f, 6.0f };
    g.drawDashedLine ({ plot.px (fit.endSeconds), plot.py (level (fit.endSeconds)), plot.px (extrapolatedEnd),
                        plot.py (level (extrapolatedEnd)) },
                      dashes, 2, 1.6f);
}

void drawDecayCurve (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> bounds, const RoomMeasurement& m)
{
    auto content = drawPanel (g, fonts, bounds, "Energy decay curve (backward integration, left + right)");
    const double seconds = shownSeconds (m);
    Plot plot { plotArea (content), { 0.0, seconds }, { edcBottomDb, edcTopDb } };
    const auto xTicks = niceTicks (0.0, seconds, 8);
    // The ticks stop at 0 dB, so the 5 dB of headroom above has no label.
    const auto yTicks = niceTicks (edcBottomDb, 0.0, 8);
    drawAxes (
        g, fonts, plot, xTicks, yTicks, [&] (double v) { return tickText (v, xTicks[1] - xTicks[0]); },
        [] (double v) { return juce::String (juce::roundToInt (v)); }, "Time (s)", "Energy remaining (dB)");

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot.area.toNearestInt());

        juce::Path curve;
        const int columns = (int) plot.area.getWidth();
        // Runs to columns inclusive so the path reaches the right edge. The sample index is
        // clamped to the last point of the curve. Levels are held to 10 dB below the axis bottom,
        // so floorDb points stay just under the clipped frame.
        for (int c = 0; c <= columns; ++c)
        {
            const auto i = (size_t) juce::jmin ((double) m.edcDb.size() - 1.0, plot.x.valueAt ((double) c / columns) * m.sampleRate);
            const auto point = juce::Point<float> (plot.area.getX() + (float) c, plot.py (juce::jmax (edcBottomDb - 10.0, m.edcDb[i])));
            c == 0 ? curve.startNewSubPath (point) : curve.lineTo (point);
        }
        g.setColour (Colours::curve);
        g.strokePath (curve, juce::PathStrokeType (2.2f));

        // Drawn inside the clip region, so a dashed extrapolation that runs past the plot is cut
        // at its frame.
        drawFitLine (g, plot, m.reverberationFit, Colours::reverberationFit);
        drawFitLine (g, plot, m.earlyDecayFit, Colours::earlyFit);
    }

    // Legend, top right.
    const struct
    {
        juce::Colour colour;
        juce::String text;
    } entries[] = {
        { Colours::curve, "Decay curve" },
        { Colours::reverberationFit, "RT60 (T30, extrapolated): " + secondsText (m.rt60()) },
        { Colours::earlyFit, "EDT (0 to -10 dB): " + secondsText (m.edt()) },
    };
    // Three rows of 24 px fit in the 84 px box, with 6 px of padding top and bottom.
    auto legend = juce::Rectangle<float> (plot.area.getRight() - 330.0f, plot.area.getY() + 10.0f, 320.0f, 84.0f);
    g.setColour (Colours::background.withAlpha (0.9f));
    g.fillRect (legend);
    g.setColour (Colours::grid);
    g.drawRect (legend, 1.0f);
    g.setFont (fonts.axis);
    auto row = legend.reduced (10.0f, 6.0f).withHeight (24.0f);
    for (const auto& e : entries)
    {
        g.setColour (e.colour);
        g.fillRect (row.getX(), row.getCentreY() - 1.5f, 26.0f, 3.0f);
        g.setColour (Colours::text);
        g.drawText (e.text, row.withTrimmedLeft (36.0f), juce::Justification::centredLeft, false);
        row.translate (0.0f, 24.0f);
    }
}

void drawBandDecay (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> bounds, const RoomMeasurement& m)
{
    auto content = drawPanel (g, fonts, bounds, "Decay time per octave band");
    // Starting at 0.1 s gives a usable scale even when every band is NaN.
    double largest = 0.1;
    for (const auto& band : m.bands)
        for (const double v : { band.rt60, band.edt })
            if (std::isfinite (v))
                largest = juce::jmax (largest, v);

    // The 15 % headroom leaves space for the value labels above the tallest bar; cover makes the
    // top tick enclose it.
    const auto yTicks = niceTicks (0.0, 1.15 * largest, 8, true);
    const auto numBands = (double) m.bands.size();
    // One x unit per band, so band b is centred at b + 0.5.
    Plot plot { plotArea (content), { 0.0, numBands }, { 0.0, yTicks.back() } };
    drawAxes (
        g, fonts, plot, {}, yTicks, {}, [&] (double v) { return tickText (v, yTicks[1] - yTicks[0]); },
        "Octave band centre (Hz)", "Decay time (s)");

    const float slot = plot.area.getWidth() / (float) numBands;
    // The RT60 bar sits left of the band's centre and the EDT bar right of it. Each takes 0.34 of
    // the slot, minus 2 px on each side.
    const float barWidth = slot * 0.34f;
    for (size_t b = 0; b < m.bands.size(); ++b)
    {
        const auto& band = m.bands[b];
        const float centre = plot.px ((double) b + 0.5);
        const struct
        {
            double value;
            juce::Colour colour;
            float offset;
        } bars[] = {
            { band.rt60, Colours::bar, -barWidth },
            { band.edt, Colours::earlyFit, 0.0f },
        };
        for (const auto& bar : bars)
        {
            // A band with no measurable value gets no bar and no label.
            if (! std::isfinite (bar.value))
                continue;
            const float top = plot.py (bar.value);
            const auto rect = juce::Rectangle<float> (centre + bar.offset + 2.0f, top, barWidth - 4.0f, plot.area.getBottom() - top);
            g.setColour (bar.colour);
            g.fillRect (rect);
            g.setColour (Colours::text);
            g.setFont (fonts.tick);
            g.drawText (juce::String (bar.value, 2), rect.withY (top - 20.0f).withHeight (18.0f).expanded (10.0f, 0.0f),
                        juce::Justification::centredBottom, false);
        }

        g.setColour (Colours::mutedText);
        g.setFont (fonts.tick);
        g.drawText (frequencyText (band.centreHz), juce::Rectangle<float> (centre - slot / 2.0f, plot.area.getBottom() + 4.0f, slot, 18.0f),
                    juce::Justification::centredTop, false);
    }

    // Legend in the title row, right.
    g.setFont (fonts.axis);
    // Placed relative to the panel's bounds, so it sits in the title row rather than over the
    // plot.
    auto row = juce::Rectangle<float> (bounds.getRight() - 300.0f, bounds.getY() + 10.0f, 150.0f, 22.0f);
    for (const auto& [colour, text] : { std::pair { Colours::bar, juce::String ("RT60 (T30)") },
                                        std::pair { Colours::earlyFit, juce::String ("EDT") } })
    {
        g.setColour (colour);
        g.fillRect (row.getX(), row.getY() + 4.0f, 14.0f, 14.0f);
        g.setColour (Colours::text);
        g.drawText (text, row.withTrimmedLeft (22.0f), juce::Justification::centredLeft, false);
        row.translate (150.0f, 0.0f);
    }
}

/** Colour of a level between the spectrogram's floor (0) and its top (1). */
juce::Colour heatColour (float position)
{
    // Built once on first use; the static local's initialisation happens only once, even across
    // threads.
    static const juce::ColourGradient gradient = [] {
        juce::ColourGradient gr (juce::Colour (0xff000004), 0.0f, 0.0f, juce::Colour (0xfffcfdbf), 1.0f, 0.0f, false);
        gr.addColour (0.25, juce::Colour (0xff3b0f70));
        gr.addColour (0.5, juce::Colour (0xff8c2981));
        gr.addColour (0.75, juce::Colour (0xffde4968));
        gr.addColour (0.9, juce::Colour (0xfffe9f6d));
        return gr;
    }();
    return gradient.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) position));
}

void drawSpectrogram (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> bounds, const Spectrogram& s,
                      double sampleRate)
{
    auto content = drawPanel (g, fonts, bounds, "Spectrogram of the first " + juce::String (spectrogramSeconds, 0) + " s");
    // The shown duration is the frame count times the hop.
    const double seconds = s.numFrames * s.hopSeconds;
    // Frequencies above half the sample rate cannot appear: at 32 kHz the axis ends at 16 kHz.
    const double top = juce::jmin (highestShownHz, sampleRate / 2.0);
    // The time range is at least one hop wide, so the axis never has zero length.
    Plot plot { plotArea (content, colourBarSpace), { 0.0, juce::jmax (seconds, s.hopSeconds) }, { lowestShownHz, top, true } };

    std::vector<double> yTicks;
    // Only the fixed ticks at or below the axis top are kept.
    for (const double f : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        if (f <= top)
            yTicks.push_back (f);
    const auto xTicks = niceTicks (0.0, seconds, 8);
    drawAxes (
        g, fonts, plot, xTicks, yTicks, [&] (double v) { return tickText (v, xTicks[1] - xTicks[0]); },
        frequencyText, "Time (s)", "Frequency (Hz)");

    // One pixel per cell of the plot: the frame under its column, the bin under its row.
    const auto area = plot.area.toNearestInt().reduced (1);
    juce::Image cells (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData pixels (cells, juce::Image::BitmapData::writeOnly);
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Each pixel column is mapped to a frame in proportion to its position; with no
            // frames, the index is 0.
            const int frame = juce::jlimit (0, juce::jmax (0, s.numFrames - 1),
                                            (int) ((double) x / area.getWidth() * s.numFrames));
            for (int y = 0; y < area.getHeight(); ++y)
            {
                // Row 0 is the top, so the row centre is flipped before it is converted to a
                // frequency.
                const double hz = plot.y.valueAt (1.0 - (y + 0.5) / area.getHeight());
                const int bin = juce::jlimit (0, s.numBins - 1, juce::roundToInt (hz / s.binHz));
                const float level = s.numFrames > 0 ? s.level (frame, bin) : spectrogramFloorDb;
                // Example: -45 dB gives 1 - 0.5 = 0.5, which is the middle of the gradient.
                pixels.setPixelColour (x, y, heatColour (1.0f - level / spectrogramFloorDb));
            }
        }
    }
    // The image is drawn over the grid that drawAxes painted, so faint white frequency lines are
    // redrawn on top of it.
    g.drawImageAt (cells, area.getX(), area.getY());
    for (const double f : yTicks)
    {
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawHorizontalLine (juce::roundToInt (plot.py (f)), plot.area.getX(), plot.area.getRight());
    }

    // Colour bar with its scale.
    const auto bar = juce::Rectangle<float> (plot.area.getRight() + 18.0f, plot.area.getY(), colourBarWidth, plot.area.getHeight());
    for (int y = 0; y < (int) bar.getHeight(); ++y)
    {
        // The bar's top row is the 0 dB colour and its bottom row is the floor colour.
        g.setColour (heatColour (1.0f - (float) y / bar.getHeight()));
        g.fillRect (bar.getX(), bar.getY() + (float) y, bar.getWidth(), 1.0f);
    }
    g.setColour (Colours::frame);
    g.drawRect (bar, 1.0f);
    g.setFont (fonts.tick);
    g.setColour (Colours::mutedText);
    // Labels are placed at 0, -30, -60 and -90 dB.
    for (float db = 0.0f; db >= spectrogramFloorDb; db -= 30.0f)
    {
        const float y = bar.getY() + bar.getHeight() * db / spectrogramFloorDb;
        g.drawText (juce::String ((int) db), juce::Rectangle<float> (bar.getRight() + 4.0f, y - 9.0f, 40.0f, 18.0f),
                    juce::Justification::centredLeft, false);
    }
    g.setColour (Colours::text);
    g.setFont (fonts.axis);
    drawVerticalText (g, "Level (dB)", juce::Rectangle<float> (bar.getRight() + 34.0f, bar.getY(), 22.0f, bar.getHeight()));
}

void drawHeader (juce::Graphics& g, const Fonts& fonts, juce::Rectangle<float> area, const ReportText& text,
                 const RoomMeasurement& m)
{
    g.setColour (Colours::text);
    g.setFont (fonts.title);
    g.drawText ("Auralith Reverb room report: " + text.title, area.removeFromTop (44.0f), juce::Justification::centredLeft, false);

    g.setFont (fonts.subtitle);
    g.setColour (Colours::mutedText);
    // Each settings line takes another 22 px row of the header.
    for (const auto& line : text.settings)
        g.drawText (line, area.removeFromTop (22.0f), juce::Justification::centredLeft, false);

    g.setColour (Colours::text);
    // clang-format off
    g.drawText ("RT60 " + secondsText (m.rt60()) + "    EDT " + secondsText (m.edt()) + "    T60 at 4 kHz / 500 Hz: "
                    + (std::isfinite (m.trebleRatio()) ? juce::String (m.trebleRatio(), 2) : juce::String ("n/a"))
                    + "    impulse response at " + juce::String (m.sampleRate / 1000.0, 1) + " kHz",
                // clang-format on
                area.removeFromTop (24.0f), juce::Justification::centredLeft, false);
}
} // namespace

// The header comes first, then the panels in a fixed two-by-two order. cell() takes the column
// first and the row second.
juce::Image drawRoomReport (const juce::AudioBuffer<float>& response, const RoomMeasurement& measurement,
                            const Spectrogram& spectrogram, const ReportText& text, juce::Typeface::Ptr typeface)
{
    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    const Fonts fonts (typeface);

    g.fillAll (Colours::background);
    auto area = juce::Rectangle<float> ((float) imageWidth, (float) imageHeight).reduced (margin);
    drawHeader (g, fonts, area.removeFromTop (headerHeight), text, measurement);

    // Each panel is half of what is left, after one gap is taken out between the two columns and
    // one between the two rows.
    const float panelWidth = (area.getWidth() - panelGap) / 2.0f;
    const float panelHeight = (area.getHeight() - panelGap) / 2.0f;
    const auto cell = [&] (int column, int row) {
        return juce::Rectangle<float> (area.getX() + (float) column * (panelWidth + panelGap),
                                       area.getY() + (float) row * (panelHeight + panelGap), panelWidth, panelHeight);
    };

    drawImpulseResponse (g, fonts, cell (0, 0), response, measurement);
    drawDecayCurve (g, fonts, cell (1, 0), measurement);
    drawBandDecay (g, fonts, cell (0, 1), measurement);
    drawSpectrogram (g, fonts, cell (1, 1), spectrogram, measurement.sampleRate);
    return image;
}

juce::Typeface::Ptr reportTypeface()
{
    // May yield null; Fonts then falls back to the default font.
    return gui::createEmbeddedTypeface (BinaryData::LabelFont_ttf, (size_t) BinaryData::LabelFont_ttfSize);
}
} // namespace auralith::render
