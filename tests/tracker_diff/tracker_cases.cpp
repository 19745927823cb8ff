// The crafted songs' table and their instrument set (see tracker_cases.h).
// Test code.
#include "tests/tracker_diff/tracker_cases.h"

#include <math.h>
#include <string.h>

namespace {

using P = TrackerPattern;

// Case table. Speed 6 and BPM 125 unless a case is about them; most cases are
// one channel, so that each channel's spectra show one command at work.
const std::vector<TrackerCase> cases = {
    // --- effects 0-F
    {"0xy arpeggio", 1, 6, 125, true, {P{{"C-5 01 .. 037", "--- .. .. 037", "--- .. .. 047", "--- .. .. 0C0", "--- .. .. ...", "--- .. .. 037", "", ""}}}},
    {"0xy arpeggio at speed 18", 1, 18, 125, true, {P{{"C-5 01 .. 037", "--- .. .. 037", "--- .. .. 04C", "--- .. .. ...", "", ""}}}},
    {"1xx slide up, memory", 1, 6, 125, true, {P{{"C-4 01 .. 108", "--- .. .. 100", "--- .. .. 100", "--- .. .. 120", "--- .. .. 100", "", ""}}}},
    {"2xx slide down, memory", 1, 6, 125, true, {P{{"C-6 01 .. 208", "--- .. .. 200", "--- .. .. 200", "--- .. .. 230", "--- .. .. 200", "", ""}}}},
    {"3xx tone portamento, memory", 1, 6, 125, true, {P{{"C-4 01 .. ...", "C-5 .. .. 308", "--- .. .. 300", "--- .. .. 300", "G-4 .. .. 300", "--- .. .. 300", "", ""}}}},
    {"3xx with instrument keeps the sample", 1, 6, 125, true, {P{{"C-4 06 .. ...", "", "C-6 06 .. 310", "--- .. .. 300", "--- .. .. 300", "--- .. .. 300", "", ""}}}},
    {"4xy vibrato, memory, pitch back", 1, 6, 125, true, {P{{"C-5 01 .. 468", "--- .. .. 400", "--- .. .. 4A0", "--- .. .. 404", "--- .. .. ...", "--- .. .. 400", "", ""}}}},
    {"5xy portamento and volume slide", 1, 6, 125, true, {P{{"C-4 01 .. ...", "C-5 .. .. 310", "--- .. .. 502", "--- .. .. 520", "--- .. .. 500", "", ""}}}},
    {"6xy vibrato and volume slide", 1, 6, 125, true, {P{{"C-5 01 .. 466", "--- .. .. 603", "--- .. .. 630", "--- .. .. 600", "", ""}}}},
    {"7xy tremolo, memory", 1, 6, 125, true, {P{{"C-5 01 .. 748", "--- .. .. 700", "--- .. .. 7F4", "--- .. .. ...", "", ""}}}},
    {"8xx panning", 2, 6, 125, true, {P{{"C-5 01 .. 800 | E-5 02 .. 8FF", "", "--- .. .. 840 | --- .. .. 8C0", "", "--- .. .. 8FF | --- .. .. 800", "", ""}}}},
    {"9xx sample offset, memory, past the end", 1, 6, 125, true, {P{{"C-5 08 .. ...", "C-5 08 .. 920", "", "C-5 08 .. 900", "", "C-5 08 .. 960", "", "C-5 08 .. 9FF", "", "C-5 08 .. ...", ""}}}},
    {"Axy volume slide, memory", 1, 6, 125, true, {P{{"C-5 01 .. A04", "--- .. .. A00", "--- .. .. A30", "--- .. .. A00", "--- .. .. A0F", "", ""}}}},
    {"Bxx position jump", 1, 6, 125, true,
     {P{{"C-5 01 .. ...", "", "--- .. .. B02"}}, P{{"C-4 02 .. ...", "", ""}}, P{{"E-5 01 .. ...", "", "", ""}}}, {0, 1, 2}},
    {"Cxx set volume", 1, 6, 125, true, {P{{"C-5 01 .. C20", "--- .. .. C40", "--- .. .. C08", "--- .. .. C7F", "C-5 01 .. C00", "--- .. .. C30", ""}}}},
    {"Dxx pattern break to a row", 1, 6, 125, true,
     {P{{"C-5 01 .. ...", "", "--- .. .. D12", "E-5 .. .. ..."}}, P{{"C-4 02 .. ...", "", "", "", "", "", "", "", "", "", "", "", "G-4 02 .. ...", "", ""}}}},
    {"Fxx speed changes", 1, 6, 125, true, {P{{"C-5 01 .. F03", "E-5 .. .. ...", "G-5 .. .. F0C", "C-6 .. .. ...", "--- .. .. F01", "C-5 .. .. ...", "E-5 .. .. F06", ""}}}},
    {"Fxx BPM changes", 1, 6, 125, true, {P{{"C-5 01 .. F50", "E-5 .. .. ...", "G-5 .. .. FC8", "C-6 .. .. ...", "--- .. .. F20", "C-5 .. .. ...", "E-5 .. .. FFF", "", ""}}}},
    {"F00 neither ends the song nor sets a speed", 1, 6, 125, true, {P{{"C-5 01 .. ...", "E-5 .. .. ...", "G-5 .. .. F00", "C-6 .. .. ...", "", ""}}}},
    // --- G, H, K, L, P, R, T, X
    {"Gxx global volume, a tick late to the left", 2, 6, 125, true,
     {P{{"C-5 01 .. ... | E-5 02 .. G20", "", "--- .. .. ... | --- .. .. G08", "", "--- .. .. ... | --- .. .. G40", "--- .. .. ... | --- .. .. G00", "--- .. .. ... | --- .. .. G7F", ""}}}},
    {"Hxy global volume slide, memory", 1, 6, 125, true, {P{{"C-5 01 .. H08", "--- .. .. H00", "--- .. .. H40", "--- .. .. H00", "--- .. .. H00", ""}}}},
    {"Kxx key-off at a tick", 2, 6, 125, true,
     {P{{"C-5 03 .. ... | C-5 01 .. ...", "", "--- .. .. K03 | --- .. .. K02", "", "C-5 03 .. K00 | C-5 01 .. K00", "", "C-5 03 .. K09 | C-5 01 .. K07", "", ""}}}},
    {"Lxx envelope position", 2, 6, 125, true,
     {P{{"C-5 03 .. ... | C-5 0A .. ...", "--- .. .. L20 | --- .. .. L0F", "", "--- .. .. L02 | --- .. .. L00", "", "=== .. .. ... | === .. .. ...", "--- .. .. L04 | --- .. .. L18", "", ""}}}},
    {"Pxy panning slide, memory", 1, 6, 125, true, {P{{"C-5 01 .. P80", "--- .. .. P00", "--- .. .. P08", "--- .. .. P00", "--- .. .. P0F", ""}}}},
    {"Rxy multi retrigger, volume steps, memory", 1, 6, 125, true,
     {P{{"C-5 01 .. R33", "--- .. .. R00", "--- .. .. RA2", "--- .. .. R00", "C-5 01 .. R62", "--- .. .. RF2", "C-5 01 40 R12", "", ""}}}},
    {"Txy tremor, memory", 1, 6, 125, true, {P{{"C-5 01 .. T12", "--- .. .. T00", "--- .. .. T31", "--- .. .. T00", "C-5 01 .. T00", "", ""}}}},
    {"X1x/X2x extra fine slides, memories", 1, 6, 125, true,
     {P{{"C-5 01 .. X1F", "--- .. .. X10", "--- .. .. X10", "--- .. .. X28", "--- .. .. X20", "--- .. .. X20", "", ""}}}},
    // --- E sub-commands
    {"E1x/E2x fine slides, memories", 1, 6, 125, true,
     {P{{"C-5 01 .. E18", "--- .. .. E10", "--- .. .. E10", "--- .. .. E2F", "--- .. .. E20", "--- .. .. E20", "", ""}}}},
    {"E3x glissando", 1, 6, 125, true, {P{{"C-4 01 .. E31", "C-5 .. .. 304", "--- .. .. 300", "--- .. .. 300", "--- .. .. E30", "C-4 .. .. 304", "--- .. .. 300", ""}}}},
    {"E4x vibrato waveforms, keep position", 1, 6, 125, true,
     {P{{"C-5 01 .. E41", "C-5 01 .. 48C", "--- .. .. 400", "C-5 01 .. E42", "--- .. .. 48C", "--- .. .. E44", "C-5 01 .. 48C", "C-5 01 .. 400", ""}}}},
    {"E5x finetune", 1, 6, 125, true, {P{{"C-5 01 .. E50", "", "C-5 01 .. E5F", "", "C-5 01 .. E58", "", "--- .. .. E54", "C-5 01 .. E5C", ""}}}},
    {"E6x pattern loop", 1, 6, 125, true,
     {P{{"C-5 01 .. ...", "E-5 .. .. E60", "G-5 .. .. ...", "A-5 .. .. E62", "C-6 .. .. E60", "D-6 .. .. E61", "", ""}}}},
    {"E7x tremolo waveforms", 1, 6, 125, true, {P{{"C-5 01 .. E71", "--- .. .. 78C", "--- .. .. 700", "--- .. .. E72", "--- .. .. 78C", "--- .. .. E70", "--- .. .. 78C", ""}}}},
    {"E9x retrigger, E90", 1, 6, 125, true, {P{{"C-5 01 .. E92", "--- .. .. E93", "--- .. .. E90", "C-5 01 30 E91", "--- .. .. E96", "--- .. .. E97", "", ""}}}},
    {"E9x with an envelope", 1, 6, 125, true, {P{{"C-5 03 .. ...", "--- .. .. E93", "=== .. .. ...", "--- .. .. E92", "", ""}}}},
    {"EAx/EBx fine volume slides", 1, 6, 125, true,
     {P{{"C-5 01 .. EA4", "--- .. .. EB8", "--- .. .. EB8", "--- .. .. EB0", "--- .. .. EAF", "--- .. .. EAF", "", ""}}}},
    {"ECx note cut", 1, 6, 125, true, {P{{"C-5 01 .. EC3", "", "C-5 01 .. EC0", "", "C-5 01 .. EC9", "", "--- .. 30 ...", ""}}}},
    {"EDx note delay", 1, 6, 125, true, {P{{"C-5 01 .. ED3", "E-5 02 .. ED1", "G-5 .. .. ED4", "C-6 01 20 ED2", "E-6 .. .. ED9", "", ""}}}},
    {"EDx with an instrument-only row", 1, 6, 125, true, {P{{"C-5 03 30 ...", "=== .. .. ...", "--- 03 .. ED3", "", "--- 03 .. ...", "=== .. .. ED2", "--- .. .. ED2", "", ""}}}},
    {"EEx pattern delay", 1, 6, 125, true, {P{{"C-5 01 .. EE2", "E-5 .. .. 102", "G-5 .. .. EE1", "--- .. .. EA4", "C-5 01 .. ED2", "--- .. .. EE3", ""}}}},
    // --- volume column
    {"volume column: set volume", 1, 6, 125, true, {P{{"C-5 01 10 ...", "--- .. 30 ...", "--- .. 50 ...", "C-5 01 28 ...", "--- .. 05 ...", "--- .. 55 ...", ""}}}},
    {"volume column: slides and fine slides", 1, 6, 125, true,
     {P{{"C-5 01 68 ...", "--- .. 63 ...", "--- .. 7F ...", "--- .. 84 ...", "--- .. 84 ...", "--- .. 9C ...", "--- .. 6F ...", ""}}}},
    {"volume column: vibrato speed and depth", 1, 6, 125, true,
     {P{{"C-5 01 A8 ...", "--- .. B8 ...", "--- .. B0 ...", "--- .. AF ...", "--- .. B0 ...", "--- .. .. ...", "--- .. B4 468", ""}}}},
    {"volume column: panning, slides, D0", 2, 6, 125, true,
     {P{{"C-5 01 C0 ... | E-5 02 CF ...", "--- .. E4 ... | --- .. D4 ...", "--- .. E0 ... | --- .. D0 ...", "--- .. C8 ... | --- .. C8 ...", "--- .. DF ... | --- .. EF ...", ""}}}},
    {"volume column: tone portamento, shared memory", 1, 6, 125, true,
     {P{{"C-4 01 .. ...", "C-5 .. F2 ...", "--- .. F0 ...", "G-4 .. .. 300", "--- .. F0 ...", "C-6 .. F4 304", "--- .. F0 ...", ""}}}},
    // --- pitch
    {"Amiga periods with finetune", 2, 6, 125, false,
     {P{{"C-4 01 .. ... | C-4 07 .. ...", "C-5 01 .. ... | G-5 07 .. ...", "B-3 01 .. E50 | C-6 07 .. E5F", "C-2 01 .. ... | A-2 07 .. ...", "C-7 01 .. ... | B-6 07 .. ...", "D#5 01 .. E54 | F-3 0E .. ...", ""}}}},
    {"Amiga slides and vibrato", 1, 6, 125, false,
     {P{{"C-4 01 .. 110", "--- .. .. 100", "C-6 01 .. 210", "--- .. .. 200", "C-3 01 .. ...", "C-5 .. .. 320", "--- .. .. 300", "--- .. .. 48F", "--- .. .. E15", "--- .. .. X22", ""}}}},
    {"Amiga arpeggio", 1, 6, 125, false, {P{{"C-5 07 .. 047", "--- .. .. 037", "--- .. .. 0C7", "", ""}}}},
    {"linear periods with finetune", 2, 6, 125, true,
     {P{{"C-4 07 .. ... | C-4 0E .. ...", "G-5 07 .. ... | C-5 0E .. ...", "C-1 07 .. ... | C-2 0E .. ...", "B-7 07 .. ... | C-7 0E .. ...", ""}}}},
    {"period limits", 2, 6, 125, true,
     {P{{"C-7 01 .. 1FF | C-1 01 .. 2FF", "--- .. .. 1FF | --- .. .. 2FF", "--- .. .. 1FF | --- .. .. 2FF", "--- .. .. 1FF | --- .. .. 2FF", "--- .. .. 1FF | --- .. .. 2FF", "--- .. .. ... | --- .. .. ...", ""}}}},
    {"Amiga period limits", 2, 6, 125, false,
     {P{{"C-7 01 .. 1FF | C-1 01 .. 2FF", "--- .. .. 1FF | --- .. .. 2FF", "--- .. .. 1FF | --- .. .. 2FF", "--- .. .. 1FF | --- .. .. 2FF", "", ""}}}},
    {"notes out of range with relative notes", 2, 6, 125, true,
     {P{{"C-1 07 .. ... | B-7 06 .. ...", "A#7 07 .. ... | C-1 06 .. ...", "C-0 07 .. ... | B-0 06 .. ...", "", ""}}}},
    // --- instruments
    {"volume envelope: sustain, key-off, fade-out", 1, 6, 125, true,
     {P{{"C-5 03 .. ...", "", "", "", "=== .. .. ...", "", "", "C-5 03 .. ...", "", "=== .. .. ...", "", "", ""}}}},
    {"envelope loops, panning envelope", 1, 6, 125, true,
     {P{{"C-5 04 .. ...", "", "", "", "", "", "=== .. .. ...", "", "", "", "", "", "", "", "", ""}}}},
    {"panning envelope sustain quirk", 2, 6, 125, true,
     {P{{"C-5 0A .. ... | C-5 0A .. ...", "", "", "=== .. .. ... | --- .. .. ...", "", "--- .. .. ... | === .. .. ...", "", "", ""}}}},
    {"fade-out without envelope does nothing", 1, 6, 125, true, {P{{"C-5 0E .. ...", "", "=== .. .. ...", "", "--- .. 40 ...", "", ""}}}},
    {"auto-vibrato with sweep", 1, 6, 125, true, {P{{"C-5 05 .. ...", "", "", "", "", "", "C-4 05 .. ...", "", "", ""}}}},
    {"auto-vibrato types, sweep stopped by key-off", 2, 6, 125, true,
     {P{{"C-5 0B .. ... | C-5 0C .. ...", "", "--- .. .. ... | === .. .. ...", "", "", "C-4 0B .. ... | C-4 0C .. ...", "", "", ""}}}},
    {"key-off without envelope, with volume", 1, 6, 125, true, {P{{"C-5 01 .. ...", "=== .. .. ...", "C-5 01 .. ...", "=== .. 30 ...", "", "=== .. .. C20", "", "C-5 .. .. ...", ""}}}},
    {"note after key-off stays released", 1, 6, 125, true, {P{{"C-5 03 .. ...", "=== .. .. ...", "E-5 .. .. ...", "", "G-5 03 .. ...", "", ""}}}},
    {"instrument-only rows", 1, 6, 125, true, {P{{"C-5 03 20 ...", "", "--- 03 .. ...", "=== .. .. ...", "--- 03 .. ...", "--- 01 .. ...", "C-5 .. .. ...", ""}}}},
    {"empty instrument silences the channel", 1, 6, 125, true, {P{{"C-5 01 .. ...", "", "E-5 0D .. ...", "", "G-5 01 .. ...", ""}}}},
    {"several samples by keymap", 1, 6, 125, true, {P{{"C-4 06 .. ...", "C-6 06 .. ...", "B-4 06 .. ...", "C-5 06 .. ...", "C-5 .. .. ...", ""}}}},
    {"ping-pong loop", 1, 6, 125, true, {P{{"C-5 09 .. ...", "", "", "G-4 09 .. ...", "", ""}}}},
    // --- memories and quirks
    {"portamento and vibrato memories shared with the volume column", 1, 6, 125, true,
     {P{{"C-4 01 .. ...", "C-5 .. .. 308", "G-5 .. F0 ...", "--- .. .. 300", "--- .. .. 456", "--- .. B0 ...", "--- .. A2 400", "--- .. .. 400", ""}}}},
    {"slide memories apart", 1, 6, 125, true,
     {P{{"C-5 01 .. 104", "--- .. .. 208", "--- .. .. 100", "--- .. .. 200", "--- .. .. E13", "--- .. .. 100", "--- .. .. E10", ""}}}},
    // --- song flow
    {"pattern loop and break", 2, 6, 125, true,
     {P{{"C-5 01 .. E60 | C-4 02 .. ...", "E-5 .. .. ... | --- .. .. ...", "G-5 .. .. E61 | --- .. .. D02", "C-6 .. .. ..."}},
      P{{"C-4 01 .. ...", "E-4 .. .. E60", "G-4 .. .. ...", "--- .. .. E61", "C-5 .. .. ...", ""}}}},
    {"loop row stays armed into the next pattern", 1, 6, 125, true,
     {P{{"C-5 01 .. ...", "", "E-5 .. .. E60", "G-5 .. .. E61"}}, P{{"C-4 02 .. ...", "D-4 .. .. ...", "E-4 .. .. ...", "F-4 .. .. ...", ""}}}},
    {"one pass with a backward jump", 1, 6, 125, true,
     {P{{"C-5 01 .. ...", "", ""}}, P{{"E-5 01 .. ...", "", "--- .. .. B01"}}, P{{"G-5 01 .. ...", ""}}}, {0, 1, 2}},
    {"one pass with jump and break on one row", 2, 6, 125, true,
     {P{{"C-5 01 .. ... | C-4 02 .. ...", "", "--- .. .. B02 | --- .. .. D01"}}, P{{"E-5 01 .. ...", ""}}, P{{"G-5 01 .. ...", "A-5 .. .. ...", "", ""}}}, {0, 1, 2}},
    {"an order naming a missing pattern", 1, 6, 125, true, {P{{"C-5 01 .. ...", ""}}, P{{"E-5 01 .. ...", ""}}}, {0, 5, 1}},
    {"restart position", 1, 6, 125, true, {P{{"C-5 01 .. ...", ""}}, P{{"E-5 01 .. ...", ""}}}, {0, 1}, 1},
    {"speed and BPM together", 2, 6, 125, true,
     {P{{"C-5 01 .. F04 | E-5 02 .. F96", "", "G-5 .. .. F08 | --- .. .. F40", "", "--- .. .. ... | --- .. .. F7D", "C-6 .. .. F02 | ", "", ""}}}},
};

// Instrument set. Loops are one period; at C-5 (no relative note) the
// 32-frame loops sound at 8363 × 2 / 32 = 523 Hz.
constexpr int LOOP_FRAMES = 32;

// One rising ramp from -100 at frame 0 to 100 at frame 31. Dividing by LOOP_FRAMES - 1 makes the
// last frame reach 100 exactly; the integer steps are 6 or 7 wide. Both ends fit in the signed 8
// bits of frames8, and a taller ramp would have to stay within -128..127.
XmSample Saw(uint8_t volume, uint8_t panning) {
  XmSample sample;
  for (int i = 0; i < LOOP_FRAMES; ++i) sample.frames8.push_back(static_cast<int8_t>(-100 + i * 200 / (LOOP_FRAMES - 1)));
  sample.loop_type = 1;
  sample.loop_length = LOOP_FRAMES;
  sample.volume = volume;
  sample.panning = panning;
  return sample;
}

// Sixteen frames at 80, then sixteen at -80, so the loop holds one whole period and averages zero.
// LOOP_FRAMES has to stay even for the halves to match.
XmSample Square(uint8_t volume, uint8_t panning) {
  XmSample sample;
  for (int i = 0; i < LOOP_FRAMES; ++i) sample.frames8.push_back(static_cast<int8_t>(i < LOOP_FRAMES / 2 ? 80 : -80));
  sample.loop_type = 1;
  sample.loop_length = LOOP_FRAMES;
  sample.volume = volume;
  sample.panning = panning;
  return sample;
}

// Wraps one sample as an instrument with its envelopes, fade-out, auto-vibrato and sample map as
// XmInstrument initialises them. Callers then set just the fields their instrument is about.
XmInstrument WithSample(const XmSample& sample) {
  XmInstrument instrument;
  instrument.samples = {sample};
  return instrument;
}

// Points are (tick, value) pairs with values 0..64. The flags follow the XM format: 1 turns the
// envelope on, 2 enables the sustain point, 4 enables the loop. The sustain and loop arguments are
// indexes into the points, not ticks, and are only placeholders when their flag is clear.
XmEnvelope Envelope(std::vector<std::pair<uint16_t, uint16_t>> points, uint8_t flags, uint8_t sustain,
                    uint8_t loop_start, uint8_t loop_end) {
  XmEnvelope envelope;
  envelope.points = std::move(points);
  envelope.flags = flags;
  envelope.sustain_point = sustain;
  envelope.loop_start_point = loop_start;
  envelope.loop_end_point = loop_end;
  return envelope;
}

// Position in the returned set is the instrument number that cells use: numbers start at 1 and are
// written in hex, so set[0] is 01 and set[9] is 0A. Add new instruments at the end, since
// inserting or removing one earlier would make every later number in the case table name a
// different sound.
std::vector<XmInstrument> Instruments() {
  std::vector<XmInstrument> set;
  set.push_back(WithSample(Saw(64, 128)));  // 01
  set.push_back(WithSample(Square(48, 128)));  // 02
  XmInstrument sustained = WithSample(Saw(64, 128));  // 03: volume envelope with sustain, fade-out
  // Sustain index 2 is the point at tick 12, so a held note stays at 40. After key-off the
  // envelope goes on to 20 at tick 40 and 0 at tick 80, while the fade-out lowers the volume as
  // well.
  sustained.volume_envelope = Envelope({{0, 0}, {4, 64}, {12, 40}, {40, 20}, {80, 0}}, 1 | 2, 2, 0, 0);
  sustained.fadeout = 0x400;
  set.push_back(sustained);
  XmInstrument looped = WithSample(Square(64, 128));  // 04: looping volume and panning envelopes
  // The loop runs from point 0 to point 2, and both of those have the value 64, so the wrap makes
  // no jump in volume. The panning loop below also ends on its starting value, but spans 20 ticks
  // against 12 here, so the two envelopes drift against each other and cannot be mistaken for one.
  looped.volume_envelope = Envelope({{0, 64}, {6, 16}, {12, 64}}, 1 | 4, 0, 0, 2);
  looped.panning_envelope = Envelope({{0, 0}, {10, 64}, {20, 0}}, 1 | 4, 0, 0, 2);
  looped.fadeout = 0x80;
  set.push_back(looped);
  XmInstrument vibrating = WithSample(Saw(64, 128));  // 05: auto-vibrato, sine, with sweep
  vibrating.vibrato_type = 0;
  vibrating.vibrato_sweep = 40;
  vibrating.vibrato_depth = 8;
  vibrating.vibrato_rate = 20;
  set.push_back(vibrating);
  XmInstrument keymap;  // 06: saw below C-5, square an octave down from it
  // The two samples differ in waveform, volume and side (96 is left of the centre 128, 160 right
  // of it), so a wrong choice from the map shows in the level and balance as well as in the
  // spectrum.
  XmSample high = Square(40, 160);
  high.relative_note = -12;
  keymap.samples = {Saw(64, 96), high};
  // The map counts notes from 0 while cells count from 1: C-5 is 61 in a cell and 60 here, and B-7
  // is 96 in a cell and 95 here. The loop therefore covers C-5 up to the highest note.
  for (int n = 60; n < 96; ++n) keymap.sample_map[n] = 1;
  set.push_back(keymap);
  XmSample tuned = Saw(64, 128);  // 07: finetune and relative note
  // Finetune counts in 1/128 of a semitone, so with the relative note the sample sounds 3 -
  // 37/128, about 2.71 semitones, above the written note. The fraction keeps its pitch off the
  // whole semitones.
  tuned.finetune = -37;
  tuned.relative_note = 3;
  set.push_back(WithSample(tuned));
  XmSample sweep;  // 08: a one-shot sine sweep, so that an offset shows as pitch
  sweep.sixteen_bit = true;
  double phase = 0.0;
  for (int i = 0; i < 32768; ++i) {
    // The step grows from 0.01 to nearly 0.11 cycles a frame, and summing the steps makes that the
    // true frequency at each frame. Effect 9xx skips xx × 256 frames: 920 starts at frame 8192,
    // where the step is 0.035, and 960 at frame 24576, where it is 0.085. 9FF asks for frame
    // 65280, beyond the 32768 here.
    phase += 2.0 * 3.14159265358979 * (0.01 + 0.1 * i / 32768.0);
    sweep.frames.push_back(static_cast<int16_t>(20000.0 * sin(phase)));
  }
  set.push_back(WithSample(sweep));
  XmSample pingpong;  // 09: half a saw, ping-pong looped: a triangle
  pingpong.sixteen_bit = true;
  // The ramp runs from -20000 at frame 0 to exactly 20000 at frame 23. The loop below covers
  // frames 4 to 23, so it ends with the data, and after the first pass the wave swings between
  // -13044 and 20000. Changing the frame count means changing the divisor and the loop length too.
  for (int i = 0; i < 24; ++i) pingpong.frames.push_back(static_cast<int16_t>(-20000 + i * 40000 / 23));
  pingpong.loop_type = 2;
  pingpong.loop_start = 4;
  pingpong.loop_length = 20;
  set.push_back(WithSample(pingpong));
  XmInstrument held = WithSample(Saw(64, 128));  // 0A: volume and panning envelopes with sustain
  // Both envelopes sustain at index 1, tick 10: the volume holds at 10 and the panning at 0, fully
  // left. Once released, both head for 64 at tick 20, so the move from quiet left to loud right
  // shows when each envelope left its sustain point.
  held.volume_envelope = Envelope({{0, 64}, {10, 10}, {20, 64}, {30, 0}}, 1 | 2, 1, 0, 0);
  held.panning_envelope = Envelope({{0, 32}, {10, 0}, {20, 64}}, 1 | 2, 1, 0, 0);
  held.fadeout = 0x200;
  set.push_back(held);
  XmInstrument square_vibrato = WithSample(Saw(64, 128));  // 0B: square auto-vibrato, no sweep
  square_vibrato.vibrato_type = 1;
  square_vibrato.vibrato_depth = 12;
  square_vibrato.vibrato_rate = 8;
  set.push_back(square_vibrato);
  XmInstrument ramp_vibrato = WithSample(Saw(64, 128));  // 0C: ramp auto-vibrato, sweep, sustain
  ramp_vibrato.vibrato_type = 2;
  // A 60-tick sweep is ten rows at speed 6. The case that releases this instrument does so on row
  // 2, after 12 ticks, while the vibrato is still growing.
  ramp_vibrato.vibrato_sweep = 60;
  ramp_vibrato.vibrato_depth = 10;
  ramp_vibrato.vibrato_rate = 12;
  // The envelope is flat at 64 and does not shape the volume. It is there for key-off: in XM a
  // key-off without a volume envelope silences the note at once, whereas with one the note fades
  // out and the vibrato can still be heard after the release.
  ramp_vibrato.volume_envelope = Envelope({{0, 64}, {10, 64}}, 1 | 2, 1, 0, 0);
  ramp_vibrato.fadeout = 0x100;
  set.push_back(ramp_vibrato);
  // The empty entry has to take its place in the set: a case plays 0D to silence a channel, and
  // without the entry the next instrument would become 0D.
  set.push_back(XmInstrument{});  // 0D: no samples
  XmSample left = Square(40, 32);  // 0E: panned left, finetuned up, a fade-out but no envelope
  left.finetune = 60;
  XmInstrument unfaded = WithSample(left);
  // Set without a volume envelope on purpose. The case for this instrument releases the note on
  // row 2 and sets volume column 40, which is volume 48, on row 4, so a fade that ran in between
  // would show as a lower level there.
  unfaded.fadeout = 0x800;
  set.push_back(unfaded);
  return set;
}

// Returns 0..15, or -1 for any other character, which ParseByte tests for before it combines
// digits. Small letters are accepted here, although ParseEffect takes the effect letter itself
// only as a capital.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads two hex digits, high one first: "2F" gives 2 × 16 + 15 = 47. Dots and "00" both give 0, so
// a cell cannot tell an absent value from a written zero. The volume column is the raw XM byte:
// "30" is 0x30, which sets volume 32, not 30. On failure the value is left untouched.
bool ParseByte(const std::string& text, uint8_t* value) {
  if (text == "..") {
    *value = 0;
    return true;
  }
  if (text.size() != 2 || HexDigit(text[0]) < 0 || HexDigit(text[1]) < 0) return false;
  *value = static_cast<uint8_t>(HexDigit(text[0]) * 16 + HexDigit(text[1]));
  return true;
}

// Gives the XM note number: 0 for none, 1 to 96 for C-0 to B-7, 97 for key-off. "C-5" becomes 5 ×
// 12 + 0 + 1 = 61. Only sharps are known, so a flat is refused, and a refused text leaves the note
// untouched.
bool ParseNote(const std::string& text, uint8_t* note) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (text == "---") {
    *note = 0;
    return true;
  }
  if (text == "===") {
    *note = 97;
    return true;
  }
  // The octave limit keeps notes apart from key-off: "C-8" would work out as 8 × 12 + 1 = 97, the
  // very number that "===" stands for.
  if (text.size() != 3 || text[2] < '0' || text[2] > '7') return false;
  for (int i = 0; i < 12; ++i) {
    if (text.compare(0, 2, names[i]) == 0) {
      *note = static_cast<uint8_t>((text[2] - '0') * 12 + i + 1);
      return true;
    }
  }
  return false;
}

