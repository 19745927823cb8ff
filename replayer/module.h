// The in-memory song: Module, Pattern, PatternCell, Instrument, Envelope,
// Sample, and the per-track Channel table. The loader fills the song data; the
// thread that runs the mixing loop (the player thread, or the caller of the
// playback start while it pre-fills) owns the playback fields and the Channels.
#pragma once

#include <stdint.h>

struct Voice;

constexpr int MAX_CHANNELS = 32;
constexpr int MAX_INSTRUMENT_SAMPLES = 16;
constexpr int MAX_ENVELOPE_POINTS = 12;
constexpr int SAMPLE_MAP_SIZE = 96;
constexpr int ORDER_TABLE_SIZE = 256;
constexpr uint8_t NOTE_KEY_OFF = 255;

// module_flags
constexpr uint16_t LINEAR_FREQUENCIES = 1;

// Envelope::envelope_flags
constexpr uint8_t ENVELOPE_ON = 1;
constexpr uint8_t ENVELOPE_SUSTAIN = 2;
constexpr uint8_t ENVELOPE_LOOP = 4;

// Sample::loop_kind
constexpr uint8_t LOOP_NONE = 1;
constexpr uint8_t LOOP_FORWARD = 2;
constexpr uint8_t LOOP_PINGPONG = 4;

// Channel::update_flags: what the voice update applies on this tick.
constexpr uint8_t UPDATE_FREQUENCY = 1;
constexpr uint8_t UPDATE_VOLUME = 2;
constexpr uint8_t UPDATE_PANNING = 4;
constexpr uint8_t UPDATE_TRIGGER = 8;
constexpr uint8_t UPDATE_RESTART = 0x20;

struct PatternCell {
  uint8_t note;  // 0 none, 1..96 note, NOTE_KEY_OFF key-off
  uint8_t instrument;  // 0 none, 1..128
  uint8_t volume_command;
  uint8_t effect;
  uint8_t effect_param;
};

struct Pattern {
  int32_t row_count;
  PatternCell* cells;  // row_count × channel_count, row-major
};

struct EnvelopePoint {
  uint16_t x;  // tick
  uint16_t y;  // value 0..64
};

// One envelope's fields. In Instrument they are stored interleaved, in the
// order of the XM instrument header; this record groups them for the engine.
struct Envelope {
  EnvelopePoint* points;
  uint8_t point_count;
  uint8_t sustain_point;
  uint8_t loop_start_point;
  uint8_t loop_end_point;
  uint8_t envelope_flags;
};

struct Sample {
  int16_t* data;  // length + 8 frames; null when length is 0
  uint32_t length;  // frames
  int32_t loop_start;  // frames
  int32_t loop_length;  // frames
  uint8_t volume;  // 0..64
  int8_t finetune;  // 1/128 semitone
  uint32_t panning;  // 0..255, 128 centre
  uint8_t bits;  // 16 after load
  uint8_t loop_kind;  // LOOP_NONE, LOOP_FORWARD, LOOP_PINGPONG
  int8_t relative_note;  // semitones
};

// Fields after `samples` follow the XM instrument header, so the loader reads
// them in block reads.
struct Instrument {
  int32_t sample_count;  // 0..MAX_INSTRUMENT_SAMPLES
  Sample* samples[MAX_INSTRUMENT_SAMPLES];  // unused slots point at silent_sample
  uint8_t sample_map[SAMPLE_MAP_SIZE];  // slot per 0-based note; 16 or more: silent_sample
  EnvelopePoint volume_points[MAX_ENVELOPE_POINTS];
  EnvelopePoint panning_points[MAX_ENVELOPE_POINTS];
  uint8_t volume_point_count;
  uint8_t panning_point_count;
  uint8_t volume_sustain_point;
  uint8_t volume_loop_start_point;
  uint8_t volume_loop_end_point;
  uint8_t panning_sustain_point;
  uint8_t panning_loop_start_point;
  uint8_t panning_loop_end_point;
  uint8_t volume_envelope_flags;
  uint8_t panning_envelope_flags;  // the panning envelope and auto-vibrato: the tracker engine's
  uint8_t auto_vibrato_type;
  uint8_t auto_vibrato_sweep;
  uint8_t auto_vibrato_depth;
  uint8_t auto_vibrato_rate;
  uint16_t fadeout;  // per tick after key-off: twice the file's value
};

struct Module;
typedef Module* (*TickHandler)(Module* module);
typedef void (*ResetHandler)(Module* module);
typedef void (*SampleDataCallback)(void* destination, int32_t byte_count, int32_t bits,
                                   int32_t instrument_index, int32_t sample_index);

struct Module {
  Pattern* patterns;  // pattern_slots records
  Instrument* instruments;  // instrument_count records, indexed by number - 1
  int32_t tick_samples_left;  // frames before the next tick; owned by the mixing loop
  int32_t samples_per_tick;  // set by SetTempo
  int16_t song_length;
  int16_t restart_position;
  int16_t channel_count;  // at most MAX_CHANNELS
  int32_t patterns_used;
  int32_t pattern_slots;
  int32_t patterns_in_file;  // slots from here on are the empty ones the orders name past the file's patterns
  int16_t instrument_count;
  uint16_t module_flags;
  int16_t default_speed;
  int16_t default_bpm;
  uint8_t order_table[ORDER_TABLE_SIZE];
  char tracker_name[20];  // the header's, as stored (space or NUL padded)
  uint8_t initial_global_volume;
  int32_t global_volume;
  int32_t tick;
  int32_t speed;
  int32_t bpm;
  int32_t row;
  int32_t order;
  int32_t extra_ticks;
  int32_t next_row;  // -1 none
  int32_t next_order;  // -1 none
  int32_t elapsed_ms;  // advanced by the mixing loop
  TickHandler tick_handler;  // AdvanceTick for the built-in song, TrackerTick for any other
  ResetHandler reset_handler;  // the engine's own playback reset; null for AdvanceTick
  SampleDataCallback sample_data_callback;  // null in the intro
};

struct Channel {
  uint8_t note;  // 0-based
  uint8_t update_flags;
  Voice* voice;
  Sample* sample;
  int32_t period;
  int32_t volume;
  int32_t panning;
  int32_t period_delta;
  int32_t envelope_tick;
  int32_t envelope_point;
  int32_t envelope_value;  // 16.16
  int32_t envelope_volume;
  int32_t envelope_slope;  // 16.16 per tick
  int8_t envelope_done;
  int32_t panning_envelope_value;
  int32_t fadeout_volume;  // 0..65536
  int8_t key_released;
  uint8_t instrument;  // 0-based
  uint8_t real_note;
  int32_t note_period;
  uint8_t porta_down_speed;
  uint8_t porta_up_speed;
  uint8_t volume_slide;
  int32_t porta_target;
  uint8_t porta_speed;
  int8_t vibrato_position;  // -32..31
  uint8_t vibrato_speed;
  uint8_t vibrato_depth;
  uint8_t waveform_control;
};

// Zero-filled, never freed: what a lookup yields when it finds nothing.
extern Sample silent_sample;
extern Instrument empty_instrument;

// The per-track playback state; written only by the mixing loop's thread.
extern Channel channels[MAX_CHANNELS];

// The volume envelope of an instrument as one record (pointing into it).
Envelope VolumeEnvelope(Instrument* instrument);

// Waits until no block is being mixed, stops playback and frees the song.
// False for a null module.
bool FreeModule(Module* module);