// The first character is the effect number, with letters carrying on past hex: A is 10, F is 15, G
// is 16, R is 27 and X is 33. "X1F" thus gives effect 33 with parameter 31. Dots give effect 0
// with parameter 0, the same as "000". When the parameter is bad, the effect has already been
// written, so the outputs count only if this returns true.
bool ParseEffect(const std::string& text, uint8_t* effect, uint8_t* param) {
  if (text == "...") {
    *effect = *param = 0;
    return true;
  }
  if (text.size() != 3) return false;
  const char c = text[0];
  if (c >= '0' && c <= '9') {
    *effect = static_cast<uint8_t>(c - '0');
  } else if (c >= 'A' && c <= 'Z') {
    *effect = static_cast<uint8_t>(c - 'A' + 10);
  } else {
    return false;
  }
  return ParseByte(text.substr(1), param);
}

// Returns one part more than there are separators, with empty parts kept. An empty text therefore
// gives one empty part, not none, and two spaces in a row leave an empty part between them, which
// ParseCell drops.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  // The last part has no separator after it, so the loop never stores it.
  parts.push_back(part);
  return parts;
}

// Reads one channel's text as note, instrument, volume column and effect. Spaces may be doubled or
// stand at the ends, as they do around the '|' of a row. After a failure the cell may be partly
// filled; BuildCaseSong gives up on the whole song then.
bool ParseCell(const std::string& text, XmCell* cell) {
  std::vector<std::string> tokens;
  for (const std::string& token : Split(text, ' ')) {
    if (!token.empty()) tokens.push_back(token);
  }
  *cell = XmCell{};
  // A blank cell is valid and means that nothing happens on that channel, which is how "" works as
  // an empty row.
  if (tokens.empty()) return true;
  // The count is tested first because the calls after it index tokens 0 to 3. A cell with a field
  // left out is refused rather than shifted, so an unused field has to be written with its dots or
  // dashes.
  return tokens.size() == 4 && ParseNote(tokens[0], &cell->note) && ParseByte(tokens[1], &cell->instrument) &&
         ParseByte(tokens[2], &cell->volume_command) && ParseEffect(tokens[3], &cell->effect, &cell->effect_param);
}

}  // namespace

// Hands out the table itself, not a copy, so references to its cases stay valid while the program
// runs.
const std::vector<TrackerCase>& TrackerCases() { return cases; }

// Turns a case's text into a song ready for writing as XM. On false, the error names the pattern
// and row, both counted from 0, and the song is left half built, so it must not be used. On true,
// the error is not touched.
bool BuildCaseSong(const TrackerCase& tracker_case, XmSong* song, std::string* error) {
  *song = XmSong{};
  song->name = tracker_case.name;
  // The XM header has 20 bytes for the song name, so longer case names are cut: "3xx with
  // instrument keeps the sample" is stored as "3xx with instrument ". Use tracker_case.name to
  // identify a case.
  song->name.resize(song->name.size() < 20 ? song->name.size() : 20);
  song->tracker_name = "tracker_diff";
  song->channels = static_cast<uint16_t>(tracker_case.channels);
  // Bit 0 of the XM flags selects linear periods; when it is clear, the song uses Amiga periods,
  // which changes how far the same slide moves the pitch.
  song->flags = tracker_case.linear ? 1 : 0;
  song->tempo = static_cast<uint16_t>(tracker_case.speed);
  song->bpm = static_cast<uint16_t>(tracker_case.bpm);
  // An index into the orders, not a pattern number.
  song->restart_position = tracker_case.restart_position;
  for (size_t p = 0; p < tracker_case.patterns.size(); ++p) {
    const TrackerPattern& rows = tracker_case.patterns[p];
    XmPattern pattern;
    pattern.rows = static_cast<int>(rows.rows.size());
    // All cells start blank, so a row that names fewer cells than there are channels leaves the
    // remaining ones empty.
    pattern.cells.assign(rows.rows.size() * static_cast<size_t>(tracker_case.channels), XmCell{});
    for (size_t r = 0; r < rows.rows.size(); ++r) {
      const std::vector<std::string> cells = Split(rows.rows[r], '|');
      // Cells lie row after row, so an extra one would land in the next row: with 2 channels, a
      // third cell of row 0 would overwrite channel 0 of row 1, and on the last row it would fall
      // outside the vector.
      if (static_cast<int>(cells.size()) > tracker_case.channels) {
        *error = "pattern " + std::to_string(p) + " row " + std::to_string(r) + ": more cells than channels";
        return false;
      }
      for (size_t c = 0; c < cells.size(); ++c) {
        // The index is row × channels + channel: row 3, channel 1 of 2 is cell 7.
        if (!ParseCell(cells[c], &pattern.cells[r * static_cast<size_t>(tracker_case.channels) + c])) {
          *error = "pattern " + std::to_string(p) + " row " + std::to_string(r) + ": cannot read \"" + cells[c] + "\"";
          return false;
        }
      }
    }
    song->patterns.push_back(pattern);
    // Without orders of its own, a case plays its patterns once each in the sequence they are
    // written.
    if (tracker_case.orders.empty()) song->orders.push_back(static_cast<uint8_t>(p));
  }
  // Taken as given, without checking that the patterns exist: one case uses {0, 5, 1} with only
  // patterns 0 and 1, to test an order that names a missing one.
  if (!tracker_case.orders.empty()) song->orders = tracker_case.orders;
  // Every song carries the full set, whatever it plays, so an instrument number means the same
  // sound in all cases.
  song->instruments = Instruments();
  return true;
}
